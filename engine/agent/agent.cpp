#include "engine/agent/agent.h"

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "platform/host_services/state_bytes.h"

namespace vellumor {

namespace {

constexpr uint8_t kMagic[4] = {'V', 'L', 'S', 'T'};
constexpr uint8_t kFormat = 2;

uint8_t Upper(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(static_cast<uint8_t>(a[i])) != Upper(static_cast<uint8_t>(b[i]))) return false;
  }
  return true;
}

bool BeginsIgnoringCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && SameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Everything of the engine that the reading of pattern lines and synonyms touches, put back
// afterwards, so that the game goes on as if nothing had been read.
class KeptScratch {
 public:
  explicit KeptScratch(Engine& engine)
      : e(engine),
        text_pos_(engine.reader.TextPos),
        last_char_(engine.reader.LastChar),
        cmd_(engine.matcher.Cmd),
        cmd_length_(engine.matcher.CmdLength),
        str_(engine.strings.Str),
        str_length_(engine.strings.StrLen),
        str2_(engine.strings.Str2),
        str2_length_(engine.strings.Str2Len),
        dry_run_(engine.interpreter.DryRun),
        go_on_(engine.interpreter.GoOn),
        else_warn_(engine.interpreter.ElseWarn) {
    e.errors.Quiet = 1;
  }
  ~KeptScratch() {
    e.errors.Quiet = 0;
    e.reader.TextPos = text_pos_;
    e.reader.LastChar = last_char_;
    e.matcher.Cmd = cmd_;
    e.matcher.CmdLength = cmd_length_;
    e.strings.Str = str_;
    e.strings.StrLen = str_length_;
    e.strings.Str2 = str2_;
    e.strings.Str2Len = str2_length_;
    e.interpreter.DryRun = dry_run_;
    e.interpreter.GoOn = go_on_;
    e.interpreter.ElseWarn = else_warn_;
  }
  KeptScratch(const KeptScratch&) = delete;
  KeptScratch& operator=(const KeptScratch&) = delete;

 private:
  Engine& e;
  int32_t text_pos_;
  uint8_t last_char_;
  std::array<uint8_t, Matcher::kCmdSize> cmd_;
  uint16_t cmd_length_;
  std::array<uint8_t, 16384> str_;
  uint16_t str_length_;
  std::array<uint8_t, 256> str2_;
  uint16_t str2_length_;
  uint16_t dry_run_;
  uint16_t go_on_;
  uint16_t else_warn_;
};

}  // namespace

std::string Agent::PlaceName(int32_t place) {
  if (auto known = place_names_.find(place); known != place_names_.end()) return known->second;
  Reader& r = e.reader;
  const int32_t kept_pos = r.TextPos;
  const uint8_t kept_last = r.LastChar;
  // Back from the "]" to the "[" of the header, then the name between them.
  int32_t start = place - 1;
  while (start > 0) {
    r.TextPos = start - 1;
    if (r.GetAbsChar() == '[') break;
    --start;
  }
  std::string name;
  r.TextPos = start;
  for (int32_t i = start; i < place - 1; ++i) name.push_back(static_cast<char>(r.GetAbsChar()));
  r.TextPos = kept_pos;
  r.LastChar = kept_last;
  place_names_.emplace(place, name);
  return name;
}

std::string Agent::CurrentPlace() {
  return e.places.PlacePos > 0 ? PlaceName(e.places.PlacePos) : std::string();
}

std::vector<uint8_t> Agent::State(const std::vector<uint8_t>& kept) {
  const GameState now = GameState::Take(e);
  const UndoSteps& steps = e.play.Steps;
  std::vector<uint8_t> out;
  size_t size = 32 + now.Bytes().size() + kept.size();
  for (const auto& step : steps.UndoList())
    size += 8 + step.state.Bytes().size() + step.command.size();
  for (const auto& step : steps.RedoList())
    size += 8 + step.state.Bytes().size() + step.command.size();
  out.reserve(size);
  for (const uint8_t letter : kMagic) out.push_back(letter);
  out.push_back(kFormat);
  Put32(out, e.integrity.ComputedCode);
  Put32(out, static_cast<uint32_t>(e.reader.GetTextLength()));
  Put32(out, e.play.Turn);
  PutBlob(out, now.Bytes().data(), now.Bytes().size());
  for (const auto* list : {&steps.UndoList(), &steps.RedoList()}) {
    Put32(out, static_cast<uint32_t>(list->size()));
    for (const auto& step : *list) {
      PutBlob(out, step.state.Bytes().data(), step.state.Bytes().size());
      PutBlob(out, reinterpret_cast<const uint8_t*>(step.command.data()), step.command.size());
    }
  }
  PutBlob(out, kept.data(), kept.size());
  return out;
}

