/*
 * Serves the deciphered text byte by byte from four cached blocks. GetAbsChar tries the block used
 * last and leaves the rest to GetAbsCharSlowly, which looks through the others or refills one from
 * the file. Every read moves TextPos, and StepBack moves it back. TextFile, TextLength and Key
 * must be set and ClearCache called before a new file is read.
 */
#include "engine/textfile/reader.h"

#include <cstring>

#include "engine/engine.h"

namespace vellumor {

namespace {
bool IsLineSpace(uint8_t c) {
  return c == 9 || c == 10 || c == 13 || c == 32;
}
}  // namespace

void Reader::ClearCache() {
  // A block starting at -4096 ends at -1, so no position in the text falls inside it.
  CacheStart.fill(-kBlockSize);
  ++FileGeneration;
}

void Reader::DeriveKey(const uint8_t stored[4]) {
  static constexpr uint8_t kKnown[4] = {'T', 'E', 'X', 'T'};
  for (int i = 0; i < 4; ++i) Key[i] = static_cast<uint8_t>(stored[i] ^ kKnown[i]);
}

void Reader::Cipher(uint8_t* bytes, size_t count, uint32_t position,
                    const std::array<uint8_t, 4>& key) {
  // The key repeats every four bytes: lined up with the position, it XORs eight bytes a step.
  uint8_t turned[8];
  // A block may start at any position: at 6, its first byte takes key[2].
  for (size_t i = 0; i < 8; ++i) turned[i] = key[(position + i) % 4];
  uint64_t word_key;
  std::memcpy(&word_key, turned, 8);
  size_t j = 0;
  for (; j + 8 <= count; j += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + j, 8);
    word ^= word_key;
    std::memcpy(bytes + j, &word, 8);
  }
  for (; j < count; ++j) bytes[j] ^= turned[j % 8];
}

uint8_t Reader::GetAbsCharSlowly() {
  if (TextLength == 0) StopIfNoText();
  const int32_t p = TextPos;
  TextPos = static_cast<int32_t>(static_cast<uint32_t>(p) + 1);
  // A negative position is huge as unsigned, so it gives the end mark too; TextPos has moved on
  // all the same.
  if (static_cast<uint32_t>(p) >= TextLength) return kEndOfText;

  uint16_t block = CacheLast;
  for (int tries = 0; tries < kBlocks; ++tries) {
    // 64-bit bounds: a block near the top of the range must not overflow its end.
    if (CacheStart[block] <= p &&
        static_cast<int64_t>(p) < static_cast<int64_t>(CacheStart[block]) + kBlockSize) {
      CacheHit = block;
      return Cache[block][p - CacheStart[block]];
    }
    block = static_cast<uint16_t>((block + 1) % kBlocks);
  }

  // A miss refills the least recently filled block, starting exactly at the position missed.
  block = static_cast<uint16_t>((CacheLast + 3) % kBlocks);
  // Adding 3 modulo 4 steps back by one: from 0 the refills go to 3, 2, 1, then 0.
  CacheLast = block;
  auto& data = Cache[block];
  if (e.pc.SeekFile(TextFile, p, SeekFrom::Start) < 0) {
    e.errors.ReportError("char GetAbsChar()", "Error setting position in text file.", 0);
  }
  // Near the end of the file fewer bytes arrive and the rest of the block is stale; the TextLength
  // test keeps those from being served.
  if (e.pc.ReadFile(TextFile, data.data(), kBlockSize) < 0) {
    e.errors.ReportError("char GetAbsChar()", "Error reading text file.", 0);
  }
  Cipher(data.data(), kBlockSize, static_cast<uint32_t>(p), Key);
  CacheStart[block] = p;
  CacheHit = block;
  return data[0];
}

void Reader::ReportControlChar() {
  e.errors.ReportError("char GetChar()", "Invalid character in text file.", 0);
}

uint8_t Reader::GetNonBlank() {
  uint8_t ch = GetChar();
  // One more read is enough, since GetChar folds a run of blanks into one.
  if (ch == 32) ch = GetChar();
  // With the length at 0, the next read ends the program through StopIfNoText.
  if (ModifiedStop) TextLength = 0;
  return ch;
}

void Reader::StepBack() {
  // Positions wrap as 32-bit values, as GetAbsChar moves them.
  const auto back = [this](uint32_t n) {
    TextPos = static_cast<int32_t>(static_cast<uint32_t>(TextPos) - n);
  };
  // With blanks at 7 to 9 and TextPos 10, the pairs 8-9 and 7-8 go on, and 6-7 stops with TextPos
  // at 7. Before the start, the end mark is no blank and stops the loop.
  for (;;) {
    back(2);
    const uint8_t a = GetAbsChar();
    const uint8_t b = GetAbsChar();
    back(1);
    if (!(IsLineSpace(a) && IsLineSpace(b))) return;
  }
}

void Reader::StopIfNoText() {
  if (TextLength != 0) return;
  e.services.PutStr("\nGood-bye, bastard.\nDon't change this game.\n");
  e.services.Pause();
  e.startup.Done();
  e.pc.WriteError("Abnormal program termination\r\n");
  e.pc.Terminate(3);
}

}  // namespace vellumor
