// check [DIR | FILE] [--all] [--verbose] [--strict]: the engine's syntax check of a game as a
// batch job, every report on one line, one mistake's cascade of reports on the first of them.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/engine.h"
#include "platform/host_services/environment.h"
#include "platform/pc/dos_names.h"
#include "tools/check_warnings.h"
#include "tools/command.h"
#include "tools/game_file.h"
#include "tools/game_source.h"

namespace vellumor::tool {
namespace {

// The engine's screen is kept, not shown; Shift is never held, and a key the engine waits for
// (the pause behind a shown integrity code) is Enter. The check looks at the Shift keys between
// the steps of its walk: each look is passed on, so that the walk can be followed.
// Told of each look at the Shift keys.
class ShiftLooks {
 public:
  virtual ~ShiftLooks() = default;
  virtual void Look() = 0;
};

class BatchFrontEnd : public FrontEnd {
 public:
  void ShowOutput(std::string_view bytes, const TextScreen&) override { screen.append(bytes); }
  Key WaitKey() override {
    Key key;
    key.character = 13;
    return key;
  }
  uint8_t ShiftFlags() override {
    if (on_shift_look != nullptr) on_shift_look->Look();
    return 0;
  }
  void Tone(int, int) override {}
  void Delay(int) override {}

  std::string screen;
  ShiftLooks* on_shift_look = nullptr;
};

// Thrown by a report that leaves the game unloaded: going on would only repeat it.
struct CannotLoad {};

// A batch job answers every report by itself, so a report that came back for ever would never
// end it; no sound game comes near this many.
constexpr int kMostReports = 10000;
struct TooManyReports {};

struct ListedReport {
  std::string file;     // "GAME.TXT", "SETUP.INI"
  int line = 0;         // 0: none
  int column = 0;       // 0: none
  std::string message;  // the engine's message, with the name it is about
  std::string routine;  // the engine routine that reported it
  int follow_ons = 0;   // reports that came from the same mistake, behind this one
  bool shown = true;    // false for a follow-on
};

std::string Plain(const uint8_t* bytes, size_t length) {
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

// The message with the name a report is about, where the engine's state at the report still
// holds it: "Variable not found: HAVE_LMAP".
std::string NamedMessage(const Engine& e, const std::string& where, const std::string& what,
                         const GameText& plain) {
  std::string name;
  const Strings& s = e.strings;
  const size_t at = static_cast<size_t>(std::max<int32_t>(e.reader.TextPos, 0));
  if (what == "Variable not found." && where == "byte GetVarPos()") {
    // The name as looked for: a blank, the name, "="; nothing when it overflowed the buffer.
    name = s.Str2Len >= 2 ? Plain(s.Str2.data() + 1, s.Str2Len - 2) : "(a name too long)";
    // The reader stands on the character that ended the name.
    if (name.empty() && at < plain.size()) name = "no name before '" + plain.substr(at, 1) + "'";
  } else if ((what == "Position not found." && where == "void GoTo()") ||
             (what == "Too long string." && where == "void AddToGC(long)")) {
    // "[NAME]", as searched for.
    name = s.StrLen >= 2 ? Plain(s.Str.data() + 1, std::min<size_t>(s.StrLen, 40) - 2) : "";
    if (name.empty()) name = "(no name)";
  } else if (what == "No start position.") {
    name = "[INFO] has no STARTPOSITION=";
  } else if (what == "Bad value." && where == "void ResetGame()" && at >= 2 && at <= plain.size()) {
    // Behind the value of "NAME=": the variable's name.
    size_t end = plain.rfind('=', at - 1);
    if (end != std::string::npos) {
      size_t begin = end;
      while (begin > 0 && std::string(" \t\r\n").find(plain[begin - 1]) == std::string::npos) {
        --begin;
      }
      name = plain.substr(begin, end - begin);
    }
  } else if ((what == "Bad character." || what == "Bad control character.") && at >= 1 &&
             at <= plain.size()) {
    name = "'" + plain.substr(at - 1, 1) + "'";
  } else if (what == "Bad syntax." && where == "void CheckSyntax()" && at >= 1 &&
             at <= plain.size()) {
    // The pattern character that the walk refused, named as the author typed it.
    const char c = plain[at - 1];
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) {
      return "Bad character (byte " + std::to_string(static_cast<unsigned char>(c)) +
             ") in a pattern";
    }
    return std::string("Bad character '") + c + "' in a pattern";
  } else if (what == "Invalid character in text file." && at >= 1 && at <= plain.size()) {
    name = "byte " + std::to_string(static_cast<unsigned char>(plain[at - 1]));
  }
  if (name.empty()) return what;
  std::string message = what;
  if (!message.empty() && message.back() == '.') message.pop_back();
  return message + ": " + name;
}

// Reports that a name is missing leave the reading where it was; every other report means the
// reading may have gone astray, and what is read next follows from it.
bool LeavesTheReadingInStep(const std::string& what) {
  return what == "Variable not found." || what == "Position not found." ||
         what == "WARNING: Missing else.";
}

// Every report answered with Continue and kept for the listing. A cascade begins with a report
// and takes in every report behind it until the check's walk reaches the next pattern line's
// script or the next section, where the reading is in step with the file again.
class ListedReports : public ReportPolicy {
 public:
  void Report(Engine& e, const char* where, const char* what, uint16_t severity,
              ReportCause) override {
    ListedReport report;
    const char* name = reinterpret_cast<const char*>(e.settings.TextFileName.data());
    report.routine = where;
    if (in_setup || name[0] == 0) {
      report.file = "SETUP.INI";
      const std::string place = where;
      if (place.rfind("void SetupLine", 0) == 0 || place.rfind("dword GetHex", 0) == 0 ||
          std::string(what) == "Bad SETUP.INI (no initial line).") {
        report.line = SetupLineNow(e, setup_bytes);
      }
      report.message = what;
    } else {
      report.file = name;
      if (e.reader.TextFile != -1) report.line = e.errors.GetTextLine();
      report.message = NamedMessage(e, where, what, plain);
    }
    const bool follows = cascade_open_ && (cascade_astray_ || !LeavesTheReadingInStep(what));
    if (follows) {
      report.shown = false;
      ++reports[cascade_root_].follow_ons;
    } else if (checking) {
      cascade_open_ = true;
      cascade_root_ = reports.size();
      cascade_astray_ = false;
    }
    if (cascade_open_ && !LeavesTheReadingInStep(what)) cascade_astray_ = true;
    reports.push_back(report);
    if (severity > 0 && loading) throw CannotLoad{};
    if (static_cast<int>(reports.size()) >= kMostReports) throw TooManyReports{};
  }

