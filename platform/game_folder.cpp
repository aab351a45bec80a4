#include "platform/game_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/dos_names.h"

namespace vellumor {
namespace {

namespace fs = std::filesystem;

bool HasSetupIni(const fs::path& folder) {
  return FindHostPath((folder / "SETUP.INI").string()).has_value();
}

}  // namespace

GameFolder FindGameFolder(const std::string& argument) {
  std::error_code error;
  // Found as DOS finds a name, in any letter case.
  const auto found = FindHostPath(argument);
  const fs::path path = found ? *found : argument;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) return {"", argument + ": there is no such file or folder"};
  fs::path folder = path;
  if (!fs::is_directory(status)) {
    folder = path.parent_path();
    if (folder.empty()) folder = ".";
  }
  if (!HasSetupIni(folder)) {
    return {"", "the folder " + folder.string() + " has no SETUP.INI, so it holds no game"};
  }
  return {folder.string(), ""};
}

std::string PathInCurrentDirectory(std::string_view dos_name) {
  std::error_code error;
  fs::path folder = fs::current_path(error);
  const auto found = FindHostPath(dos_name);
  return (folder / (found ? *found : std::string(dos_name))).lexically_normal().string();
}

FileProblem ProblemOf(std::string_view dos_name) {
  using Kind = FileProblem::Kind;
  const auto found = FindHostPath(dos_name);
  if (!found) return {Kind::Missing, "there is no such file"};
  std::error_code error;
  if (fs::is_directory(*found, error)) return {Kind::Folder, "it is a folder"};
  if (access(found->c_str(), R_OK) != 0) {
    return {Kind::Unreadable, std::string("it cannot be read (") + std::strerror(errno) + ")"};
  }
  return {};
}

}  // namespace vellumor
