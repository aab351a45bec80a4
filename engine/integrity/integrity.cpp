#include "engine/integrity/integrity.h"

#include "engine/engine.h"

namespace vellumor {

namespace {
constexpr int32_t kTextStart = 16;
}  // namespace

void Integrity::ReadStoredCode() {
  Reader& r = e.reader;
  r.SetTextPos(8);
  uint8_t field[8];
  for (uint8_t& digit : field) digit = r.GetAbsChar();
  StoredCode = e.strings.GetHex(field, 8);
}

void Integrity::ComputeCode() {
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
    e.services.Print("  integrity code %08lX\n", static_cast<unsigned long>(ComputedCode));
    e.services.Pause();
  } else {
    e.services.Print("  integrity code %08lX\n", static_cast<unsigned long>(StoredCode));
  }
  if (StoredCode != ComputedCode && e.reader.TextLength >= ModifiedLimit) e.reader.ModifiedStop = 1;
}

}  // namespace vellumor
