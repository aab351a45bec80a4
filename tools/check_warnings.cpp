#include "tools/check_warnings.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "platform/pc/dos_names.h"
#include "tools/save_size.h"

namespace vellumor::tool {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The end of the section whose body begins at `body`: the next "[", or the end of the text
// (a byte 26 ends the text for the engine).
size_t SectionEnd(const std::string& plain, size_t body) {
  const size_t end = plain.find_first_of("[\x1A", body);
  return end == std::string::npos ? plain.size() : end;
}

// An [INFO] text that does not close runs on into the keys behind it when it is shown.
std::vector<CheckWarning> UnclosedInfoTexts(const CheckedGame& game) {
  std::vector<CheckWarning> warnings;
  const int32_t info = game.engine->layout.InfoPos;
  if (info <= 0) return warnings;
  const std::string& plain = game.plain;
  const size_t end = SectionEnd(plain, static_cast<size_t>(info));
  for (size_t at = static_cast<size_t>(info); at < end;) {
    const size_t equals = plain.find('=', at);
    if (equals == std::string::npos || equals >= end) break;
    size_t open = equals + 1;
    while (open < end && (plain[open] == ' ' || plain[open] == '\t')) ++open;
    const size_t line_end = std::min(plain.find('\n', equals), end);
    if (open >= end || plain[open] != '(') {
      at = line_end == std::string::npos ? end : line_end + 1;
      continue;
    }
    // The key: the word in front of the "=".
    size_t key_start = equals;
    while (key_start > static_cast<size_t>(info) && !IsBlank(plain[key_start - 1])) --key_start;
    int depth = 0;
    size_t close = open;
    for (; close < end; ++close) {
      if (plain[close] == '\\') {
        ++close;  // \L and \R stand for parentheses, and count as none
      } else if (plain[close] == '(') {
        ++depth;
      } else if (plain[close] == ')' && --depth == 0) {
        break;
      }
    }
    if (close < end) {
      at = close + 1;
      continue;
    }
    warnings.push_back({game.text_file, LineAt(plain, equals),
                        "the [INFO] text of " + plain.substr(key_start, equals + 1 - key_start) +
                            " does not close its parentheses: when it is shown, it runs on "
                            "into what follows"});
    at = line_end + 1;
  }
  return warnings;
}

// An [EQUALWORDS] entry ends at its ";", not at the line end: without it the next line joins it.
std::vector<CheckWarning> EqualWordsWithoutEnd(const CheckedGame& game) {
  std::vector<CheckWarning> warnings;
  const int32_t body = game.engine->layout.EqualWordsPos;
  if (body <= 0) return warnings;
  const std::string& plain = game.plain;
  const size_t end = SectionEnd(plain, static_cast<size_t>(body));
  // The lines of the section with something on them, and whether the entry they belong to is
  // still open at their end.
  size_t line_start = static_cast<size_t>(body);
  bool open_entry = false;  // an entry has begun and not ended with ";"
  size_t open_line_at = 0;  // where the last line of the open entry begins
  bool open_has_equals = false;
  while (line_start < end) {
    const size_t newline = plain.find('\n', line_start);
    const size_t line_end = newline == std::string::npos || newline > end ? end : newline;
    const std::string line = plain.substr(line_start, line_end - line_start);
    const bool has_content =
        std::any_of(line.begin(), line.end(), [](char c) { return !IsBlank(c); });
    if (has_content) {
      const bool starts_entry = line.find('=') != std::string::npos;
      if (open_entry && open_has_equals && starts_entry) {
        warnings.push_back({game.text_file, LineAt(plain, open_line_at),
                            "this [EQUALWORDS] entry does not end with ';', so the next line "
                            "joins it"});
      }
      const size_t semicolon = line.rfind(';');
      const std::string rest = semicolon == std::string::npos ? line : line.substr(semicolon + 1);
      open_entry = std::any_of(rest.begin(), rest.end(), [](char c) { return !IsBlank(c); });
      open_has_equals =
          rest.find('=') != std::string::npos || (semicolon == std::string::npos && starts_entry);
      open_line_at = line_start;
    }
    line_start = line_end + 1;
  }
  if (open_entry) {
    warnings.push_back({game.text_file, LineAt(plain, open_line_at),
                        "the last [EQUALWORDS] entry does not end with ';': the engine reports "
                        "the end of the part at every command"});
  }
  return warnings;
}

// Remembers the engine's reports on SETUP.INI with the line each was read from.
class SetupLineReports : public ReportPolicy {
 public:
  explicit SetupLineReports(std::string bytes) : bytes_(std::move(bytes)) {}
  void Report(Engine& e, const char*, const char* what, uint16_t, ReportCause) override {
    warnings.push_back({"SETUP.INI", SetupLineNow(e, bytes_),
                        "the engine reports \"" + std::string(what) + "\" for this line"});
  }
  std::vector<CheckWarning> warnings;

