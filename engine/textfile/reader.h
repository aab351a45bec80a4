// The enciphered text reader: every byte of the game text file is read through here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vellumor {

class Engine;

class Reader {
 public:
  static constexpr int kBlockSize = 4096;
  static constexpr int kBlocks = 4;

  explicit Reader(Engine& engine) : e(engine) {}

  // The plain byte at TextPos through the cache; advances TextPos; 26 past the end.
  uint8_t GetAbsChar();
  // GetAbsChar with line ends and tabs made blanks, runs of blanks folded, control characters
  // reported.
  uint8_t GetChar();
  // The next character of GetChar that is not a blank; applies ModifiedStop.
  uint8_t GetNonBlank();
  void SetTextPos(int32_t position) { TextPos = position; }
  int32_t GetTextPos() const { return TextPos; }
  int32_t GetTextLength();
  // Back over the character just read, and to the first blank of a run of blanks.
  void StepBack();
  // Ends the program with the Good-bye message when there is no text.
  void StopIfNoText();
  // Every block empty (CacheStart -4096).
  void ClearCache();
  // The key of a file from its first four bytes as stored: their plain text is always "TEXT".
  void DeriveKey(const uint8_t stored[4]);
  // Enciphers or deciphers (the same XOR) `count` bytes that stand at file position `position`.
  static void Cipher(uint8_t* bytes, size_t count, uint32_t position,
                     const std::array<uint8_t, 4>& key);

  int16_t TextFile = -1;  // a DOS handle of the platform; -1 when not open
  uint32_t TextLength = 0;
  int32_t TextPos = 0;
  std::array<uint8_t, 4> Key{};
  std::array<std::array<uint8_t, kBlockSize>, kBlocks> Cache{};
  std::array<int32_t, kBlocks> CacheStart{-kBlockSize, -kBlockSize, -kBlockSize, -kBlockSize};
  uint16_t CacheLast = 0;
  uint8_t LastChar = 0;
  uint16_t ModifiedStop = 0;

 private:
  Engine& e;
};

}  // namespace vellumor
