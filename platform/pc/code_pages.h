// The code pages the programs print in (437, 852 and 867, the Czech page also known as
// Kamenicky or KEYBCS2), as Unicode: for front ends that show the screen on a Unicode display
// and take typed letters from one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vellumor {

class TextScreen;

// Code page 437 is used for every code page number other than 852 and 867.
//
// Bytes 1 to 31 and 127 are the glyphs that the VGA font shows for them in every code page
// (a smiling face, hearts, arrows...); byte 0 is U+0000, which a display shows as a blank.
char32_t CodePageToUnicode(uint16_t code_page, uint8_t byte);

// The byte of `code_page` that shows `code_point`, or nothing when the page lacks it. Where a
// glyph of bytes 1 to 31 also stands in the upper half (the section sign of 852 and 867), the
// upper half's byte is the answer, since that is the printable letter.
std::optional<uint8_t> UnicodeToCodePage(uint16_t code_page, char32_t code_point);

// Appends `code_point` to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t code_point);

// The text of a screen in UTF-8, from its first to its last row that holds anything, each row
// without its trailing blanks and ended by "\n": what a front end leaves behind on the host's
// own terminal when the program ends, as the screen stayed behind a DOS program.
std::string ScreenTextInUtf8(const TextScreen& screen, uint16_t code_page);

}  // namespace vellumor
