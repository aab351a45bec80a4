// Game text files as the tool sees them: read through the engine's reader on an emulated PC
// that shows nothing, so the tool deciphers and computes codes exactly as the engine does.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace vellumor::tool {

// Bad input: the message is one line, without the program's name.
struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using GameKey = std::array<uint8_t, 4>;

struct GameFile {
  std::string plain;                    // every byte of the file, deciphered
  GameKey key{};                        // from the first four bytes, as the engine derives it
  bool header_ok = false;               // the plain text begins with "TEXTFILE"
  std::string code_field;               // the eight bytes behind the header
  std::optional<uint32_t> stored_code;  // the code field as a number; none when it is not hex
  uint32_t computed_code = 0;
};

// Reads the game text file at `path` (a host path). Throws ToolError when it cannot be read or
// is shorter than the header with its code field (16 bytes).
GameFile ReadGameFile(const std::string& path);

// The bytes of `plain` enciphered with `key`, as they stand in a file.
std::string EncipherGameText(std::string plain, const GameKey& key);

// `plain` with `code` in its code field, as eight upper-case hexadecimal digits.
std::string WithCode(std::string plain, uint32_t code);

// Eight hexadecimal digits as a key, the first two giving its first byte. Throws ToolError.
GameKey ParseKey(const std::string& hex);
GameKey RandomKey();
std::string KeyText(const GameKey& key);

// Writes `bytes` to the host file `path`. Throws ToolError.
void WriteHostFile(const std::string& path, const std::string& bytes);

// The code as the engine prints it: "%08X".
std::string CodeText(uint32_t code);

}  // namespace vellumor::tool
