#include "engine/integrity/integrity.h"

#include <algorithm>
#include <atomic>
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

// code % FoldDivisor without a division: the fraction of code / FoldDivisor in 64 bits, times
// the divisor, is the remainder, exact for every 32-bit code. Each byte's step waits on this
// remainder, so its latency is the pace of the whole code.
uint32_t FoldRemainder(uint32_t code) {
  __extension__ using Wide = unsigned __int128;
  static constexpr uint64_t kInverse = UINT64_MAX / Integrity::FoldDivisor + 1;
  const uint64_t fraction = kInverse * code;
  return static_cast<uint32_t>((static_cast<Wide>(fraction) * Integrity::FoldDivisor) >> 64);
}

// Keeps a value as it stands: the compiler would otherwise add the two halves of a byte's term
// to the code one after the other, which puts two additions instead of one on the chain of
// steps that each wait for the one before.
inline void KeepWhole(uint32_t& value) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))
  asm("" : "+r"(value));
#else
  (void)value;
#endif
}

// The passes of ComputeCodeByteByByte, fed the plain bytes from position 16 on. The second pass
// only XORs terms that do not depend on the code, so they are gathered apart and joined to the
// first pass's code at the end; the two can run side by side.
class FirstPass {
 public:
  // Feeds the next bytes; true once the end mark has gone in (nothing behind it is looked at).
  bool Feed(const uint8_t* bytes, size_t count) {
    using I = Integrity;
    uint32_t code = code_;
    uint16_t w = w_;
    bool ended = false;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t b = bytes[i];
      uint16_t x = static_cast<uint16_t>((b << (w & I::ByteShiftMask)) + b);
      x = static_cast<uint16_t>(x ^ static_cast<uint16_t>(p_));
      const uint16_t mixed = static_cast<uint16_t>(b ^ static_cast<uint16_t>(by_byte_.value));
      uint32_t term = (static_cast<uint32_t>(x) << kShiftOfPhase[shift_phase_.value]) +
                      static_cast<uint32_t>(mixed) * I::Multiplier;
      KeepWhole(term);
      code += term;
      code ^= FoldRemainder(code);
      w = x;
      if (b == kEndOfText) {
        ended = true;
        break;
      }
      ++p_;
      by_byte_.Step();
      shift_phase_.Step();
    }
    code_ = code;
    w_ = w;
    return ended;
  }
  uint32_t Code() const { return code_; }
  // Where TextPos stands once the end mark has been read.
  uint32_t TextPos() const { return p_; }

 private:
  uint32_t code_ = 0;
  uint16_t w_ = 0;
  // The position behind the byte, as TextPos stands after reading it.
  uint32_t p_ = kTextStart + 1;
  Remainder by_byte_{p_, Integrity::ByteModulus};
  Remainder shift_phase_{p_, kShiftPeriod};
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

