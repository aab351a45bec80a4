#include "engine/state/autosave.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string_view>

#include "engine/engine.h"
#include "platform/host_services/state_bytes.h"

namespace vellumor {

namespace {

constexpr std::string_view kMagic = "VELLUMOR AUTOSAVE 1\n";
// Far more than 1000 steps of any game: a longer file is no autosave of ours.
constexpr size_t kMostBytes = 64u << 20;

uint32_t Crc32(const uint8_t* bytes, size_t length) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) crc = table[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace

bool Autosave::Enabled() const {
  return !e.pc.StateFolder().empty();
}

std::string Autosave::FileName() const {
  const auto& name = e.settings.TextFileName;
  std::string file;
  for (size_t i = 0; i < name.size() && name[i] != 0; ++i) {
    const uint8_t c = FoldCase(name[i]);
    if (c == '\\' || c == '/' || c == ':') {
      file.clear();  // only the file's own name, not the folders it lies in
      continue;
    }
    const bool keep =
        (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    file += keep ? static_cast<char>(c) : '_';
  }
  if (file.empty() || file == "." || file == "..") file = "GAME";
  char code[16];
  std::snprintf(code, sizeof code, "-%08X", static_cast<unsigned>(e.integrity.ComputedCode));
  return file + code + ".autosave";
}

std::vector<uint8_t> Autosave::Encode(const GameState& now, const UndoSteps& steps) const {
  std::vector<uint8_t> body;
  Put32(body, static_cast<uint32_t>(steps.UndoCount()));
  Put32(body, static_cast<uint32_t>(steps.RedoCount()));
  PutBlob(body, now.Bytes().data(), now.Bytes().size());
  for (const auto* list : {&steps.UndoList(), &steps.RedoList()}) {
    for (const UndoSteps::Step& step : *list) {
      PutBlob(body, step.state.Bytes().data(), step.state.Bytes().size());
      PutBlob(body, reinterpret_cast<const uint8_t*>(step.command.data()), step.command.size());
    }
  }
  std::vector<uint8_t> out(kMagic.begin(), kMagic.end());
  Put32(out, Crc32(body.data(), body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

bool Autosave::Decode(const std::vector<uint8_t>& bytes, GameState& now, UndoSteps& steps) {
  if (bytes.size() < kMagic.size() + 4 ||
      std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) != 0) {
    return false;
  }
  StateBytesReader in(bytes.data(), bytes.size());
  in.Take(kMagic.size());
  uint32_t crc = 0;
  in.Get32(crc);
  const size_t body = kMagic.size() + 4;
  if (Crc32(bytes.data() + body, bytes.size() - body) != crc) return false;
  uint32_t undo_count = 0;
  uint32_t redo_count = 0;
  if (!in.Get32(undo_count) || !in.Get32(redo_count) ||
      undo_count + static_cast<uint64_t>(redo_count) > UndoSteps::kMostSteps) {
    return false;
  }
  const uint8_t* start = nullptr;
  size_t length = 0;
  GameState state;
  if (!in.GetBlob(kMostBytes, start, length) || !GameState::Decode(e, start, length, state)) {
    return false;
  }
  std::deque<UndoSteps::Step> lists[2];
  for (uint32_t i = 0; i < undo_count + redo_count; ++i) {
    UndoSteps::Step step;
    if (!in.GetBlob(kMostBytes, start, length) ||
        !GameState::Decode(e, start, length, step.state) ||
        !in.GetBlob(Matcher::kCmdSize, start, length)) {
      return false;
    }
    step.command.assign(reinterpret_cast<const char*>(start), length);
    lists[i < undo_count ? 0 : 1].push_back(std::move(step));
  }
  if (!in.AtEnd()) return false;
  now = std::move(state);
  steps.Put(std::move(lists[0]), std::move(lists[1]));
  return true;
}

Autosave::Start Autosave::Resume(UndoSteps& steps) {
  if (!Enabled()) return Start::Afresh;
  const std::string file = FileName();
  if (Fresh) {
    // The one backup: the autosave of the game that a fresh start leaves.
    e.pc.RenameStateFile(file, file + ".backup", true);
    return Start::Afresh;
  }
  std::vector<uint8_t> bytes;
  bool missing = false;
  const bool read = e.pc.ReadStateFile(file, kMostBytes, bytes, missing);
  if (!read && missing) return Start::Afresh;
  GameState now;
  UndoSteps kept;
  if (read && Decode(bytes, now, kept)) {
    now.Restore(e);
    steps = std::move(kept);
    return Start::Resumed;
  }
  // Never deleted: a damaged autosave goes under a name of its own, for the player to look at.
  for (int n = 1; n < 1000; ++n) {
    SetAsideName = file + ".damaged";
    if (n > 1) SetAsideName.append("-").append(std::to_string(n));
    if (e.pc.RenameStateFile(file, SetAsideName, false)) return Start::SetAside;
    if (!e.pc.StateFileExists(SetAsideName)) break;
  }
  // It could not even be renamed: it stays, unused, and the game begins at its start.
  SetAsideName.clear();
  return Start::SetAside;
}

bool Autosave::Write(const GameState& now, const UndoSteps& steps) {
  if (!Enabled()) return false;
  if (e.pc.WriteStateFile(FileName(), Encode(now, steps))) return true;
  // The game goes on; the player hears of it once, on the standard error (which a terminal
  // keeps until it is handed back), and not in the middle of the game's screen.
  if (!told_) {
    told_ = true;
    e.pc.WriteError("vellumor: the autosave cannot be written in " + e.pc.StateFolder() +
                    ": the game goes on without it\n");
  }
  return false;
}

void Autosave::End() {
  if (!Enabled()) return;
  const std::string file = FileName();
  e.pc.RenameStateFile(file, file + ".backup", true);
}

}  // namespace vellumor
