// The plain game text as the tools look at it beside the engine: read from its file in blocks
// and deciphered on the way, so that a large game is never held whole in memory. Its methods
// are those of std::string that the tools use.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/game_file.h"

namespace vellumor::tool {

class GameText {
 public:
  static constexpr size_t npos = std::string::npos;

  // An empty text.
  GameText() = default;
  // The text of a game text file, deciphered with the key of its first four bytes; empty when
  // the file cannot be read.
  static GameText OfFile(const std::string& path);
  // A text held in memory (small texts, and tests).
  static GameText OfBytes(std::string bytes);

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char operator[](size_t at) const {
    const Block& block = blocks_[last_];
    if (at - block.start < block.bytes.size()) return block.bytes[at - block.start];
    return Fetch(at);
  }
  std::string substr(size_t at, size_t count = npos) const;
  size_t find(char c, size_t from = 0) const;
  size_t find(std::string_view text, size_t from = 0) const;
  size_t find_first_of(std::string_view chars, size_t from = 0) const;
  size_t rfind(char c, size_t from = npos) const;
  bool StartsWith(std::string_view text) const { return substr(0, text.size()) == text; }
  // The bytes from `at` to the end of the block that holds it (empty at the end): for scans
  // that go a block at a time.
  std::string_view Window(size_t at) const;
  // True when a byte above 127 stands in the text.
  bool HasHighBytes() const;

  // The line that holds `at`: 1 plus the line feeds before it, up to the first byte 26, as the
  // engine counts text lines.
  int LineAt(size_t at) const;

 private:
  static constexpr size_t kBlockSize = 1 << 16;
  struct Block {
    size_t start = npos;
    std::string bytes;
  };
  char Fetch(size_t at) const;

  std::shared_ptr<std::FILE> file_;
  GameKey key_{};
  size_t size_ = 0;
  bool in_memory_ = false;
  mutable std::array<Block, 2> blocks_;
  mutable size_t last_ = 0;
  // Positions of the line feeds before the first byte 26, built at the first LineAt.
  mutable std::vector<uint32_t> line_feeds_;
  mutable bool lines_built_ = false;
};

}  // namespace vellumor::tool
