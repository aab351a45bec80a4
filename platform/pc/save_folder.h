// Where a game's saved games live when its own folder cannot be written (an installed game, a
// CD, a read-only share): a folder of the player's own, one for each game. Decided here alone,
// so that everything that keeps a game's files for the player finds the same folder.
#pragma once

#include <string>

namespace vellumor {

// The name of the game that `game_folder` (an absolute path) holds, as one folder name: the
// folder's own name, made safe, and a short hash of the whole path, so that two games of one
// folder name are kept apart ("demo-1f0a93c2").
std::string GameIdentity(const std::string& game_folder);

// $XDG_DATA_HOME/vellumor/saves/<GameIdentity> ($HOME/.local/share when XDG_DATA_HOME is not an
// absolute path); empty when neither names a folder.
std::string PlayerSaveFolder(const std::string& game_folder);

// Makes `path` and the folders above it that are missing, each readable by its owner alone;
// false, with errno set, when one cannot be made.
bool MakeFolders(const std::string& path);

}  // namespace vellumor
