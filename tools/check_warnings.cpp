#include "tools/check_warnings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

#include "engine/engine.h"
#include "platform/pc/dos_names.h"
#include "tools/game_outline.h"
#include "tools/game_source.h"
#include "tools/save_size.h"

namespace vellumor::tool {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The end of the section whose body begins at `body`: the next "[", or the end of the text
// (a byte 26 ends the text for the engine).
size_t SectionEnd(const GameText& plain, size_t body) {
  const size_t end = plain.find_first_of("[\x1A", body);
  return end == std::string::npos ? plain.size() : end;
}

// An [INFO] text that does not close runs on into the keys behind it when it is shown.
std::vector<CheckWarning> UnclosedInfoTexts(const CheckedGame& game) {
  std::vector<CheckWarning> warnings;
  const int32_t info = game.engine->layout.InfoPos;
  if (info <= 0) return warnings;
  const GameText& plain = *game.plain;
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
    warnings.push_back({game.text_file, plain.LineAt(equals),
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
  const GameText& plain = *game.plain;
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
        warnings.push_back({game.text_file, plain.LineAt(open_line_at),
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
    warnings.push_back({game.text_file, plain.LineAt(open_line_at),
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
  QuietFrontEnd front_end;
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

// What the outline of the game shows: blocks that do not close, places that no move reaches,
// patterns that an earlier one always takes first, variables set but never tested or tested
// but never set.
class OutlineFindings : public OutlineVisitor {
 public:
  void Section(const OutlineSection& section) override {
    lines_.clear();
    if (section.kind != OutlineSection::Kind::Place) {
      current_ = kNone;
      return;
    }
    // The section search sees 33 characters, brackets included: no longer name is ever a place.
    if (section.name.size() <= 31) longest_place = std::max(longest_place, section.name.size());
    current_ = Index(section.name);
    if (!defined_[current_]) {
      defined_[current_] = true;
      header_[current_] = section.header;
    }
  }
  void Description(const OutlineSection&, const OutlineScript& script) override { Edges(script); }
  void PatternLine(const OutlineSection&, const OutlineLine& line) override {
    Edges(line.script);
    for (const OutlinePattern& pattern : line.patterns) {
      if (!pattern.prefix && (pattern.text == "UNDO" || pattern.text == "REDO")) {
        own_undo.emplace_back(line.at, pattern.text);
      }
    }
    for (const OutlinePattern& pattern : line.patterns) {
      for (const Earlier& earlier : lines_) {
        if (earlier.goes_on || !Covers(earlier.pattern, pattern)) continue;
        shadowed.push_back({line.at, pattern, earlier.at, earlier.pattern});
        break;
      }
    }
    // Sections of very many lines are compared over their first lines only: the check stays
    // linear in the size of the game.
    if (lines_.size() < kMostComparedLines) {
      for (const OutlinePattern& pattern : line.patterns) {
        lines_.push_back({line.at, pattern, line.script.goes_on});
      }
    }
  }
  void VariableSet(std::string_view name, size_t at) override { First(set_, name, at); }
  void VariableTested(std::string_view name, size_t at) override { First(tested_, name, at); }
  void UnclosedBlock(size_t at) override { unclosed.push_back(at); }

  // The places that no GO from the start place leads to, by the position of their header.
  std::vector<std::pair<size_t, std::string>> Unreached(const std::string& start) {
    const auto found = index_.find(start);
    const std::vector<bool> reached =
        ReachedPlaces(names_.size(), found == index_.end() ? kNone : found->second, kNone, edges_);
    std::vector<std::pair<size_t, std::string>> unreached;
    for (uint32_t i = 0; i < names_.size(); ++i) {
      if (defined_[i] && !reached[i]) unreached.emplace_back(header_[i], *names_[i]);
    }
    return unreached;
  }

  struct Shadowed {
    size_t at;
    OutlinePattern pattern;
    size_t earlier_at;
    OutlinePattern earlier;
  };
  std::vector<Shadowed> shadowed;
  // Patterns of the game's own that equal UNDO or REDO, by the position of their line.
  std::vector<std::pair<size_t, std::string>> own_undo;
  std::vector<size_t> unclosed;
  size_t longest_place = 0;
  const auto& Set() const { return set_; }
  const auto& Tested() const { return tested_; }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr size_t kMostComparedLines = 2000;
  struct Earlier {
    size_t at;
    OutlinePattern pattern;
    bool goes_on;
  };

  using Firsts = std::map<std::string, size_t, std::less<>>;
  static void First(Firsts& firsts, std::string_view name, size_t at) {
    if (!name.empty() && firsts.find(name) == firsts.end()) firsts.emplace(name, at);
  }

  // An earlier pattern takes every command that a later one matches: a prefix that the later
  // one begins with, or the same whole command.
  static bool Covers(const OutlinePattern& earlier, const OutlinePattern& later) {
    if (earlier.prefix) return later.text.compare(0, earlier.text.size(), earlier.text) == 0;
    return !later.prefix && later.text == earlier.text;
  }

  uint32_t Index(const std::string& name) {
    const auto [it, added] = index_.emplace(name, static_cast<uint32_t>(names_.size()));
    if (added) {
      names_.push_back(&it->first);
      defined_.push_back(false);
      header_.push_back(0);
    }
    return it->second;
  }
  void Edges(const OutlineScript& script) {
    for (const OutlineGoTo& go : script.gotos) edges_.emplace_back(current_, Index(go.target));
  }

  uint32_t current_ = kNone;  // the place being read; kNone in [FIRSTDO] and [LASTDO]
  std::unordered_map<std::string, uint32_t> index_;
  std::vector<const std::string*> names_;  // the keys of index_, by index
  std::vector<bool> defined_;
  std::vector<size_t> header_;
  PlaceMoves edges_;
  std::vector<Earlier> lines_;  // of the current section
  Firsts set_;                  // the first place each is set
  Firsts tested_;               // the first place each is tested
};

std::string Shown(const OutlinePattern& pattern) {
  return "\"" + pattern.text + (pattern.prefix ? "." : "") + "\"";
}

// The word in front of the "=" at `at`, back to a blank or the section's start `body`: the name
// of a variable or a key.
std::string NameBefore(const GameText& plain, size_t body, size_t at) {
  size_t begin = at;
  while (begin > body && !IsBlank(plain[begin - 1])) --begin;
  return plain.substr(begin, at - begin);
}

// The variables of [VARIABLES] with their start values, by name in upper case.
std::map<std::string, char> DeclaredVariables(const CheckedGame& game) {
  std::map<std::string, char> declared;
  const int32_t body = game.engine->layout.VariablesPos;
  if (body <= 0) return declared;
  const GameText& plain = *game.plain;
  const size_t end = SectionEnd(plain, static_cast<size_t>(body));
  for (size_t at = plain.find('=', static_cast<size_t>(body)); at < end;
       at = plain.find('=', at + 1)) {
    std::string name = NameBefore(plain, static_cast<size_t>(body), at);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!name.empty()) declared.emplace(name, plain[at + 1]);
  }
  return declared;
}

std::vector<CheckWarning> OutlineWarnings(const CheckedGame& game) {
  std::vector<CheckWarning> warnings;
  const GameText& plain = *game.plain;
  OutlineFindings findings;
  findings.labels = false;
  WalkOutline(plain, findings);
  for (const size_t at : findings.unclosed) {
    const int line = plain.LineAt(at);
    warnings.push_back({game.text_file, line,
                        "block opened at line " + std::to_string(line) +
                            " is not closed: the reports behind it follow from the missing '}'"});
  }
  for (const auto& [at, name] : findings.Unreached(StartPlace(plain))) {
    warnings.push_back({game.text_file, plain.LineAt(at),
                        "no GO from the start place leads to the place [" + name + "]"});
  }
  for (const auto& shadowed : findings.shadowed) {
    warnings.push_back({game.text_file, plain.LineAt(shadowed.at),
                        "the pattern " + Shown(shadowed.pattern) +
                            " never matches: " + Shown(shadowed.earlier) + " of line " +
                            std::to_string(plain.LineAt(shadowed.earlier_at)) +
                            " takes every command it would match first"});
  }
  // Such a pattern makes the game answer the command itself, and the engine's built-in, which
  // takes a move back, is not used there: said so that an author who wrote it before the
  // built-in existed can decide.
  for (const auto& [at, word] : findings.own_undo) {
    warnings.push_back({game.text_file, plain.LineAt(at),
                        "the pattern " + word + " answers " + word +
                            " here, so the engine's built-in " + word +
                            " (taking moves back and forth) is not used"});
  }
  for (const auto& [name, start] : DeclaredVariables(game)) {
    const auto set = findings.Set().find(name);
    const auto tested = findings.Tested().find(name);
    if (set != findings.Set().end() && tested == findings.Tested().end()) {
      warnings.push_back({game.text_file, plain.LineAt(set->second),
                          "the variable " + name + " is set here but never tested"});
    } else if (set == findings.Set().end() && tested != findings.Tested().end()) {
      warnings.push_back({game.text_file, plain.LineAt(tested->second),
                          "the variable " + name + " is tested here but never set: it keeps " +
                              "its start value " + std::string(1, start)});
    }
  }
  // SAVE writes into the engine's string buffer: a game with many or long variable names and
  // place names can pass it.
  const std::string save =
      SaveSizeWarning(*game.engine, static_cast<uint16_t>(findings.longest_place));
  if (!save.empty()) warnings.push_back({game.text_file, 0, save});
  return warnings;
}

// A function key takes a text of at most 30 characters, up to its ";" or "!"; the engine
// reports a longer one when the key is pressed.
std::vector<CheckWarning> LongFunctionKeyTexts(const CheckedGame& game) {
  constexpr size_t kMostKeyText = 30;
  std::vector<CheckWarning> warnings;
  const int32_t body = game.engine->layout.FKeysPos;
  if (body <= 0) return warnings;
  const GameText& plain = *game.plain;
  const size_t end = SectionEnd(plain, static_cast<size_t>(body));
  for (size_t at = plain.find('=', static_cast<size_t>(body)); at < end;
       at = plain.find('=', at + 1)) {
    const std::string key = NameBefore(plain, static_cast<size_t>(body), at);
    if (key.size() < 2 || std::toupper(static_cast<unsigned char>(key[0])) != 'F') continue;
    // The text as the engine reads it: line ends as blanks, runs of blanks as one.
    size_t length = 0;
    size_t stop = at + 1;
    bool blank = false;
    for (; stop < end && plain[stop] != ';' && plain[stop] != '!'; ++stop) {
      const bool is_blank = IsBlank(plain[stop]);
      if (!(is_blank && blank)) ++length;
      blank = is_blank;
    }
    if (stop >= end) {
      warnings.push_back({game.text_file, plain.LineAt(at),
                          "the text of " + key + " has no ';' or '!' before the end of [FKEYS]"});
      break;
    }
    if (length > kMostKeyText) {
      warnings.push_back({game.text_file, plain.LineAt(at),
                          "the text of " + key + " has " + std::to_string(length) +
                              " characters, more than the 30 a function key takes: pressing it "
                              "reports \"Too long text.\""});
    }
    at = stop;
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
  const GameText& plain = *game.plain;
  const size_t at = plain.find("EXTEXE=", static_cast<size_t>(game.engine->layout.InfoPos));
  return {{game.text_file, at == GameText::npos ? 0 : plain.LineAt(at),
           "EXTEXE=" + name + " names a program that is not there: " + why_not +
               "; the engine shows \"Error executing " + name +
               ".\" in place of the title and the finale"}};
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

const std::vector<WarningCheck>& WarningChecks() {
  static const std::vector<WarningCheck> checks = {
      SetupBeside,          UnclosedInfoTexts, EqualWordsWithoutEnd,
      LongFunctionKeyTexts, OutlineWarnings,   MissingEffectsProgram,
  };
  return checks;
}

}  // namespace vellumor::tool
