/*
 * Converts game text between UTF-8 and a code page's bytes, and reports letters that cannot cross.
 * ToCodePage settles the encoding first, asking LooksLikeUtf8 when it is Auto; text not taken as
 * UTF-8 passes through untouched. Otherwise it walks the text once, decoding with DecodeUtf8 and
 * looking each letter up in a reverse table built for that call. Bad input doesn't stop the walk:
 * it becomes '?' plus a problem with its position, which ProblemLine formats. CodePageToUtf8 goes
 * the other way.
 */
#include "tools/source_text.h"

#include <array>
#include <optional>

#include "platform/pc/code_pages.h"
#include "tools/game_file.h"

namespace vellumor::tool {
namespace {

// The well-formed UTF-8 sequence at `at`: its length and code point, or length 0.
struct Decoded {
  size_t length = 0;
  char32_t code_point = 0;
};

// Bytes past the end read as 0, which is below every continuation range, so a sequence cut off by
// the end of the text fails the range check below instead of reading out of bounds.
Decoded DecodeUtf8(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
  };
  const unsigned first = byte(0);
  size_t length = 0;
  char32_t code_point = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only spell ASCII in two bytes.
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    code_point = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    code_point = first & 0x0F;
    // Only the second byte has a narrowed range. E0 A0 80 is U+0800, the first code point that
    // needs three bytes; anything lower would be an overlong form.
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;  // no surrogates
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    code_point = first & 0x07;
    if (first == 0xF0) low = 0x90;
    // F4 8F BF BF is U+10FFFF, the last code point.
    if (first == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  for (size_t i = 1; i < length; ++i) {
    const unsigned next = byte(i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return {};
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
    code_point = (code_point << 6) | (next & 0x3F);
  }
  return {length, code_point};
}

std::string HexOf(char32_t code_point) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  // Four digits up to U+FFFF, six beyond: 0xE9 gives "00E9", 0x1F600 gives "01F600".
  for (int shift = code_point > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) {
    hex += kDigits[(code_point >> shift) & 0xF];
  }
  return hex;
}

// The letters of a code page's upper half by code point.
class UpperHalfIndex {
 public:
  explicit UpperHalfIndex(uint16_t code_page) {
    for (int byte = 128; byte < 256; ++byte) {
      const char32_t letter = CodePageToUnicode(code_page, static_cast<uint8_t>(byte));
      // The stored bytes are 128 and up, so 0 is free to mean "no such letter".
      if (letter < slots_.size()) slots_[letter] = static_cast<uint8_t>(byte);
    }
  }
  // 0 when the page lacks the letter.
  uint8_t ByteOf(char32_t code_point) const {
    return code_point < slots_.size() ? slots_[code_point] : 0;
  }

 private:
  std::array<uint8_t, 0x2600> slots_{};  // every letter of the three pages lies below U+2600
};

}  // namespace

SourceEncoding ParseEncoding(const std::string& name) {
  if (name == "utf-8" || name == "utf8" || name == "UTF-8") return SourceEncoding::Utf8;
  if (name == "code-page" || name == "cp") return SourceEncoding::CodePage;
  if (name == "auto") return SourceEncoding::Auto;
  throw ToolError("--encoding takes utf-8, code-page or auto, not \"" + name + "\"");
}

bool LooksLikeUtf8(std::string_view text) {
  bool any = false;
  for (size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const Decoded decoded = DecodeUtf8(text, at);
    if (decoded.length == 0) return false;
    any = true;
    at += decoded.length;
  }
  return any;
}

CodePageText ToCodePage(std::string source, uint16_t code_page, SourceEncoding encoding) {
  CodePageText out;
  const bool utf8 = encoding == SourceEncoding::Utf8 ||
                    (encoding == SourceEncoding::Auto && LooksLikeUtf8(source));
  if (!utf8) {
    out.bytes = std::move(source);
    return out;
  }
  out.from_utf8 = true;
  const UpperHalfIndex index(code_page);
  std::string_view text = source;
  // Dropped before counting starts, so column 1 is the first character after the mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  out.bytes.reserve(text.size());
  int line = 1;
  int column = 1;
  for (size_t at = 0; at < text.size(); ++column) {
    const char c = text[at];
    if (static_cast<unsigned char>(c) < 0x80) {
      out.bytes.push_back(c);
      ++at;
      if (c == '\n') {
        ++line;
        // The loop's own ++column still runs on continue and makes this 1.
        column = 0;
      }
      continue;
    }
    const Decoded decoded = DecodeUtf8(text, at);
    if (decoded.length == 0) {
      out.problems.push_back(
          {line, column,
           "byte " + std::to_string(static_cast<unsigned char>(c)) + " is not UTF-8"});
      out.bytes.push_back('?');
      // Skips one byte, not a whole sequence, so decoding picks up again at the next good
      // character. E2 82 followed by "A" gives two problems, then the "A".
      ++at;
      continue;
    }
    const uint8_t byte = index.ByteOf(decoded.code_point);
    if (byte == 0) {
      out.problems.push_back({line, column,
                              "the letter '" + std::string(text.substr(at, decoded.length)) +
                                  "' (U+" + HexOf(decoded.code_point) + ") is not in code page " +
                                  std::to_string(code_page)});
      out.bytes.push_back('?');
    } else {
      out.bytes.push_back(static_cast<char>(byte));
    }
    at += decoded.length;
  }
  return out;
}

std::string CodePageToUtf8(std::string_view text, uint16_t code_page) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    // Runs of ASCII in one go.
    size_t end = at;
    while (end < text.size() && static_cast<uint8_t>(text[end]) < 0x80) ++end;
    out.append(text.substr(at, end - at));
    // The text ended within an ASCII run, so there is no high byte at `end` to convert.
    if (end == text.size()) break;
    AppendUtf8(out, CodePageToUnicode(code_page, static_cast<uint8_t>(text[end])));
    at = end + 1;
  }
  return out;
}

std::string ProblemLine(const std::string& file, const SourceProblem& problem) {
  return file + ":" + std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": " +
         problem.text;
}

}  // namespace vellumor::tool
