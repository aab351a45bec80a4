#include "engine/integrity/integrity.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace vellumor {

namespace {
constexpr int32_t kTextStart = 16;
// A DOS read moves at most 65535 bytes.
constexpr uint32_t kChunk = 60 * 1024;

// Counts a remainder up with its position, so that no step divides (nor branches: the short
// counts wrap every few bytes, more often than a branch predictor guesses right).
struct Remainder {
  uint32_t value;
  uint32_t modulus;
  Remainder(uint32_t p, uint32_t m) : value(p % m), modulus(m) {}
  void Step() {
    const uint32_t stepped = value + 1;
    value = stepped == modulus ? 0 : stepped;
  }
};

// The first pass's shift, (p / ShiftDivisor) mod ShiftModulus, repeats with the period below; a
// table over one period spares the count of quotients its branch.
constexpr uint32_t kShiftPeriod = Integrity::ShiftDivisor * Integrity::ShiftModulus;
constexpr std::array<uint8_t, kShiftPeriod> kShiftOfPhase = [] {
  std::array<uint8_t, kShiftPeriod> shifts{};
  for (uint32_t k = 0; k < kShiftPeriod; ++k) {
    shifts[k] = static_cast<uint8_t>(k / Integrity::ShiftDivisor % Integrity::ShiftModulus);
  }
  return shifts;
}();

// The first pass in two halves: the terms that the bytes add to the code, which depend on the
// bytes and their positions only, and the chain that adds them, each step waiting for the one
// before.
class FirstPassTerms {
 public:
  // Turns up to `count` bytes into their terms; the count used, which ends behind the end mark
  // (nothing behind it is looked at). Not inlined: on its own the loop keeps its state in
  // registers.
  [[gnu::noinline]] size_t Feed(const uint8_t* bytes, size_t count, uint32_t* terms) {
    using I = Integrity;
    if (ended_) return 0;
    // In locals: the stores below might otherwise change the members, as far as the compiler
    // knows, and each byte would wait for them to be read back. Of the previous value only the
    // low bits count for the next: it is cut to 16 bits where it is added, off the chain from
    // byte to byte.
    uint32_t w = w_;
    uint32_t p = p_;
    Remainder by_byte = by_byte_;
    Remainder shift_phase = shift_phase_;
    size_t i = 0;
    while (i < count) {
      const uint8_t b = bytes[i];
      const uint32_t x = ((static_cast<uint32_t>(b) << (w & I::ByteShiftMask)) + b) ^ p;
      const uint32_t mixed = (b ^ by_byte.value) & 0xFFFF;
      terms[i] = ((x & 0xFFFF) << kShiftOfPhase[shift_phase.value]) + mixed * I::Multiplier;
      w = x;
      ++i;
      if (b == kEndOfText) {
        ended_ = true;
        break;
      }
      ++p;
      by_byte.Step();
      shift_phase.Step();
    }
    w_ = w;
    p_ = p;
    by_byte_ = by_byte;
    shift_phase_ = shift_phase;
    return i;
  }
  bool Ended() const { return ended_; }
  // Where TextPos stands once the end mark has been read.
  uint32_t TextPos() const { return p_; }

 private:
  uint32_t w_ = 0;
  bool ended_ = false;
  // The position behind the byte, as TextPos stands after reading it.
  uint32_t p_ = kTextStart + 1;
  Remainder by_byte_{p_, Integrity::ByteModulus};
  Remainder shift_phase_{p_, kShiftPeriod};
};

// The chain: code = c XOR (c mod FoldDivisor) with c = code + term, byte by byte. It carries
// r = c mod FoldDivisor along, so that no step divides or multiplies: as c and r agree modulo
// the divisor, c XOR r = c + r - 2 (c AND r) leaves 2 (r AND NOT c); the next c adds the term,
// whose remainder is taken beforehand, and loses 2^32 when the sum carries out.
class FirstPassChain {
 public:
  void Add(const uint32_t* terms, size_t count) {
    static constexpr uint32_t kDivisor = Integrity::FoldDivisor;
    static constexpr auto kWrap = static_cast<uint32_t>((uint64_t{1} << 32) % kDivisor);
    static constexpr size_t kPiece = 256;
    uint16_t remainders[kPiece];
    uint32_t c = c_;
    uint32_t r = r_;
    for (size_t from = 0; from < count; from += kPiece) {
      const size_t piece = std::min(kPiece, count - from);
      // The terms' remainders, many at a time: no step waits on another.
      for (size_t i = 0; i < piece; ++i) {
        remainders[i] = static_cast<uint16_t>(terms[from + i] % kDivisor);
      }
      // The order of these lines lets the compiler take the carry straight from the addition.
      for (size_t i = 0; i < piece; ++i) {
        const uint32_t term = remainders[i];
        const uint32_t wrapped = term >= kWrap ? term - kWrap : term + (kDivisor - kWrap);
        const uint32_t low = r & ~c;
        const uint32_t code = c ^ r;
        const uint32_t next = code + terms[from + i];
        const uint32_t added = next < code ? wrapped : term;
        uint32_t twice = 2 * low;  // below 2 * kDivisor, as r is
        twice = twice >= kDivisor ? twice - kDivisor : twice;
        const uint32_t sum = twice + added;
        r = sum >= kDivisor ? sum - kDivisor : sum;
        c = next;
      }
    }
    c_ = c;
    r_ = r;
  }
  uint32_t Code() const { return c_ ^ r_; }

