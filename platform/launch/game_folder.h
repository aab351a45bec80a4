// The game folder that `vellumor ARG` plays, and the words for a player whose game's files are
// not where the engine looks for them.
#pragma once

#include <string>
#include <string_view>

namespace vellumor {

struct GameFolder {
  std::string folder;  // the folder to play in
  std::string error;   // empty, or why ARG names no game
};

// ARG is a game folder, or a file in one (its SETUP.INI or its game text file, which its header
// tells). The folder must hold a SETUP.INI, in any letter case, as the engine finds it.
GameFolder FindGameFolder(const std::string& argument);

// `dos_name` in the current directory as a full path: the file the engine opens when it is
// there (in any letter case), else the name as written.
std::string PathInCurrentDirectory(std::string_view dos_name);

// What stands in the way of reading the file `dos_name` of the current directory.
struct FileProblem {
  enum class Kind { None, Missing, Folder, Unreadable };
  Kind kind = Kind::None;
  std::string words;  // "it is a folder", "it cannot be read (Permission denied)"
};
FileProblem ProblemOf(std::string_view dos_name);

}  // namespace vellumor
