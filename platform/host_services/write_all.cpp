#include "platform/host_services/write_all.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace vellumor {

void WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

size_t WriteToFile(int fd, std::string_view bytes, int& error) {
  struct sigaction size_limit {};
  size_limit.sa_handler = SIG_IGN;
  sigemptyset(&size_limit.sa_mask);
  struct sigaction previous {};
  sigaction(SIGXFSZ, &size_limit, &previous);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A file's write that takes nothing and names no error: no room for it.
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  sigaction(SIGXFSZ, &previous, nullptr);
  return done;
}

}  // namespace vellumor
