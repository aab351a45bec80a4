#include "platform/host_services/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vellumor {

namespace {

using Problem = RegularFileRead::Problem;

Problem ProblemOfMode(mode_t mode) {
  if (S_ISREG(mode)) return Problem::None;
  if (S_ISDIR(mode)) return Problem::Folder;
  if (S_ISFIFO(mode)) return Problem::NamedPipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return Problem::Device;
  return Problem::OtherKind;
}

RegularFileRead Failed(Problem problem, int error = 0) {
  RegularFileRead read;
  read.problem = problem;
  if (problem == Problem::Unreadable) read.reason = std::strerror(error);
  return read;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

RegularFileRead ReadRegularFile(const std::string& path, size_t limit) {
  // The kind is looked at before the open, which could wait for a pipe's writer or wake a
  // device, and again on the open file, which may have been swapped meanwhile.
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    return Failed(errno == ENOENT || errno == ENOTDIR ? Problem::Missing : Problem::Unreadable,
                  errno);
  }
  if (const Problem problem = ProblemOfMode(info.st_mode); problem != Problem::None) {
    return Failed(problem);
  }
  const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return Failed(Problem::Unreadable, errno);
  if (fstat(file.get(), &info) != 0) return Failed(Problem::Unreadable, errno);
  if (const Problem problem = ProblemOfMode(info.st_mode); problem != Problem::None) {
    return Failed(problem);
  }

  RegularFileRead read;
  // One byte more than the file's size or the limit tells whether it goes on.
  const size_t wanted = limit + 1;
  read.bytes.resize(std::min(static_cast<size_t>(info.st_size), limit) + 1);
  size_t done = 0;
  while (done < read.bytes.size()) {
    const ssize_t n = ::read(file.get(), read.bytes.data() + done, read.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed(Problem::Unreadable, errno);
    if (n == 0) break;
    done += static_cast<size_t>(n);
    // A file that grew since fstat is read on, up to the limit's extra byte.
    if (done == read.bytes.size() && done < wanted) {
      read.bytes.resize(std::min(wanted, 2 * done));
    }
  }
  read.bytes.resize(done);
  if (done > limit) {
    read.bytes.resize(limit);
    read.longer = true;
  }
  return read;
}

const char* KindOfFile(RegularFileRead::Problem problem) {
  switch (problem) {
    case Problem::Folder:
      return "a folder";
    case Problem::NamedPipe:
      return "a named pipe";
    case Problem::Device:
      return "a device";
    case Problem::OtherKind:
      return "not a regular file";
    case Problem::None:
    case Problem::Missing:
    case Problem::Unreadable:
      break;
  }
  return "";
}

}  // namespace vellumor