 private:
  std::string bytes_;
};

class Silent : public FrontEnd {
 public:
  void ShowOutput(std::string_view, const TextScreen&) override {}
  Key WaitKey() override { return Key{Key::Kind::Pressed, 13, 0}; }
  void Tone(int, int) override {}
  void Delay(int) override {}
};

// A game text file checked by its name alone: the SETUP.INI beside it, read as the engine reads
// it at start-up, and the game text file it names.
std::vector<CheckWarning> SetupBeside(const CheckedGame& game) {
  if (!game.setup_beside) return {};
  const auto path = FindHostPath("SETUP.INI");
  if (!path) return {};
  std::ifstream in(*path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  SetupLineReports reports(bytes.str());
  Silent front_end;
  Pc pc(front_end);
  Engine e(pc, &reports);
  e.settings.InitSetupIni();
  std::vector<CheckWarning> warnings = reports.warnings;
  const char* name = reinterpret_cast<const char*>(e.settings.TextFileName.data());
  if (name[0] != 0 && !FindHostPath(name)) {
    warnings.push_back(
        {"SETUP.INI", 0, std::string("FILE=") + name + " names a file that is not there"});
  }
  return warnings;
}

// The program that EXTEXE= names, looked for as the engine looks for it (the game folder, beside
// the programs, PATH): without it the title and the finale are "Error executing".
std::vector<CheckWarning> MissingEffectsProgram(const CheckedGame& game) {
  const auto& exe = game.engine->loader.ExtExe;
  const std::string name(reinterpret_cast<const char*>(exe.data()),
                         std::find(exe.begin(), exe.end(), 0) - exe.begin());
  std::string why_not;
  if (name.empty() || !game.engine->pc.FindChildProgram(name, &why_not).empty()) return {};
  const size_t at = game.plain.find("EXTEXE=", static_cast<size_t>(game.engine->layout.InfoPos));
  return {{game.text_file, at == std::string::npos ? 0 : LineAt(game.plain, at),
           "EXTEXE=" + name + " names a program that is not there: " + why_not +
               "; the engine shows \"Error executing " + name +
               ".\" in place of the title and the finale"}};
}

// SAVE writes into the engine's string buffer: a game with many or long variable names and place
// names can pass it.
std::vector<CheckWarning> SavesThatDoNotFit(const CheckedGame& game) {
  const std::string text = SaveSizeWarning(*game.engine);
  if (text.empty()) return {};
  return {{game.text_file, 0, text}};
}

}  // namespace

int SetupLineNow(Engine& e, const std::string& setup_bytes) {
  if (e.settings.IniFile < 0) return 0;
  // The engine reads SETUP.INI a byte at a time: the file stands behind the line it works on.
  const int32_t at = e.pc.SeekFile(e.settings.IniFile, 0, SeekFrom::Current);
  if (at <= 0) return 1;
  const size_t before = std::min(static_cast<size_t>(at - 1), setup_bytes.size());
  return 1 + static_cast<int>(std::count(setup_bytes.begin(),
                                         setup_bytes.begin() + static_cast<long>(before), '\n'));
}

int LineAt(const std::string& plain, size_t position) {
  position = std::min(position, plain.size());
  const auto end = plain.begin() + static_cast<long>(position);
  const auto stop = std::find(plain.begin(), end, '\x1A');
  return 1 + static_cast<int>(std::count(plain.begin(), stop, '\n'));
}

const std::vector<WarningCheck>& WarningChecks() {
  static const std::vector<WarningCheck> checks = {
      SetupBeside,       UnclosedInfoTexts,     EqualWordsWithoutEnd,
      SavesThatDoNotFit, MissingEffectsProgram,
  };
  return checks;
}

}  // namespace vellumor::tool
