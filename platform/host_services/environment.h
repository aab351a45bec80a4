// The program's surroundings: its environment variables, where the host keeps the settings of a
// run (VELLUMOR_CONSOLE, VELLUMOR_SHIFT, ...) and hands them on to the children it starts; the
// folder it was started from; fresh scratch folders.
#pragma once

#include <optional>
#include <string>

namespace vellumor {

// The value of `name`, or "" when it is not set.
std::string Environment(const char* name);

// Sets `name` for this program and the children it starts.
void SetEnvironment(const char* name, const char* value);

// Takes `name` away, for this program and the children it starts.
void UnsetEnvironment(const char* name);

// The folder of the running program's file; from `argv0` where the system does not say, and "."
// where neither does.
std::string ProgramFolder(const char* argv0 = nullptr);

// A new empty folder, readable only by this user, named `prefix` and six random characters
// ("/tmp/vellumor-test-" gives /tmp/vellumor-test-a8Gk2Q); nothing when it cannot be made.
std::optional<std::string> MakeScratchFolder(const std::string& prefix);

}  // namespace vellumor
