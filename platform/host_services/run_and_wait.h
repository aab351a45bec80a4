// Runs a host program (found along PATH, started directly, never through a shell) and waits
// for it: for the tools that hand work to another program, such as Graphviz's dot.
#pragma once

#include <string>
#include <vector>

namespace vellumor {

struct ProgramRun {
  bool started = false;  // false: the program could not be started (`error` says why)
  int exit_code = -1;    // its exit code, or 128 plus the signal that ended it
  std::string error;
};

// `arguments[0]` names the program. Standard input, output and error are the caller's.
ProgramRun RunAndWait(const std::vector<std::string>& arguments);

}  // namespace vellumor
