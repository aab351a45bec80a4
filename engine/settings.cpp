#include "engine/settings.h"

#include <cstring>
#include <string>

#include "engine/engine.h"

namespace vellumor {

namespace {

bool StartsWith(const uint8_t* line, const char* key) {
  return std::strncmp(reinterpret_cast<const char*>(line), key, std::strlen(key)) == 0;
}

}  // namespace

void Settings::InitSetupIni() {
  Services& sv = e.services;
  sv.InitVideo();
  sv.StartVideoMode = sv.VideoMode;
  e.editor.ClearHistory();
  IniFile = e.pc.OpenRead("SETUP.INI");
  if (IniFile < 0)
    e.errors.ReportError("void InitSetupIni()", "Error opening SETUP.INI.", 1,
                         ReportCause::SetupIniUnreadable);
  if (!StartsWith(GetIniLine(), "SETUPINI")) {
    e.errors.ReportError("void InitSetupIni()", "Bad SETUP.INI (no initial line).", 0);
  }
  for (;;) {
    uint8_t* line = GetIniLine();
    if (line[0] == kEndOfText) break;
    SetupLine(line);
  }
  if (TextFileName[0] == 0) {
    e.errors.ReportError("void InitSetupIni()", "No file specification in SETUP.INI.", 1,
                         ReportCause::NoTextFileNamed);
  }
  if (!e.pc.CloseFile(IniFile))
    e.errors.ReportError("void InitSetupIni()", "Error closing SETUP.INI.", 0);
  IniFile = -1;
}

uint8_t* Settings::GetIniLine() {
  Strings& s = e.strings;
  s.ClearStr();
  bool at_end = false;
  for (;;) {
    uint8_t byte = 0;
    const int32_t n = e.pc.ReadFile(IniFile, &byte, 1);
    if (n < 0) {
      e.errors.ReportError("char* GetIniLine()", "Error reading SETUP.INI.", 1,
                           ReportCause::SetupIniUnreadable);
      continue;
    }
    if (n == 0) {
      s.AddToStr(kEndOfText);
      at_end = true;
      break;
    }
    byte = FoldCase(byte);
    if (byte == 10) break;
    s.AddToStr(byte);
  }
  // A line must end with its carriage return. One that lacks it (the last line of the file, or
  // a line ended by a line feed alone) ends where it stops, so SetupLine never runs past it.
  bool ended = false;
  for (uint16_t i = 0; i < s.StrLen && !ended; ++i) ended = s.Str[i] == 13;
  if (!ended) {
    if (at_end && s.StrLen > 1) {
      s.Str[s.StrLen - 1] = 13;  // a lone 26 stays: it marks the end of the file
    } else {
      s.Str[s.StrLen] = 13;  // the buffer has room behind StrLen, which never passes 16368
    }
  }
  return s.Str.data();
}

void Settings::SetupLine(uint8_t* line) {
  Services& sv = e.services;
  uint8_t* cr = line;
  while (*cr != 13) ++cr;  // GetIniLine ends every line with one
  while (cr > line && (cr[-1] == ' ' || cr[-1] == '\t')) --cr;
  *cr = 13;
  auto value_is = [&](const char* key, const char* value) {
    return std::strncmp(reinterpret_cast<const char*>(line) + std::strlen(key), value,
                        std::strlen(value)) == 0;
  };
  auto print_video = [&] {
    sv.BeginTrace();
    sv.Print("  video mode %02X, columns %d, rows %d\n", sv.VideoMode, sv.Columns, sv.Rows);
    sv.EndTrace();
  };

  if (StartsWith(line, "FILE=")) {
    *cr = 0;
    const size_t length = std::strlen(reinterpret_cast<const char*>(line));
    if (length > 63) e.errors.ReportError("void SetupLine()", "Bad file specification.", 2);
    // The name field holds 64 bytes: a longer name is cut, never copied past it.
    const size_t copied = std::min<size_t>(length - 5, TextFileName.size() - 1);
    std::memcpy(TextFileName.data(), line + 5, copied);
    TextFileName[copied] = 0;
    // Put together by hand: a start that formats nothing keeps printf's code out of memory.
    sv.BeginTrace();
    sv.PutStr("  text file " + std::string(reinterpret_cast<const char*>(TextFileName.data())) +
              "\n");
    sv.EndTrace();
  } else if (StartsWith(line, "CODEPAGE=DETECT\r")) {
    CodePage = sv.QueryCodePage();
    DetectCodePage = 1;
    sv.BeginTrace();
    sv.Print("  code page %d detected\n", CodePage);
    sv.EndTrace();
    // The screen must show the accented letters of the code page the game prints in.
    e.pc.SetDisplayCodePage(CodePage);
  } else if (StartsWith(line, "CODEPAGE=")) {
    if (value_is("CODEPAGE=", "437\r")) {
      CodePage = 437;
    } else if (value_is("CODEPAGE=", "852\r")) {
      CodePage = 852;
    } else if (value_is("CODEPAGE=", "867\r")) {
      CodePage = 867;
    } else {
      e.errors.ReportError("void SetupLine(char*)", "Bad code page specification.", 0);
    }
    DetectCodePage = 0;
    sv.BeginTrace();
    sv.Print("  code page %d\n", CodePage);
    sv.EndTrace();
    e.pc.SetDisplayCodePage(CodePage);
  } else if (StartsWith(line, "SOUND=")) {
    if (value_is("SOUND=", "ON\r")) {
      SoundOn = 1;
    } else if (value_is("SOUND=", "OFF\r")) {
      SoundOn = 0;
    } else {
      e.errors.ReportError("void SetupLine(char*)", "Bad sound specification.", 0);
    }
    sv.BeginTrace();
    sv.Print("  sound %s\n", SoundOn ? "on" : "off");
    sv.EndTrace();
  } else if (StartsWith(line, "VIDEOMODE=DEFAULT\r")) {
    sv.SetVideoMode(sv.StartVideoMode);
    print_video();
  } else if (StartsWith(line, "VIDEOMODE=")) {
    const uint32_t mode = e.strings.GetHex(line + 10, 2);
    if (mode < 0x80) {
      sv.SetVideoMode(static_cast<uint16_t>(mode));
    } else {
      e.errors.ReportError("void SetupLine(char*)", "Bad videomode specification.", 0);
    }
    print_video();
  } else if (StartsWith(line, "DEBUG=")) {
    if (value_is("DEBUG=", "ON\r")) {
      DebugOn = 1;
    } else if (value_is("DEBUG=", "OFF\r")) {
      DebugOn = 0;
    } else {
      e.errors.ReportError("void SetupLine(char*)", "Bad debug specification.", 0);
    }
    sv.BeginTrace();
    sv.Print("  debug %s\n", DebugOn ? "on" : "off");
    sv.EndTrace();
  } else if (line[0] != '#' && line[0] != 13 && line[0] != kEndOfText) {
    e.errors.ReportError("void SetupLine(char*)", "Bad line.", 0);
  }
}

}  // namespace vellumor
