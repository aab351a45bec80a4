#include "platform/json/json.h"

#include <cstdio>

#include "platform/pc/code_pages.h"

namespace vellumor {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<std::map<std::string, JsonValue>> Object(std::string* error) {
    std::map<std::string, JsonValue> object;
    SkipBlanks();
    if (!Take('{')) return Fail(error, "a JSON object must begin with {");
    SkipBlanks();
    if (Take('}')) return End(object, error);
    for (;;) {
      SkipBlanks();
      std::string key;
      if (!String(key)) return Fail(error, "a name in double quotes was expected");
      SkipBlanks();
      if (!Take(':')) return Fail(error, "':' was expected after a name");
      SkipBlanks();
      JsonValue value;
      if (Peek() == '"') {
        value.is_string = true;
        if (!String(value.text)) return Fail(error, "a string is not closed or badly escaped");
      } else {
        while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ' ') {
          value.text += text_[at_++];
        }
        if (value.text.empty() || value.text[0] == '{' || value.text[0] == '[') {
          return Fail(error, "only strings, numbers and true or false are understood as values");
        }
      }
      object[key] = value;
      SkipBlanks();
      if (Take('}')) return End(object, error);
      if (!Take(',')) return Fail(error, "',' or '}' was expected");
    }
  }

 private:
  std::optional<std::map<std::string, JsonValue>> End(std::map<std::string, JsonValue>& object,
                                                      std::string* error) {
    SkipBlanks();
    if (at_ != text_.size()) return Fail(error, "text follows the object");
    return object;
  }
  static std::nullopt_t Fail(std::string* error, const char* message) {
    if (error != nullptr) *error = message;
    return std::nullopt;
  }
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++at_;
    return true;
  }
  void SkipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n')) {
      ++at_;
    }
  }
  bool Hex4(uint32_t& value) {
    if (at_ + 4 > text_.size()) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }
  bool String(std::string& out) {
    if (!Take('"')) return false;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      const char escaped = Peek();
      ++at_;
      switch (escaped) {
        case '"':
        case '\\':
        case '/':
          out += escaped;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t unit = 0;
          if (!Hex4(unit)) return false;
          if (unit >= 0xD800 && unit < 0xDC00) {
            uint32_t low = 0;
            if (!Take('\\') || !Take('u') || !Hex4(low) || low < 0xDC00 || low >= 0xE000) {
              return false;
            }
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(out, static_cast<char32_t>(unit));
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

std::optional<std::map<std::string, JsonValue>> ParseJsonObject(std::string_view line,
                                                                std::string* error) {
  return Parser(line).Object(error);
}

}  // namespace vellumor
