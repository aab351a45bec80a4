// test GAME_DIR FILE...: the authors' regression tests. Each test plays the game from a fresh
// start in reader mode with a fixed clock, types the commands of its "> " lines and checks the
// text that each one brought. test --record GAME_DIR COMMANDS writes such a file from a list of
// commands, checking every line that was seen.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "platform/host_services/environment.h"
#include "platform/host_services/regular_file.h"
#include "platform/lines/child_output.h"
#include "platform/lines/line_keys.h"
#include "platform/lines/screen_lines.h"
#include "tools/command.h"
#include "tools/coverage.h"
#include "tools/game_file.h"
#include "tools/game_source.h"
#include "tools/text_pattern.h"

namespace vellumor::tool {
namespace {

namespace fs = std::filesystem;

constexpr DosDate kTestDate{2000, 1, 1};
constexpr DosTime kTestTime{12, 0, 0, 0};

// The most a test file or a list of commands may hold: far more than any game's tests, and a
// bound on what an endless file would make the runner read (the help below states it).
constexpr size_t kMostFileMiB = 16;
constexpr size_t kMostFileBytes = kMostFileMiB << 20;

struct Check {
  // Pause: the game waited for a key (the pause dot or the "more" arrow) here; the checks
  // behind it look at the text after that wait only.
  enum class Kind { Appears, Absent, Pattern, Pause };
  Kind kind = Kind::Appears;
  std::string text;  // the fragment, or the pattern's source
  std::optional<TextPattern> pattern;
  int line = 0;
};

struct Step {
  std::string command;  // as typed in reader mode
  int line = 0;
  std::vector<Check> checks;  // on the text that the command brought
};

struct Test {
  std::string name;
  std::string from_save;  // empty: from the start
  int line = 0;
  std::vector<Check> start_checks;  // on the text before the first command
  std::vector<Step> steps;
};

// A test file that cannot be read or understood.
struct BadTestFile {
  std::string message;
};

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The bytes of a test file or a list of commands: a regular file of at most kMostFileBytes.
// `what` names such a file in a message ("a test file").
std::string ReadInputFile(const std::string& path, const std::string& what) {
  RegularFileRead read = ReadRegularFile(path, kMostFileBytes);
  using Problem = RegularFileRead::Problem;
  switch (read.problem) {
    case Problem::None:
      break;
    case Problem::Missing:
      throw ToolError(path + ": cannot be read (no such file)");
    case Problem::Unreadable:
      throw ToolError(path + ": cannot be read (" + read.reason + ")");
    case Problem::Folder:
    case Problem::NamedPipe:
    case Problem::Device:
    case Problem::OtherKind:
      throw ToolError(path + ": " + KindOfFile(read.problem) + ", not " + what +
                      " (only a regular file is read)");
  }
  if (read.longer) {
    throw ToolError(path + ": larger than " + std::to_string(kMostFileMiB) + " MiB, the most " +
                    what + " may hold");
  }
  return std::move(read.bytes);
}

std::vector<Test> ParseTestFile(const std::string& path) {
  std::istringstream in(ReadInputFile(path, "a test file"));
  std::vector<Test> tests;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.pop_back();
    }
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (Trimmed(line).empty() || line[0] == '#') continue;
    if (line[0] == '*') {
      Test test;
      test.line = number;
      std::string name = Trimmed(line.substr(1));
      const size_t from = name.rfind(" from ");
      if (from != std::string::npos) {
        test.from_save = Trimmed(name.substr(from + 6));
        name = Trimmed(name.substr(0, from));
      }
      if (name.empty()) throw BadTestFile{where + "a test needs a name: * NAME"};
      test.name = name;
      tests.push_back(test);
      continue;
    }
    if (tests.empty()) throw BadTestFile{where + "a line before the first test (* NAME)"};
    Test& test = tests.back();
    if (line[0] == '>') {
      Step step;
      step.command = line.size() > 1 && line[1] == ' ' ? line.substr(2) : line.substr(1);
      step.line = number;
      KeyTextError error;
      if (!ParseKeyText(step.command, &error)) throw BadTestFile{where + error.message};
      test.steps.push_back(step);
      continue;
    }
    Check check;
    check.line = number;
    if (line == "[pause]") {
      check.kind = Check::Kind::Pause;
      check.text = line;
    } else if (line[0] == '\\') {
      check.text = line.substr(1);
    } else if (line[0] == '!') {
      check.kind = Check::Kind::Absent;
      check.text = line.substr(1);
    } else if (line[0] == '/' && line.size() >= 2 && line.back() == '/') {
      check.kind = Check::Kind::Pattern;
      check.text = line.substr(1, line.size() - 2);
      check.pattern.emplace(check.text);
      if (!check.pattern->ok()) {
        throw BadTestFile{where + "not a regular expression that the runner takes (" +
                          check.pattern->error() +
                          "): patterns are RE2's, without backreferences and lookaround"};
      }
    } else {
      check.text = line;
    }
    if (check.text.empty()) throw BadTestFile{where + "an empty check"};
    (test.steps.empty() ? test.start_checks : test.steps.back().checks).push_back(check);
  }
  if (tests.empty()) throw BadTestFile{path + ": holds no test (a test begins with \"* NAME\")"};
  return tests;
}

