#include "engine/input/editor.h"

#include <algorithm>

#include "engine/engine.h"

namespace vellumor {

using namespace dos_keys;

namespace {

constexpr uint8_t kBlank = 32;

}  // namespace

int16_t Editor::Width() const {
  // Eight columns stay free behind the line. A column count that InitVideo refused (and the
  // player continued with) still leaves at least one editable position inside CmdLine.
  const int width = static_cast<int>(e.services.Columns) - 8;
  return static_cast<int16_t>(std::clamp(width, 1, kLineLength));
}

bool Editor::LineIsBlank() const {
  return std::all_of(CmdLine.begin(), CmdLine.end(), [](uint8_t c) { return c == kBlank; });
}

void Editor::ClearLine() {
  CmdLine.fill(kBlank);
  CursorPos = 0;
}

void Editor::BlankHiddenPart() {
  std::fill(CmdLine.begin() + Width(), CmdLine.end(), kBlank);
}

void Editor::Redraw() {
  BlankHiddenPart();
  Services& sv = e.services;
  const int16_t width = Width();
  sv.PutChar('\r');
  sv.PutStr(std::string_view(reinterpret_cast<const char*>(CmdLine.data()), width));
  sv.PutRepeated('\b', width - CursorPos);
}

int16_t Editor::EndPosition() const {
  const int16_t last = static_cast<int16_t>(Width() - 1);
  int16_t end = 0;
  for (int16_t i = 0; i < kLineLength; ++i) {
    if (CmdLine[i] != kBlank) end = static_cast<int16_t>(i + 1);
  }
  // The cursor cannot stand behind the last position, so it stays on a character there.
  return std::min(end, last);
}

void Editor::LoadHistoryLine(uint16_t index) {
  if (index >= kHistoryLines) {
    CmdLine.fill(kBlank);
  } else {
    CmdLine = History[index];
  }
  BlankHiddenPart();
}

void Editor::ClearHistory() {
  for (auto& line : History) line.fill(0);
  ++HistoryChanges;
}

void Editor::StoreInHistory() {
  auto equal = [this](const std::array<uint8_t, kLineLength>& line) {
    for (int i = 0; i < kLineLength; ++i) {
      if (FoldCase(line[i]) != FoldCase(CmdLine[i])) return false;
    }
    return true;
  };
  // The line that makes room: an equal one (ignoring letter case), else the oldest.
  int drop = 0;
  for (int d = kHistoryLines - 1; d >= 0; --d) {
    if (equal(History[d])) {
      drop = d;
      break;
    }
  }
  // The newest line entered again as it stands changes nothing.
  if (drop == kHistoryLines - 1 && History[drop] == CmdLine) return;
  for (int d = drop; d < kHistoryLines - 1; ++d) History[d] = History[d + 1];
  History[kHistoryLines - 1] = CmdLine;
  ++HistoryChanges;
}

void Editor::BuildWordList() {
  WordCount = 0;
  for (int pos = 0; pos < kLineLength; ++pos) {
    if (CmdLine[pos] == kBlank || (pos > 0 && CmdLine[pos - 1] != kBlank)) continue;
    int len = 0;
    while (pos + len < kLineLength && CmdLine[pos + len] != kBlank) ++len;
    WordStart[WordCount] = static_cast<uint16_t>(pos);
    WordLen[WordCount] = static_cast<uint16_t>(len);
    ++WordCount;
  }
}

void Editor::EnterLine() {
  e.services.Sweep();
  if (LineIsBlank()) {
    // Only the prompt can stand on the screen; history keeps no empty lines.
    if (CursorPos == 0) e.services.PutStr(" \b");
  } else {
    StoreInHistory();
  }
  BuildWordList();
}

void Editor::FKey(uint16_t n) {
  FKeyEnter = 0;
  if (e.layout.FKeysPos == 0) return;

  Reader& r = e.reader;
  Strings& s = e.strings;
  const int32_t kept_position = r.GetTextPos();
  r.SetTextPos(e.layout.FKeysPos);
  s.ClearStr();
  s.AddToStr('F');
  if (n >= 10) s.AddToStr('1');
  s.AddToStr(static_cast<uint8_t>('0' + n % 10));
  s.AddToStr('=');
  if (e.layout.FindKey(s.Str.data(), s.StrLen) == 0) {
    r.SetTextPos(kept_position);
    return;
  }

  Services& sv = e.services;
  CmdLine.fill(kBlank);
  sv.PutChar('\r');
  sv.PutRepeated(kBlank, e.services.Columns - 1);
  sv.PutChar('\r');
  CursorPos = 0;
  for (;;) {
    const uint8_t ch = r.GetChar();
    if (ch == ';') break;
    if (ch == '!') {
      FKeyEnter = 1;
      break;
    }
    if (ch == '[' || ch == kEndOfText) {
      e.errors.ReportError("voif FKey(byte)", "Unexpected end of part.", 0);
      break;
    }
    CmdLine[CursorPos] = ch;
    ++CursorPos;
    sv.PutChar(ch);
    if (CursorPos == kFKeyTextLimit) {
      e.errors.ReportError("voif FKey(byte)", "Too long text.", 0);
      break;
    }
  }
  r.SetTextPos(kept_position);
}

bool Editor::HandleExtendedKey(uint8_t scan_code) {
  Services& sv = e.services;
  const int16_t last = static_cast<int16_t>(Width() - 1);
  if ((scan_code >= kF1 && scan_code <= kF10) || scan_code == kF11 || scan_code == kF12) {
    // F1 to F10, then F11 and F12, whose scan codes stand apart.
    FKey(static_cast<uint16_t>(scan_code >= kF11 ? scan_code - kF11 + 11 : scan_code - kF1 + 1));
    // A text runs past the editable part only on a screen narrower than 39 columns.
    CursorPos = std::min(CursorPos, last);
    if (FKeyEnter) return true;
    Redraw();
    return false;
  }
  switch (scan_code) {
    case kLeft:
      sv.PutChar(CmdLine[CursorPos]);
      sv.PutStr("\b\b");
      if (CursorPos > 0) {
        --CursorPos;
      } else {
        sv.Beep();
      }
      return false;
    case kRight:
      if (CursorPos < last) {
        sv.PutChar(CmdLine[CursorPos]);
        ++CursorPos;
      } else {
        sv.Beep();
        Redraw();
      }
      return false;
    case kHome:
      sv.PutChar(CmdLine[CursorPos]);
      sv.PutChar('\r');
      CursorPos = 0;
      return false;
    case kEnd:
      CursorPos = EndPosition();
      break;
    case kIns:
      for (int16_t i = last; i > CursorPos; --i) CmdLine[i] = CmdLine[i - 1];
      CmdLine[CursorPos] = kBlank;
      break;
    case kDel:
      for (int i = CursorPos; i < kLineLength - 1; ++i) CmdLine[i] = CmdLine[i + 1];
      break;
    case kUp:
      if (HistoryIndex == 0) break;
      if (History[HistoryIndex - 1][0] == 0) {
        sv.Beep();
        break;
      }
      --HistoryIndex;
      LoadHistoryLine(HistoryIndex);
      CursorPos = EndPosition();
      break;
    case kDown:
      if (HistoryIndex >= kHistoryLines) {
        sv.Beep();
        break;
      }
      ++HistoryIndex;
      LoadHistoryLine(HistoryIndex);
      CursorPos = EndPosition();
      break;
    default:
      break;
  }
  Redraw();
  return false;
}

void Editor::EditLine() {
  Services& sv = e.services;
  HistoryIndex = kHistoryLines;
  ClearLine();
  Redraw();
  for (;;) {
    if (CursorPos == 0 && LineIsBlank()) sv.PutStr(">\b");
    const uint8_t byte = sv.ReadKey(KeyWait::Command);
    const int16_t last = static_cast<int16_t>(Width() - 1);
    if (byte >= 32) {
      CmdLine[CursorPos] = byte;
      ++CursorPos;
      if (CursorPos > last) {
        CursorPos = last;
        sv.Beep();
        Redraw();
      }
    } else if (byte == kCharEnter || byte == '\n') {
      break;
    } else if (byte == kCharBackspace) {
      if (CursorPos == 0) {
        sv.Beep();
        continue;
      }
      sv.PutStr(" \b");
      if (CursorPos == last) {
        CmdLine[CursorPos] = kBlank;
        sv.PutStr("  \b\b");
      }
      --CursorPos;
      CmdLine[CursorPos] = kBlank;
    } else if (byte == kCharEsc) {
      ClearLine();
      Redraw();
    } else if (byte == 0) {
      sv.PutStr("\b \b");
      const uint8_t scan_code = sv.ReadKey();
      sv.PutStr("\b \b");
      if (HandleExtendedKey(scan_code)) break;
    } else {
      Redraw();
    }
  }
  EnterLine();
}

}  // namespace vellumor
