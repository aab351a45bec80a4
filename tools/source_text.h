// Game texts as authors write them today, in UTF-8, and as the engine reads them, in the bytes
// of the code page that SETUP.INI names (437, 852 or 867). Line ends are kept, so the lines of
// the engine's reports are the lines of the source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor::tool {

// How a game text is read. Auto takes a text as UTF-8 when it holds a byte above 127 and every
// such byte belongs to a well-formed UTF-8 sequence; any other text (ASCII only, or with a byte
// that UTF-8 cannot hold, as code page texts have) is taken as the code page's bytes.
enum class SourceEncoding { Auto, Utf8, CodePage };

// "utf-8" (or "utf8"), "code-page" (or "cp"), "auto". Throws ToolError.
SourceEncoding ParseEncoding(const std::string& name);

// True when `text` holds a byte above 127 and all of them form well-formed UTF-8 sequences.
bool LooksLikeUtf8(std::string_view text);

// A character of the source that the code page cannot show, or a byte that is not UTF-8.
struct SourceProblem {
  int line = 0;    // 1 and up
  int column = 0;  // in characters, 1 and up
  std::string text;
};

struct CodePageText {
  std::string bytes;  // what the engine reads
  bool from_utf8 = false;
  std::vector<SourceProblem> problems;  // each stands as '?' in `bytes`
};

// `source` in the bytes of `code_page`. A UTF-8 byte order mark at the start is dropped.
CodePageText ToCodePage(std::string source, uint16_t code_page, SourceEncoding encoding);

// The bytes of a code page text as UTF-8: bytes above 127 become their letters, every other
// byte stays as it is.
std::string CodePageToUtf8(std::string_view text, uint16_t code_page);

// "FILE:LINE:COLUMN: TEXT".
std::string ProblemLine(const std::string& file, const SourceProblem& problem);

}  // namespace vellumor::tool
