/*
 * Starts a program directly, waits for it to end, and folds its exit code or ending signal into
 * one number.
 */
#include "platform/host_services/run_and_wait.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace vellumor {

ProgramRun RunAndWait(const std::vector<std::string>& arguments) {
  ProgramRun run;
  if (arguments.empty()) {
    run.error = "no program named";
    return run;
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int failed = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
  // posix_spawnp returns the error number itself and does not report it through errno.
  if (failed != 0) {
    run.error = std::strerror(failed);
    return run;
  }
  run.started = true;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      run.error = std::strerror(errno);
      return run;
    }
  }
  // A child ended by SIGTERM (15) gives 143, as a shell reports it.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace vellumor
