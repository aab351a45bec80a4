// Reads of an open file by position, for a second thread: the file has a descriptor of its own
// here, so what the program does meanwhile with its handle (reading, moving, closing) changes
// nothing for these reads, nor they for it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellumor {

class PositionalFile {
 public:
  // Takes over `descriptor` (a host file descriptor) and closes it at the end.
  explicit PositionalFile(int descriptor) : descriptor_(descriptor) {}
  ~PositionalFile();
  PositionalFile(const PositionalFile&) = delete;
  PositionalFile& operator=(const PositionalFile&) = delete;

  // Reads `count` bytes from `offset` on: the bytes read (fewer only at the end of the file),
  // or -1.
  int64_t ReadAt(uint64_t offset, void* buffer, size_t count) const;

 private:
  int descriptor_;
};

}  // namespace vellumor