// Ends a run when the commands are used up.
struct CommandsDone {};

// Ends a run that goes on and on without coming back to the command line: a start place whose
// description kills the player with a message starts the game again for ever, a pause each time.
struct GameRunsAway {};

// The pause dots and "more" arrows answered for one command (or the start): far beyond any game
// that comes back to its command line.
constexpr int kMostAnswers = 1000;

// The text that came before the first command or after one, and where in it the game waited.
struct Text {
  std::string text;
  std::vector<size_t> pauses;
};

// Reader mode for a test: the commands come from the test; the pause dot and the "more" arrow
// are answered with Enter; the text is cut into what each command brought.
class RunnerFrontEnd : public FrontEnd {
 public:
  explicit RunnerFrontEnd(std::vector<std::string> commands)
      : lines_(437, false), commands_(std::move(commands)) {}

  void ShowOutput(std::string_view bytes, const TextScreen&) override { lines_.Write(bytes); }
  Key WaitKey() override { return WaitKeyFor(KeyWait::Key); }
  Key WaitKeyFor(KeyWait wait) override {
    lines_.AtWait(wait);
    if (taken_ < pending_.keys.size() && wait == pending_wait_) return pending_.keys[taken_++];
    pending_ = LineKeys{};
    taken_ = 0;
    if (wait == KeyWait::Pause || wait == KeyWait::More) {
      if (++answers_ > kMostAnswers) throw GameRunsAway{};
      // Where in the command's text the wait came.
      current_ += lines_.TakeText();
      pauses_.push_back(current_.size());
      return Key{Key::Kind::Pressed, 13, 0x1C};
    }
    if (wait == KeyWait::Choice && next_ == 0) error_at_start_ = true;
    // The text of the last command is taken by Finish.
    if (next_ == commands_.size() || error_at_start_) throw CommandsDone{};
    TakeCommandText();
    answers_ = 0;
    auto keys = KeysForLine(commands_[next_++], wait, lines_.CodePage());
    pending_ = keys ? std::move(*keys) : LineKeys{};
    pending_wait_ = wait;
    if (pending_.keys.empty()) pending_.keys.push_back(Key{Key::Kind::Pressed, 13, 0x1C});
    return pending_.keys[taken_++];
  }
  uint8_t ShiftFlags() override { return taken_ > pending_.shift_from ? 3 : 0; }
  void Tone(int, int) override {}
  void Delay(int) override {}
  void VideoModeChanged(int, const TextScreen& screen) override {
    lines_.Cleared(screen.Columns(), screen.Rows());
  }
  void DisplayCodePageChanged(uint16_t code_page, const TextScreen&) override {
    lines_.SetCodePage(code_page);
  }
  void BeforeChild() override {
    std::fflush(stdout);
    child_output_.Begin();
  }
  void AfterChild() override {
    const std::string text = child_output_.End();
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines_.AddLine(line);
  }

  // The text before the first command, then the text of each command taken; with each, the
  // offsets in it where the game waited for a key.
  std::vector<Text> Finish() {
    lines_.Finish();
    TakeCommandText();
    return texts_;
  }
  size_t CommandsTaken() const { return next_; }
  bool ErrorAtStart() const { return error_at_start_; }

