// The terminal front end in a real terminal: the programs run in a tmux pane, the test types
// keys into it and reads the pane back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/code_pages.h"
#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"
#include "tests/support/seal.h"
#include "tests/support/teletype.h"

namespace vellumor {
namespace {

using testing::BinDir;
using testing::RunProgram;
using testing::SealGameText;
using testing::TempDir;

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Runs a shell command and returns its standard output.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

bool HaveTmux() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

constexpr const char* kFinished = "FINISHED";

// One program in a tmux pane of its own server. The shell around it records `stty -g` before
// and after the program, and the program's exit code, in the directory.
class Pane {
 public:
  Pane(const std::string& directory, const std::string& command, int columns = 80, int rows = 25)
      : directory_(directory) {
    static std::atomic<int> serial{0};
    socket_ = "vellumor-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    const std::string script =
        "cd " + Quote(directory) +
        " && unset VELLUMOR_CONSOLE VELLUMOR_SHIFT VELLUMOR_CODEPAGE; stty -g > before.stty; " +
        // The autosave of a game played here stays here, apart from the player's own.
        "export XDG_STATE_HOME=" + Quote(directory + "/state") + "; " + "env LC_ALL=C.UTF-8 " +
        command + "; echo $? > exit.code; stty -g > after.stty; echo " + kFinished +
        "; exec sleep 600";
    Tmux("-f /dev/null -u new-session -d -s t -x " + std::to_string(columns) + " -y " +
         std::to_string(rows) + " " + Quote("sh -c " + Quote(script)));
  }
  ~Pane() { Tmux("kill-server"); }

