#include "platform/launch/game_folder.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/pc/dos_names.h"

namespace vellumor {
namespace {

// (POSIX calls rather than std::filesystem, whose code would be a fifth of the engine's and
// mapped at every start.)

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder of a file's path: what comes before its last part, without the slashes between
// ("notes/README.TXT": "notes"; "/GAME.TXT": "/"); "." for a name alone.
std::string FolderOf(const std::string& path) {
  size_t end = path.find_last_of('/');
  if (end == std::string::npos) return ".";
  while (end > 0 && path[end - 1] == '/') --end;
  return end == 0 ? "/" : path.substr(0, end);
}

// `path` with "." and ".." parts and doubled slashes taken out by the letters alone.
std::string Normal(const std::string& path) {
  const bool rooted = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(at, slash - at);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string normal = rooted ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) normal += '/';
    normal += parts[i];
  }
  return normal.empty() ? "." : normal;
}

bool HasSetupIni(const std::string& folder) {
  return FindHostPath(folder + "/SETUP.INI").has_value();
}

// The last part of a path, as DOS compares names: in upper case.
std::string UpperFileName(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// A game text begins with "TEXTFILE", enciphered with the key that its first four bytes give
// (their plain text is "TEXT"), so bytes 4 to 7 decipher to "FILE". Read without waiting: a
// named pipe or a device is no game text.
bool LooksLikeGameText(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  unsigned char head[8] = {};
  const bool read_all = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                        read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
  close(fd);
  if (!read_all) return false;
  const char* text = "TEXT";
  const char* file = "FILE";
  for (int i = 0; i < 4; ++i) {
    const unsigned char key = static_cast<unsigned char>(head[i] ^ text[i]);
    if ((head[4 + i] ^ key) != static_cast<unsigned char>(file[i])) return false;
  }
  return true;
}

}  // namespace

GameFolder FindGameFolder(const std::string& argument) {
  // Found as DOS finds a name, in any letter case.
  const auto found = FindHostPath(argument);
  const std::string path = found ? *found : argument;
  if (!Exists(path)) return {"", argument + ": there is no such file or folder"};
  const bool folder_named = IsFolder(path);
  if (!folder_named && UpperFileName(path) != "SETUP.INI" && !LooksLikeGameText(path)) {
    return {"", argument +
                    " is neither a SETUP.INI nor a game text file, so it names no game (name a "
                    "game's folder, its SETUP.INI or its game text file)"};
  }
  const std::string folder = folder_named ? path : FolderOf(path);
  if (!HasSetupIni(folder)) {
    return {"", "the folder " + folder + " has no SETUP.INI, so it holds no game"};
  }
  return {folder, ""};
}

std::string PathInCurrentDirectory(std::string_view dos_name) {
  const auto found = FindHostPath(dos_name);
  const std::string name = found ? *found : std::string(dos_name);
  if (!name.empty() && name[0] == '/') return Normal(name);
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder) == nullptr) return Normal(name);
  return Normal(std::string(folder) + "/" + name);
}

FileProblem ProblemOf(std::string_view dos_name) {
  using Kind = FileProblem::Kind;
  const auto found = FindHostPath(dos_name);
  if (!found) return {Kind::Missing, "there is no such file"};
  if (IsFolder(*found)) return {Kind::Folder, "it is a folder"};
  if (access(found->c_str(), R_OK) != 0) {
    return {Kind::Unreadable, std::string("it cannot be read (") + std::strerror(errno) + ")"};
  }
  return {};
}

}  // namespace vellumor