 private:
  ScreenLines lines_;
  ChildOutput child_output_;
  std::vector<std::string> commands_;
  size_t next_ = 0;
  LineKeys pending_;
  size_t taken_ = 0;
  KeyWait pending_wait_ = KeyWait::Key;
  void TakeCommandText() {
    texts_.push_back({current_ + lines_.TakeText(), std::move(pauses_)});
    current_.clear();
    pauses_.clear();
  }

  std::vector<Text> texts_;
  std::string current_;         // the command's text up to its last wait
  std::vector<size_t> pauses_;  // offsets of its waits
  bool error_at_start_ = false;
  int answers_ = 0;  // since the last command
};

struct Play {
  std::vector<Text> texts;  // before the first command, then after each
  size_t commands_taken = 0;
  bool ended = false;     // the game ended by itself
  bool ran_away = false;  // it never came back to the command line
  int exit_code = 0;
  bool error_at_start = false;
};

// A scratch copy of the game's directory, the current directory while it lives, so that a
// test's saved games stay out of the game's own folder.
class ScratchGame {
 public:
  // The game text goes into the copy in its code page (see tools/source_text.h); a letter that
  // the page lacks ends the run.
  ScratchGame(const fs::path& game_dir, SourceEncoding encoding) {
    const auto folder = MakeScratchFolder("/tmp/vellumor-test-");
    if (!folder) throw ToolError("cannot make a scratch directory");
    path_ = *folder;
    previous_ = fs::current_path();
    const FolderCopy copy = CopyGameFolder(game_dir, path_, encoding);
    if (!copy.problems.empty()) {
      for (const std::string& problem : copy.problems)
        std::fprintf(stderr, "%s\n", problem.c_str());
      std::error_code ignored;
      fs::remove_all(path_, ignored);
      throw ToolError(game_dir.string() + ": the game text holds letters that its code page " +
                      "lacks (above); vellumor-tool check lists them too");
    }
    fs::current_path(path_);
  }
  ~ScratchGame() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
  }

 private:
  fs::path path_;
  fs::path previous_;
};

Play PlayCommands(const fs::path& game_dir, const std::vector<std::string>& commands,
                  SourceEncoding encoding, ScriptObserver* observer = nullptr) {
  ScratchGame scratch(game_dir, encoding);
  RunnerFrontEnd front_end(commands);
  Play play;
  {
    Pc pc(front_end);
    pc.SetProgramDirectory(ProgramFolder());
    pc.SetFixedClock(kTestDate, kTestTime);
    Engine engine(pc);
    engine.interpreter.observer = observer;
    try {
      play.exit_code = engine.startup.Main();
      play.ended = true;
    } catch (const ProgramEnd& end) {
      play.exit_code = end.exit_code;
      play.ended = true;
    } catch (const CommandsDone&) {
    } catch (const GameRunsAway&) {
      play.ran_away = true;
    }
    pc.Flush();
  }
  play.texts = front_end.Finish();
  play.commands_taken = front_end.CommandsTaken();
  play.error_at_start = front_end.ErrorAtStart();
  return play;
}

// True when a saved game in GAME_DIR holds this save name, as LOAD looks for it: its words
// joined by single blanks, in any letter case.
bool HoldsSave(const fs::path& game_dir, const std::string& save_name, SourceEncoding encoding) {
  std::istringstream words(save_name);
  std::string name;
  for (std::string word; words >> word;) name += (name.empty() ? "" : " ") + word;
  ScratchGame scratch(game_dir, encoding);
  RunnerFrontEnd front_end({});
  Pc pc(front_end);
  Engine engine(pc);
  return engine.saves.FindSave(reinterpret_cast<const uint8_t*>(name.data()),
                               static_cast<uint16_t>(std::min<size_t>(name.size(), 255))) != 0;
}

// The text with each line end also read as a blank, so that a fragment may run on over the
// game's word wrapping.
bool Contains(const std::string& text, const std::string& fragment) {
  if (text.find(fragment) != std::string::npos) return true;
  std::string flat = text;
  for (char& c : flat) {
    if (c == '\n') c = ' ';
  }
  return flat.find(fragment) != std::string::npos;
}

