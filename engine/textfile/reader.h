// The enciphered text reader: every byte of the game text file is read through here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/host_services/zeroed_pages.h"
#include "platform/pc/dos_keys.h"

namespace vellumor {

class Engine;

class Reader {
 public:
  static constexpr int kBlockSize = 4096;
  static constexpr int kBlocks = 4;
  using Blocks = std::array<std::array<uint8_t, kBlockSize>, kBlocks>;

 private:
  ZeroedPages<Blocks> cache_pages_;

 public:
  explicit Reader(Engine& engine) : e(engine) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The plain byte at TextPos through the cache; advances TextPos; 26 past the end.
  uint8_t GetAbsChar() {
    // The common case, a byte of the block read last, stays a bounds test and an array access.
    const int32_t p = TextPos;
    const int64_t offset = static_cast<int64_t>(p) - CacheStart[CacheHit];
    if (static_cast<uint32_t>(p) < TextLength && offset >= 0 && offset < kBlockSize) {
      TextPos = p + 1;
      return Cache[CacheHit][static_cast<size_t>(offset)];
    }
    return GetAbsCharSlowly();
  }
  // GetAbsChar with line ends and tabs made blanks, runs of blanks folded, control characters
  // reported.
  uint8_t GetChar() {
    for (;;) {
      uint8_t ch = GetAbsChar();
      if (ch < 32) {
        if (ch == 9 || ch == 10 || ch == 13) {
          ch = 32;
        } else if (ch != kEndOfText) {
          ReportControlChar();
        }
      }
      const uint8_t old_last = LastChar;
      LastChar = ch;
      if (ch == 32 && old_last == 32) continue;
      return ch;
    }
  }
  // The next character of GetChar that is not a blank; applies ModifiedStop.
  uint8_t GetNonBlank();
  void SetTextPos(int32_t position) { TextPos = position; }
  int32_t GetTextPos() const { return TextPos; }
  int32_t GetTextLength() {
    if (TextLength == 0) StopIfNoText();
    return static_cast<int32_t>(TextLength);
  }
  // Back over the character just read, and to the first blank of a run of blanks.
  void StepBack();
  // Ends the program with the Good-bye message when there is no text.
  void StopIfNoText();
  // Every block empty (CacheStart -4096), for a file just opened: FileGeneration counts on.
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
  // On zeroed pages: a small game text fills one block, and the others are never given memory.
  Blocks& Cache = *cache_pages_;
  std::array<int32_t, kBlocks> CacheStart{-kBlockSize, -kBlockSize, -kBlockSize, -kBlockSize};
  uint16_t CacheLast = 0;
  // The block the last byte came from, where the next is looked for first; which block a miss
  // refills goes by CacheLast alone.
  uint16_t CacheHit = 0;
  uint8_t LastChar = 0;
  uint16_t ModifiedStop = 0;
  // Counts the files opened (the calls of ClearCache), so what is known of one file is not
  // taken for the next.
  uint32_t FileGeneration = 0;

 private:
  uint8_t GetAbsCharSlowly();
  void ReportControlChar();

  Engine& e;
};

}  // namespace vellumor
