#include "platform/plain/plain_front_end.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vellumor {

void PlainFrontEnd::ShowOutput(std::string_view bytes, const TextScreen&) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(options_.output_fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed pipe: nobody is reading any more
    done += static_cast<size_t>(n);
  }
}

bool PlainFrontEnd::ReadByte(uint8_t& byte) {
  for (;;) {
    const ssize_t n = ::read(options_.input_fd, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

Key PlainFrontEnd::WaitKey() {
  Key key;
  if (!ReadByte(key.character)) return Key{Key::Kind::EndOfInput};
  // Byte 0 introduces an extended key: the next byte is its scan code.
  if (key.character == 0 && !ReadByte(key.scan_code)) return Key{Key::Kind::EndOfInput};
  return key;
}

void PlainFrontEnd::Tone(int hz, int duration_ms) {
  if (options_.sound_log_path.empty()) return;
  if (std::FILE* log = std::fopen(options_.sound_log_path.c_str(), "a")) {
    std::fprintf(log, "%d %d\n", hz, duration_ms);
    std::fclose(log);
  }
}

}  // namespace vellumor
