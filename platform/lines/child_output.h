// The standard output of a child program, caught in a file instead of reaching ours: for front
// ends whose own output is a protocol (JSON) or a collection (the test runner) that the child's
// lines must not run into.
#pragma once

#include <string>

namespace vellumor {

class ChildOutput {
 public:
  ChildOutput() = default;
  ChildOutput(const ChildOutput&) = delete;
  ChildOutput& operator=(const ChildOutput&) = delete;
  ~ChildOutput();

  // Standard output goes into a scratch file from now on.
  void Begin();
  // Standard output is ours again; returns what the child wrote.
  std::string End();

 private:
  int saved_fd_ = -1;
  int file_fd_ = -1;
};

}  // namespace vellumor
