// Lines in and out over file descriptors, for the text front ends.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/host_services/write_all.h"

namespace vellumor {

// The most bytes an input line may have, its line feed not counted (1 MiB). docs/protocol.md
// states it; a longer line is refused whole, never cut and used.
constexpr size_t kLongestInputLine = 1024 * 1024;

enum class LineRead {
  Line,     // a line, in `line`
  TooLong,  // a line longer than kLongestInputLine, read up to its line feed and dropped
  End,      // the end of the input (or an interrupt), nothing read
};

// One line of input without its line feed; a last line without one counts too. Reads a byte at
// a time, so that what follows the line stays for the next reader (a child program).
// With `interrupted`, a signal that sets it while the read waits ends the read (End).
LineRead ReadInputLine(int fd, std::string& line,
                       const volatile sig_atomic_t* interrupted = nullptr);

// What the front ends say of a line that was too long: "the line is longer than 1048576 bytes".
std::string TooLongLineMessage();

}  // namespace vellumor
