#include "platform/plain/plain_front_end.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/host_services/write_all.h"

namespace vellumor {

PlainFrontEnd::PlainFrontEnd(PlainOptions options) : options_(std::move(options)) {
  struct stat input {};
  read_ahead_ = fstat(options_.input_fd, &input) == 0 && S_ISREG(input.st_mode);
}

PlainFrontEnd::~PlainFrontEnd() {
  GiveBackUnread();
}

void PlainFrontEnd::GiveBackUnread() {
  const size_t unread = ahead_size_ - ahead_next_;
  ahead_size_ = ahead_next_ = 0;
  if (unread > 0) ::lseek(options_.input_fd, -static_cast<off_t>(unread), SEEK_CUR);
}

void PlainFrontEnd::ShowOutput(std::string_view bytes, const TextScreen&) {
  WriteAll(options_.output_fd, bytes);
}

bool PlainFrontEnd::ReadByte(uint8_t& byte) {
  if (ahead_next_ < ahead_size_) {
    byte = ahead_[ahead_next_++];
    return true;
  }
  for (;;) {
    if (read_ahead_) {
      const ssize_t n = ::read(options_.input_fd, ahead_.data(), ahead_.size());
      if (n > 0) {
        ahead_size_ = static_cast<size_t>(n);
        ahead_next_ = 1;
        byte = ahead_[0];
        return true;
      }
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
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