  // The check looks at the Shift keys before each step of its walk; at the step into a pattern
  // line's script (behind its ":") or into a section found by its header, a new mistake begins.
  void WalkStep(const Engine& e) {
    const int32_t at = e.reader.TextPos;
    const bool in_text = at > 0 && static_cast<size_t>(at) <= plain.size();
    if (in_text && plain[at - 1] == ':') {
      cascade_open_ = false;
    } else if (in_text && plain[at - 1] == ']') {
      // The header search jumps over the whole header; the walk over pattern characters, which
      // may run through a header too, stops at each of its characters.
      const size_t open = plain.rfind('[', at - 1);
      if (open != std::string::npos && last_step_ <= static_cast<int32_t>(open) + 1) {
        cascade_open_ = false;
      }
    }
    last_step_ = at;
  }

  std::vector<ListedReport> reports;
  std::string setup_bytes;  // SETUP.INI, for the lines of its reports
  GameText plain;           // the game text, for the names of the reports
  bool in_setup = true;     // reports are about SETUP.INI until the game text file is named
  bool loading = true;
  bool checking = false;  // cascades are followed in the syntax check only

 private:
  bool cascade_open_ = false;
  bool cascade_astray_ = false;
  size_t cascade_root_ = 0;
  int32_t last_step_ = 0;
};

struct CheckOptions {
  std::vector<std::string> operands;
  bool all = false;
  bool verbose = false;
  bool strict = false;
  SourceOptions source;
};

CheckOptions ParseOptions(const Arguments& arguments) {
  CheckOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (TakeSourceOption(arguments, i, options.source)) continue;
    if (argument == "--all") {
      options.all = true;
    } else if (argument == "--verbose") {
      options.verbose = true;
    } else if (argument == "--strict") {
      options.strict = true;
    } else if (argument.rfind("--", 0) == 0) {
      throw ToolError("check: unknown option " + argument + " (try vellumor-tool --help)");
    } else {
      options.operands.push_back(argument);
    }
  }
  if (options.operands.size() > 1) {
    throw ToolError("check takes at most one DIR or FILE (try vellumor-tool --help)");
  }
  return options;
}

std::string ReadHostFile(const std::string& dos_name) {
  const auto path = FindHostPath(dos_name);
  if (!path) return "";
  std::ifstream in(*path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A game text in UTF-8 is checked as the engine will read it, in its code page: a scratch
// folder holds it beside a copy of SETUP.INI, and is the current directory while it lives. The
// lines stay those of the source.
class ConvertedGame {
 public:
  ~ConvertedGame() {
    std::error_code ignored;
    if (!folder_.empty()) {
      std::filesystem::current_path(previous_, ignored);
      std::filesystem::remove_all(folder_, ignored);
    }
  }
  // Converts the game text `dos_name` of the current directory when it is UTF-8; its problems
  // become reports. `plain` is the text as read, and the converted text afterwards.
  void Prepare(const std::string& dos_name, uint16_t code_page, const SourceOptions& options,
               ListedReports& reports, GameText& plain) {
    const auto path = FindHostPath(dos_name);
    if (!path) return;
    if (!plain.StartsWith("\xEF\xBB\xBF") && !plain.StartsWith("TEXT")) return;
    // A text of ASCII alone is the same in every encoding; most are, and are never held whole.
    if (!plain.HasHighBytes()) return;
    CodePageText text = ToCodePage(plain.substr(0), code_page, options.encoding);
    if (!text.from_utf8) return;
    for (const SourceProblem& problem : text.problems) {
      ListedReport report;
      report.file = dos_name;
      report.line = problem.line;
      report.column = problem.column;
      report.message = problem.text;
      report.routine = "UTF-8 source";
      reports.reports.push_back(report);
    }
    const auto folder = MakeScratchFolder("/tmp/vellumor-check-");
    if (!folder) throw ToolError("cannot make a scratch directory");
    folder_ = *folder;
    previous_ = std::filesystem::current_path();
    const std::filesystem::path host = *path;
    const std::string converted = (folder_ / host.filename()).string();
    WriteHostFile(converted, text.bytes);
    plain = GameText::OfFile(converted);
    // The folder's other files stand beside it as links (SETUP.INI, the file that its FILE=
    // names when that is another one), so the check sees the folder as it is.
    for (const auto& entry : std::filesystem::directory_iterator(previous_)) {
      if (!entry.is_regular_file() || entry.path().filename() == host.filename()) continue;
      std::error_code ignored;
      std::filesystem::create_symlink(std::filesystem::absolute(entry.path()),
                                      folder_ / entry.path().filename(), ignored);
    }
    std::filesystem::current_path(folder_);
  }

 private:
  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

void PrintReports(const ListedReports& reports, const CheckOptions& options) {
  for (const ListedReport& report : reports.reports) {
    if (!report.shown && !options.all) continue;
    std::string line = report.file;
    if (report.line > 0) line += ":" + std::to_string(report.line);
    if (report.column > 0) line += ":" + std::to_string(report.column);
    line += ": " + report.message;
    if (options.verbose) line += " (" + report.routine + ")";
    if (report.follow_ons > 0 && !options.all) {
      line += report.follow_ons == 1
                  ? " (1 more report follows from it)"
                  : " (" + std::to_string(report.follow_ons) + " more reports follow from it)";
    }
    std::printf("%s\n", line.c_str());
  }
}

void PrintWarnings(const std::vector<CheckWarning>& warnings) {
  for (const CheckWarning& warning : warnings) {
    std::string line = warning.file;
    if (warning.line > 0) line += ":" + std::to_string(warning.line);
    std::printf("%s: warning: %s\n", line.c_str(), warning.text.c_str());
  }
}

std::string Counted(size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

bool IsSetupIni(const std::string& name) {
  static constexpr std::string_view kName = "SETUP.INI";
  if (name.size() != kName.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != kName[i]) return false;
  }
  return true;
}

int CheckGame(const CheckOptions& options, ListedReports& reports) {
  // A game text file named directly is checked without a SETUP.INI, with the default settings.
  std::string file_name;
  if (options.operands.size() == 1) {
    const std::string& argument = options.operands[0];
    const std::filesystem::path path = argument;
    std::error_code error;
    std::filesystem::path dir = path;
    if (std::filesystem::is_regular_file(path, error)) {
      dir = path.parent_path();
      // A game's SETUP.INI stands for its folder, as it does for the engine's command line.
      if (!IsSetupIni(path.filename().string())) file_name = path.filename().string();
      if (file_name.size() >= std::tuple_size_v<decltype(Settings::TextFileName)>) {
        throw ToolError(argument + ": the name is too long for the engine");
      }
    } else if (!std::filesystem::is_directory(path, error)) {
      throw ToolError(argument + ": no such file or directory");
    }
    if (!dir.empty()) std::filesystem::current_path(dir, error);
    if (error) throw ToolError(argument + ": cannot change into it: " + error.message());
  }

  ConvertedGame converted;
  {
    const GameSetup setup = ReadGameSetup(".");
    const std::string text_file = file_name.empty() ? setup.text_file : file_name;
    const uint16_t code_page =
        options.source.code_page != 0 ? options.source.code_page : setup.code_page;
    if (!text_file.empty()) {
      if (const auto path = FindHostPath(text_file)) reports.plain = GameText::OfFile(*path);
      converted.Prepare(text_file, code_page, options.source, reports, reports.plain);
    }
  }

  BatchFrontEnd front_end;
  Pc pc(front_end);
  // The engine looks for the program that EXTEXE= names beside itself, where this tool stands.
  pc.SetProgramDirectory(ProgramFolder());
  Engine e(pc, &reports);
  try {
    if (file_name.empty()) {
      reports.setup_bytes = ReadHostFile("SETUP.INI");
      e.settings.InitSetupIni();
    } else {
      std::copy(file_name.begin(), file_name.end(), e.settings.TextFileName.begin());
    }
    reports.in_setup = false;
    e.loader.InitText();
  } catch (const CannotLoad&) {
    PrintReports(reports, options);
    std::fprintf(stderr, "vellumor-tool: the game cannot be loaded\n");
    return kExitBadInput;
  }
  pc.Flush();
  front_end.screen.clear();
  e.integrity.CheckIntegrity();
  pc.Flush();
  std::string code_line = front_end.screen;
  // An author checks the game while changing it: the stop for a modified large game is meant
  // for players, so the check reads on.
  e.reader.ModifiedStop = 0;
  reports.loading = false;

  e.places.ResetGame();
  struct Steps : ShiftLooks {
    Steps(ListedReports& r, const Engine& engine) : reports(r), e(engine) {}
    void Look() override { reports.WalkStep(e); }
    ListedReports& reports;
    const Engine& e;
  } steps(reports, e);
  front_end.on_shift_look = &steps;
  reports.checking = true;
  e.syntax.CheckSyntax();
  reports.checking = false;
  front_end.on_shift_look = nullptr;

  CheckedGame game;
  game.engine = &e;
  game.text_file = reinterpret_cast<const char*>(e.settings.TextFileName.data());
  game.plain = &reports.plain;
  game.setup_beside = !file_name.empty();
  std::vector<CheckWarning> warnings;
  for (const WarningCheck check : WarningChecks()) {
    for (CheckWarning& warning : check(game)) warnings.push_back(std::move(warning));
  }

  PrintReports(reports, options);
  PrintWarnings(warnings);
  // The engine's own code line, without its indent and line end.
  const size_t at = code_line.find("integrity code");
  code_line = at == std::string::npos ? "" : code_line.substr(at);
  if (const size_t end = code_line.find('\n'); end != std::string::npos) code_line.resize(end);
  if (e.integrity.StoredCode != e.integrity.ComputedCode) {
    code_line += " (computed " + CodeText(e.integrity.ComputedCode) +
                 ": the engine warns that the game has been modified)";
  }
  std::printf("%s\n", code_line.c_str());
  std::string count = Counted(reports.reports.size(), "report");
  const size_t shown =
      static_cast<size_t>(std::count_if(reports.reports.begin(), reports.reports.end(),
                                        [](const ListedReport& r) { return r.shown; }));
  if (!options.all && shown < reports.reports.size()) {
    count += " (" + std::to_string(shown) + " shown; --all shows every one)";
  }
  if (!warnings.empty()) count += ", " + Counted(warnings.size(), "warning");
  std::printf("%s\n", count.c_str());
  if (!reports.reports.empty()) return kExitMismatch;
  return options.strict && !warnings.empty() ? kExitMismatch : kExitOk;
}

int RunCheck(const Arguments& arguments) {
  const CheckOptions options = ParseOptions(arguments);
  ListedReports reports;
  try {
    return CheckGame(options, reports);
  } catch (const TooManyReports&) {
    PrintReports(reports, options);
    std::printf("stopped after %zu reports\n", reports.reports.size());
    return kExitMismatch;
  }
}

}  // namespace

const Command& CheckCommand() {
  static const Command command{
      "check", "[DIR | FILE] [--all] [--verbose] [--strict] [--encoding E] [--code-page N]",
      "Runs the engine's syntax check over the game of DIR (its SETUP.INI and game text file;\n"
      "the current directory by default), or over the game text file FILE with the default\n"
      "settings, as a batch job: every report on one line as FILE:LINE: MESSAGE, with the\n"
      "name it is about, then the integrity code and the number of reports. A SETUP.INI\n"
      "named as FILE stands for its folder.\n"
      "One mistake often gives a cascade of reports; only its first is listed, followed by\n"
      "\"(N more reports follow from it)\". --all lists every report in the engine's order.\n"
      "--verbose adds the engine routine that found each report, in parentheses.\n"
      "Warnings (\"warning:\") tell what the engine's check does not read: [INFO] texts that\n"
      "do not close, [EQUALWORDS] entries without their ';', [FKEYS] texts over 30\n"
      "characters, saved games longer than SAVE can write, patterns of the game's own for\n"
      "UNDO or REDO (which the built-ins then leave to the game), an EXTEXE= naming a program\n"
      "that is not there, and for a FILE, the\n"
      "SETUP.INI beside it; and what play shows too late: places no GO reaches from the start, "
      "patterns\n"
      "that an earlier one always takes first, variables set but never tested or tested but\n"
      "never set, a block whose '}' is missing (at the line it opened). --strict makes a\n"
      "warning count as a report for the exit code.\n"
      "A game text in UTF-8 is checked in the code page that SETUP.INI sets (or --code-page\n"
      "N); each letter the page lacks is a report FILE:LINE:COLUMN (--encoding: see seal).\n"
      "Exit code 0 without reports, 1 with reports, 2 when the game cannot be loaded.\n",
      RunCheck};
  return command;
}

}  // namespace vellumor::tool
