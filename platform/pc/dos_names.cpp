/*
 * Translates file names between DOS and the host. Towards the host, a name loses its drive letter
 * and is cut into parts, and its folders are resolved one after another against the real
 * directories; the last part is then either searched for or joined on as given. Towards DOS, a
 * host name is checked against 8.3 and upper-cased, ready to be matched with a wildcard pattern.
 * Nothing is kept between calls.
 */
#include "platform/pc/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <vector>

namespace vellumor {
namespace {

char Upper(char c) {
  // The cast keeps bytes from 128 up from reaching toupper as negative values, which it does not
  // accept.
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool IsDosNameChar(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Lengths are counted in bytes, so a UTF-8 letter of two bytes takes two of the eight places.
  if (byte >= 128) return true;
  if (std::isalnum(byte)) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Splits "NAME.EXT" at its one dot.
void SplitName(std::string_view name, std::string_view& base, std::string_view& extension) {
  // The first dot decides: "A.B.C" gives the extension "B.C", which DosShortName then refuses.
  const size_t dot = name.find('.');
  base = name.substr(0, dot);
  extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

bool MatchPart(std::string_view pattern, std::string_view text) {
  size_t i = 0;
  for (; i < pattern.size(); ++i) {
    const char p = Upper(pattern[i]);
    if (p == '*') return true;
    if (p == '?') continue;  // one character, or none past the end
    if (i >= text.size() || p != Upper(text[i])) return false;
  }
  return text.size() <= pattern.size();
}

std::vector<std::string> SplitPath(std::string_view dos_name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : dos_name) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// `folder` is "" for the current directory.
std::optional<std::string> FindInFolder(const std::string& folder, const std::string& name) {
  const std::string exact = Join(folder, name);
  struct stat info {};
  if (stat(exact.c_str(), &info) == 0) return exact;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* entry = readdir(dir)) {
    // Several entries may differ only in case; the first one readdir gives wins, in no fixed
    // order.
    if (EqualIgnoringCase(entry->d_name, name)) {
      found = Join(folder, entry->d_name);
      break;
    }
  }
  closedir(dir);
  return found;
}

std::optional<std::string> ResolveFolders(const std::vector<std::string>& parts, size_t count,
                                          bool absolute, const std::string& base) {
  std::string path = absolute ? "/" : base;
  for (size_t i = 0; i < count; ++i) {
    // The search goes on from the host's own spelling of the folder; with a count of 0 the start
    // path comes back unchanged.
    auto next = FindInFolder(path, parts[i]);
    if (!next) return std::nullopt;
    path = *next;
  }
  return path;
}

// Drops a drive letter ("C:"): every drive is the current file system.
std::string_view DropDrive(std::string_view dos_name) {
  if (dos_name.size() >= 2 && dos_name[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(dos_name[0]))) {
    return dos_name.substr(2);
  }
  return dos_name;
}

}  // namespace

std::optional<std::string> DosShortName(std::string_view host_name) {
  std::string_view base, extension;
  SplitName(host_name, base, extension);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return std::nullopt;
  if (extension.find('.') != std::string_view::npos) return std::nullopt;
  // "NAME." gets past the checks above with an empty extension. The base is known not to be empty
  // here, so back() is valid.
  if (host_name.back() == '.') return std::nullopt;
  std::string result;
  for (char c : host_name) {
    if (c != '.' && !IsDosNameChar(c)) return std::nullopt;
    result += Upper(c);
  }
  return result;
}

bool MatchesDosPattern(std::string_view pattern, std::string_view dos_name) {
  std::string_view pattern_base, pattern_extension, base, extension;
  SplitName(pattern, pattern_base, pattern_extension);
  SplitName(dos_name, base, extension);
  // Without this case a lone star would carry an empty extension pattern and match only names that
  // have no extension.
  if (pattern_base == "*" && pattern.find('.') == std::string_view::npos) return true;  // "*"
  return MatchPart(pattern_base, base) && MatchPart(pattern_extension, extension);
}

namespace {

// Resolves the folders of a DOS name; gives the host folder and the name's last part.
bool ResolveParent(std::string_view dos_name, const std::string& base, std::string& folder,
                   std::string& last) {
  dos_name = DropDrive(dos_name);
  const bool absolute = !dos_name.empty() && (dos_name[0] == '/' || dos_name[0] == '\\');
  const auto parts = SplitPath(dos_name);
  // A name with no part left, such as "C:" or "\", ends here, which also keeps parts.size() - 1
  // from wrapping around.
  if (parts.empty()) return false;
  auto resolved = ResolveFolders(parts, parts.size() - 1, absolute, base);
  if (!resolved) return false;
  folder = *resolved;
  last = parts.back();
  return true;
}

}  // namespace

std::optional<std::string> FindHostPath(std::string_view dos_name, const std::string& base) {
  std::string folder, last;
  if (!ResolveParent(dos_name, base, folder, last)) return std::nullopt;
  return FindInFolder(folder, last);
}

std::optional<std::string> HostPathForNewFile(std::string_view dos_name, const std::string& base) {
  std::string folder, last;
  if (!ResolveParent(dos_name, base, folder, last)) return std::nullopt;
  // Whether the file exists is not looked at: CreateNew asks FindHostPath first, or a name
  // differing only in case would become a second file.
  return Join(folder, last);
}

}  // namespace vellumor
