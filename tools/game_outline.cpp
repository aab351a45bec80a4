#include "tools/game_outline.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string_view>

namespace vellumor::tool {
namespace {

constexpr char kEnd = '\x1A';
// What ends the plain run of a text: its end, a control sequence, the end of the game text.
constexpr std::array<bool, 256> kTextStops = [] {
  std::array<bool, 256> stops{};
  stops[')'] = stops['\\'] = stops[0x1A] = true;
  return stops;
}();

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsNameChar(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

class Walk {
 public:
  Walk(const GameText& text, OutlineVisitor& visitor) : t_(text), v_(visitor) {
    end_ = text.find(kEnd);
    if (end_ == GameText::npos) end_ = text.size();
  }

  void Run() {
    size_t p = 0;
    for (;;) {
      const size_t close = Find(']', p);
      if (close == GameText::npos) return;
      OutlineSection section;
      section.body = close + 1;
      const size_t open = t_.rfind('[', close);
      section.header = open == GameText::npos ? close : open;
      for (size_t i = section.header + 1; i < close; ++i) section.name += Upper(At(i));
      section.kind = KindOf(section.name);
      v_.Section(section);
      p = section.body;
      using Kind = OutlineSection::Kind;
      if (section.kind == Kind::Info) InfoTexts(p);
      if (section.kind != Kind::Place && section.kind != Kind::FirstDo &&
          section.kind != Kind::LastDo) {
        continue;
      }
      if (section.kind == Kind::Place) {
        p = Script(p, description_);
        v_.Description(section, description_);
      }
      p = PatternLines(p, section);
    }
  }

 private:
  // The character at `p`, from the block the walk is in; byte 26 at the end of the text.
  char At(size_t p) {
    if (p - window_at_ < window_.size()) return window_[p - window_at_];
    if (p >= end_) return kEnd;
    window_ = t_.Window(p);
    window_at_ = p;
    if (window_.size() > end_ - p) window_ = window_.substr(0, end_ - p);
    return window_.empty() ? kEnd : window_[0];
  }

  size_t Find(char c, size_t from) const {
    const size_t at = t_.find(c, from);
    return at < end_ ? at : GameText::npos;
  }

  size_t SkipBlanks(size_t p) {
    while (IsBlank(At(p))) ++p;
    return p;
  }

  static OutlineSection::Kind KindOf(const std::string& name) {
    using Kind = OutlineSection::Kind;
    if (name == "INFO") return Kind::Info;
    if (name == "VARIABLES") return Kind::Variables;
    if (name == "FIRSTDO") return Kind::FirstDo;
    if (name == "LASTDO") return Kind::LastDo;
    if (name == "EQUALWORDS") return Kind::EqualWords;
    if (name == "FKEYS") return Kind::FKeys;
    return Kind::Place;
  }

  // The conditional passages of the [INFO] texts test variables too.
  void InfoTexts(size_t p) {
    const size_t end = Find('[', p);
    for (size_t at = p; at < (end == GameText::npos ? end_ : end); ++at) {
      if (At(at) == '\\' && At(at + 1) == '?') {
        Condition(SkipBlanks(at + 2));
        ++at;
      }
    }
  }

  size_t PatternLines(size_t p, const OutlineSection& section) {
    // One line and one pattern are reused for every line: the walk allocates next to nothing.
    OutlineLine& line = line_;
    std::string& pattern = pattern_;
    for (;;) {
      p = SkipBlanks(p);
      const char first = At(p);
      if (first == '[' || first == kEnd) return p;
      line.at = p;
      line.patterns.clear();
      // Patterns up to the ":" of the line, blanks folded as the engine reads them.
      pattern.clear();
      for (;;) {
        const char c = At(p);
        if (c == kEnd || c == '[') {
          if (!pattern.empty()) line.patterns.push_back({pattern, false});
          Reset(line.script, p);
          v_.PatternLine(section, line);
          return p;
        }
        ++p;
        if (c == ':' || c == ',') {
          // A whole command: one blank at its end is taken off.
          if (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
          line.patterns.push_back({pattern, false});
          pattern.clear();
          if (c == ':') break;
          continue;
        }
        if (c == '.') {
          line.patterns.push_back({pattern, true});
          pattern.clear();
          const char separator = At(p);
          if (separator == kEnd || separator == '[') continue;
          ++p;
          if (separator == ':') break;
          continue;
        }
        if (IsBlank(c)) {
          if (!pattern.empty() && pattern.back() != ' ') pattern += ' ';
          continue;
        }
        pattern += Upper(c);
      }
      p = Script(p, line.script);
      v_.PatternLine(section, line);
    }
  }

  static void Reset(OutlineScript& script, size_t at) {
    script.at = at;
    script.end = at;
    script.gotos.clear();
    script.dies = script.wins = script.goes_on = false;
    script.first_text = 0;
  }

  size_t Script(size_t p, OutlineScript& script) {
    Reset(script, SkipBlanks(p));
    p = Command(p, script);
    script.end = p;
    return p;
  }

  std::string Joined() const {
    std::string joined;
    for (const std::string& condition : conditions_) {
      joined += (joined.empty() ? "" : " and ") + condition;
    }
    return joined;
  }

  // The condition at `p` (its "("): returns what stands behind it, and its text in `text`.
  size_t Condition(size_t p, std::string* text = nullptr) {
    if (At(p) != '(') return p + 1;
    v_.Condition(p);
    ++p;
    std::string shown;
    for (;;) {
      const char c = At(p);
      if (c == kEnd || c == '[') break;
      ++p;
      if (c == ')') break;
      if (IsNameChar(c)) {
        if (!v_.variables && !v_.labels) {
          while (IsNameChar(At(p))) ++p;
          continue;
        }
        const size_t start = p - 1;
        std::string name(1, Upper(c));
        while (IsNameChar(At(p))) name += Upper(At(p++));
        if (v_.variables) v_.VariableTested(name, start);
        if (v_.labels) shown += name;
        continue;
      }
      if (!v_.labels) continue;
      if (IsBlank(c)) {
        if (!shown.empty() && shown.back() != ' ') shown += ' ';
        continue;
      }
      shown += c;
    }
    if (!shown.empty() && shown.back() == ' ') shown.pop_back();
    if (text != nullptr) *text = shown;
    return p;
  }

  // A text at `p` (blanks, then its "("): returns what stands behind it.
  size_t Text(size_t p) {
    p = SkipBlanks(p);
    ++p;  // the "(", or the character the engine drops in its place
    for (;;) {
      // The plain letters of the text, a window at a time, up to its next markup or its end.
      At(p);
      if (p - window_at_ < window_.size()) {
        size_t i = p - window_at_;
        while (i < window_.size() && !kTextStops[static_cast<uint8_t>(window_[i])]) ++i;
        p = window_at_ + i;
      }
      const char c = At(p);
      if (c == kEnd) return p;
      ++p;
      if (c == ')') return p;
      if (c != '\\') continue;
      const char next = At(p);
      if (next == kEnd) return p;
      ++p;
      if (next == '?') {
        p = Condition(SkipBlanks(p));
        p = Text(p);
      } else if (next == ')') {
        return p;
      }
    }
  }

  size_t Command(size_t p, OutlineScript& script) {
    p = SkipBlanks(p);
    const char first = At(p);
    if (first == '{') {
      const size_t open = p++;
      for (;;) {
        p = SkipBlanks(p);
        const char c = At(p);
        if (c == '}') {
          ++p;
          break;
        }
        if (c == '[' || c == kEnd) {
          v_.UnclosedBlock(open);
          return p;
        }
        p = Command(p, script);
      }
    } else {
      if (first == '[' || first == kEnd) return p;
      ++p;
      while (IsLetter(At(p))) ++p;
      if (IsBlank(At(p))) p = SkipBlanks(p);
      switch (Upper(first)) {
        case 'C':
          script.goes_on = true;
          break;
        case 'D':
          script.dies = true;
          break;
        case 'W':
          script.wins = true;
          break;
        case 'G': {
          OutlineGoTo go;
          go.at = p;
          while (!IsBlank(At(p)) && At(p) != ';' && At(p) != '[' && At(p) != kEnd) {
            go.target += Upper(At(p++));
          }
          if (v_.labels) go.condition = Joined();
          script.gotos.push_back(std::move(go));
          break;
        }
        case 'I': {
          std::string condition;
          p = Condition(SkipBlanks(p), &condition);
          if (v_.labels) conditions_.push_back(condition);
          p = Command(p, script);
          if (v_.labels) conditions_.pop_back();
          const size_t next = SkipBlanks(p);
          if (Upper(At(next)) == 'E') {
            p = next + 1;
            while (IsLetter(At(p))) ++p;
            if (v_.labels) conditions_.push_back("not (" + condition + ")");
            p = Command(p, script);
            if (v_.labels) conditions_.pop_back();
          }
          break;
        }
        case 'L': {
          const size_t start = p;
          std::string name;
          while (IsNameChar(At(p))) name += Upper(At(p++));
          v_.VariableSet(name, start);
          p = SkipBlanks(p);
          if (At(p) == '=') p = SkipBlanks(p + 1);
          if (At(p) == '0' || At(p) == '1') {
            ++p;
          } else {
            const size_t source_at = p;
            std::string source;
            while (IsNameChar(At(p))) source += Upper(At(p++));
            v_.VariableTested(source, source_at);
          }
          break;
        }
        case 'M':
          if (script.first_text == 0) script.first_text = SkipBlanks(p);
          p = Text(p);
          break;
        default:
          break;
      }
    }
    while (IsBlank(At(p)) || At(p) == ';') ++p;
    return p;
  }

  const GameText& t_;
  OutlineVisitor& v_;
  size_t end_ = 0;
  std::string_view window_;
  size_t window_at_ = 0;
  OutlineLine line_;
  OutlineScript description_;
  std::string pattern_;
  std::vector<std::string> conditions_;
};

}  // namespace

void WalkOutline(const GameText& text, OutlineVisitor& visitor) {
  Walk(text, visitor).Run();
}

std::vector<bool> ReachedPlaces(size_t places, uint32_t start, uint32_t anywhere,
                                PlaceMoves& moves) {
  std::vector<bool> reached(places, false);
  std::vector<uint32_t> todo;
  const auto reach = [&](uint32_t place) {
    if (place < places && !reached[place]) {
      reached[place] = true;
      todo.push_back(place);
    }
  };
  reach(start);
  for (const auto& [from, to] : moves) {
    if (from == anywhere) reach(to);
  }
  // The moves by the place they start from, each place's run found by binary search.
  std::sort(moves.begin(), moves.end());
  while (!todo.empty()) {
    const uint32_t place = todo.back();
    todo.pop_back();
    auto move = std::lower_bound(moves.begin(), moves.end(), std::make_pair(place, 0u));
    for (; move != moves.end() && move->first == place; ++move) reach(move->second);
  }
  return reached;
}

std::string StartPlace(const GameText& text) {
  // "STARTPOSITION=" in [INFO], before the next section, letter case aside.
  static constexpr std::string_view kKey = "STARTPOSITION=";
  const size_t info = [&] {
    for (size_t at = text.find('['); at != GameText::npos; at = text.find('[', at + 1)) {
      std::string name;
      for (size_t i = at + 1; i < text.size() && name.size() < 6; ++i) name += Upper(text[i]);
      if (name == "INFO]") return at + 6;
      if (name.rfind("INFO]", 0) == 0) return at + 6;
    }
    return GameText::npos;
  }();
  if (info == GameText::npos) return "";
  for (size_t at = info; at < text.size() && text[at] != '[' && text[at] != kEnd; ++at) {
    size_t k = 0;
    while (k < kKey.size() && at + k < text.size() && Upper(text[at + k]) == kKey[k]) ++k;
    if (k < kKey.size()) continue;
    std::string name;
    for (size_t i = at + k; i < text.size(); ++i) {
      const char c = text[i];
      if (IsBlank(c) || c == ';' || c == '[' || c == kEnd) break;
      name += Upper(c);
    }
    return name;
  }
  return "";
}

}  // namespace vellumor::tool
