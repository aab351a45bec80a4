// The DOS command through the built engine on a pipe: the shell reads the engine's own input, so
// it starts only where COMSPEC names it (plain console, reader mode) or --allow-shell asks for it;
// the JSON protocol starts none without --allow-shell. Otherwise DOS answers with the game's
// message for a shell that cannot start, and the game goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"
#include "tests/support/seal.h"

namespace vellumor {
namespace {

using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;

// Each of `texts` in `out`, in this order.
::testing::AssertionResult InOrder(const std::string& out, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const auto& text : texts) {
    const size_t found = out.find(text, at);
    if (found == std::string::npos) {
      return ::testing::AssertionFailure() << "no \"" << text << "\" (in order) in:\n" << out;
    }
    at = found + text.size();
  }
  return ::testing::AssertionSuccess();
}

struct ShellGame {
  TempDir dir;
  ShellGame() {
    static constexpr uint8_t kKey[4] = {0x5A, 0x11, 0x9C, 0x27};
    dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
    dir.Write("GAME.TXT",
              testing::SealGameText("TEXTFILE00000000[INFO]\r\nSTARTPOSITION=HALL\r\n"
                                    "EXIT=(Bye.)\r\nDOSMSG=(To the shell.)\r\n"
                                    "DOSBAD=(No shell here.)\r\n[HALL]\r\n{ M (A hall.) }\r\n",
                                    kKey));
    // Shells that only leave a mark: which of them ran, and never a line of the input.
    for (const char* name : {"comspec", "shell"}) {
      dir.Write(std::string(name) + ".sh", std::string("#!/bin/sh\necho ") + name + " >> ran\n");
      chmod((dir.path() + "/" + name + ".sh").c_str(), 0755);
    }
  }
};

struct FrontEndRun {
  const char* name;
  std::vector<std::string> args;
  std::string input;  // DOS, a key for the pause after a refusal (else an empty command), EXIT
};

const std::vector<FrontEndRun>& FrontEnds() {
  static const std::vector<FrontEndRun> runs = {
      {"plain", {}, "dos\r \rexit\r"},
      {"lines", {"--lines=full"}, "dos\n\nexit\n"},
      {"json", {"--json=1"}, "{\"line\":\"dos\"}\n{\"line\":\"\"}\n{\"line\":\"exit\"}\n"},
  };
  return runs;
}

RunResult Play(const ShellGame& game, const FrontEndRun& front_end, bool allow_shell,
               const std::string& comspec) {
  std::vector<std::string> args = front_end.args;
  if (allow_shell) args.emplace_back("--allow-shell");
  return RunProgram("vellumor", args, game.dir.path(), front_end.input,
                    {{"COMSPEC", comspec}, {"SHELL", game.dir.path() + "/shell.sh"}});
}

TEST(DosShell, OnAPipeNoShellStartsAndTheGamesMessageAnswers) {
  for (const FrontEndRun& front_end : FrontEnds()) {
    SCOPED_TRACE(front_end.name);
    ShellGame game;
    const RunResult run = Play(game, front_end, false, "");
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_FALSE(game.dir.Exists("ran")) << game.dir.Read("ran");
    EXPECT_TRUE(InOrder(run.out, {"To the shell.", "No shell here.", "A hall.", "Bye."}));
  }
}

TEST(DosShell, TheJsonProtocolAnswersDosWithAPauseThatShowsTheMessage) {
  ShellGame game;
  const RunResult run = Play(game, FrontEnds()[2], false, game.dir.path() + "/comspec.sh");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_FALSE(game.dir.Exists("ran")) << "COMSPEC does not open the protocol to a shell";
  // Events: the first command; DOS answered at once by a pause with the message; the command
  // after it; the end of EXIT.
  std::vector<std::string> events;
  for (size_t at = 0; at < run.out.size();) {
    const size_t end = run.out.find('\n', at);
    events.push_back(run.out.substr(at, end - at));
    at = end == std::string::npos ? run.out.size() : end + 1;
  }
  ASSERT_EQ(events.size(), 4u) << run.out;
  EXPECT_NE(events[0].find("\"event\":\"wait\",\"wait\":\"command\""), std::string::npos);
  EXPECT_EQ(events[1].rfind("{\"version\":1,\"event\":\"wait\",\"wait\":\"pause\",\"text\":\"", 0),
            0u)
      << events[1];
  EXPECT_TRUE(InOrder(events[1], {"To the shell.", "No shell here.\\n\"", "\"screen\":"}));
  EXPECT_NE(events[2].find("\"event\":\"wait\",\"wait\":\"command\""), std::string::npos);
  EXPECT_NE(events[3].find("\"event\":\"end\",\"exit_code\":0"), std::string::npos);
}

TEST(DosShell, ComspecOrAllowShellStartsIt) {
  struct Case {
    size_t front_end;  // in FrontEnds()
    bool allow_shell;
    bool comspec;     // COMSPEC names comspec.sh; else it is empty and SHELL is shell.sh
    const char* ran;  // what the shells wrote, "" for none
  };
  const Case cases[] = {
      {0, false, true, "comspec\n"}, {1, false, true, "comspec\n"}, {2, false, true, ""},
      {0, true, false, "shell\n"},   {1, true, false, "shell\n"},   {2, true, false, "shell\n"},
      {2, true, true, "comspec\n"},
  };
  for (const Case& c : cases) {
    const FrontEndRun& front_end = FrontEnds()[c.front_end];
    SCOPED_TRACE(std::string(front_end.name) + (c.allow_shell ? " --allow-shell" : "") +
                 (c.comspec ? " COMSPEC" : ""));
    ShellGame game;
    const RunResult run =
        Play(game, front_end, c.allow_shell, c.comspec ? game.dir.path() + "/comspec.sh" : "");
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(game.dir.Read("ran"), c.ran);
    // Started or not, the game goes on to the EXIT behind it.
    EXPECT_TRUE(InOrder(run.out, {"To the shell.", "A hall.", "Bye."}));
    EXPECT_EQ(run.out.find("No shell here.") == std::string::npos, *c.ran != '\0') << run.out;
  }
}

// A shell that is named but not there: the game's message, and the standard error says which.
TEST(DosShell, AShellThatIsNotThereIsNamedOnTheStandardError) {
  ShellGame game;
  const RunResult run = Play(game, FrontEnds()[0], false, game.dir.path() + "/gone.sh");
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_TRUE(InOrder(run.out, {"To the shell.", "No shell here.", "Bye."}));
  EXPECT_EQ(run.err, "vellumor: the shell " + game.dir.path() +
                         "/gone.sh (COMSPEC) is no program that can be run (name a shell with "
                         "COMSPEC=PROGRAM)\n");
  // Refused on purpose (a pipe, nothing named), it is the game's message alone.
  EXPECT_EQ(Play(game, FrontEnds()[0], false, "").err, "");
}

}  // namespace
}  // namespace vellumor
