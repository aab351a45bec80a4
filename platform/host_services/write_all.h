// Writing to a file descriptor of the host, for the front ends.
#pragma once

#include <cstddef>
#include <string_view>

namespace vellumor {

// Writes all of `bytes` to `fd`, again after an interrupted write; gives up quietly when nobody
// reads any more (a closed pipe, a terminal gone). Only write(2) is called, so a signal handler
// may use it.
void WriteAll(int fd, std::string_view bytes);

// Writes what it can of `bytes` to the file `fd`, again after an interrupted write, and returns
// how many bytes it wrote; when that is fewer than all, `error` holds the errno of the failure.
// A write past the file-size limit fails (EFBIG), as on a full disk, instead of ending the
// program by SIGXFSZ. Not for a signal handler.
size_t WriteToFile(int fd, std::string_view bytes, int& error);

}  // namespace vellumor