  std::string Tmux(const std::string& arguments) const {
    return Shell("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
  }
  std::string Capture() const { return Tmux("capture-pane -p -t t"); }
  // Polls the pane until `text` stands on it; false after a generous bound.
  bool WaitFor(const std::string& text) const {
    return WaitUntil([&] { return Capture().find(text) != std::string::npos; });
  }
  bool WaitUntil(const std::function<bool()>& condition) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Keys by tmux's names, separated by blanks ("Up", "C-c", "q").
  void Keys(const std::string& keys) const {
    std::string arguments;
    std::istringstream names(keys);
    std::string name;
    while (names >> name) arguments += " " + Quote(name);
    Tmux("send-keys -t t" + arguments);
  }
  void Type(const std::string& text) const { Tmux("send-keys -t t -l " + Quote(text)); }
  std::string Display(const std::string& format) const {
    std::string out = Tmux("display-message -p -t t " + Quote(format));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // The program's process id, which it shows on its first line.
  pid_t ProgramPid() const {
    const std::string screen = Capture();
    const size_t at = screen.find("pid ");
    return at == std::string::npos ? -1 : std::atoi(screen.c_str() + at + 4);
  }
  // After the program: its exit code, and whether the terminal is as it was before.
  void ExpectEndedWith(int exit_code) const {
    ASSERT_TRUE(WaitFor(kFinished)) << Capture();
    EXPECT_EQ(std::atoi(ReadFile(directory_ + "/exit.code").c_str()), exit_code);
    const std::string before = ReadFile(directory_ + "/before.stty");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(ReadFile(directory_ + "/after.stty"), before);
    EXPECT_EQ(Display("#{alternate_on} #{cursor_flag}"), "0 1");
  }

 private:
  std::string directory_;
  std::string socket_;
};

std::string Probe(const std::string& arguments = "") {
  return Quote(BinDir() + "/vellumor-terminal-probe") + " " + arguments;
}

// The answers " = N" (or " = 0 S" for an extended key) that the probe printed, in order.
std::vector<std::string> Answers(const std::string& screen) {
  std::vector<std::string> answers;
  std::istringstream lines(screen);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t at = line.find(" = ");
    if (at != std::string::npos) answers.push_back(line.substr(at + 3));
  }
  return answers;
}

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
  TempDir dir;
};

TEST_F(Terminal, EachCodePageShowsItsLetters) {
  struct Case {
    const char* code_page;
    const char* hex;
    const char* shown;
  } cases[] = {
      {"852", "E79FD8A7FDAC", "ščěžřČ"},
      {"867", "A8878891A980", "ščěžřČ"},
      {"867", "C9CDBBB0", "╔═╗░"},
      {"437", "828587E1", "éàçß"},
  };
  for (const auto& c : cases) {
    Pane pane(dir.path(), Probe(std::string(c.code_page) + " " + c.hex));
    EXPECT_TRUE(pane.WaitFor(std::string(c.shown) + "\nready")) << c.code_page << pane.Capture();
    pane.Keys("q");
    pane.ExpectEndedWith(0);
  }
}

TEST_F(Terminal, ALetterTypedReachesTheProgramAsItsCodePageByte) {
  {
    Pane pane(dir.path(), Probe("852"));
    ASSERT_TRUE(pane.WaitFor("ready"));
    pane.Type("š");
    pane.Type("Ř");
    pane.Type("à");  // 852 has no a with grave: refused
    pane.Type("x");
    ASSERT_TRUE(pane.WaitFor("x = 120"));
    EXPECT_NE(pane.Capture().find("š = 231\nŘ = 252\nx = 120"), std::string::npos)
        << pane.Capture();
    pane.Keys("q");
    pane.ExpectEndedWith(0);
  }
  {
    Pane pane(dir.path(), Probe("867"));
    ASSERT_TRUE(pane.WaitFor("ready"));
    pane.Type("ř");
    EXPECT_TRUE(pane.WaitFor("ř = 169"));
    pane.Keys("q");
    pane.ExpectEndedWith(0);
  }
}

TEST_F(Terminal, TheTerminalsKeysBecomeDosKeys) {
  Pane pane(dir.path(), Probe());
  ASSERT_TRUE(pane.WaitFor("ready"));
  pane.Keys("Up Down Left Right Home End IC DC PPage NPage F1 F5 F10 F11 F12 BSpace Tab C-a");
  pane.Keys("Escape");
  ASSERT_TRUE(pane.WaitFor("= 27"));
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("= 13"));
  const std::vector<std::string> expected = {
      "0 72", "0 80", "0 75", "0 77",  "0 71",  "0 79", "0 82", "0 83", "0 73", "0 81",
      "0 59", "0 63", "0 68", "0 133", "0 134", "8",    "9",    "1",    "27",   "13"};
  EXPECT_EQ(Answers(pane.Capture()), expected) << pane.Capture();
  pane.Keys("q");
  pane.ExpectEndedWith(0);
}

TEST_F(Terminal, EveryWayOutLeavesTheTerminalAsItWas) {
  struct Case {
    const char* name;
    const char* keys;  // tmux keys, or nothing for a signal
    int signal;
    int exit_code;
  } cases[] = {
      {"normal end", "q", 0, 0},
      {"break", "C-c", 0, 130},
      {"Abort", "!", 0, 1},
      {"stop", "#", 0, 3},
      {"SIGTERM", "", SIGTERM, 143},
      {"SIGHUP", "", SIGHUP, 129},
      {"crash", "*", 0, 139},
      {"SIGUSR1", "", SIGUSR1, 138},
      {"SIGUSR2", "", SIGUSR2, 140},
      {"SIGALRM", "", SIGALRM, 142},
      {"SIGXCPU", "", SIGXCPU, 152},
      {"SIGXFSZ", "", SIGXFSZ, 153},
      {"SIGPIPE", "", SIGPIPE, 141},
      {"SIGSYS", "", SIGSYS, 159},
      {"SIGVTALRM", "", SIGVTALRM, 154},
      {"SIGPROF", "", SIGPROF, 155},
      {"SIGQUIT", "", SIGQUIT, 131},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pane pane(dir.path(), Probe());
    ASSERT_TRUE(pane.WaitFor("ready"));
    if (c.signal != 0) {
      const pid_t pid = pane.ProgramPid();
      ASSERT_GT(pid, 0);
      kill(pid, c.signal);
    } else {
      pane.Keys(c.keys);
    }
    pane.ExpectEndedWith(c.exit_code);
    // The main screen is back. When the program ended by itself, its last screen is copied
    // onto it so that the last words stay readable; what it wrote to standard error follows.
    const bool ended_by_itself = c.signal == 0 && c.exit_code != 139;
    EXPECT_EQ(pane.Capture().find("ready") != std::string::npos, ended_by_itself) << pane.Capture();
    EXPECT_EQ(pane.Capture().find("Abnormal program termination\n") != std::string::npos,
              c.exit_code == 3)
        << pane.Capture();
  }
}

// The settings of the pane's terminal as `stty -g` gives them.
std::string PaneSettings(const Pane& pane) {
  return Shell("stty -g < " + Quote(pane.Display("#{pane_tty}")));
}

TEST_F(Terminal, ASuspendedProgramHandsTheTerminalBackAndTakesItAgainOnContinuing) {
  // A shell with job control, as the player's is: the program runs as a job of its own (a
  // stop is discarded in a process group without one), and `fg` brings it back once the test
  // has looked at the terminal.
  const std::string job_control =
      "sh -ic " + Quote(Probe() + "; touch stopped; until [ -e go ]; do sleep 0.05; done; fg");
  Pane pane(dir.path(), job_control);
  ASSERT_TRUE(pane.WaitFor("ready"));
  const pid_t pid = pane.ProgramPid();
  ASSERT_GT(pid, 0);
  const std::string before = ReadFile(dir.path() + "/before.stty");
  kill(pid, SIGTSTP);
  ASSERT_TRUE(pane.WaitUntil([&] { return std::ifstream(dir.path() + "/stopped").good(); }));
  EXPECT_EQ(pane.Display("#{alternate_on} #{cursor_flag}"), "0 1");
  EXPECT_EQ(PaneSettings(pane), before);
  dir.Write("go", "");
  // Raw again (no echo), the alternate screen, and the screen drawn anew.
  EXPECT_TRUE(pane.WaitUntil([&] {
    return pane.Display("#{alternate_on}") == "1" && PaneSettings(pane) != before &&
           pane.Capture().find("ready") != std::string::npos;
  })) << pane.Capture();
  pane.Keys("x");
  EXPECT_TRUE(pane.WaitFor("ready\nx = 120")) << pane.Capture();
  pane.Keys("q");
  pane.ExpectEndedWith(0);
}

// The process ids of the children of `pid`.
std::vector<pid_t> Children(pid_t pid) {
  std::vector<pid_t> children;
  std::istringstream ids(
      ReadFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  for (pid_t child = 0; ids >> child;) children.push_back(child);
  return children;
}

// A command typed at once after a message: its first letter answers the pause and is typed
// into the command line as well, so the whole command arrives.
TEST_F(Terminal, ALetterThatAnswersThePauseIsTypedIntoTheNextCommand) {
  const uint8_t key[4] = {0x3C, 0x11, 0x7E, 0x90};
  dir.Write("GAME.TXT", SealGameText("TEXTFILE00000000\r\n[INFO]\r\nSTARTPOSITION=HALL\r\n"
                                     "EXIT=(Bye.)\r\n[HALL]\r\n{ M (A hall.) }\r\n"
                                     "INV: M (You carry nothing.)\r\nSCORE: M (Score: 0.)\r\n",
                                     key));
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  Pane pane(dir.path(), Quote(BinDir() + "/vellumor"));
  ASSERT_TRUE(pane.WaitFor("A hall.")) << pane.Capture();
  pane.Type("inv\r");
  ASSERT_TRUE(pane.WaitFor("You carry nothing.")) << pane.Capture();
  pane.Type("score\r");
  ASSERT_TRUE(pane.WaitFor("Score: 0.")) << pane.Capture();
  // Enter only answers the pause.
  pane.Type("\rexit\r");
  pane.ExpectEndedWith(0);
}

// The first words of the title's crawl, written as the terminal's letters at 80 x 25.
constexpr const char* kTitleWords = "The Vellumor team presents";

TEST_F(Terminal, TheEffectsScreenSuspendedAndContinuedIsDrawnAgain) {
  const std::string job_control =
      "sh -ic " + Quote(Quote(BinDir() + "/vellumor-effects") +
                        " I; touch stopped; until [ -e go ]; do sleep 0.05; done; fg");
  Pane pane(dir.path(), job_control);
  ASSERT_TRUE(pane.WaitFor(kTitleWords)) << pane.Capture();  // the title's first words
  const pid_t shell = std::atoi(pane.Display("#{pane_pid}").c_str());
  // The pane's shell, the job-control shell, the effects program.
  const auto shells = Children(shell);
  ASSERT_EQ(shells.size(), 1u);
  const auto effects = Children(shells[0]);
  ASSERT_EQ(effects.size(), 1u);
  const std::string before = ReadFile(dir.path() + "/before.stty");
  kill(effects[0], SIGTSTP);
  ASSERT_TRUE(pane.WaitUntil([&] { return std::ifstream(dir.path() + "/stopped").good(); }));
  EXPECT_EQ(pane.Display("#{alternate_on} #{cursor_flag}"), "0 1");
  EXPECT_EQ(PaneSettings(pane), before);
  EXPECT_EQ(pane.Capture().find(kTitleWords), std::string::npos);
  dir.Write("go", "");
  EXPECT_TRUE(pane.WaitUntil([&] {
    return pane.Display("#{alternate_on}") == "1" && PaneSettings(pane) != before &&
           pane.Capture().find(kTitleWords) != std::string::npos;
  })) << pane.Capture();
  pane.Keys("x");  // a key ends the title
  pane.ExpectEndedWith(0);
}

bool Alive(pid_t pid) {
  return kill(pid, 0) == 0;
}

TEST_F(Terminal, ASignalWhileAChildRunsIsPassedOnAndEndsTheProgramAfterIt) {
  for (const int signal_number : {SIGTERM, SIGHUP, SIGUSR1}) {
    SCOPED_TRACE(signal_number);
    std::remove((dir.path() + "/child.pid").c_str());
    Pane pane(dir.path(), Probe());
    ASSERT_TRUE(pane.WaitFor("ready"));
    const pid_t pid = pane.ProgramPid();
    ASSERT_GT(pid, 0);
    pane.Keys("%");
    pid_t child = -1;
    ASSERT_TRUE(pane.WaitUntil([&] {
      child = std::atoi(ReadFile(dir.path() + "/child.pid").c_str());
      return child > 0;
    }));
    kill(pid, signal_number);
    pane.ExpectEndedWith(128 + signal_number);
    EXPECT_FALSE(Alive(child));
    // Ended by the signal, not by a key: nothing came back onto the screen.
    EXPECT_EQ(pane.Capture().find("back"), std::string::npos) << pane.Capture();
  }
}

TEST_F(Terminal, ASignalDuringTheTitleEndsTheEffectsProgramAndTheEngine) {
  Pane pane(dir.path(), Quote(BinDir() + "/vellumor") + " " + Quote(VELLUMOR_DEMO_DIR));
  ASSERT_TRUE(pane.WaitFor(kTitleWords)) << pane.Capture();  // the title's first words
  const pid_t shell = std::atoi(pane.Display("#{pane_pid}").c_str());
  const auto engines = Children(shell);
  ASSERT_EQ(engines.size(), 1u);
  const auto effects = Children(engines[0]);
  ASSERT_EQ(effects.size(), 1u);
  kill(engines[0], SIGTERM);
  pane.ExpectEndedWith(128 + SIGTERM);
  EXPECT_FALSE(Alive(effects[0]));
}

TEST_F(Terminal, AChildProgramGetsTheTerminalInItsNormalState) {
  Pane pane(dir.path(), Probe());
  ASSERT_TRUE(pane.WaitFor("ready"));
  pane.Keys("$");
  ASSERT_TRUE(pane.WaitFor("back"));
  EXPECT_EQ(ReadFile(dir.path() + "/child.stty"), ReadFile(dir.path() + "/before.stty"));
  // Afterwards the program has its screen again.
  EXPECT_NE(pane.Capture().find("ready\n$ = 36\nback"), std::string::npos) << pane.Capture();
  pane.Keys("x");
  EXPECT_TRUE(pane.WaitFor("x = 120"));
  pane.Keys("q");
  pane.ExpectEndedWith(0);
}

TEST_F(Terminal, ASmallTerminalShowsANoticeUntilItIsLargeEnough) {
  Pane pane(dir.path(), Probe());
  ASSERT_TRUE(pane.WaitFor("ready"));
  pane.Tmux("resize-window -t t -x 60 -y 20");
  ASSERT_TRUE(pane.WaitFor("80 x 25")) << pane.Capture();
  EXPECT_EQ(pane.Capture().find("ready"), std::string::npos);
  pane.Keys("x");  // waits until the screen can be seen
  pane.Tmux("resize-window -t t -x 80 -y 25");
  ASSERT_TRUE(pane.WaitFor("ready\nx = 120")) << pane.Capture();
  EXPECT_EQ(pane.Capture().find("80 x 25"), std::string::npos);
  pane.Keys("q");
  pane.ExpectEndedWith(0);
}

TEST_F(Terminal, TheEnginesErrorPromptAndItsAbort) {
  const std::string engine = Quote(BinDir() + "/vellumor");
  std::filesystem::create_directory(dir.path() + "/SETUP.INI");  // there, but no file to read
  for (const auto& [keys, exit_code] : {std::pair{"a", 1}, std::pair{"C-c", 130}}) {
    Pane pane(dir.path(), engine);
    ASSERT_TRUE(pane.WaitFor("Error opening SETUP.INI.")) << pane.Capture();
    ASSERT_TRUE(pane.WaitFor("Abort, Continue?"));
    pane.Keys(keys);
    pane.ExpectEndedWith(exit_code);
  }
}

// The note on what to do stands on the terminal's own screen, below the engine's last one.
TEST_F(Terminal, TheNoteOnAnUnreadableGameFollowsTheHandedBackScreen) {
  std::filesystem::create_directory(dir.path() + "/SETUP.INI");
  Pane pane(dir.path(), Quote(BinDir() + "/vellumor"));
  ASSERT_TRUE(pane.WaitFor("Abort, Continue?")) << pane.Capture();
  EXPECT_EQ(pane.Display("#{alternate_on}"), "1");
  pane.Keys("a");
  pane.ExpectEndedWith(1);
  EXPECT_NE(pane.Capture().find("vellumor: " + dir.path() + "/SETUP.INI: it is a folder"),
            std::string::npos)
      << pane.Capture();
}

// No game here: one line, and the terminal is never taken over.
TEST_F(Terminal, NoGameHereIsOneLine) {
  Pane pane(dir.path(), Quote(BinDir() + "/vellumor"));
  pane.ExpectEndedWith(2);
  EXPECT_NE(pane.Capture().find("vellumor: the folder " + dir.path() + " has no SETUP.INI"),
            std::string::npos)
      << pane.Capture();
}

// --plain in a terminal: the plain console, which leaves the terminal as it is (no alternate
// screen, the line discipline's own echo and line editing).
TEST_F(Terminal, ThePlainOptionLeavesTheTerminalAsItIs) {
  Pane pane(dir.path(), Quote(BinDir() + "/vellumor") + " --plain");
  ASSERT_TRUE(pane.WaitFor("Abort, Continue?")) << pane.Capture();
  EXPECT_EQ(pane.Display("#{alternate_on}"), "0");
  pane.Keys("a Enter");
  pane.ExpectEndedWith(1);
  EXPECT_NE(pane.Capture().find("Error opening SETUP.INI."), std::string::npos) << pane.Capture();
}

// --window where no window can be opened: said once, and the game is played in the terminal.
TEST_F(Terminal, TheWindowOptionWithoutADisplayPlaysInTheTerminal) {
  std::filesystem::create_directory(dir.path() + "/SETUP.INI");  // the engine's report comes
  Pane pane(dir.path(), "env DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER= " +
                            Quote(BinDir() + "/vellumor") + " --window");
  ASSERT_TRUE(pane.WaitFor("Abort, Continue?")) << pane.Capture();
  EXPECT_EQ(pane.Display("#{alternate_on}"), "1");
  pane.Keys("a");
  pane.ExpectEndedWith(1);
  const std::string screen = pane.Capture();
  EXPECT_TRUE(screen.find("vellumor: no window: no display") != std::string::npos ||
              screen.find("vellumor: this build has no window") != std::string::npos)
      << screen;
}

// A game of one place whose description has accented letters, written in `code_page`, with two
// function keys.
void WriteGame(const TempDir& dir, const std::string& code_page) {
  const uint8_t key[4] = {0x0B, 0xAD, 0xF0, 0x0D};
  dir.Write("GAME.TXT", SealGameText("TEXTFILE00000000\r\n[INFO]\r\nNAME=(Test)\r\n"
                                     "STARTPOSITION=HALL\r\nEXIT=(Bye.)\r\n"
                                     "[FKEYS]\r\nF1=look;\r\nF2=take lamp!\r\n[HALL]\r\n"
                                     "M (Z~lut~ouc~ky` ku~n~ u`pe~l d~a`belske` o`dy.)\r\n",
                                     key));
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\nCODEPAGE=" + code_page + "\r\n");
}

std::string EngineProbe() {
  return Quote(BinDir() + "/vellumor-engine-probe");
}

// A screen as rows of UTF-8 text, trailing blanks and empty rows dropped, and the cursor.
std::string Normalized(const std::string& text) {
  std::string out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  out.erase(out.find_last_not_of('\n') + 1);
  return out;
}

TEST_F(Terminal, APlaceTextShowsTheLettersOfItsCodePage) {
  struct Case {
    const char* code_page;
    const char* shown;
  } cases[] = {
      {"852", "Žluťoučký kůň úpěl ďábelské ódy."},
      {"867", "Žluťoučký kůň úpěl ďábelské ódy."},
      {"437", "Zlutoucky kun úpel dábelské ódy."},
  };
  for (const auto& c : cases) {
    WriteGame(dir, c.code_page);
    Pane pane(dir.path(), EngineProbe());
    EXPECT_TRUE(pane.WaitFor(c.shown)) << c.code_page << "\n" << pane.Capture();
    pane.Keys("Q U I T Enter");
    pane.ExpectEndedWith(0);
  }
}

// The same keys typed in the terminal and given to the plain console as DOS keys leave the
// same screen.
TEST_F(Terminal, TheEditingKeysEditTheLineAsOnThePlainConsole) {
  WriteGame(dir, "852");
  auto ext = [](int scan_code) { return std::string(1, '\0') + static_cast<char>(scan_code); };
  const struct {
    const char* typed;
    std::string dos;
  } steps[] = {
      {"l o o k Enter", "look\r"},
      {"Up End s Home DC IC b", ext(72) + ext(79) + "s" + ext(71) + ext(83) + ext(82) + "b"},
      {"Right Right BSpace Enter", ext(77) + ext(77) + "\b\r"},
      {"F1 Space u p Enter", ext(59) + " up\r"},
      {"F2", ext(60)},
      {"a b c Escape x y z Left Left Tab Enter", "abc\x1bxyz" + ext(75) + ext(75) + "\t\r"},
      {"Down Up Up Down F12 PPage NPage C-b End",
       ext(80) + ext(72) + ext(72) + ext(80) + ext(134) + ext(73) + ext(81) + "\x02" + ext(79)},
      {"š Left Left", "\xE7" + ext(75) + ext(75)},
  };
  std::string dos;
  Pane pane(dir.path(), EngineProbe());
  ASSERT_TRUE(pane.WaitFor("ódy."));
  for (const auto& step : steps) {
    if (std::string(step.typed).starts_with("š")) {
      pane.Type("š");
      pane.Keys(step.typed + std::string("š").size());
    } else {
      pane.Keys(step.typed);
    }
    dos += step.dos;
  }
  const auto plain = RunProgram("vellumor-engine-probe", {}, dir.path(), dos);
  ASSERT_EQ(plain.exit_code, 130) << plain.err;
  testing::Teletype screen;
  screen.Write(plain.out);
  std::string expected;
  for (int row = 0; row < screen.Rows(); ++row) {
    for (int column = 0; column < screen.Columns(); ++column) {
      const char32_t shown = CodePageToUnicode(852, screen.Cell(column, row));
      AppendUtf8(expected, shown == 0 ? U' ' : shown);
    }
    expected += '\n';
  }
  expected = Normalized(expected);
  const std::string cursor =
      std::to_string(screen.CursorColumn()) + " " + std::to_string(screen.CursorRow());
  const bool same = pane.WaitUntil([&] {
    return Normalized(pane.Capture()) == expected &&
           pane.Display("#{cursor_x} #{cursor_y}") == cursor;
  });
  EXPECT_TRUE(same) << "terminal:\n"
                    << pane.Capture() << "\nplain console:\n"
                    << expected << "\ncursor " << pane.Display("#{cursor_x} #{cursor_y}")
                    << " against " << cursor;
  pane.Keys("Escape");
  pane.Keys("Q U I T Enter");
  pane.ExpectEndedWith(0);
}

// Reader mode on a terminal: the terminal's own line editing and echo serve, the text comes as
// lines with its accents, every wait in words; Ctrl-C's signal ends the game as a break.
TEST_F(Terminal, ReaderModeReadsLinesAndCtrlCIsABreak) {
  WriteGame(dir, "852");
  Pane pane(dir.path(), Quote(BinDir() + "/vellumor") + " --lines --transcript t.log");
  ASSERT_TRUE(pane.WaitFor("[Type a command.]")) << pane.Capture();
  EXPECT_NE(pane.Capture().find("Žluťoučký kůň úpěl ďábelské ódy."), std::string::npos);
  pane.Type("loo");
  pane.Keys("BSpace o k Enter");
  // The game has no answer to LOOK: it describes the place again and waits.
  ASSERT_TRUE(pane.WaitFor("look\n\nŽluťoučký kůň úpěl ďábelské ódy.\n\n[Type a command.]"))
      << pane.Capture();
  const std::string screen = pane.Capture();
  EXPECT_NE(screen.find("\nlook\n"), std::string::npos) << "the terminal's own echo, edited";
  EXPECT_EQ(screen.find("> look"), std::string::npos) << "no second echo";
  // Ctrl-C's signal, sent to the engine alone: the shell around it in the pane would end too.
  const pid_t engine = std::atoi(Shell("pgrep -P " + pane.Display("#{pane_pid}")).c_str());
  ASSERT_GT(engine, 0);
  kill(engine, SIGINT);
  pane.ExpectEndedWith(130);
  const std::string transcript = ReadFile(dir.path() + "/t.log");
  EXPECT_NE(transcript.find("> look\n"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("[The game ended with exit code 130.]"), std::string::npos);
}

// Reader mode's line editor at a terminal: a command typed at a pause goes on to the command
// line, Up brings back earlier lines, a function key reaches the game (F1 puts its text on the
// line to edit, F5 and F12 enter theirs), and the error beep is the terminal's bell.
TEST_F(Terminal, ReaderModeEditsLinesWithHistoryAndTheGamesFunctionKeys) {
  const uint8_t key[4] = {0x5E, 0xED, 0x17, 0x0E};
  dir.Write("GAME.TXT", SealGameText("TEXTFILE00000000\r\n[INFO]\r\nNAME=(Keys)\r\n"
                                     "STARTPOSITION=HALL\r\nEXIT=(Bye.)\r\n[FKEYS]\r\n"
                                     "F1=look around;\r\nF5=take lamp!\r\nF12=exit!\r\n"
                                     "[VARIABLES]\r\nLAMP=0\r\n[HALL]\r\nM (A hall.)\r\n"
                                     "LOOK AROUND: M (You look around.)\r\n"
                                     "TAKE LAMP: M (Taken.)\r\n",
                                     key));
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\nSOUND=ON\r\n");
  Pane pane(dir.path(), Quote(BinDir() + "/vellumor") + " --lines .");
  pane.Tmux("pipe-pane -t t -o " + Quote("cat >> " + Quote(dir.path() + "/pane.raw")));
  ASSERT_TRUE(pane.WaitFor("[Type a command.]")) << pane.Capture();
  // The lines of the pane and what scrolled off it that are `line`.
  const auto count = [&](const std::string& line) {
    std::istringstream screen(pane.Tmux("capture-pane -p -t t -S -200"));
    int n = 0;
    for (std::string each; std::getline(screen, each);) n += each == line;
    return n;
  };
  const auto wait_count = [&](const std::string& text, int n) {
    return pane.WaitUntil([&] { return count(text) == n; });
  };
  pane.Type("look around");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("[Press Enter to go on.]")) << pane.Capture();
  // Typed at the pause: it answers it and is the next command.
  pane.Type("take lamp");
  pane.Keys("Enter");
  ASSERT_TRUE(wait_count("Taken.", 1)) << pane.Capture();
  pane.Keys("Enter");
  ASSERT_TRUE(wait_count("[Type a command.]", 2)) << pane.Capture();
  pane.Keys("Up Up Enter");
  ASSERT_TRUE(wait_count("You look around.", 2)) << pane.Capture();
  pane.Keys("Enter F1");
  ASSERT_TRUE(wait_count("look around", 3)) << "F1's text on the line: " << pane.Capture();
  pane.Keys("Enter");
  ASSERT_TRUE(wait_count("You look around.", 3)) << pane.Capture();
  pane.Keys("Enter F5");
  ASSERT_TRUE(wait_count("Taken.", 2)) << pane.Capture();
  pane.Keys("Enter");
  // The game's own Backspace at the start of its line is refused with the beep.
  ASSERT_TRUE(wait_count("[Type a command.]", 5)) << pane.Capture();
  pane.Type("{Backspace}");
  pane.Keys("Enter");
  ASSERT_TRUE(wait_count("[Type a command.]", 6)) << pane.Capture();
  pane.Keys("F12");
  ASSERT_TRUE(pane.WaitFor("Bye.")) << pane.Capture();
  pane.ExpectEndedWith(0);
  EXPECT_NE(ReadFile(dir.path() + "/pane.raw").find('\a'), std::string::npos);
  EXPECT_EQ(pane.Capture().find("^["), std::string::npos) << "no key arrives as text";
}

// The plain console's screen after `out` as rows of UTF-8 text in `code_page`.
std::string PlainScreen(const std::string& out, uint16_t code_page) {
  testing::Teletype screen;
  screen.Write(out);
  std::string text;
  for (int row = 0; row < screen.Rows(); ++row) {
    for (int column = 0; column < screen.Columns(); ++column) {
      const char32_t shown = CodePageToUnicode(code_page, screen.Cell(column, row));
      AppendUtf8(text, shown == 0 ? U' ' : shown);
    }
    text += '\n';
  }
  return Normalized(text);
}

// Without the empty rows above and below.
std::string Trimmed(const std::string& screen) {
  const std::string rows = Normalized(screen);
  const size_t first = rows.find_first_not_of('\n');
  return first == std::string::npos ? "" : rows.substr(first);
}

// kill -9 between two keys at points of the demo's walkthrough: every start after it resumes at
// the last command that completed, and the walk goes on from there to the same screens.
TEST_F(Terminal, AKilledGameResumesAtTheLastCommandThatCompleted) {
  const std::string game = dir.path() + "/game";
  std::filesystem::create_directory(game);
  for (const char* name : {"SETUP.INI", "DEMO.TXT"}) {
    std::filesystem::copy_file(std::string(VELLUMOR_DEMO_DIR) + "/" + name, game + "/" + name);
  }
  std::vector<std::string> commands;
  std::istringstream lines(ReadFile(VELLUMOR_SOURCE_DIR "/tests/e2e/keys/demo_walkthrough.keys"));
  for (std::string line; std::getline(lines, line) && commands.size() < 36;) {
    if (line.empty() || line.find_first_of("#@{") == 0) continue;
    commands.push_back(line);
  }
  // What the plain console shows after each command (with no title: the screens are the same).
  TempDir plain_game;
  std::vector<std::string> expected;
  std::string keys;
  for (const std::string& command : commands) {
    keys += command + "\r\r";
    plain_game.Write("SETUP.INI", ReadFile(game + "/SETUP.INI"));
    plain_game.Write("DEMO.TXT", ReadFile(game + "/DEMO.TXT"));
    for (const char* save : {"BEFORE_T.TSG"})
      std::filesystem::remove(plain_game.path() + "/" + save);
    const auto run = RunProgram("vellumor", {"--no-effects"}, plain_game.path(), keys);
    expected.push_back(Trimmed(PlainScreen(run.out, 852)));
  }
  const std::string engine = Quote(BinDir() + "/vellumor") + " --no-effects " + Quote(game);
  // Kill points drawn once from a fixed seed, so that a failure can be run again.
  std::mt19937 random(23);
  std::vector<size_t> kills;
  while (kills.size() < 4) {
    const size_t k = 1 + random() % (commands.size() - 2);
    if (std::find(kills.begin(), kills.end(), k) == kills.end()) kills.push_back(k);
  }
  std::sort(kills.begin(), kills.end());

  size_t next = 0;
  auto pane = std::make_unique<Pane>(dir.path(), engine);
  ASSERT_TRUE(pane->WaitFor("THE MARKET SQUARE")) << pane->Capture();
  for (const size_t kill_point : kills) {
    for (; next <= kill_point; ++next) {
      pane->Type(commands[next]);
      pane->Keys("Enter Enter");
      ASSERT_TRUE(pane->WaitUntil([&] { return Trimmed(pane->Capture()) == expected[next]; }))
          << commands[next] << ":\n"
          << pane->Capture() << "\nagainst\n"
          << expected[next];
    }
    // The next command half typed: the one before is the last to have completed.
    pane->Type(commands[next].substr(0, 3));
    const pid_t shell = std::atoi(pane->Display("#{pane_pid}").c_str());
    const auto engines = Children(shell);
    ASSERT_EQ(engines.size(), 1u);
    kill(engines[0], SIGKILL);
    ASSERT_TRUE(pane->WaitFor(kFinished));
    pane = std::make_unique<Pane>(dir.path(), engine);
    const std::string resumed =
        std::string("Resumed where you left off. Type RESTART to begin again.\n") +
        expected[kill_point];
    EXPECT_TRUE(pane->WaitUntil([&] { return Trimmed(pane->Capture()) == resumed; }))
        << "after " << commands[kill_point] << ":\n"
        << pane->Capture() << "\nagainst\n"
        << resumed;
  }
  // And the walk goes on as before.
  pane->Type(commands[next]);
  pane->Keys("Enter Enter");
  EXPECT_TRUE(pane->WaitUntil([&] { return Trimmed(pane->Capture()) == expected[next]; }))
      << pane->Capture();
  pane->Type("exit");
  pane->Keys("Enter");
  pane->ExpectEndedWith(0);
}

}  // namespace
}  // namespace vellumor
