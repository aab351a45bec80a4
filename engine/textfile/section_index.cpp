#include "engine/textfile/section_index.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "engine/engine.h"

namespace vellumor {

namespace {

// The scan compares at most this many characters.
constexpr int kLongestText = Layout::kWindow;
// A DOS read moves at most 65535 bytes.
constexpr size_t kChunk = 60 * 1024;
// Files with more of these than a game ever has are left to the scan: each would be reported.
constexpr size_t kMostSpecialBytes = 4096;

constexpr uint64_t kHashStart = 14695981039346656037ull;
uint64_t Mix(uint64_t hash, uint8_t c) {
  return (hash ^ c) * 1099511628211ull;
}

// A byte that can stand inside a bracketed name as the scan reads it unchanged, one byte for one
// character: no blank or line end (the scan folds those), no "[", no end mark, nothing reported.
bool IsNameByte(uint8_t c) {
  return c > ' ' && c != '[';
}

// The end mark, and the control characters that GetChar reports.
// Without branches (& for &&), so that a loop over it becomes vector code.
bool IsSpecialByte(uint8_t c) {
  return (c < 32) & (c != 9) & (c != 10) & (c != 13);
}
constexpr size_t kBlock = 64;

// The first entry of an ascending list at or after `from`, or `none`.
int32_t FirstFrom(const std::vector<int32_t>& positions, uint32_t from, int32_t none) {
  const auto it =
      std::lower_bound(positions.begin(), positions.end(), from,
                       [](int32_t p, uint32_t f) { return static_cast<uint32_t>(p) < f; });
  return it == positions.end() ? none : *it;
}

}  // namespace

void SectionIndex::Build() {
  built_generation_ = e.reader.FileGeneration;
  built_key_ = e.reader.Key;
  built_file_ = e.reader.TextFile;
  text_length_ = e.reader.TextLength;
  names_ = {};
  texts_ = {};
  buckets_ = {};
  end_marks_ = {};
  control_bytes_ = {};
  line_feeds_ = {};
  lines_known_ = true;
  usable_ = Scan();
  if (!usable_) {
    // Nothing half-built is kept: the scan answers every search of this file.
    names_ = {};
    texts_ = {};
    end_marks_ = {};
    control_bytes_ = {};
  }
  if (!usable_ || !lines_known_) line_feeds_ = {};
}

bool SectionIndex::Scan() {
  const Reader& r = e.reader;
  if (r.TextLength == 0 || r.TextFile < 0 || r.TextLength > INT32_MAX) return false;
  if (e.pc.SeekFile(r.TextFile, 0, SeekFrom::Start) != 0) return false;

  // Room for one chunk behind the bytes kept from the one before: the start of a name whose end
  // the next chunk holds.
  const size_t most_names = r.TextLength / 128 + 16384;
  const size_t most_lines = r.TextLength / 16 + 16384;
  // (No larger than the file needs: a small game starts without touching 60 KB.)
  std::vector<uint8_t> buffer(std::min<size_t>(kChunk, r.TextLength) + kLongestText);
  size_t held = 0;
  uint32_t held_pos = 0;  // file position of buffer[0]
  uint32_t next = 0;      // next file position to read
  while (next < r.TextLength) {
    const size_t want = std::min<size_t>(kChunk, r.TextLength - next);
    uint8_t* fresh = buffer.data() + held;
    if (e.pc.ReadFile(r.TextFile, fresh, static_cast<uint16_t>(want)) != static_cast<int32_t>(want))
      return false;
    Reader::Cipher(fresh, want, next, r.Key);
    for (size_t at = 0; at < want; at += kBlock) {
      const size_t end = std::min(want, at + kBlock);
      // A block at a time (the compiler makes this one vector loop): most hold no special byte.
      uint8_t special = 0;
      for (size_t i = at; i < end; ++i) special |= static_cast<uint8_t>(IsSpecialByte(fresh[i]));
      if (special == 0) continue;
      for (size_t i = at; i < end; ++i) {
        const uint8_t c = fresh[i];
        if (!IsSpecialByte(c)) continue;
        std::vector<int32_t>& list = c == kEndOfText ? end_marks_ : control_bytes_;
        if (list.size() == kMostSpecialBytes) return false;
        list.push_back(static_cast<int32_t>(next + i));
      }
    }
    // Line feeds for the text line of a report; a file of little else is left to counting.
    for (const uint8_t* at = fresh; lines_known_;) {
      const void* feed = std::memchr(at, 10, static_cast<size_t>(fresh + want - at));
      if (feed == nullptr) break;
      at = static_cast<const uint8_t*>(feed);
      if (line_feeds_.size() == most_lines) {
        lines_known_ = false;
        line_feeds_ = {};
        break;
      }
      line_feeds_.push_back(static_cast<int32_t>(next + (at - fresh)));
      ++at;
    }
    next += static_cast<uint32_t>(want);
    held += want;

    // Names that begin before `limit` lie whole in the buffer (or run into the end of the file).
    const size_t limit =
        next == r.TextLength ? held : held - std::min<size_t>(held, kLongestText - 1);
    for (size_t q = 0; q < limit; ++q) {
      const void* bracket = std::memchr(buffer.data() + q, '[', limit - q);
      if (bracket == nullptr) break;
      q = static_cast<size_t>(static_cast<const uint8_t*>(bracket) - buffer.data());
      uint64_t hash = Mix(kHashStart, '[');
      for (size_t j = 1; j < kLongestText && q + j < held; ++j) {
        const uint8_t c = buffer[q + j];
        if (!IsNameByte(c)) break;
        hash = Mix(hash, FoldCase(c));
        if (c != ']') continue;
        if (names_.size() == most_names) return false;
        const auto text_at = static_cast<uint32_t>(texts_.size());
        for (size_t k = 0; k <= j; ++k) texts_.push_back(FoldCase(buffer[q + k]));
        names_.push_back(
            {hash, static_cast<int32_t>(held_pos + q), text_at, static_cast<uint8_t>(j + 1)});
      }
    }
    std::memmove(buffer.data(), buffer.data() + limit, held - limit);
    held_pos += static_cast<uint32_t>(limit);
    held -= limit;
  }
  std::sort(names_.begin(), names_.end(), [](const Name& a, const Name& b) {
    return std::tie(a.hash, a.length, a.pos) < std::tie(b.hash, b.length, b.pos);
  });
  names_.shrink_to_fit();
  texts_.shrink_to_fit();
  // Where each range of hashes begins, so that a lookup searches a few names, not all of them.
  bucket_bits_ = 4;
  while (bucket_bits_ < 20 && (size_t{1} << bucket_bits_) < names_.size()) ++bucket_bits_;
  buckets_.assign((size_t{1} << bucket_bits_) + 1, 0);
  size_t first = 0;
  for (size_t b = 0; b < buckets_.size(); ++b) {
    while (first < names_.size() && Bucket(names_[first].hash) < b) ++first;
    buckets_[b] = static_cast<uint32_t>(first);
  }
  return true;
}

bool SectionIndex::Ready() {
  const Reader& r = e.reader;
  // The loading reports errors (and so asks for a text line) before it knows the key: what was
  // built before is built again for the file as it is read now.
  if (built_generation_ != r.FileGeneration || built_key_ != r.Key || built_file_ != r.TextFile) {
    Build();
  }
  return usable_ && text_length_ == r.TextLength;
}

bool SectionIndex::ReadsCleanly(int32_t from, int32_t to) {
  if (!Enabled || e.reader.TextLength == 0 || from < 0 || !Ready()) return false;
  return FirstFrom(control_bytes_, static_cast<uint32_t>(from), INT32_MAX) >= to;
}

bool SectionIndex::LineAt(int32_t position, int32_t& line) {
  const Reader& r = e.reader;
  if (!Enabled || r.TextLength == 0 || !Ready() || !lines_known_) return false;
  // Counting reads from 0 up to the position, and stops at an end mark (the first one in the
  // file, or the end of the file).
  const int32_t end = end_marks_.empty() ? static_cast<int32_t>(r.TextLength) : end_marks_.front();
  const int32_t limit = std::min(position, end);
  line = 1 + static_cast<int32_t>(std::lower_bound(line_feeds_.begin(), line_feeds_.end(), limit) -
                                  line_feeds_.begin());
  return true;
}

bool SectionIndex::Find(const uint8_t* text, uint16_t length, int32_t from, Answer& answer) {
  const Reader& r = e.reader;
  if (!Enabled || r.TextLength == 0) return false;
  if (length < 2 || length > kLongestText || text[0] != '[' || text[length - 1] != ']')
    return false;
  for (uint16_t i = 1; i + 1 < length; ++i) {
    if (!IsNameByte(text[i])) return false;
  }
  const uint32_t start = static_cast<uint32_t>(from);
  // From behind the end (or a negative position) the scan stops at its first character anyway.
  if (start >= r.TextLength) return false;
  if (!Ready()) return false;

  // The scan ends at the first end mark from the start on, or behind the end of the file.
  const int32_t end = FirstFrom(end_marks_, start, static_cast<int32_t>(r.TextLength));
  const int32_t control = FirstFrom(control_bytes_, start, INT32_MAX);

  uint8_t folded[kLongestText];
  uint64_t hash = kHashStart;
  for (uint16_t i = 0; i < length; ++i) {
    folded[i] = FoldCase(text[i]);
    hash = Mix(hash, folded[i]);
  }
  Name key{hash, static_cast<int32_t>(start), 0, static_cast<uint8_t>(length)};
  const size_t bucket = Bucket(hash);
  const auto bucket_end = names_.begin() + buckets_[bucket + 1];
  auto it = std::lower_bound(
      names_.begin() + buckets_[bucket], bucket_end, key, [](const Name& a, const Name& b) {
        return std::tie(a.hash, a.length, a.pos) < std::tie(b.hash, b.length, b.pos);
      });
  for (; it != bucket_end && it->hash == hash && it->length == length; ++it) {
    if (it->pos >= end) break;
    if (std::memcmp(texts_.data() + it->text_at, folded, length) != 0) continue;  // same hash
    const int32_t behind = it->pos + length;
    // A control character before the match is reported by the scan: only the scan can run.
    if (control < behind) return false;
    answer = {behind, behind, ']'};
    return true;
  }
  if (control < end) return false;
  answer = {0, end + 1, kEndOfText};
  return true;
}

}  // namespace vellumor