// Reads the text of `length` bytes from position 16 on in chunks by `read(position, buffer,
// count)` (true when it read all `count` bytes), deciphers them with `key` and hands them to
// `feed(bytes, count)` until it says that the end mark has gone in; past the end of the file the
// reader gives the end mark. Fails where a read fails or once `stop` is set.
template <typename Read, typename Feed>
bool FeedText(uint32_t length, const std::array<uint8_t, 4>& key, const Read& read,
              const std::atomic<bool>* stop, const Feed& feed) {
  static constexpr uint8_t kEnd = kEndOfText;
  std::vector<uint8_t> chunk(std::min<uint32_t>(kChunk, length));
  for (uint32_t next = kTextStart;; next += static_cast<uint32_t>(chunk.size())) {
    if (stop != nullptr && *stop) return false;
    if (next >= length) return feed(&kEnd, 1);
    const size_t count = std::min<uint32_t>(kChunk, length - next);
    if (!read(next, chunk.data(), count)) return false;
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

void Integrity::ReadStoredCode() {
  Reader& r = e.reader;
  r.SetTextPos(8);
  uint8_t field[8];
  for (uint8_t& digit : field) digit = r.GetAbsChar();
  StoredCode = e.strings.GetHex(field, 8);
}

void Integrity::ComputeCode() {
  FromBackground = TakeBackgroundResult();
  if (FromBackground) return;
  if (!ComputeCodeInBulk()) ComputeCodeByteByByte();
}

Integrity::Source Integrity::CurrentSource() const {
  return {e.reader.TextFile, e.reader.TextLength, e.reader.Key};
}

bool Integrity::ComputeCodeInBulk() {
  FirstPass first;
  SecondPass second;
  const auto both = [&first, &second](const uint8_t* bytes, size_t count) {
    const bool ended = first.Feed(bytes, count);
    second.Feed(bytes, count);
    return ended;
  };
  if (!FeedTextFromHandle(both)) return false;
  ComputedCode = first.Code() ^ second.Terms();
  e.reader.SetTextPos(static_cast<int32_t>(first.TextPos()));
  return true;
}

template <typename Feed>
bool Integrity::FeedTextFromHandle(const Feed& feed) {
  Reader& r = e.reader;
  if (r.TextLength == 0) return false;  // the reader's stop
  if (kTextStart < r.TextLength &&
      e.pc.SeekFile(r.TextFile, kTextStart, SeekFrom::Start) != kTextStart)
    return false;
  // The chunks come in order, so the file's own position serves.
  const auto read = [this, &r](uint32_t, uint8_t* buffer, size_t count) {
    return e.pc.ReadFile(r.TextFile, buffer, static_cast<uint16_t>(count)) ==
           static_cast<int32_t>(count);
  };
  return FeedText(r.TextLength, r.Key, read, nullptr, feed);
}

void Integrity::ComputeInBackground() {
  background_.reset();
  background_result_ = {};
  background_source_ = CurrentSource();
  if (background_source_.length == 0) return;
  std::shared_ptr<PositionalFile> file = e.pc.OpenPositional(background_source_.file);
  if (file == nullptr) return;
  // The first pass, a chain of steps that each wait for the one before, takes the longest:
  // it runs on its own thread; the second pass runs here when the code is asked for.
  background_ = std::make_unique<BackgroundTask>(
      [file, source = background_source_,
       &result = background_result_](const std::atomic<bool>& stop) {
        const auto read = [&file](uint32_t position, uint8_t* buffer, size_t count) {
          return file->ReadAt(position, buffer, count) == static_cast<int64_t>(count);
        };
        FirstPass first;
        const auto feed = [&first](const uint8_t* bytes, size_t count) {
          return first.Feed(bytes, count);
        };
        if (!FeedText(source.length, source.key, read, &stop, feed)) return;
        result = {true, first.Code(), first.TextPos()};
      });
  if (!background_->Started()) background_.reset();
}

bool Integrity::TakeBackgroundResult() {
  if (background_ == nullptr) return false;
  // A text that has changed since (another file, the reader's stop) is computed again in full.
  bool usable = background_source_ == CurrentSource();
  SecondPass second;
  if (usable) {
    const auto feed = [&second](const uint8_t* bytes, size_t count) {
      return second.Feed(bytes, count);
    };
    usable = FeedTextFromHandle(feed);
  }
  background_->Wait();
  background_.reset();
  if (!usable || !background_result_.done) return false;
  ComputedCode = background_result_.code ^ second.Terms();
  e.reader.SetTextPos(static_cast<int32_t>(background_result_.text_pos));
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
    e.services.PutStr(CodeLine(ComputedCode));
    e.services.Pause();
  } else {
    e.services.PutStr(CodeLine(StoredCode));
  }
  if (StoredCode != ComputedCode && e.reader.TextLength >= ModifiedLimit) e.reader.ModifiedStop = 1;
}

}  // namespace vellumor
