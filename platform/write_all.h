// Writing to a file descriptor of the host, for the front ends.
#pragma once

#include <string_view>

namespace vellumor {

// Writes all of `bytes` to `fd`, again after an interrupted write; gives up quietly when nobody
// reads any more (a closed pipe, a terminal gone). Only write(2) is called, so a signal handler
// may use it.
void WriteAll(int fd, std::string_view bytes);

}  // namespace vellumor
