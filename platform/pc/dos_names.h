// DOS file name rules on a POSIX file system: case-insensitive look-up, 8.3 names, wildcards.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumor {

// The upper-case 8.3 form of a host file name, or nothing when the name does not fit 8.3
// (a base of 1 to 8 characters, an optional extension of 1 to 3, only characters DOS allows).
std::optional<std::string> DosShortName(std::string_view host_name);

// DOS wildcard match of an upper-case 8.3 name: "*" ends a part, "?" stands for one character
// (or for none at the end of a part). The pattern's letter case does not matter.
bool MatchesDosPattern(std::string_view pattern, std::string_view dos_name);

// The host path of an existing file or folder for a DOS name ("\" or "/" between folders), each
// part matched without regard to letter case; an exact match wins. Nothing when it is missing.
// A relative name is looked up in the host folder `base`, the current directory when empty.
std::optional<std::string> FindHostPath(std::string_view dos_name, const std::string& base = "");

// The host path for a file to be created: the folders resolved as above, the last part as given.
// Nothing when a folder is missing.
std::optional<std::string> HostPathForNewFile(std::string_view dos_name,
                                              const std::string& base = "");

}  // namespace vellumor
