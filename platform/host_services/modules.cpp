#include "platform/host_services/modules.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace vellumor {
namespace {

// The folder of the running program; empty when the system cannot say. Linux names it in
// /proc; elsewhere the loader knows the file that holds this very code.
std::string RunningProgramFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string path;
  if (n > 0) {
    path.assign(buffer, static_cast<size_t>(n));
  } else if (Dl_info info{}; dladdr(reinterpret_cast<void*>(&RunningProgramFolder), &info) != 0 &&
                             info.dli_fname != nullptr && info.dli_fname[0] == '/') {
    path = info.dli_fname;
  }
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

}  // namespace

void* ModuleEntry(const char* name, const char* symbol, std::string& error) {
  const std::string folder = RunningProgramFolder();
  if (folder.empty()) {
    error = std::string("cannot find the folder of the running program for ") + name + ".so";
    return nullptr;
  }
  // Beside the program first, so that a module copied next to it wins over an installed one.
  const std::string candidates[] = {folder + "/" + name + ".so",
                                    folder + "/" VELLUMOR_MODULE_FOLDER "/" + name + ".so"};
  const std::string* found = nullptr;
  for (const std::string& path : candidates) {
    if (access(path.c_str(), F_OK) == 0) {
      found = &path;
      break;
    }
  }
  if (found == nullptr) {
    error = candidates[1] + " is missing";
    return nullptr;
  }
  // Opening a module that is open already only counts it again, so each caller may ask anew.
  void* module = dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : "cannot open " + *found;
    return nullptr;
  }
  void* entry = dlsym(module, symbol);
  if (entry == nullptr) {
    error = *found + " has no " + symbol + " (it belongs to another build)";
    return nullptr;
  }
  return entry;
}

}  // namespace vellumor