std::optional<Agent::PutBack> Agent::ReadState(const uint8_t* bytes, size_t length) {
  StateBytesReader in(bytes, length);
  const uint8_t* magic = in.Take(5);
  if (magic == nullptr || std::memcmp(magic, kMagic, 4) != 0 || magic[4] != kFormat) {
    return std::nullopt;
  }
  uint32_t code = 0, text_length = 0, turn = 0;
  if (!in.Get32(code) || !in.Get32(text_length) || !in.Get32(turn)) return std::nullopt;
  if (code != e.integrity.ComputedCode ||
      text_length != static_cast<uint32_t>(e.reader.GetTextLength())) {
    return std::nullopt;
  }
  PutBack back;
  PlayLoop::OutsideState& outside = back.state;
  outside.turn = turn;
  const uint8_t* part = nullptr;
  size_t part_length = 0;
  if (!in.GetBlob(length, part, part_length) ||
      !GameState::Decode(e, part, part_length, outside.state, &sound_places_)) {
    return std::nullopt;
  }
  for (auto* list : {&outside.undo, &outside.redo}) {
    uint32_t count = 0;
    if (!in.Get32(count) || count > UndoSteps::kMostSteps) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
      UndoSteps::Step step;
      if (!in.GetBlob(length, part, part_length) ||
          !GameState::Decode(e, part, part_length, step.state, &sound_places_)) {
        return std::nullopt;
      }
      if (!in.GetBlob(length, part, part_length)) return std::nullopt;
      step.command.assign(reinterpret_cast<const char*>(part), part_length);
      list->push_back(std::move(step));
    }
  }
  if (!in.GetBlob(length, back.kept, back.kept_length) || !in.AtEnd()) return std::nullopt;
  return back;
}

void Agent::PutState(PlayLoop::OutsideState state) {
  e.play.PendingState = std::move(state);
}

std::string Agent::StateHash() {
  uint64_t hash = 14695981039346656037ULL;
  auto add = [&hash](uint8_t byte) {
    hash ^= byte;
    hash *= 1099511628211ULL;
  };
  for (char c : CurrentPlace()) add(static_cast<uint8_t>(c));
  add(0);
  for (uint16_t k = 0; k < e.variables.VarCount; ++k) {
    add(e.variables.VarValue[k] != 0 ? 1 : 0);
  }
  char text[17];
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) text[i] = kDigits[(hash >> (60 - 4 * i)) & 15];
  text[16] = 0;
  return text;
}

std::vector<std::pair<std::string, int>> Agent::Variables() {
  std::vector<std::pair<std::string, int>> out;
  Reader& r = e.reader;
  const int32_t kept_pos = r.TextPos;
  const uint8_t kept_last = r.LastChar;
  // Each variable's entry is written as NAME = VALUE in [VARIABLES]; the names are read in order
  // up to each "=", blanks left out, as a saved game writes them.
  r.TextPos = e.layout.VariablesPos;
  std::string name;
  uint16_t k = 0;
  while (e.layout.VariablesPos != 0 && k < e.variables.VarCount) {
    const uint8_t c = r.GetAbsChar();
    if (c == kEndOfText || c == '[') break;
    if (c == '=') {
      out.emplace_back(name, e.variables.VarValue[k] != 0 ? 1 : 0);
      name.clear();
      ++k;
      // The start value, behind any blanks.
      for (uint8_t v = r.GetAbsChar(); v <= ' ' && v != kEndOfText; v = r.GetAbsChar()) {
      }
      continue;
    }
    if (c > ' ') name.push_back(static_cast<char>(c));
  }
  r.TextPos = kept_pos;
  r.LastChar = kept_last;
  return out;
}

Agent::Actions Agent::ValidActions() {
  // The pattern lines and the synonyms are the game text's: read once a place.
  auto known = place_actions_.find(e.places.PlacePos);
  if (known == place_actions_.end()) {
    known = place_actions_.emplace(e.places.PlacePos, ReadPlaceActions()).first;
  }
  const PlaceActions& place = known->second;
  Actions found;
  found.actions = place.actions;
  found.prefixes = place.prefixes;
  found.unmatched = place.unmatched;
  const UndoSteps& steps = e.play.Steps;
  found.builtins = {"DIR", "EXIT", "RESTART"};
  if (e.saves.LastSaveLength > 0) found.builtins.emplace_back("QUICKSAVE");
  if (steps.CanUndo() && !place.undo_pattern) found.builtins.emplace_back("UNDO");
  if (steps.CanRedo() && !place.redo_pattern) found.builtins.emplace_back("REDO");
  return found;
}