bool Holds(const Check& check, const std::string& text) {
  switch (check.kind) {
    case Check::Kind::Appears:
      return Contains(text, check.text);
    case Check::Kind::Absent:
      return !Contains(text, check.text);
    case Check::Kind::Pattern:
      return check.pattern->FoundIn(text);
    case Check::Kind::Pause:
      break;
  }
  return false;
}

void PrintText(const std::string& text) {
  std::istringstream in(text);
  bool any = false;
  for (std::string line; std::getline(in, line);) {
    std::printf("    | %s\n", line.c_str());
    any = true;
  }
  if (!any) std::printf("    (no text)\n");
}

// The text with a line "[pause]" where the game waited, as a test file writes it.
std::string WithPauses(const Text& text, size_t from = 0) {
  std::string shown;
  size_t at = from;
  for (const size_t pause : text.pauses) {
    if (pause < from) continue;
    shown += text.text.substr(at, pause - at) + "[pause]\n";
    at = pause;
  }
  return shown + text.text.substr(at);
}

struct RunOptions {
  bool verbose = false;
  SourceEncoding encoding = SourceEncoding::Auto;
  CoverageCounts* coverage = nullptr;  // counts what the tests reach, when asked
};

// Runs one test; prints its failures. True when it passed.
bool RunTest(const fs::path& game_dir, const std::string& file, const Test& test,
             const RunOptions& options) {
  if (!test.from_save.empty() && !HoldsSave(game_dir, test.from_save, options.encoding)) {
    std::printf("%s:%d: no saved game of the name \"%s\" in %s\n", file.c_str(), test.line,
                test.from_save.c_str(), game_dir.string().c_str());
    return false;
  }
  std::vector<std::string> commands;
  if (!test.from_save.empty()) commands.push_back("load " + test.from_save);
  for (const Step& step : test.steps) commands.push_back(step.command);
  const Play play = PlayCommands(game_dir, commands, options.encoding, options.coverage);
  if (play.error_at_start) {
    std::fputs(play.texts.empty() ? "" : play.texts.front().text.c_str(), stderr);
    throw ToolError(game_dir.string() +
                    ": the game cannot be started (it reported the error above before its first "
                    "command; vellumor-tool check " +
                    game_dir.string() + " lists what to mend)");
  }
  const size_t skipped = test.from_save.empty() ? 0 : 1;  // the LOAD's own text
  if (options.verbose) {
    std::printf("* %s\n", test.name.c_str());
    for (size_t i = 0; i < play.texts.size(); ++i) {
      if (i > 0) std::printf("> %s\n", commands[i - 1].c_str());
      std::fputs(WithPauses(play.texts[i]).c_str(), stdout);
    }
  }
  bool passed = true;
  const auto check_text = [&](const std::vector<Check>& checks, size_t index,
                              const std::string& after) {
    const Text none;
    const Text& text = index < play.texts.size() ? play.texts[index] : none;
    size_t from = 0;  // the checks behind a [pause] look at the text after it
    size_t pauses = 0;
    for (const Check& check : checks) {
      const std::string where = file + ":" + std::to_string(check.line) + ": ";
      if (check.kind == Check::Kind::Pause) {
        if (pauses < text.pauses.size()) {
          from = text.pauses[pauses++];
          continue;
        }
        passed = false;
        std::printf("%sexpected a wait for a key (pause %zu) %s; %zu came, the text was:\n",
                    where.c_str(), pauses + 1, after.c_str(), text.pauses.size());
        PrintText(WithPauses(text));
        continue;
      }
      const std::string seen = text.text.substr(from);
      if (Holds(check, seen)) continue;
      passed = false;
      const char* part = from > 0 ? " (after the pause before it)" : "";
      switch (check.kind) {
        case Check::Kind::Appears:
          std::printf("%sexpected \"%s\" %s%s; the text was:\n", where.c_str(), check.text.c_str(),
                      after.c_str(), part);
          break;
        case Check::Kind::Absent:
          std::printf("%sdid not expect \"%s\" %s%s; the text was:\n", where.c_str(),
                      check.text.c_str(), after.c_str(), part);
          break;
        case Check::Kind::Pattern:
          std::printf("%sexpected a match of /%s/ %s%s; the text was:\n", where.c_str(),
                      check.text.c_str(), after.c_str(), part);
          break;
        case Check::Kind::Pause:
          break;
      }
      PrintText(from > 0 ? WithPauses(text, from) : WithPauses(text));
    }
  };
  check_text(test.start_checks, skipped,
             test.from_save.empty() ? "at the start" : "after the load");
  if (play.ran_away) {
    const size_t step = play.commands_taken - std::min(play.commands_taken, skipped);
    const int line = step == 0 ? test.line : test.steps[step - 1].line;
    const std::string after =
        step == 0 ? std::string("the start") : "\"> " + test.steps[step - 1].command + "\"";
    std::printf(
        "%s:%d: the game ran on after %s without waiting for a command (%d pauses answered): "
        "does a place kill the player as it is described?\n",
        file.c_str(), line, after.c_str(), kMostAnswers);
    return false;
  }
  for (size_t i = 0; i < test.steps.size(); ++i) {
    const Step& step = test.steps[i];
    if (skipped + i >= play.commands_taken) {
      std::printf("%s:%d: the game ended (exit code %d) before the command \"%s\"\n", file.c_str(),
                  step.line, play.exit_code, step.command.c_str());
      return false;
    }
    check_text(step.checks, skipped + i + 1, "after \"> " + step.command + "\"");
  }
  return passed;
}

