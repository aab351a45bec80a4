// Reading a whole host file that an author names on a command line, within a bound: only a
// regular file is read, so that a named pipe without a writer cannot hold the program up and a
// device such as /dev/zero cannot fill its memory.
#pragma once

#include <cstddef>
#include <string>

namespace vellumor {

struct RegularFileRead {
  enum class Problem { None, Missing, Folder, NamedPipe, Device, OtherKind, Unreadable };
  Problem problem = Problem::None;
  std::string reason;   // Unreadable: the system's words ("Permission denied")
  std::string bytes;    // the file's first `limit` bytes at most
  bool longer = false;  // the file goes on beyond `limit` bytes
};

// Reads the file at the host path `path`, up to `limit` bytes. A file that is no regular file
// is not read, and a named pipe is opened without waiting for a writer.
RegularFileRead ReadRegularFile(const std::string& path, size_t limit);

// What a file of this problem is, in words for a message: "a folder", "a named pipe",
// "a device", "not a regular file"; empty for None, Missing and Unreadable.
const char* KindOfFile(RegularFileRead::Problem problem);

}  // namespace vellumor
