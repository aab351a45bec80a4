#include "platform/lines/child_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace vellumor {

ChildOutput::~ChildOutput() {
  if (saved_fd_ >= 0) End();
}

void ChildOutput::Begin() {
  if (saved_fd_ >= 0) return;
  const char* tmp = std::getenv("TMPDIR");
  std::string path =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vellumor-child-XXXXXX";
  file_fd_ = mkstemp(path.data());
  if (file_fd_ < 0) return;  // the child then writes where we do
  unlink(path.c_str());
  saved_fd_ = dup(1);
  if (saved_fd_ < 0 || dup2(file_fd_, 1) < 0) {
    if (saved_fd_ >= 0) close(saved_fd_);
    close(file_fd_);
    saved_fd_ = file_fd_ = -1;
  }
}

std::string ChildOutput::End() {
  std::string text;
  if (saved_fd_ < 0) return text;
  dup2(saved_fd_, 1);
  close(saved_fd_);
  saved_fd_ = -1;
  lseek(file_fd_, 0, SEEK_SET);
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(file_fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(file_fd_);
  file_fd_ = -1;
  return text;
}

}  // namespace vellumor
