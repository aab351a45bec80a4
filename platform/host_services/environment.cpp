#include "platform/host_services/environment.h"

#include <cstdlib>

namespace vellumor {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void SetEnvironment(const char* name, const char* value) {
  setenv(name, value, 1);
}

}  // namespace vellumor
