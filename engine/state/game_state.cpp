#include "engine/state/game_state.h"

#include <cstring>
#include <utility>

#include "engine/engine.h"
#include "platform/host_services/state_bytes.h"

namespace vellumor {

namespace {

constexpr uint8_t kBlank = 32;
constexpr uint8_t kFreeLine = 0;
constexpr uint8_t kFilledLine = 1;

// The length of a history line without its trailing blanks. Most of a line is padding, and a
// state is taken at every prompt: the padding is passed 32 bytes at a time.
size_t TrimmedLength(const std::array<uint8_t, Editor::kLineLength>& line) {
  constexpr uint64_t kBlanks = 0x2020202020202020ULL;
  const auto differs = [&](size_t at) {
    uint64_t word = 0;
    std::memcpy(&word, &line[at], 8);
    return word ^ kBlanks;
  };
  size_t end = line.size();
  while (end >= 32 &&
         (differs(end - 32) | differs(end - 24) | differs(end - 16) | differs(end - 8)) == 0) {
    end -= 32;
  }
  while (end >= 8 && differs(end - 8) == 0) end -= 8;
  while (end > 0 && line[end - 1] == kBlank) --end;
  return end;
}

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
  StateBytesReader in(bytes, length);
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

GameState GameState::Take(const Engine& e, GameState reuse, const GameState* same_history) {
  const uint16_t count = e.variables.VarCount;
  const uint16_t quick = e.saves.LastSaveLength;
  const size_t value_bytes = (count + 7u) / 8u;
  const size_t head = 4 + 1 + value_bytes + 1 + quick;

  // The history's bytes: those of the state before, or read from the lines, their lengths first
  // so that the bytes get their memory at once.
  const uint8_t* kept_history = nullptr;
  size_t history_size = 0;
  if (same_history != nullptr && same_history->bytes_.size() > 5) {
    const std::vector<uint8_t>& before = same_history->bytes_;
    const size_t quick_at = 5 + (before[4] + 7u) / 8u;
    if (quick_at < before.size()) {
      const size_t history_at = quick_at + 1 + before[quick_at];
      if (history_at <= before.size()) {
        kept_history = before.data() + history_at;
        history_size = before.size() - history_at;
      }
    }
  }
  std::array<int16_t, Editor::kHistoryLines> lengths{};  // -1: a free line
  if (kept_history == nullptr) {
    for (size_t i = 0; i < lengths.size(); ++i) {
      const auto& line = e.editor.History[i];
      // A free line is all zero bytes; a filled line never begins with 0 (the editor tells the
      // two apart by that byte) and is never all blanks (a blank line is not kept).
      const bool free = line[0] == 0;
      lengths[i] = free ? int16_t{-1} : static_cast<int16_t>(TrimmedLength(line));
      history_size += free ? 1 : 2 + static_cast<size_t>(lengths[i]);
    }
  }

  GameState state = std::move(reuse);
  state.bytes_.resize(head + history_size);
  uint8_t* out = state.bytes_.data();
  const auto place = static_cast<uint32_t>(e.places.PlacePos);
  for (int shift = 0; shift < 32; shift += 8) *out++ = static_cast<uint8_t>(place >> shift);
  *out++ = static_cast<uint8_t>(count);
  const auto& values = e.variables.VarValue;
  for (size_t byte = 0; byte < value_bytes; ++byte) {
    unsigned bits = 0;
    if (byte * 8 + 8 <= count) {
      for (unsigned b = 0; b < 8; ++b) bits |= (values[byte * 8 + b] != 0 ? 1u : 0u) << b;
    } else {
      // VarValue has room beyond the variables; only theirs count.
      for (unsigned b = 0; byte * 8 + b < count; ++b) {
        bits |= (values[byte * 8 + b] != 0 ? 1u : 0u) << b;
      }
    }
    *out++ = static_cast<uint8_t>(bits);
  }
  *out++ = static_cast<uint8_t>(quick);
  std::memcpy(out, e.saves.LastSaveCmd.data(), quick);
  out += quick;
  if (kept_history != nullptr) {
    std::memcpy(out, kept_history, history_size);
    return state;
  }
  for (size_t i = 0; i < lengths.size(); ++i) {
    if (lengths[i] < 0) {
      *out++ = kFreeLine;
      continue;
    }
    *out++ = kFilledLine;
    *out++ = static_cast<uint8_t>(lengths[i]);
    std::memcpy(out, e.editor.History[i].data(), static_cast<size_t>(lengths[i]));
    out += lengths[i];
  }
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
  ++e.editor.HistoryChanges;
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

bool GameState::Decode(Engine& e, const uint8_t* bytes, size_t length, GameState& state,
                       std::unordered_set<int32_t>* sound_places) {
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
  if (sound_places == nullptr || sound_places->count(place) == 0) {
    if (place < 2 || place > r.GetTextLength() || e.layout.IsFixedSection(place)) return false;
    const int32_t kept_pos = r.TextPos;
    const uint8_t kept_last = r.LastChar;
    r.TextPos = place - 1;
    const bool behind_header = r.GetAbsChar() == ']';
    r.TextPos = kept_pos;
    r.LastChar = kept_last;
    if (!behind_header) return false;
    if (sound_places != nullptr) sound_places->insert(place);
  }
  state.bytes_.assign(bytes, bytes + length);
  return true;
}

}  // namespace vellumor
