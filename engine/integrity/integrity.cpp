#include "engine/integrity/integrity.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/background_task.h"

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

// The first pass in two halves that can run on two threads: the terms that the bytes add to the
// code, which depend on the bytes and their positions only, and the chain that adds them, each
// step waiting for the one before.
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

// Terms on their way from one half to the other.
struct TermBlock {
  static constexpr size_t kBytes = 64 * 1024;
  std::array<uint32_t, kBytes> terms;
  size_t count = 0;
  bool last = false;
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

// The code of a text on two threads: one reads and deciphers it, runs the second pass and turns
// the bytes into the first pass's terms, the other adds those up; blocks of terms go round a
// small ring between them.
class FirstPassPipeline {
 public:
  FirstPassPipeline(std::shared_ptr<PositionalFile> file, uint32_t length,
                    const std::array<uint8_t, 4>& key)
      : file_(std::move(file)), length_(length), key_(key) {}

  // The routine of the thread that makes the terms.
  void MakeTerms() {
    FirstPassTerms terms;
    uint32_t block = 0;
    const auto feed = [&](const uint8_t* bytes, size_t count) {
      second_.Feed(bytes, count);
      while (count > 0) {
        if (!WaitFor(chained_, [&](uint32_t chained) { return block - chained < kRing; })) {
          return true;
        }
        TermBlock& out = ring_[block % kRing];
        const size_t used = terms.Feed(bytes, std::min(count, TermBlock::kBytes), out.terms.data());
        out.count = used;
        out.last = terms.Ended();
        text_pos_ = terms.TextPos();
        made_.Store(++block);
        if (out.last) return true;
        bytes += used;
        count -= used;
      }
      return false;
    };
    const auto read = [this](uint32_t position, uint8_t* buffer, size_t count) {
      return file_->ReadAt(position, buffer, count) == static_cast<int64_t>(count);
    };
    // A read that fails ends both halves (as does a lack of memory, which must not leave this
    // thread as an exception); the code is then computed again the usual way.
    try {
      if (!FeedText(length_, key_, read, &stopping_, feed)) Stop();
    } catch (const std::bad_alloc&) {
      Stop();
    }
  }

  // The routine of the thread that adds them up.
  void RunChain() {
    FirstPassChain chain;
    for (uint32_t block = 0;; ++block) {
      if (!WaitFor(made_, [block](uint32_t made) { return made > block; })) return;
      const TermBlock& in = ring_[block % kRing];
      chain.Add(in.terms.data(), in.count);
      const bool last = in.last;
      chained_.Store(block + 1);
      if (last) {
        code_ = chain.Code();
        done_ = true;
        return;
      }
    }
  }

  // Makes both routines return soon, wherever they wait.
  void Stop() {
    stopping_ = true;
    for (SharedCount* count : {&made_, &chained_}) count->Store(count->Load() + 1);
  }

  // Once both routines have returned: whether they went through, the code, and TextPos.
  bool Done() const { return done_ && !stopping_; }
  uint32_t Code() const { return code_ ^ second_.Terms(); }
  uint32_t TextPos() const { return text_pos_; }

 private:
  static constexpr uint32_t kRing = 4;

  // Waits until `ready` holds for what `counter` says; false once stopping.
  template <typename Ready>
  bool WaitFor(SharedCount& count, const Ready& ready) {
    for (;;) {
      if (stopping_) return false;
      const uint32_t seen = count.Load();
      // Stop changes the counts after stopping_: a count seen here that Stop changed shows
      // stopping_ set as well.
      if (ready(seen)) return !stopping_;
      count.WaitWhile(seen);
    }
  }

  std::shared_ptr<PositionalFile> file_;
  uint32_t length_;
  std::array<uint8_t, 4> key_;
  std::array<TermBlock, kRing> ring_;
  SharedCount made_;     // blocks made so far
  SharedCount chained_;  // blocks added up so far
  std::atomic<bool> stopping_{false};
  bool done_ = false;
  uint32_t code_ = 0;  // the first pass's
  uint32_t text_pos_ = 0;
  SecondPass second_;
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

struct Integrity::Background {
  // The text it was started on.
  int16_t file = -1;
  uint32_t length = 0;
  std::array<uint8_t, 4> key{};
  std::unique_ptr<FirstPassPipeline> pipeline;
  std::unique_ptr<BackgroundTask> terms;
  std::unique_ptr<BackgroundTask> chain;

  bool IsFor(const Reader& r) const {
    return file == r.TextFile && length == r.TextLength && key == r.Key;
  }
  // Waits for both threads (those that were made).
  void Wait() {
    if (terms != nullptr) terms->Wait();
    if (chain != nullptr) chain->Wait();
  }
  ~Background() {
    if (pipeline != nullptr) pipeline->Stop();
    Wait();
  }
};

Integrity::Integrity(Engine& engine) : e(engine) {}

Integrity::~Integrity() = default;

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

bool Integrity::ComputeCodeInBulk() {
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
  if (!FeedText(r.TextLength, r.Key, read, nullptr, feed)) return false;
  ComputedCode = chain.Code() ^ second.Terms();
  r.SetTextPos(static_cast<int32_t>(terms.TextPos()));
  return true;
}

void Integrity::ComputeInBackground() {
  background_.reset();
  const Reader& r = e.reader;
  if (r.TextLength == 0) return;
  // Only a way to be faster: without the memory for it, the code is computed the usual way.
  try {
    std::shared_ptr<PositionalFile> file = e.pc.OpenPositional(r.TextFile);
    if (file == nullptr) return;
    auto background = std::make_unique<Background>();
    background->file = r.TextFile;
    background->length = r.TextLength;
    background->key = r.Key;
    background->pipeline =
        std::make_unique<FirstPassPipeline>(std::move(file), r.TextLength, r.Key);
    FirstPassPipeline& pipeline = *background->pipeline;
    background->chain = std::make_unique<BackgroundTask>([&pipeline] { pipeline.RunChain(); });
    background->terms = std::make_unique<BackgroundTask>([&pipeline] { pipeline.MakeTerms(); });
    // With one thread missing the other would wait for ever: Background's end stops it.
    if (!background->chain->Started() || !background->terms->Started()) return;
    background_ = std::move(background);
  } catch (const std::bad_alloc&) {
    return;
  }
}

bool Integrity::TakeBackgroundResult() {
  if (background_ == nullptr) return false;
  // A text that has changed since (another file, the reader's stop) is computed again in full.
  bool usable = background_->IsFor(e.reader);
  if (!usable) background_->pipeline->Stop();
  background_->Wait();
  const FirstPassPipeline& pipeline = *background_->pipeline;
  usable = usable && pipeline.Done();
  if (usable) {
    ComputedCode = pipeline.Code();
    e.reader.SetTextPos(static_cast<int32_t>(pipeline.TextPos()));
  }
  background_.reset();
  return usable;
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
