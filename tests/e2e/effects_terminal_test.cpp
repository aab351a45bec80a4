// The effects program in a terminal (a pseudo-terminal): the picture in characters and half
// blocks, a typed key as a keystroke, and the terminal put back as it was found.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

#include "tests/support/run_program.h"

namespace vellumor {
namespace {

struct TerminalRun {
  std::string output;
  size_t keys_typed = 0;
  size_t last_key_at = 0;  // the output's size when the last key was typed
  int exit_code = -1;
  termios before{};
  termios after{};
  termios at_end{};  // once the program has ended
};

// Runs vellumor-effects with `argument` on a 100 x 30 pseudo-terminal; once the first frame
// has been drawn, types `keys`, each after `gap` more bytes of output, or sends it `signal_number`.
TerminalRun RunInTerminal(const std::string& argument, const std::string& keys, size_t gap = 2000,
                          int signal_number = 0) {
  TerminalRun run;
  int master = -1;
  winsize size{};
  size.ws_col = 100;
  size.ws_row = 30;
  const std::string path = testing::BinDir() + "/vellumor-effects";
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    unsetenv("VELLUMOR_CONSOLE");
    unsetenv("VELLUMOR_VGA");
    execl(path.c_str(), path.c_str(), argument.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  EXPECT_GT(pid, 0);
  tcgetattr(master, &run.before);
  size_t typed = 0;
  size_t drawn_at_last_key = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    pollfd wait{master, POLLIN, 0};
    if (poll(&wait, 1, 50) > 0) {
      char buffer[65536];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // the program has ended and closed the terminal
      run.output.append(buffer, static_cast<size_t>(n));
    }
    // A frame is drawn once the title's stars (in the terminal's light grey) or the finale's
    // bursts (half blocks) show.
    const bool drawn = run.output.find("\x1b[37m") != std::string::npos ||
                       run.output.find("\xe2\x96\x80") != std::string::npos;
    if (drawn && signal_number != 0) {
      kill(pid, signal_number);
      signal_number = 0;
    }
    if (drawn && typed < keys.size() && run.output.size() > drawn_at_last_key + gap) {
      if (typed == 0) tcgetattr(master, &run.after);  // raw mode, during the screen
      const char key = keys[typed++];
      ssize_t written = write(master, &key, 1);
      EXPECT_EQ(written, 1);
      drawn_at_last_key = run.last_key_at = run.output.size();
    }
    if (std::chrono::steady_clock::now() > give_up) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "the program did not end";
      break;
    }
  }
  run.keys_typed = typed;
  int status = 0;
  waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  tcgetattr(master, &run.at_end);
  close(master);
  return run;
}

TEST(EffectsTerminal, TheTitleDrawsInHalfBlocksEndsOnAKeyAndPutsTheTerminalBack) {
  const auto run = RunInTerminal("I", "x");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output.rfind("\x1b[?1049h", 0), 0u);
  // The stars in the terminal's light grey, the text in greys of its 256 colours, on black.
  EXPECT_NE(run.output.find("\x1b[37m"), std::string::npos);
  EXPECT_NE(run.output.find("\x1b[38;5;"), std::string::npos);
  EXPECT_NE(run.output.find("\x1b[48;2;0;0;0m"), std::string::npos);
  const std::string leave = "\x1b[?25h\x1b[?1049l";
  ASSERT_GE(run.output.size(), leave.size());
  EXPECT_EQ(run.output.substr(run.output.size() - leave.size()), leave);
  // Raw mode while the screen showed.
  EXPECT_EQ(run.after.c_lflag & (ICANON | ECHO), 0u);
}

TEST(EffectsTerminal, TheFinaleEndsOnlyOnEsc) {
  // A letter, Enter and a space first, some frames apart; then a lone Esc. Had any of the
  // others ended the screen, it would have left before the Esc.
  const auto run = RunInTerminal("W", "a\r \x1b", 60000);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.keys_typed, 4u);
  const size_t leave = run.output.find("\x1b[?1049l");
  ASSERT_NE(leave, std::string::npos);
  EXPECT_GT(leave, run.last_key_at);
}

TEST(EffectsTerminal, CtrlCEndsTheScreenAsABreak) {
  const auto run = RunInTerminal("W", "\x03");
  EXPECT_EQ(run.exit_code, 130);
  const std::string leave = "\x1b[?25h\x1b[?1049l";
  EXPECT_EQ(run.output.substr(run.output.size() - leave.size()), leave);
}

TEST(EffectsTerminal, ASignalPutsTheTerminalBackBeforeItEndsTheProgram) {
  for (int signal_number :
       {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGPROF}) {
    const auto run = RunInTerminal("I", "", 2000, signal_number);
    EXPECT_EQ(run.exit_code, 128 + signal_number) << signal_number;
    EXPECT_EQ(run.at_end.c_lflag, run.before.c_lflag) << signal_number;
    EXPECT_EQ(run.at_end.c_iflag, run.before.c_iflag) << signal_number;
    const std::string leave = "\x1b[?25h\x1b[?1049l";
    ASSERT_GE(run.output.size(), leave.size());
    EXPECT_EQ(run.output.substr(run.output.size() - leave.size()), leave) << signal_number;
  }
}

}  // namespace
}  // namespace vellumor
