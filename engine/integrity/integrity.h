// The integrity code of the game text, and the stop for a modified large game.
#pragma once

#include <cstdint>
#include <memory>

namespace vellumor {

class Engine;

class Integrity {
 public:
  // The mixing constants. Game files sealed with them carry their code, so they never change.
  static constexpr uint16_t ByteShiftMask = 0x0007;
  static constexpr uint32_t ShiftDivisor = 7;
  static constexpr uint32_t ShiftModulus = 27;
  static constexpr uint32_t ByteModulus = 251;
  static constexpr uint32_t Multiplier = 0x9E3779B1;
  static constexpr uint32_t FoldDivisor = 65521;
  static constexpr uint32_t AddModulus = 253;
  static constexpr uint32_t ValueModulus = 257;
  static constexpr uint32_t ShiftModulus2 = 23;
  // A code field of "FFFFFFFF" asks for the computed code to be shown instead.
  static constexpr uint32_t ShowCodeValue = 0xFFFFFFFF;
  // A modified game text this long or longer is not played.
  static constexpr uint32_t ModifiedLimit = 20626;

  explicit Integrity(Engine& engine);
  // Stops a computation still running in the background.
  ~Integrity();
  Integrity(const Integrity&) = delete;
  Integrity& operator=(const Integrity&) = delete;

  // Reads and computes both codes, prints the code line, and sets ModifiedStop for a modified
  // large game.
  void CheckIntegrity();
  // StoredCode from the code field of the header (a bad field reads as 0 after its report).
  void ReadStoredCode();
  // ComputedCode from the plain text behind the header, through the reader; moves TextPos.
  void ComputeCode();

  // The code byte by byte through the reader, as it is defined; ComputeCode gives the same code
  // and TextPos from bulk reads, and falls back on this where a read fails.
  void ComputeCodeByteByByte();

  // Starts computing the code of the open text on two threads (one reads it, runs the second pass
  // and turns the bytes into the first pass's terms, the other adds those up), from a descriptor
  // of their own, while the text loads; ComputeCode takes the result when the text is still the
  // one they were started on. Worth its threads only for a large text.
  void ComputeInBackground();
  static constexpr uint32_t BackgroundFrom = 256 * 1024;

  uint32_t StoredCode = 0;
  uint32_t ComputedCode = 0;
  // Whether the last ComputeCode took its result from ComputeInBackground.
  bool FromBackground = false;

 private:
  // A computation of the first pass on two threads of its own, and the text it was started on.
  struct Background;

  bool ComputeCodeInBulk();
  bool TakeBackgroundResult();

  Engine& e;
  std::unique_ptr<Background> background_;
};

}  // namespace vellumor
