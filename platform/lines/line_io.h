// Lines in and out over file descriptors, for the text front ends.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/host_services/write_all.h"

namespace vellumor {

constexpr size_t kLongestInputLine = 4096;

// One line of input without its line feed, cut at kLongestInputLine bytes; false at the end of
// the input with nothing read. Reads a byte at a time, so that what follows the line stays for
// the next reader (a child program).
// With `interrupted`, a signal that sets it while the read waits ends the read (false).
bool ReadInputLine(int fd, std::string& line, const volatile sig_atomic_t* interrupted = nullptr);

}  // namespace vellumor