fs::path GameDirectory(const std::string& path) {
  std::error_code error;
  if (!fs::is_directory(path, error)) throw ToolError(path + ": not a game directory");
  bool has_setup = false;
  for (const auto& entry : fs::directory_iterator(path, error)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "SETUP.INI") has_setup = true;
  }
  if (!has_setup) throw ToolError(path + ": no SETUP.INI in the game directory");
  return fs::absolute(path);
}

// Children of the tests (the effects program) write reader mode's lines, every one of them as the
// runner checks the whole text; no window or terminal opens for them.
void QuietChildren() {
  SetEnvironment("VELLUMOR_CONSOLE", "lines");
  SetEnvironment("VELLUMOR_LINES", "full");
  UnsetEnvironment("VELLUMOR_DISPLAY");
  UnsetEnvironment("VELLUMOR_VGA");
  UnsetEnvironment("VELLUMOR_TRANSCRIPT");
}

// A line of text as a check that matches it as it stands.
std::string AsCheck(const std::string& line) {
  if (line.empty()) return line;
  const char first = line[0];
  const bool special = first == '*' || first == '>' || first == '!' || first == '/' ||
                       first == '#' || first == '\\' || line == "[pause]";
  return special ? "\\" + line : line;
}

// The start's text without the engine's start-up trace (its steps, the settings, the integrity
// code), which changes with every edit of the game: the game's own text begins behind the
// announcement of the play loop.
Text WithoutStartUp(Text start) {
  static constexpr std::string_view kPlayLoop = "PlayGame()\n";
  size_t cut = std::string::npos;
  for (size_t at = start.text.find(kPlayLoop); at != std::string::npos;
       at = start.text.find(kPlayLoop, at + 1)) {
    if (at == 0 || start.text[at - 1] == '\n') cut = at + kPlayLoop.size();
  }
  if (cut == std::string::npos) return start;
  Text text;
  text.text = start.text.substr(cut);
  for (const size_t pause : start.pauses) {
    if (pause > cut) text.pauses.push_back(pause - cut);
  }
  return text;
}

void PrintRecorded(const Text& text) {
  std::istringstream lines(WithPauses(text));
  for (std::string line; std::getline(lines, line);) {
    if (Trimmed(line).empty()) continue;
    // A wait is written as the check "[pause]"; a text line that reads so is a fragment.
    std::printf("%s\n", line == "[pause]" ? line.c_str() : AsCheck(line).c_str());
  }
}

