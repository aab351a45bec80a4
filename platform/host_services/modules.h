// Shared modules: the parts of the platform that pull in a display, image or sound library (the
// window, PNG writing) are built as modules and opened only by the runs that use them, so that
// the plain console and the terminal start without loading any of those libraries.
#pragma once

#include <string>

namespace vellumor {

// The entry point `symbol` of the module `name` (for example "vellumor-window"), opened on the
// first call and kept open for the rest of the run. The module is looked for beside the running
// program, then in the folder of modules that belongs to it (lib/vellumor of the same
// installation), never along a search path or in the current folder (the game's). Nothing, and
// the reason in `error`, when it is missing or has no such entry point.
void* ModuleEntry(const char* name, const char* symbol, std::string& error);

}  // namespace vellumor
