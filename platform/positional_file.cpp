#include "platform/positional_file.h"

#include <unistd.h>

#include <cerrno>

namespace vellumor {

PositionalFile::~PositionalFile() {
  close(descriptor_);
}

int64_t PositionalFile::ReadAt(uint64_t offset, void* buffer, size_t count) const {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = pread(descriptor_, static_cast<char*>(buffer) + done, count - done,
                            static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

}  // namespace vellumor
