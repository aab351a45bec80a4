// The program's environment variables, where the host keeps the settings of a run
// (VELLUMOR_CONSOLE, VELLUMOR_SHIFT, ...) and hands them on to the children it starts.
#pragma once

#include <string>

namespace vellumor {

// The value of `name`, or "" when it is not set.
std::string Environment(const char* name);

// Sets `name` for this program and the children it starts.
void SetEnvironment(const char* name, const char* value);

}  // namespace vellumor
