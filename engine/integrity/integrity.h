// The integrity code of the game text, and the stop for a modified large game.
#pragma once

#include <cstdint>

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

  uint32_t StoredCode = 0;
  uint32_t ComputedCode = 0;

 private:
  bool ComputeCodeInBulk();

  Engine& e;
};

}  // namespace vellumor
