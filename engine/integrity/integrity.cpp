#include "engine/integrity/integrity.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace vellumor {

namespace {
constexpr int32_t kTextStart = 16;
// A DOS read moves at most 65535 bytes.
constexpr uint32_t kChunk = 60 * 1024;

// Counts a remainder up with its position, so that no step divides.
struct Remainder {
  uint32_t value;
  uint32_t modulus;
  Remainder(uint32_t p, uint32_t m) : value(p % m), modulus(m) {}
  // Steps on; true when the count wrapped to 0.
  bool Step() {
    if (++value < modulus) return false;
    value = 0;
    return true;
  }
};

// "  integrity code " and the code in eight upper-case hexadecimal digits, put together by hand:
// a start that formats nothing keeps printf's code out of memory.
std::string CodeLine(uint32_t code) {
  std::string line = "  integrity code 00000000\n";
  for (size_t digit = line.size() - 2; code != 0; --digit, code >>= 4) {
    line[digit] = "0123456789ABCDEF"[code & 15];
  }
  return line;
}
}  // namespace

void Integrity::ReadStoredCode() {
  Reader& r = e.reader;
  r.SetTextPos(8);
  uint8_t field[8];
  for (uint8_t& digit : field) digit = r.GetAbsChar();
  StoredCode = e.strings.GetHex(field, 8);
}

void Integrity::ComputeCode() {
  if (!ComputeCodeInBulk()) ComputeCodeByteByByte();
}

bool Integrity::ComputeCodeInBulk() {
  Reader& r = e.reader;
  if (r.TextLength == 0) return false;  // the reader's stop
  // Both passes of ComputeCodeByteByByte in one: the second only XORs terms that do not depend
  // on the code, so they are gathered apart and joined at the end.
  uint32_t code = 0;
  uint32_t terms = 0;
  uint16_t w = 0;
  // p is the position behind the byte, as TextPos stands after reading it.
  uint32_t p = kTextStart + 1;
  Remainder by_byte(p, ByteModulus), by_add(p, AddModulus), by_shift2(p, ShiftModulus2);
  Remainder by_divisor(p, ShiftDivisor), shift(p / ShiftDivisor, ShiftModulus);
  std::vector<uint8_t> chunk(std::min<uint32_t>(kChunk, r.TextLength));
  uint32_t next = kTextStart;
  if (next < r.TextLength && e.pc.SeekFile(r.TextFile, kTextStart, SeekFrom::Start) != kTextStart)
    return false;
  for (;;) {
    // Past the end the reader gives the end mark.
    size_t count = 1;
    const uint8_t* bytes = nullptr;
    static constexpr uint8_t kEnd = 26;
    if (next < r.TextLength) {
      count = std::min<uint32_t>(kChunk, r.TextLength - next);
      if (e.pc.ReadFile(r.TextFile, chunk.data(), static_cast<uint16_t>(count)) !=
          static_cast<int32_t>(count))
        return false;
      Reader::Cipher(chunk.data(), count, next, r.Key);
      bytes = chunk.data();
    } else {
      bytes = &kEnd;
    }
    for (size_t i = 0; i < count; ++i) {
      const uint8_t b = bytes[i];
      uint16_t x = static_cast<uint16_t>((b << (w & ByteShiftMask)) + b);
      x = static_cast<uint16_t>(x ^ static_cast<uint16_t>(p));
      const uint16_t mixed = static_cast<uint16_t>(b ^ static_cast<uint16_t>(by_byte.value));
      code += (static_cast<uint32_t>(x) << shift.value) + static_cast<uint32_t>(mixed) * Multiplier;
      code ^= code % FoldDivisor;
      w = x;
      const uint16_t sum = static_cast<uint16_t>(b + static_cast<uint16_t>(by_add.value));
      const uint32_t y = sum >= ValueModulus ? sum - ValueModulus : sum;  // sum < 2 * 257
      terms ^= y << by_shift2.value;
      if (b == kEndOfText) {
        ComputedCode = code ^ terms;
        r.SetTextPos(static_cast<int32_t>(p));
        return true;
      }
      ++p;
      by_byte.Step();
      by_add.Step();
      by_shift2.Step();
      if (by_divisor.Step()) shift.Step();
    }
    next += static_cast<uint32_t>(count);
  }
}

void Integrity::ComputeCodeByteByByte() {
  Reader& r = e.reader;
  // Both passes read plain bytes up to and including the first 26, the one at the end of the
  // file or one inside it: nothing behind an inner end mark counts.
  r.SetTextPos(kTextStart);
  uint16_t w = 0;
  ComputedCode = 0;
  for (;;) {
    const uint8_t b = r.GetAbsChar();
    // The divisions are those of signed positions; p is always positive, and unsigned
    // arithmetic keeps even a text of 2 GB defined.
    const uint32_t p = static_cast<uint32_t>(r.GetTextPos());
    uint16_t x = static_cast<uint16_t>((b << (w & ByteShiftMask)) + b);
    x = static_cast<uint16_t>(x ^ static_cast<uint16_t>(p));
    const uint32_t s = (p / ShiftDivisor) % ShiftModulus;
    const uint16_t mixed = static_cast<uint16_t>(b ^ static_cast<uint16_t>(p % ByteModulus));
    ComputedCode += (static_cast<uint32_t>(x) << s) + static_cast<uint32_t>(mixed) * Multiplier;
    ComputedCode ^= ComputedCode % FoldDivisor;
    w = x;
    if (b == kEndOfText) break;
  }

  r.SetTextPos(kTextStart);
  for (;;) {
    const uint8_t b = r.GetAbsChar();
    const uint32_t p = static_cast<uint32_t>(r.GetTextPos());
    const uint16_t sum = static_cast<uint16_t>(b + static_cast<uint16_t>(p % AddModulus));
    const uint32_t y = static_cast<uint32_t>(sum % ValueModulus);
    ComputedCode ^= y << (p % ShiftModulus2);
    if (b == kEndOfText) break;
  }
}

void Integrity::CheckIntegrity() {
  ReadStoredCode();
  ComputeCode();
  if (StoredCode == ShowCodeValue) {
    StoredCode = ComputedCode;
    e.services.PutStr(CodeLine(ComputedCode));
    e.services.Pause();
  } else {
    e.services.PutStr(CodeLine(StoredCode));
  }
  if (StoredCode != ComputedCode && e.reader.TextLength >= ModifiedLimit) e.reader.ModifiedStop = 1;
}

}  // namespace vellumor