int Record(const Arguments& arguments, const RunOptions& options) {
  if (arguments.size() != 2) throw ToolError("test --record needs GAME_DIR COMMANDS");
  const fs::path game_dir = GameDirectory(arguments[0]);
  std::istringstream in(ReadInputFile(arguments[1], "a list of commands"));
  std::vector<std::string> commands;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    KeyTextError error;
    if (!ParseKeyText(line, &error)) throw ToolError(arguments[1] + ": " + error.message);
    commands.push_back(line);
  }
  QuietChildren();
  const Play play = PlayCommands(game_dir, commands, options.encoding);
  std::printf(
      "# Recorded by vellumor-tool test --record: every line of the game's text is checked, and\n"
      "# [pause] where it waited for a key. Keep what matters and trim the rest.\n* recorded\n");
  for (size_t i = 0; i < play.texts.size(); ++i) {
    if (i > 0) std::printf("> %s\n", commands[i - 1].c_str());
    PrintRecorded(i == 0 ? WithoutStartUp(play.texts[i]) : play.texts[i]);
  }
  if (play.ran_away) {
    std::fprintf(stderr,
                 "vellumor-tool: the game ran on without waiting for a command after %zu of the "
                 "%zu commands (%d pauses answered)\n",
                 play.commands_taken, commands.size(), kMostAnswers);
    return kExitMismatch;
  }
  if (play.commands_taken < commands.size()) {
    std::fprintf(stderr, "vellumor-tool: the game ended after %zu of the %zu commands\n",
                 play.commands_taken, commands.size());
  }
  return kExitOk;
}

const char* kSynopsis =
    "GAME_DIR FILE... [--verbose] [-k PATTERN] [--list] [--coverage FILE] [--encoding E] | "
    "--record GAME_DIR COMMANDS";

const char* kHelp =
    "Runs the tests of each FILE on the game in GAME_DIR, each from a fresh start in reader\n"
    "mode with a fixed clock. \"* NAME\" (or \"* NAME from SAVENAME\") starts a test, \"> TEXT\"\n"
    "types a command or keys ({F3}, {Enter}...), and every other line checks the text that\n"
    "came since: a fragment, !fragment that must not appear, /regex/ (RE2 syntax, of some\n"
    "thousand instructions at most), [pause] that the game waited for a key there (the checks\n"
    "behind it look at the text after the wait); # starts a comment. Each FILE is a regular\n"
    "file of at most 16 MiB that holds a test. The pause dot and the \"more\" arrow are\n"
    "answered with Enter. Exit code 0 when all pass, 1 when a test fails, 2 when a file or the\n"
    "game cannot be read.\n"
    "-k PATTERN runs only the tests whose names hold a match of PATTERN (RE2 syntax); --list\n"
    "lists the tests (FILE:LINE: NAME) instead of running them. --verbose shows the whole text.\n"
    "--coverage FILE counts the places described, the pattern lines run and the branches of\n"
    "the conditions taken over all the tests, writes them to FILE as an lcov tracefile (for\n"
    "genhtml) and prints a summary with the places and pattern lines never reached.\n"
    "--record plays the commands of COMMANDS (one a line) and writes a test file that checks\n"
    "every line of the game's own text (not the start-up trace with its integrity code).\n"
    "A game text in UTF-8 is played in its code page (--encoding: see seal).\n";

// Writes the tracefile of what the tests reached and gives the summary. The positions are those
// of the game text as the engine read it, in its code page.
std::string CoverageOf(const fs::path& game_dir, const CoverageCounts& counts,
                       const std::string& tracefile, SourceEncoding encoding) {
  const GameSetup setup = ReadGameSetup(game_dir);
  const fs::path source = FindInFolder(game_dir, setup.text_file);
  if (source.empty()) return "";
  GameText text = GameText::OfFile(source.string());
  std::string shown_source = fs::absolute(source).string();
  std::ifstream head_file(source, std::ios::binary);
  char head[4] = {};
  head_file.read(head, sizeof head);
  const std::string_view head_text(head, static_cast<size_t>(head_file.gcount()));
  if (head_text != "TEXT" && head_text.substr(0, 3) != "\xEF\xBB\xBF") {
    // A sealed game: genhtml is shown its plain text, written beside the tracefile.
    shown_source = fs::absolute(tracefile).string() + "." + source.filename().string();
    WriteHostFile(shown_source, CodePageToUtf8(text.substr(0), setup.code_page));
  } else if (text.HasHighBytes()) {
    text = GameText::OfBytes(ToCodePage(text.substr(0), setup.code_page, encoding).bytes);
  }
  return WriteCoverage(text, counts, shown_source, source.filename().string(), tracefile).text;
}

