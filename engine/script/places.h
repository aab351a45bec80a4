// Places: the place cache GC, GoTo and ResetGame.
#pragma once

#include <array>
#include <cstdint>

namespace vellumor {

class Engine;

struct GCEntry {
  std::array<uint8_t, 32> Name{};  // "[NAME]" in upper case, not terminated
  uint16_t Len = 0;                // 0: empty entry
  int32_t Pos = 0;
  // The last eight bytes that the name keeps, with a to z as capitals: most entries of the
  // length looked for differ there, and one comparison tells.
  uint64_t Tail = 0;
};

class Places {
 public:
  static constexpr int kEntries = 64;

  explicit Places(Engine& engine) : e(engine) {}

  void ClearGC();
  // The position of the name in Str, or 0.
  int32_t FindInGC();
  // Adds the name in Str as entry 0.
  void AddToGC(int32_t position);
  // Reads a place name at TextPos and makes it the current place.
  void GoTo();
  void ResetGame();

  std::array<GCEntry, kEntries> GC{};
  int32_t PlacePos = 0;

 private:
  Engine& e;
};

}  // namespace vellumor
