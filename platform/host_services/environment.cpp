#include "platform/host_services/environment.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace vellumor {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void SetEnvironment(const char* name, const char* value) {
  setenv(name, value, 1);
}

void UnsetEnvironment(const char* name) {
  unsetenv(name);
}

std::string ProgramFolder(const char* argv0) {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  const std::string path =
      n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string(argv0 ? argv0 : "");
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::optional<std::string> MakeScratchFolder(const std::string& prefix) {
  std::vector<char> pattern(prefix.begin(), prefix.end());
  pattern.insert(pattern.end(), {'X', 'X', 'X', 'X', 'X', 'X', '\0'});
  if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return std::string(pattern.data());
}

}  // namespace vellumor
