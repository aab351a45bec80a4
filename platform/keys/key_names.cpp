/*
 * Translates between brace notation and keys in both directions over a single table, so a name
 * that parses is also the name printed. Parsing walks the text once from left to right: a brace
 * starts a name or an escaped brace, and anything else is decoded as one UTF-8 character. Shift is
 * handled apart from the table because it yields a state token, not a key. Nothing is kept between
 * calls.
 */
#include "platform/keys/key_names.h"

#include <cstdint>

#include "platform/pc/dos_keys.h"

namespace vellumor {
namespace {

struct NamedKey {
  const char* name;
  // Zero marks a key that has no character and is told apart by its scan code alone.
  uint8_t character;
  uint8_t scan_code;
};

// Enter, Esc and Backspace are ordinary characters to DOS; the scan codes are the BIOS's own.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", dos_keys::kCharEnter, 0x1C},
    {"Esc", dos_keys::kCharEsc, 0x01},
    {"Backspace", dos_keys::kCharBackspace, 0x0E},
    {"Up", 0, dos_keys::kUp},
    {"Down", 0, dos_keys::kDown},
    {"Left", 0, dos_keys::kLeft},
    {"Right", 0, dos_keys::kRight},
    {"Home", 0, dos_keys::kHome},
    {"End", 0, dos_keys::kEnd},
    {"Ins", 0, dos_keys::kIns},
    {"Del", 0, dos_keys::kDel},
    {"F1", 0, dos_keys::kF1},
    {"F2", 0, dos_keys::kF2},
    {"F3", 0, dos_keys::kF3},
    {"F4", 0, dos_keys::kF4},
    {"F5", 0, dos_keys::kF5},
    {"F6", 0, dos_keys::kF6},
    {"F7", 0, dos_keys::kF7},
    {"F8", 0, dos_keys::kF8},
    {"F9", 0, dos_keys::kF9},
    {"F10", 0, dos_keys::kF10},
    {"F11", 0, dos_keys::kF11},
    {"F12", 0, dos_keys::kF12},
};

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII letters only, so the result does not depend on the locale.
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// Decodes one UTF-8 sequence at `text[at]`; returns its length (at least 1).
size_t DecodeUtf8(std::string_view text, size_t at, char32_t& code_point) {
  const auto lead = static_cast<uint8_t>(text[at]);
  size_t length = 1;
  char32_t value = lead;
  if (lead >= 0xF0 && lead < 0xF5) {
    length = 4;
    value = lead & 0x07;
  } else if (lead >= 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0x80) {
    code_point = 0xFFFD;
    return 1;
  }
  // Keeps the loop below from reading past the end of the text. Using up one byte lets the caller
  // go on: a final E2 82 gives two U+FFFD, one for each byte.
  if (at + length > text.size()) {
    code_point = 0xFFFD;
    return 1;
  }
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) {
      code_point = 0xFFFD;
      return 1;
    }
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
    value = value << 6 | (next & 0x3F);
  }
  code_point = value;
  return length;
}

}  // namespace

std::optional<std::vector<KeyToken>> ParseKeyText(std::string_view text, KeyTextError* error) {
  std::vector<KeyToken> tokens;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '{') {
      // Must come before the search for a closing brace: "{{F1}" is the five characters of {F1}
      // and a brace less, typed as text, not the F1 key.
      if (at + 1 < text.size() && text[at + 1] == '{') {
        tokens.push_back(KeyToken{KeyToken::Kind::Text, U'{', {}});
        at += 2;
        continue;
      }
      const size_t close = text.find('}', at);
      if (close == std::string_view::npos) {
        if (error != nullptr) *error = {at, "a brace that is not closed (write {{ for a brace)"};
        return std::nullopt;
      }
      const std::string_view name = text.substr(at + 1, close - at - 1);
      KeyToken token;
      bool known = false;
      if (EqualIgnoringCase(name, "Shift")) {
        token.kind = KeyToken::Kind::ShiftDown;
        known = true;
      }
      for (const auto& named : kNamedKeys) {
        if (known || !EqualIgnoringCase(name, named.name)) continue;
        token.kind = KeyToken::Kind::Key;
        token.key.character = named.character;
        token.key.scan_code = named.scan_code;
        known = true;
      }
      if (!known) {
        if (error != nullptr) *error = {at, "unknown key name {" + std::string(name) + "}"};
        return std::nullopt;
      }
      // An empty name, "{}", never gets here, as it matches no entry.
      tokens.push_back(token);
      at = close + 1;
      continue;
    }
    KeyToken token;
    at += DecodeUtf8(text, at, token.code_point);
    tokens.push_back(token);
  }
  return tokens;
}

std::string KeyName(const Key& key) {
  for (const auto& named : kNamedKeys) {
    // A key with a character is matched without its scan code, since KeyDecoder emits Enter, Esc
    // and Backspace with scan code 0.
    const bool match = key.character == 0 ? named.character == 0 && named.scan_code == key.scan_code
                                          : named.character == key.character;
    if (match) return std::string("{") + named.name + "}";
  }
  return "";
}

}  // namespace vellumor
