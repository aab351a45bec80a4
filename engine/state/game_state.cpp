#include "engine/state/game_state.h"

#include <cstring>

#include "engine/engine.h"

namespace vellumor {

namespace {

constexpr uint8_t kBlank = 32;
constexpr uint8_t kFreeLine = 0;
constexpr uint8_t kFilledLine = 1;

// The length of a history line without its trailing blanks, eight bytes at a time: most of a
// line is padding, and a state is taken at every prompt.
size_t TrimmedLength(const std::array<uint8_t, Editor::kLineLength>& line) {
  constexpr uint64_t kBlanks = 0x2020202020202020ULL;
  size_t end = line.size();
  while (end >= 8) {
    uint64_t word = 0;
    std::memcpy(&word, &line[end - 8], 8);
    if (word != kBlanks) break;
    end -= 8;
  }
  while (end > 0 && line[end - 1] == kBlank) --end;
  return end;
}

bool AllZero(const std::array<uint8_t, Editor::kLineLength>& line) {
  for (uint8_t c : line) {
    if (c != 0) return false;
  }
  return true;
}

// Reads the parts of a state in the order Take writes them; every read is bounded.
class Cursor {
 public:
  Cursor(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(length) {}
  bool Byte(uint8_t& value) {
    if (at_ >= length_) return false;
    value = bytes_[at_++];
    return true;
  }
  const uint8_t* Take(size_t count) {
    if (count > length_ - at_) return nullptr;
    const uint8_t* start = bytes_ + at_;
    at_ += count;
    return start;
  }
  bool AtEnd() const { return at_ == length_; }

 private:
  const uint8_t* bytes_;
  size_t length_;
  size_t at_ = 0;
};

// The parts of a state, read back.
struct Parts {
  int32_t place = 0;
  uint16_t var_count = 0;
  const uint8_t* value_bits = nullptr;
  uint8_t quick_length = 0;
  const uint8_t* quick = nullptr;
  struct Line {
    uint8_t kind = kFreeLine;
    uint8_t length = 0;
    const uint8_t* bytes = nullptr;
  };
  std::array<Line, Editor::kHistoryLines> history{};
};

bool ReadParts(const uint8_t* bytes, size_t length, Parts& parts) {
  Cursor in(bytes, length);
  const uint8_t* place = in.Take(4);
  uint8_t count = 0;
  if (place == nullptr || !in.Byte(count)) return false;
  parts.place = static_cast<int32_t>(
      static_cast<uint32_t>(place[0]) | static_cast<uint32_t>(place[1]) << 8 |
      static_cast<uint32_t>(place[2]) << 16 | static_cast<uint32_t>(place[3]) << 24);
  parts.var_count = count;
  parts.value_bits = in.Take((count + 7u) / 8u);
  if (parts.value_bits == nullptr || !in.Byte(parts.quick_length)) return false;
  parts.quick = in.Take(parts.quick_length);
  if (parts.quick == nullptr) return false;
  for (auto& line : parts.history) {
    if (!in.Byte(line.kind)) return false;
    if (line.kind == kFreeLine) continue;
    if (line.kind != kFilledLine || !in.Byte(line.length)) return false;
    line.bytes = in.Take(line.length);
    if (line.bytes == nullptr) return false;
  }
  return in.AtEnd();
}

}  // namespace

GameState GameState::Take(const Engine& e) {
  GameState state;
  std::vector<uint8_t>& out = state.bytes_;
  const uint16_t count = e.variables.VarCount;
  const uint16_t quick = e.saves.LastSaveLength;
  out.reserve(4 + 1 + (count + 7u) / 8u + 1 + quick + 2 * Editor::kHistoryLines + 128);
  const auto place = static_cast<uint32_t>(e.places.PlacePos);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(place >> shift));
  out.push_back(static_cast<uint8_t>(count));
  for (uint16_t k = 0; k < count; k += 8) {
    uint8_t bits = 0;
    for (uint16_t b = 0; b < 8 && k + b < count; ++b) {
      if (e.variables.VarValue[k + b] != 0) bits = static_cast<uint8_t>(bits | 1u << b);
    }
    out.push_back(bits);
  }
  out.push_back(static_cast<uint8_t>(quick));
  out.insert(out.end(), e.saves.LastSaveCmd.begin(), e.saves.LastSaveCmd.begin() + quick);
  for (const auto& line : e.editor.History) {
    // A filled line is never all blanks (a blank line is not kept) and never begins with 0.
    if (line[0] == 0 && AllZero(line)) {
      out.push_back(kFreeLine);
      continue;
    }
    const size_t length = TrimmedLength(line);
    out.push_back(kFilledLine);
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), line.begin(), line.begin() + static_cast<std::ptrdiff_t>(length));
  }
  out.shrink_to_fit();
  return state;
}

void GameState::Restore(Engine& e) const {
  Parts parts;
  if (!ReadParts(bytes_.data(), bytes_.size(), parts)) return;
  std::array<uint16_t, 255> values{};
  for (uint16_t k = 0; k < parts.var_count; ++k) {
    values[k] = static_cast<uint16_t>(parts.value_bits[k / 8] >> (k % 8) & 1u);
  }
  e.saves.TakeState(parts.place, values.data(), parts.var_count);
  e.saves.LastSaveCmd.fill(0);
  std::memcpy(e.saves.LastSaveCmd.data(), parts.quick, parts.quick_length);
  e.saves.LastSaveLength = parts.quick_length;
  for (size_t i = 0; i < parts.history.size(); ++i) {
    auto& line = e.editor.History[i];
    const Parts::Line& kept = parts.history[i];
    if (kept.kind == kFreeLine) {
      line.fill(0);
      continue;
    }
    line.fill(kBlank);
    std::memcpy(line.data(), kept.bytes, kept.length);
  }
}

bool GameState::SamePlay(const GameState& other) const {
  // The place, the count and the values come first, and their length follows from the count.
  if (bytes_.size() < 5 || other.bytes_.size() < 5) return bytes_ == other.bytes_;
  const size_t play = 5 + (bytes_[4] + 7u) / 8u;
  return play <= bytes_.size() && play <= other.bytes_.size() &&
         std::memcmp(bytes_.data(), other.bytes_.data(), play) == 0;
}

int32_t GameState::Place() const {
  Parts parts;
  return ReadParts(bytes_.data(), bytes_.size(), parts) ? parts.place : 0;
}

bool GameState::Decode(Engine& e, const uint8_t* bytes, size_t length, GameState& state) {
  Parts parts;
  if (!ReadParts(bytes, length, parts)) return false;
  if (parts.var_count != e.variables.VarCount) return false;
  // Every bit beyond the variables is 0, as Take writes them.
  if (parts.var_count % 8 != 0 &&
      (parts.value_bits[parts.var_count / 8] >> (parts.var_count % 8)) != 0) {
    return false;
  }
  for (const auto& line : parts.history) {
    if (line.kind == kFilledLine && (line.length == 0 || line.bytes[0] == 0)) return false;
  }
  // A place is known by the position behind the "]" of its header.
  Reader& r = e.reader;
  const int32_t place = parts.place;
  if (place < 2 || place > r.GetTextLength() || e.layout.IsFixedSection(place)) return false;
  const int32_t kept_pos = r.TextPos;
  const uint8_t kept_last = r.LastChar;
  r.TextPos = place - 1;
  const bool behind_header = r.GetAbsChar() == ']';
  r.TextPos = kept_pos;
  r.LastChar = kept_last;
  if (!behind_header) return false;
  state.bytes_.assign(bytes, bytes + length);
  return true;
}

}  // namespace vellumor
