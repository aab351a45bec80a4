// The check's warning about a game whose saved games cannot all be written.
#pragma once

#include <string>

namespace vellumor {
class Engine;
}

namespace vellumor::tool {

// Empty when a save fits the engine's string buffer at every place and with every save name the
// command line holds; otherwise the warning's text (one line, without "warning: " and the line
// end) that says from which length of save name on SAVE fails. Moves TextPos.
std::string SaveSizeWarning(Engine& e);

}  // namespace vellumor::tool
