// The bytes of a state as they are kept outside the engine (the autosave, the library's states):
// little-endian 32-bit numbers and blobs that carry their length, written and read back. Every
// read is bounded by the bytes there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellumor {

inline void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A blob: its length as Put32 writes it, then its bytes.
inline void PutBlob(std::vector<uint8_t>& out, const uint8_t* bytes, size_t length) {
  Put32(out, static_cast<uint32_t>(length));
  out.insert(out.end(), bytes, bytes + length);
}

class StateBytesReader {
 public:
  StateBytesReader(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(length) {}

  bool Byte(uint8_t& value) {
    if (at_ >= length_) return false;
    value = bytes_[at_++];
    return true;
  }
  bool Get32(uint32_t& value) {
    if (length_ - at_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes_[at_ + i]) << (8 * i);
    at_ += 4;
    return true;
  }
  // A blob of at most `most` bytes, as PutBlob wrote it.
  bool GetBlob(size_t most, const uint8_t*& start, size_t& length) {
    uint32_t n = 0;
    if (!Get32(n) || n > most || length_ - at_ < n) return false;
    start = bytes_ + at_;
    length = n;
    at_ += n;
    return true;
  }
  // The next `count` bytes, or null where fewer are left.
  const uint8_t* Take(size_t count) {
    if (count > length_ - at_) return nullptr;
    const uint8_t* start = bytes_ + at_;
    at_ += count;
    return start;
  }
  bool AtEnd() const { return at_ == length_; }

 private:
  const uint8_t* bytes_;
  size_t length_;
  size_t at_ = 0;
};

}  // namespace vellumor