 private:
  uint32_t c_ = 0;  // the code before its last fold; 0 with r_ 0 folds to the code 0
  uint32_t r_ = 0;
};

// A byte's term of the second pass depends on its position only through p mod AddModulus (the
// shift's modulus divides it), so the terms of one phase share their shift: they are XORed
// together per phase, a loop without a chain from byte to byte, and shifted once at the end.
static_assert(Integrity::AddModulus % Integrity::ShiftModulus2 == 0);
class SecondPass {
 public:
  bool Feed(const uint8_t* bytes, size_t count) {
    const auto* end_mark = static_cast<const uint8_t*>(std::memchr(bytes, kEndOfText, count));
    const size_t used = end_mark != nullptr ? static_cast<size_t>(end_mark - bytes) + 1 : count;
    size_t i = 0;
    // Up to the start of a period, whole periods, the rest.
    while (i < used && phase_ != 0) Add(bytes[i++]);
    for (; used - i >= kPeriod; i += kPeriod) AddPeriod(bytes + i);
    while (i < used) Add(bytes[i++]);
    return end_mark != nullptr;
  }
  uint32_t Terms() const {
    uint32_t terms = 0;
    for (uint32_t q = 0; q < kPeriod; ++q) {
      terms ^= static_cast<uint32_t>(values_[q]) << (q % Integrity::ShiftModulus2);
    }
    return terms;
  }

 private:
  static constexpr uint32_t kPeriod = Integrity::AddModulus;

  // (b + q) mod ValueModulus, for b + q < 2 * ValueModulus.
  static uint16_t Value(uint8_t b, uint32_t q) {
    const auto sum = static_cast<uint16_t>(b + q);
    return sum >= Integrity::ValueModulus ? static_cast<uint16_t>(sum - Integrity::ValueModulus)
                                          : sum;
  }
  void Add(uint8_t b) {
    values_[phase_] ^= Value(b, phase_);
    phase_ = phase_ + 1 == kPeriod ? 0 : phase_ + 1;
  }
  void AddPeriod(const uint8_t* bytes) {
    for (uint32_t q = 0; q < kPeriod; ++q) values_[q] ^= Value(bytes[q], q);
  }

  std::array<uint16_t, kPeriod> values_{};
  // The phase of the next byte: p mod AddModulus.
  uint32_t phase_ = (kTextStart + 1) % kPeriod;
};

// Reads the text of `length` bytes from position 16 on, in order, in chunks by `read(buffer,
// count)` (true when it read all `count` bytes), deciphers them with `key` and hands them to
// `feed(bytes, count)` until it says that the end mark has gone in; past the end of the file the
// reader gives the end mark. Fails where a read fails.
template <typename Read, typename Feed>
bool FeedText(uint32_t length, const std::array<uint8_t, 4>& key, const Read& read,
              const Feed& feed) {
  static constexpr uint8_t kEnd = kEndOfText;
  std::vector<uint8_t> chunk(std::min<uint32_t>(kChunk, length));
  for (uint32_t next = kTextStart;; next += static_cast<uint32_t>(chunk.size())) {
    if (next >= length) return feed(&kEnd, 1);
    const size_t count = std::min<uint32_t>(kChunk, length - next);
    if (!read(chunk.data(), count)) return false;
    Reader::Cipher(chunk.data(), count, next, key);
    if (feed(chunk.data(), count)) return true;
  }
}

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

Integrity::Integrity(Engine& engine) : e(engine) {}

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
  if (kTextStart < r.TextLength &&
      e.pc.SeekFile(r.TextFile, kTextStart, SeekFrom::Start) != kTextStart)
    return false;
  const auto read = [this, &r](uint8_t* buffer, size_t count) {
    return e.pc.ReadFile(r.TextFile, buffer, static_cast<uint16_t>(count)) ==
           static_cast<int32_t>(count);
  };
  FirstPassTerms terms;
  FirstPassChain chain;
  SecondPass second;
  const auto feed = [&](const uint8_t* bytes, size_t count) {
    second.Feed(bytes, count);
    // A few terms at a time, on the stack: a small text's start writes no more memory than this.
    static constexpr size_t kPiece = 256;
    uint32_t term_values[kPiece];
    while (count > 0 && !terms.Ended()) {
      const size_t used = terms.Feed(bytes, std::min(count, kPiece), term_values);
      chain.Add(term_values, used);
      bytes += used;
      count -= used;
    }
    return terms.Ended();
  };
  if (!FeedText(r.TextLength, r.Key, read, feed)) return false;
  ComputedCode = chain.Code() ^ second.Terms();
  r.SetTextPos(static_cast<int32_t>(terms.TextPos()));
  return true;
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
    e.services.BeginTrace();
    e.services.PutStr(CodeLine(ComputedCode));
    e.services.EndTrace();
    e.services.Pause();
  } else {
    e.services.BeginTrace();
    e.services.PutStr(CodeLine(StoredCode));
    e.services.EndTrace();
  }
  if (StoredCode != ComputedCode && e.reader.TextLength >= ModifiedLimit) e.reader.ModifiedStop = 1;
}

}  // namespace vellumor