int Usage(const std::string& problem) {
  std::fprintf(stderr, "vellumor-tool: test: %s\n\nUsage: vellumor-tool test %s\n\n%s",
               problem.c_str(), kSynopsis, kHelp);
  return kExitBadInput;
}

int RunTests(const Arguments& arguments) {
  RunOptions options;
  bool list = false;
  bool record = false;
  std::optional<TextPattern> name_pattern;
  std::string coverage_file;
  Arguments rest;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    SourceOptions source;
    if (TakeSourceOption(arguments, i, source)) {
      if (source.code_page != 0) return Usage("--code-page is SETUP.INI's to say here");
      options.encoding = source.encoding;
    } else if (argument == "--verbose") {
      options.verbose = true;
    } else if (argument == "--list") {
      list = true;
    } else if (argument == "--coverage" || argument.rfind("--coverage=", 0) == 0) {
      if (argument == "--coverage") {
        if (i + 1 == arguments.size()) return Usage("--coverage needs a FILE for the tracefile");
        coverage_file = arguments[++i];
      } else {
        coverage_file = argument.substr(11);
      }
    } else if (argument == "--record") {
      if (i != 0) throw ToolError("--record comes first: test --record GAME_DIR COMMANDS");
      record = true;
    } else if (argument == "-k" || argument.rfind("-k=", 0) == 0) {
      std::string pattern;
      if (argument == "-k") {
        if (i + 1 == arguments.size()) return Usage("-k needs a PATTERN");
        pattern = arguments[++i];
      } else {
        pattern = argument.substr(3);
      }
      name_pattern.emplace(pattern);
      if (!name_pattern->ok()) {
        throw ToolError("-k " + pattern + ": not a regular expression that the runner takes (" +
                        name_pattern->error() + ")");
      }
    } else if (argument.size() > 1 && argument[0] == '-') {
      return Usage("unknown option " + argument);
    } else {
      rest.push_back(argument);
    }
  }
  if (record) return Record(rest, options);
  if (rest.size() < 2) return Usage("test needs GAME_DIR and at least one FILE");
  const fs::path game_dir = GameDirectory(rest[0]);
  std::vector<std::pair<std::string, std::vector<Test>>> files;
  for (size_t i = 1; i < rest.size(); ++i) {
    try {
      files.emplace_back(rest[i], ParseTestFile(rest[i]));
    } catch (const BadTestFile& bad) {
      throw ToolError(bad.message);
    }
  }
  const auto chosen = [&](const Test& test) {
    return !name_pattern || name_pattern->FoundIn(test.name);
  };
  if (list) {
    for (const auto& [file, tests] : files) {
      for (const Test& test : tests) {
        if (chosen(test)) std::printf("%s:%d: %s\n", file.c_str(), test.line, test.name.c_str());
      }
    }
    return kExitOk;
  }
  QuietChildren();
  CoverageCounts counts;
  if (!coverage_file.empty()) options.coverage = &counts;
  int passed = 0;
  int failed = 0;
  for (const auto& [file, tests] : files) {
    for (const Test& test : tests) {
      if (!chosen(test)) continue;
      if (RunTest(game_dir, file, test, options)) {
        ++passed;
      } else {
        ++failed;
        std::printf("%s:%d: test \"%s\" failed\n", file.c_str(), test.line, test.name.c_str());
      }
    }
  }
  if (!coverage_file.empty()) {
    std::fputs(CoverageOf(game_dir, counts, coverage_file, options.encoding).c_str(), stdout);
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed > 0 ? kExitMismatch : kExitOk;
}

}  // namespace

const Command& TestCommand() {
  static const Command command{"test", kSynopsis, kHelp,
                               [](const Arguments& arguments) { return RunTests(arguments); }};
  return command;
}

}  // namespace vellumor::tool
