// check [DIR]: the engine's syntax check of a game as a batch job, every report on one line.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>

#include "engine/engine.h"
#include "tools/command.h"
#include "tools/game_file.h"
#include "tools/save_size.h"

namespace vellumor::tool {
namespace {

// The engine's screen is kept, not shown; Shift is never held, and a key the engine waits for
// (the pause behind a shown integrity code) is Enter.
class BatchFrontEnd : public FrontEnd {
 public:
  void ShowOutput(std::string_view bytes, const TextScreen&) override { screen.append(bytes); }
  Key WaitKey() override {
    Key key;
    key.character = 13;
    return key;
  }
  void Tone(int, int) override {}
  void Delay(int) override {}

  std::string screen;
};

// Thrown by a report that leaves the game unloaded: going on would only repeat it.
struct CannotLoad {};

// A batch job answers every report by itself, so a report that came back for ever would never
// end it; no sound game comes near this many.
constexpr int kMostReports = 10000;
struct TooManyReports {};

// Every report printed as "FILE:LINE: MESSAGE (PLACE)" and answered with Continue.
class ListedReports : public ReportPolicy {
 public:
  void Report(Engine& e, const char* where, const char* what, uint16_t severity) override {
    ++count;
    const char* name = reinterpret_cast<const char*>(e.settings.TextFileName.data());
    if (in_setup || name[0] == 0) {
      std::printf("SETUP.INI: %s (%s)\n", what, where);
    } else if (e.reader.TextFile == -1) {
      std::printf("%s: %s (%s)\n", name, what, where);
    } else {
      std::printf("%s:%ld: %s (%s)\n", name, static_cast<long>(e.errors.GetTextLine()), what,
                  where);
    }
    if (severity > 0 && loading) throw CannotLoad{};
    if (count >= kMostReports) throw TooManyReports{};
  }

  int count = 0;
  bool in_setup = true;  // reports are about SETUP.INI until the game text file is named
  bool loading = true;
};

int CheckGame(const Arguments& arguments, ListedReports& reports) {
  if (arguments.size() > 1) {
    throw ToolError("check takes at most one DIR or FILE (try vellumor-tool --help)");
  }
  // A game text file named directly is checked without a SETUP.INI, with the default settings.
  std::string file_name;
  if (arguments.size() == 1) {
    const std::filesystem::path path = arguments[0];
    std::error_code error;
    std::filesystem::path dir = path;
    if (std::filesystem::is_regular_file(path, error)) {
      file_name = path.filename().string();
      dir = path.parent_path();
      if (file_name.size() >= std::tuple_size_v<decltype(Settings::TextFileName)>) {
        throw ToolError(arguments[0] + ": the name is too long for the engine");
      }
    } else if (!std::filesystem::is_directory(path, error)) {
      throw ToolError(arguments[0] + ": no such file or directory");
    }
    if (!dir.empty()) std::filesystem::current_path(dir, error);
    if (error) throw ToolError(arguments[0] + ": cannot change into it: " + error.message());
  }

  BatchFrontEnd front_end;
  Pc pc(front_end);
  Engine e(pc, &reports);
  try {
    if (file_name.empty()) {
      e.settings.InitSetupIni();
    } else {
      std::copy(file_name.begin(), file_name.end(), e.settings.TextFileName.begin());
    }
    reports.in_setup = false;
    e.loader.InitText();
  } catch (const CannotLoad&) {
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
  e.syntax.CheckSyntax();
  // A warning, not a report: the game plays, but some saves cannot be written.
  const std::string save_warning = SaveSizeWarning(e);

  // The engine's own code line, without its indent and line end.
  const size_t at = code_line.find("integrity code");
  code_line = at == std::string::npos ? "" : code_line.substr(at);
  if (const size_t end = code_line.find('\n'); end != std::string::npos) code_line.resize(end);
  if (e.integrity.StoredCode != e.integrity.ComputedCode) {
    code_line += " (computed " + CodeText(e.integrity.ComputedCode) +
                 ": the engine warns that the game has been modified)";
  }
  std::printf("%s%s\n", save_warning.c_str(), code_line.c_str());
  std::printf("%d report%s\n", reports.count, reports.count == 1 ? "" : "s");
  return reports.count == 0 ? kExitOk : kExitMismatch;
}

int RunCheck(const Arguments& arguments) {
  ListedReports reports;
  try {
    return CheckGame(arguments, reports);
  } catch (const TooManyReports&) {
    std::printf("stopped after %d reports\n", reports.count);
    return kExitMismatch;
  }
}

}  // namespace

const Command& CheckCommand() {
  static const Command command{
      "check", "[DIR | FILE]",
      "Runs the engine's syntax check over the game of DIR (its SETUP.INI and game text file;\n"
      "the current directory by default), or over the game text file FILE with the default\n"
      "settings, as a batch job: every report on one line as\n"
      "FILE:LINE: MESSAGE (ROUTINE), ROUTINE being the engine routine that found it, then\n"
      "the integrity code and the number of reports.\n"
      "Exit code 0 without reports, 1 with reports, 2 when the game cannot be loaded.\n",
      RunCheck};
  return command;
}

}  // namespace vellumor::tool
