// Lines in and out over file descriptors, for the text front ends.
#pragma once

#include <string>
#include <string_view>

namespace vellumor {

// One line of input without its line feed; false at the end of the input with nothing read.
// Reads a byte at a time, so that what follows the line stays for the next reader (a child).
bool ReadInputLine(int fd, std::string& line);

// Writes all of `text`; gives up quietly when nobody reads any more.
void WriteAll(int fd, std::string_view text);

}  // namespace vellumor
