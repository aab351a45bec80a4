#include "engine/script/texts.h"

#include <algorithm>

#include "engine/engine.h"

namespace vellumor {

namespace {

// One letter and what a mark makes of it under code pages 437, 852 and 867; 0 leaves it as it is.
struct AccentRow {
  uint8_t letter;
  uint8_t cp437;
  uint8_t cp852;
  uint8_t cp867;
};

constexpr AccentRow kAcute[] = {
    {'a', 0xA0, 0xA0, 0xA0}, {'e', 0x82, 0x82, 0x82}, {'i', 0xA1, 0xA1, 0xA1},
    {'o', 0xA2, 0xA2, 0xA2}, {'u', 0xA3, 0xA3, 0xA3}, {'y', 0, 0xEC, 0x98},
    {'A', 0, 0xB5, 0x8F},    {'E', 0x90, 0x90, 0x90}, {'I', 0, 0xD6, 0x8B},
    {'O', 0, 0xE0, 0x95},    {'U', 0, 0xE9, 0x97},    {'Y', 0, 0xED, 0x9D},
};

// The caron; on u and U it is the ring above. Code page 437 has none of these letters.
constexpr AccentRow kCaron[] = {
    {'c', 0, 0x9F, 0x87}, {'d', 0, 0xD4, 0x83}, {'e', 0, 0xD8, 0x88}, {'n', 0, 0xE5, 0xA4},
    {'r', 0, 0xFD, 0xA9}, {'s', 0, 0xE7, 0xA8}, {'t', 0, 0x9C, 0x9F}, {'u', 0, 0x85, 0x96},
    {'z', 0, 0xA7, 0x91}, {'C', 0, 0xAC, 0x80}, {'D', 0, 0xD2, 0x85}, {'E', 0, 0xB7, 0x89},
    {'N', 0, 0xD5, 0xA5}, {'R', 0, 0xFC, 0x9E}, {'S', 0, 0xE6, 0x9B}, {'T', 0, 0x9B, 0x86},
    {'U', 0, 0xDE, 0xA6}, {'Z', 0, 0xA6, 0x92},
};

template <size_t N>
uint8_t Accented(const AccentRow (&table)[N], uint8_t letter, uint16_t code_page) {
  for (const AccentRow& row : table) {
    if (row.letter != letter) continue;
    const uint8_t value = code_page == 852 ? row.cp852 : code_page == 867 ? row.cp867 : row.cp437;
    return value != 0 ? value : letter;
  }
  return letter;
}

}  // namespace

void Texts::AddTextChar(uint8_t c) {
  if (c == ' ' && e.strings.StrLen == 0) return;
  e.strings.AddToStr(c);
}

void Texts::ReadText() {
  Reader& r = e.reader;
  Strings& s = e.strings;
  Errors& errors = e.errors;
  const char* kWhere = "void ReadText()";

  if (r.GetNonBlank() != '(')
    errors.ReportError(kWhere, "Bad text specification (no initial '(').", 0);
  // Passages whose condition holds are read as texts of their own whose end mark is taken off
  // again; `depth` counts those that are open, so nesting costs no stack.
  int depth = 0;
  const auto end_text = [&]() {
    AddTextChar(kEndOfText);
    if (depth == 0) return true;
    if (s.StrLen > 0) --s.StrLen;
    --depth;
    return false;
  };

  for (;;) {
    const uint8_t ch = r.GetChar();
    switch (ch) {
      case ')':
        if (end_text()) return;
        break;
      case kEndOfText:
        errors.ReportError(kWhere, "Unexpected end of file.", 1);
        if (end_text()) return;
        break;
      case '(':
      case '[':
      case ']':
      case '{':
      case '}':
        errors.ReportError(kWhere, "Bad character.", 0);
        break;
      case '`':
        if (s.StrLen > 0)
          s.Str[s.StrLen - 1] = Accented(kAcute, s.Str[s.StrLen - 1], e.settings.CodePage);
        break;
      case '~':
        if (s.StrLen > 0)
          s.Str[s.StrLen - 1] = Accented(kCaron, s.Str[s.StrLen - 1], e.settings.CodePage);
        break;
      case '\\': {
        const uint8_t control = FoldCase(r.GetChar());
        if (control >= '0' && control <= '9') {
          AddTextChar('\\');
          AddTextChar(control);
        } else if (control == 'L') {
          AddTextChar('(');
        } else if (control == 'R') {
          AddTextChar(')');
        } else if (control == '?') {
          if (e.variables.Evaluate()) {
            if (r.GetNonBlank() != '(') {
              errors.ReportError(kWhere, "Bad text specification (no initial '(').", 0);
            }
            ++depth;
          } else {
            SkipPassage();
          }
        } else {
          errors.ReportError(kWhere, "Bad control character.", 0);
          if (control == ')' && end_text()) return;
        }
        break;
      }
      default:
        AddTextChar(ch);
        break;
    }
  }
}

void Texts::SkipPassage() {
  Reader& r = e.reader;
  if (r.GetNonBlank() != '(') {
    e.errors.ReportError("void ReadText()", "Bad text specification (no initial '(').", 0);
  }
  // Markup means nothing here: only the parentheses are counted.
  int depth = 1;
  while (depth > 0) {
    const uint8_t ch = r.GetChar();
    if (ch == kEndOfText || ch == '[') {
      e.errors.ReportError("void ReadText()", "Unexpected end of part.", 0);
      return;
    }
    if (ch == '(') ++depth;
    if (ch == ')') --depth;
  }
}

void Texts::PrintText() {
  Services& sv = e.services;
  const auto& str = e.strings.Str;
  // One column at least, so that every word is printed and the loop ends.
  const uint16_t columns = std::max<uint16_t>(e.services.Columns, 1);
  // The end of the buffer counts as an end mark: nothing is read past it.
  const auto at = [&](size_t i) { return i < str.size() ? str[i] : kEndOfText; };

  sv.CountLine();
  uint16_t column = 0;
  bool line_broken = false;
  size_t pos = 0;
  while (at(pos) != kEndOfText) {
    uint16_t n = 0;
    while (at(pos + n) != ' ' && at(pos + n) != '\\' && at(pos + n) != kEndOfText) ++n;
    if (n > columns) {
      e.errors.ReportError("void PrintText(char*)", "Too long word.", 0);
      // The word is cut: its first `columns` characters fill a line, the rest is the next word.
      n = columns;
      if (column < columns) {
        sv.PutChar('\n');
        sv.CountLine();
      }
      column = 0;
    }
    if (column + n > columns || column >= columns) {
      line_broken = false;
      if (column < columns) sv.PutChar('\n');
      sv.CountLine();
      column = 0;
      continue;
    }
    for (uint16_t i = 0; i < n; ++i) sv.PutChar(at(pos + i));
    column = static_cast<uint16_t>(column + n);
    if (n != 0) {
      line_broken = false;
      if (column < columns) {
        sv.PutChar(' ');
        ++column;
      }
    }
    pos += n;
    if (at(pos) == '\\') {
      const uint8_t digit = at(pos + 1);
      const uint16_t indent = (digit >= '0' && digit <= '9') ? digit - '0' : 0;
      if ((column > 0 && column < columns) || line_broken) {
        sv.PutChar('\n');
        sv.CountLine();
      }
      sv.PutRepeated(' ', indent);
      column = indent;
      line_broken = true;
      pos += (digit >= '0' && digit <= '9') ? 2 : 1;
    } else if (at(pos) == ' ') {
      ++pos;
    }
  }
  if (column < columns) sv.PutChar('\n');
}

void Texts::ShowText() {
  e.strings.ClearStr();
  ReadText();
  if (!e.interpreter.DryRun) PrintText();
}

}  // namespace vellumor
