#include "platform/lines/line_io.h"

#include <unistd.h>

#include <cerrno>

namespace vellumor {

LineRead ReadInputLine(int fd, std::string& line, const volatile sig_atomic_t* interrupted) {
  line.clear();
  bool too_long = false;
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) {
      if (interrupted != nullptr && *interrupted) return LineRead::End;
      continue;
    }
    if (n <= 0 || c == '\n') {
      if (too_long) {
        line.clear();
        return LineRead::TooLong;
      }
      return n > 0 || !line.empty() ? LineRead::Line : LineRead::End;
    }
    // A line cut short could mean something else than the whole: past the bound it is only
    // read on to its end, and none of it is kept.
    if (line.size() < kLongestInputLine) {
      line += c;
    } else {
      too_long = true;
    }
  }
}

std::string TooLongLineMessage() {
  return "the line is longer than " + std::to_string(kLongestInputLine) + " bytes";
}

}  // namespace vellumor
