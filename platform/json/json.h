// The little JSON that the protocol needs: flat objects of strings, numbers and booleans in, and
// strings escaped for the objects written out.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

// `text` in double quotes, escaped; UTF-8 passes as it stands.
std::string JsonString(std::string_view text);

// A value of a flat object: strings as their text, numbers and true/false/null as written.
struct JsonValue {
  bool is_string = false;
  std::string text;
};

// One object on a line, without nesting; nothing, and `error` filled, when it is not one.
std::optional<std::map<std::string, JsonValue>> ParseJsonObject(std::string_view line,
                                                                std::string* error = nullptr);

// Bytes as base64 (RFC 4648, with padding), and back; nothing for text that is no such base64.
std::string Base64(const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> FromBase64(std::string_view text);

}  // namespace vellumor