Agent::PlaceActions Agent::ReadPlaceActions() {
  PlaceActions found;
  std::vector<std::vector<Matcher::Pattern>> lines;
  {
    KeptScratch kept(e);
    Reader& r = e.reader;
    Matcher& m = e.matcher;
    r.TextPos = e.layout.FirstDoPos;
    m.ReadPatternLines(lines);
    // The place's patterns begin behind its description.
    r.TextPos = e.places.PlacePos;
    if (e.places.PlacePos != 0) {
      e.interpreter.RunDry();
      m.ReadPatternLines(lines);
    }
    r.TextPos = e.layout.LastDoPos;
    m.ReadPatternLines(lines);

    auto whole_pattern_equal = [&lines](const std::string& command) {
      for (const auto& line : lines) {
        for (const auto& pattern : line) {
          if (!pattern.prefix && SameIgnoringCase(pattern.text, command)) return true;
        }
      }
      return false;
    };
    auto listed = [](const std::vector<std::string>& list, const std::string& text) {
      return std::any_of(list.begin(), list.end(),
                         [&](const std::string& item) { return SameIgnoringCase(item, text); });
    };
    for (const auto& line : lines) {
      for (const auto& pattern : line) {
        if (pattern.prefix) {
          if (!pattern.text.empty() && !listed(found.prefixes, pattern.text)) {
            found.prefixes.push_back(pattern.text);
          }
          // A prefix that ends in a word ("TAKE CAT.") is a command as it stands too; one that
          // ends in a blank ("LOOK .") wants more words.
          if (pattern.text.empty() || pattern.text.back() == ' ') continue;
        }
        if (pattern.text.empty() || pattern.text.size() + 1 > Matcher::kCmdSize) continue;
        // The command as the player would type it, through the synonyms.
        std::memcpy(m.Cmd.data(), pattern.text.data(), pattern.text.size());
        m.Cmd[pattern.text.size()] = kEndOfText;
        m.CmdLength = static_cast<uint16_t>(pattern.text.size() + 1);
        m.EqualWords();
        const std::string command(reinterpret_cast<const char*>(m.Cmd.data()),
                                  m.CmdLength > 0 ? m.CmdLength - 1u : 0u);
        bool undo_or_redo = false;
        if (PlayLoop::IsBuiltIn(m, undo_or_redo) &&
            !(undo_or_redo && whole_pattern_equal(command))) {
          continue;
        }
        const bool taken = std::any_of(line.begin(), line.end(), [&](const auto& other) {
          return other.prefix ? BeginsIgnoringCase(command, other.text)
                              : SameIgnoringCase(other.text, command);
        });
        if (!taken) continue;
        if (!listed(found.actions, pattern.text)) found.actions.push_back(pattern.text);
        break;
      }
    }
    found.undo_pattern = whole_pattern_equal("UNDO");
    found.redo_pattern = whole_pattern_equal("REDO");
    for (int n = 0;; ++n) {
      const std::string command = "ZQX" + std::to_string(n);
      std::memcpy(m.Cmd.data(), command.data(), command.size());
      m.Cmd[command.size()] = kEndOfText;
      m.CmdLength = static_cast<uint16_t>(command.size() + 1);
      m.EqualWords();
      const std::string rewritten(reinterpret_cast<const char*>(m.Cmd.data()),
                                  m.CmdLength > 0 ? m.CmdLength - 1u : 0u);
      const bool taken = std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
        return std::any_of(line.begin(), line.end(), [&](const auto& pattern) {
          return pattern.prefix
                     ? !pattern.text.empty() && BeginsIgnoringCase(rewritten, pattern.text)
                     : SameIgnoringCase(pattern.text, rewritten);
        });
      });
      if (!taken || n >= 1000) {
        found.unmatched = command;
        break;
      }
    }
    for (const char* named : {"SAVE ", "LOAD ", "DEL "}) {
      if (!listed(found.prefixes, named)) found.prefixes.emplace_back(named);
    }
  }
  return found;
}

}  // namespace vellumor
