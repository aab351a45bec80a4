/*
 * Gives random access to a game text while holding at most two 64 KiB blocks of a file. The
 * searches read through operator[] or Window, which turn to Fetch when the block used last does
 * not hold the position; Fetch loads and deciphers. These const methods change the cache and move
 * the file position that copies share, so a text and its copies belong to one thread. A view from
 * Window holds only until its block is refilled.
 */
#include "tools/game_text.h"

#include <algorithm>
#include <cstring>

#include "engine/textfile/reader.h"

namespace vellumor::tool {

GameText GameText::OfFile(const std::string& path) {
  GameText text;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  // From here the shared pointer owns the file: the early returns below close it, and copies of
  // the text share it.
  text.file_.reset(file, [](std::FILE* f) { std::fclose(f); });
  if (std::fseek(file, 0, SEEK_END) != 0) return GameText();
  const long size = std::ftell(file);
  if (size < 0) return GameText();
  text.size_ = static_cast<size_t>(size);
  uint8_t stored[4] = {0, 0, 0, 0};
  std::fseek(file, 0, SEEK_SET);
  const size_t got = std::fread(stored, 1, 4, file);
  // Each key byte is the stored byte XOR the letter expected there: 0x41 in place of "T" (0x54)
  // gives 0x15. Bytes that a short file lacks count as 0.
  for (size_t i = 0; i < 4; ++i) {
    text.key_[i] = static_cast<uint8_t>((i < got ? stored[i] : 0) ^ "TEXT"[i]);
  }
  return text;
}

// One block holds the whole text, so operator[] turns to Fetch only for positions past the end. No
// key is applied: the bytes must be plain.
GameText GameText::OfBytes(std::string bytes) {
  GameText text;
  text.size_ = bytes.size();
  text.in_memory_ = true;
  text.blocks_[0].start = 0;
  text.blocks_[0].bytes = std::move(bytes);
  return text;
}

char GameText::Fetch(size_t at) const {
  // Positions past the end read as byte 26, so a scan may look one character too far.
  if (at >= size_ || in_memory_) return '\x1A';
  for (size_t i = 0; i < blocks_.size(); ++i) {
    // The subtraction is unsigned: a position before the block wraps to a huge number and fails
    // the test too.
    if (at - blocks_[i].start < blocks_[i].bytes.size()) {
      last_ = i;
      return blocks_[i].bytes[at - blocks_[i].start];
    }
  }
  // The block that was used less recently takes the new stretch.
  const size_t fill = 1 - last_;
  Block& block = blocks_[fill];
  // Blocks start at multiples of 65536: in a text of 100000 bytes, position 70000 loads 34464
  // bytes from 65536.
  block.start = at - at % kBlockSize;
  block.bytes.resize(std::min(kBlockSize, size_ - block.start));
  std::fseek(file_.get(), static_cast<long>(block.start), SEEK_SET);
  const size_t got = std::fread(block.bytes.data(), 1, block.bytes.size(), file_.get());
  block.bytes.resize(got);
  Reader::Cipher(reinterpret_cast<uint8_t*>(block.bytes.data()), block.bytes.size(),
                 static_cast<uint32_t>(block.start), key_);
  last_ = fill;
  if (at - block.start >= block.bytes.size()) return '\x1A';
  return block.bytes[at - block.start];
}

std::string GameText::substr(size_t at, size_t count) const {
  std::string out;
  if (at >= size_) return out;
  // Compared this way round because `at + count` would overflow for npos.
  const size_t end = count >= size_ - at ? size_ : at + count;
  out.reserve(end - at);
  while (at < end) {
    const std::string_view window = Window(at);
    if (window.empty()) break;
    const size_t take = std::min(window.size(), end - at);
    out.append(window.substr(0, take));
    at += take;
  }
  return out;
}

std::string_view GameText::Window(size_t at) const {
  if (at >= size_) return {};
  (*this)[at];  // makes the block that holds it the last one used
  const Block& block = blocks_[last_];
  if (at - block.start >= block.bytes.size()) return {};
  return std::string_view(block.bytes).substr(at - block.start);
}

size_t GameText::find(char c, size_t from) const {
  for (size_t at = from; at < size_;) {
    const std::string_view window = Window(at);
    if (window.empty()) return npos;
    const size_t found = window.find(c);
    if (found != std::string_view::npos) return at + found;
    at += window.size();
  }
  return npos;
}

bool GameText::HasHighBytes() const {
  for (size_t at = 0; at < size_;) {
    const std::string_view window = Window(at);
    if (window.empty()) return false;
    // Eight bytes at a time.
    size_t i = 0;
    for (; i + 8 <= window.size(); i += 8) {
      uint64_t word;
      // Copied because the address may not be aligned for a 64-bit read.
      std::memcpy(&word, window.data() + i, 8);
      if ((word & 0x8080808080808080ull) != 0) return true;
    }
    for (; i < window.size(); ++i) {
      if ((window[i] & 0x80) != 0) return true;
    }
    at += window.size();
  }
  return false;
}

size_t GameText::find(std::string_view text, size_t from) const {
  if (text.empty()) return from <= size_ ? from : npos;
  for (size_t i = find(text[0], from); i != npos; i = find(text[0], i + 1)) {
    // Later candidates lie further right, so none of them can fit either.
    if (i + text.size() > size_) return npos;
    size_t k = 1;
    while (k < text.size() && (*this)[i + k] == text[k]) ++k;
    if (k == text.size()) return i;
  }
  return npos;
}

size_t GameText::find_first_of(std::string_view chars, size_t from) const {
  for (size_t i = from; i < size_; ++i) {
    if (chars.find((*this)[i]) != std::string_view::npos) return i;
  }
  return npos;
}

size_t GameText::rfind(char c, size_t from) const {
  if (size_ == 0) return npos;
  // Starts one above and lowers `i` before each look, so position 0 is tested without wrapping.
  for (size_t i = std::min(from, size_ - 1) + 1; i-- > 0;) {
    if ((*this)[i] == c) return i;
  }
  return npos;
}

int GameText::LineAt(size_t at) const {
  if (!lines_built_) {
    lines_built_ = true;
    size_t end = find('\x1A');
    if (end == npos) end = size_;
    for (size_t i = find('\n'); i < end; i = find('\n', i + 1)) {
      line_feeds_.push_back(static_cast<uint32_t>(i));
    }
  }
  const auto before = std::lower_bound(line_feeds_.begin(), line_feeds_.end(),
                                       static_cast<uint32_t>(std::min(at, size_)));
  return 1 + static_cast<int>(before - line_feeds_.begin());
}

}  // namespace vellumor::tool
