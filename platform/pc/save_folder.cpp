/*
 * Derives a per-player save path from the environment and the game folder's path, and creates
 * folders one level at a time. PlayerSaveFolder takes its last component from GameIdentity and
 * only builds a string. MakeFolders is the one function here that changes the disk.
 */
#include "platform/pc/save_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vellumor {

std::string GameIdentity(const std::string& game_folder) {
  std::string name = game_folder.substr(game_folder.find_last_of('/') + 1);
  for (char& c : name) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.';
    if (!safe) c = '_';
  }
  // A path ending in a slash gives an empty name, which becomes "game"; ".demo" becomes
  // "game.demo", so the folder is never a hidden one.
  if (name.empty() || name[0] == '.') name = "game" + name;
  // FNV-1a over the path's bytes: stable from run to run and from build to build.
  uint32_t hash = 2166136261u;
  // Hashes the unaltered path, so "my game" and "my_game" still differ after the replacement
  // above.
  for (const char c : game_folder) {
    hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  }
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
  return name + "-" + hex;
}

std::string PlayerSaveFolder(const std::string& game_folder) {
  std::string base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.local/share";
  } else {
    return "";
  }
  return base + "/vellumor/saves/" + GameIdentity(game_folder);
}

bool MakeFolders(const std::string& path) {
  // Starting at 1 skips the root slash: "/a/b" is taken as "/a", then "/a/b".
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    struct stat info {};
    if (stat(part.c_str(), &info) != 0) {
      // EEXIST is accepted because another process may make the folder between stat and mkdir.
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    } else if (!S_ISDIR(info.st_mode)) {
      errno = ENOTDIR;
      return false;
    }
    if (end == std::string::npos) return true;
  }
}

}  // namespace vellumor
