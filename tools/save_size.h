// The check's warning about a game whose saved games cannot all be written.
#pragma once

#include <cstdint>
#include <string>

namespace vellumor {
class Engine;
}

namespace vellumor::tool {

// Empty when a save fits the engine's string buffer at every place and with every save name the
// command line holds; otherwise the warning's text (one line, without "warning: " and the line
// end) that says from which length of save name on SAVE fails. `longest_place` is the length of
// the longest place name, brackets aside, of at most 31 characters (the section search sees no
// longer one).
std::string SaveSizeWarning(Engine& e, uint16_t longest_place);

}  // namespace vellumor::tool
