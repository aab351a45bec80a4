#include "platform/lines/line_io.h"

#include <unistd.h>

#include <cerrno>

namespace vellumor {

bool ReadInputLine(int fd, std::string& line, const volatile sig_atomic_t* interrupted) {
  line.clear();
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) {
      if (interrupted != nullptr && *interrupted) return false;
      continue;
    }
    if (n <= 0) return !line.empty();
    if (c == '\n') return true;
    // Longer than anything a game can take: the rest of the line is dropped.
    if (line.size() < kLongestInputLine) line += c;
  }
}

}  // namespace vellumor
