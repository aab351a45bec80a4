#include "platform/host_services/write_all.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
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
  // SIGXFSZ is blocked for this thread alone, so that several engines of one process can write
  // at once and the process's signal actions stay as they are: a write past the limit then fails
  // (EFBIG), and the signal it raised is taken out before the mask goes back.
  sigset_t size_limit;
  sigemptyset(&size_limit);
  sigaddset(&size_limit, SIGXFSZ);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &size_limit, &previous);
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
  if (sigismember(&previous, SIGXFSZ) == 0) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&size_limit, nullptr, &no_wait) == SIGXFSZ) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return done;
}

}  // namespace vellumor
