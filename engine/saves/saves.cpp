#include "engine/saves/saves.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace vellumor {

namespace {

constexpr std::string_view kHeader = "SAVEGAME\r\nName=";  // 15 bytes; the name follows
constexpr std::string_view kPlaceLine = "\r\nPlace=";
// The new saved game is written under a scratch name first and renamed to its own name only when
// it is complete, so that a SAVE that fails half-way never costs the player the older saved game.
// The extension keeps it out of the directory search even if it is ever left behind.
constexpr const char* kScratchExtension = ".$$$";

// The file work of one command: in the save folder (Pc::EnterSaveFolder), under its lock
// (Pc::LockFolder).
class SaveFolderWork {
 public:
  explicit SaveFolderWork(Pc& pc)
      : pc_(pc), entered_(pc.EnterSaveFolder()), held_(pc.LockFolder()) {}
  ~SaveFolderWork() {
    if (held_) pc_.UnlockFolder();
    pc_.LeaveSaveFolder();
  }
  SaveFolderWork(const SaveFolderWork&) = delete;
  SaveFolderWork& operator=(const SaveFolderWork&) = delete;
  bool Entered() const { return entered_; }
  bool Held() const { return held_; }

 private:
  Pc& pc_;
  bool entered_;
  bool held_;
};

bool EqualIgnoringCase(const uint8_t* a, std::string_view b) {
  for (size_t i = 0; i < b.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(static_cast<uint8_t>(b[i]))) return false;
  }
  return true;
}

std::string_view NameOf(const std::array<uint8_t, 13>& name) {
  return std::string_view(reinterpret_cast<const char*>(name.data()),
                          strnlen(reinterpret_cast<const char*>(name.data()), name.size()));
}

// The file name of a save name: its letters and digits, blanks as '_', at most 8 of them.
// "my game" gives MY_GAME.TSG, "a/b" AB.TSG, punctuation alone _.TSG.
void MakeFileName(const uint8_t* name, uint16_t length, std::array<uint8_t, 13>& file) {
  size_t n = 0;
  for (uint16_t i = 0; i < length; ++i) {
    const uint8_t c = FoldCase(name[i]);
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if ((keep || c == ' ') && n < 8) file[n++] = keep ? c : '_';
  }
  if (n == 0) file[n++] = '_';
  std::memcpy(&file[n], ".TSG", 5);
}

// Counts a file name up: GAME.TSG becomes GAME___1.TSG, GAME___9.TSG becomes GAME__10.TSG.
// Returns false when no name is left (eight '9' after counting has begun).
bool CountUp(std::array<uint8_t, 13>& file, bool& counted) {
  size_t n = 0;
  while (n < 8 && file[n] != '.') ++n;
  for (; n < 8; ++n) file[n] = '_';
  int p = 7;
  for (;;) {
    if (p < 0) {
      if (counted) return false;
      file[0] = '_';
      break;
    }
    const uint8_t c = file[p];
    if (c >= '0' && c <= '8') {
      file[p] = static_cast<uint8_t>(c + 1);
      break;
    }
    if (c == '9') {
      file[p] = '0';
      --p;
      continue;
    }
    file[p] = '1';
    break;
  }
  counted = true;
  std::memcpy(&file[8], ".TSG", 5);
  return true;
}

}  // namespace

void DecipherSaveText(uint8_t* bytes, size_t length) {
  std::array<uint8_t, 4> key{};
  for (size_t j = 0; j < 4 && j < length; ++j) key[j] = bytes[j] ^ static_cast<uint8_t>("SAVE"[j]);
  for (size_t i = 0; i < length; ++i) bytes[i] ^= key[i % 4];
}

SaveTextParts ReadSaveTextParts(const uint8_t* text, size_t length) {
  SaveTextParts parts;
  using Fault = SaveTextParts::Fault;
  for (size_t i = 0; i + kPlaceLine.size() <= length; ++i) {
    if (EqualIgnoringCase(&text[i], "\r\nPLACE=")) {
      parts.place_start = i + kPlaceLine.size();
      break;
    }
  }
  for (size_t i = parts.place_start; parts.place_start != 0 && i + 1 < length; ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n') {
      parts.place_end = i;
      break;
    }
  }
  if (parts.place_start == 0 || parts.place_end == 0) {
    parts.fault = Fault::NoPlace;
    return parts;
  }

  // Each '=' behind the place line gives the next variable its value; only the order counts.
  // The engine ends every value with a line end, and every line: a file that lacks one was cut
  // short, and the variables behind the cut would silently start over. A last line of blanks or
  // control bytes alone (an editor's padding, a DOS end-of-file mark) is no cut.
  size_t line_start = parts.place_end + 2;
  for (size_t i = parts.place_end + 1; i < length; ++i) {
    if (text[i] == '\n' && text[i - 1] == '\r') line_start = i + 1;
    if (text[i] != '=') continue;
    const uint8_t digit = i + 1 < length ? text[i + 1] : kEndOfText;
    if (digit != '0' && digit != '1') {
      parts.fault = Fault::BadValue;
      return parts;
    }
    if (i + 3 >= length || text[i + 2] != '\r' || text[i + 3] != '\n') {
      parts.fault = Fault::CutShort;
    }
    if (parts.value_count < parts.values.size()) {
      parts.values[parts.value_count] = static_cast<uint16_t>(digit - '0');
    }
    ++parts.value_count;
  }
  for (size_t i = line_start; i < length; ++i) {
    if (text[i] > ' ') parts.last_line_open = true;
  }
  return parts;
}

void Saves::ReadSaveFile() {
  Strings& s = e.strings;
  s.ClearStr();
  const int handle = e.pc.OpenRead(NameOf(FoundName));
  if (handle >= 0) {
    const int32_t n = e.pc.ReadFile(handle, s.Str.data(), Strings::kStrLimit);
    // A file that fills the whole buffer may hold more: it is not taken for a saved game.
    if (n > 0 && n < Strings::kStrLimit) s.StrLen = static_cast<uint16_t>(n);
    DecipherSaveText(s.Str.data(), s.StrLen);
  }
  s.AddToStr(kEndOfText);
  if (handle >= 0) e.pc.CloseFile(handle);
}

void Saves::TakeFoundName(const FindData& found) {
  FoundName.fill(0);
  std::memcpy(FoundName.data(), found.name.data(), std::min<size_t>(found.name.size(), 12));
}

bool Saves::TextHoldsName(const uint8_t* name, uint16_t length) const {
  const Strings& s = e.strings;
  const size_t text_length = s.StrLen - 1u;  // without the end mark
  if (kHeader.size() + length >= text_length) return false;
  bool equal = s.Str[kHeader.size() + length] == '\r';
  for (uint16_t i = 0; i < length && equal; ++i) {
    equal = FoldCase(s.Str[kHeader.size() + i]) == FoldCase(name[i]);
  }
  return equal;
}

uint16_t Saves::FindSave(const uint8_t* name, uint16_t length) {
  // Normally one file holds a save name. Should two (the older not yet removed when a SAVE was
  // cut off), the newer is the player's last save.
  std::array<uint8_t, 13> newest{};
  int64_t newest_ns = 0;
  bool found_any = false;
  FindData found;
  for (bool more = e.pc.FindFirst("*.tsg", 0, found); more; more = e.pc.FindNext(found)) {
    TakeFoundName(found);
    ReadSaveFile();
    if (!TextHoldsName(name, length)) continue;
    if (!found_any || found.written_ns > newest_ns) {
      newest = FoundName;
      newest_ns = found.written_ns;
      found_any = true;
    }
  }
  if (!found_any) return 0;
  if (FoundName != newest) {
    FoundName = newest;
    ReadSaveFile();
  }
  return TextHoldsName(name, length) ? 1 : 0;
}

void Saves::ListSaves() {
  Services& sv = e.services;
  // The lines are gathered under the folder's lock and shown after it, since showing them may
  // wait for a key at the bottom of the screen.
  std::vector<std::string> lines;
  std::vector<std::string> names;  // the save names listed so far, in capitals
  const auto list_here = [&] {
    FindData found;
    for (bool more = e.pc.FindFirst("*.tsg", 0, found); more; more = e.pc.FindNext(found)) {
      TakeFoundName(found);
      ReadSaveFile();
      const Strings& s = e.strings;
      const size_t text_length = s.StrLen - 1u;
      if (text_length < kHeader.size() || !EqualIgnoringCase(s.Str.data(), "SAVEGAME\r\nNAME=")) {
        lines.push_back("! " + std::string(NameOf(FoundName)));
        continue;
      }
      // A copy of a save made by hand holds the same name: the name is listed once.
      std::string name;
      for (size_t i = kHeader.size(); i < text_length && s.Str[i] != '\r'; ++i) {
        name += static_cast<char>(FoldCase(s.Str[i]));
      }
      if (std::find(names.begin(), names.end(), name) != names.end()) continue;
      names.push_back(name);
      std::string line = "  ";
      const int limit = sv.Columns - 5;
      for (int i = 0; i < limit; ++i) {
        const uint8_t c = s.Str[kHeader.size() + i];
        if (c < 32 || c > 127) break;
        line += static_cast<char>(c);
      }
      lines.push_back(line);
    }
  };
  bool listed_elsewhere = false;
  {
    SaveFolderWork work(e.pc);
    listed_elsewhere = work.Entered() && !e.pc.SaveFolder().empty();
    list_here();
  }
  // The saved games a game folder that cannot be written holds of its own (as LOAD finds them).
  if (listed_elsewhere) list_here();
  if (lines.empty()) {
    e.loader.ShowInfo("DIRNO=");
    NameSaveFolder();
    return;
  }
  e.loader.ShowInfo("DIR=");
  sv.CountLine();
  for (const std::string& line : lines) {
    sv.PutStr(line);
    sv.PutStr("\n");
    sv.CountLine();
  }
  NameSaveFolder();
}

void Saves::NameSaveFolder() {
  const std::string& folder = e.pc.SaveFolder();
  if (folder.empty()) return;
  e.services.PutStr("(The saved games of this game are kept in " + folder +
                    ", since its own folder cannot be written.)\n");
  e.services.CountLine();
}

void Saves::DeleteSave() {
  const Matcher& m = e.matcher;
  const uint16_t length = m.CmdLength > 5 ? static_cast<uint16_t>(m.CmdLength - 5) : 0;
  bool found = false;
  bool deleted = false;
  {
    SaveFolderWork work(e.pc);
    // Of several files of the name (a copy made by hand) the newest goes; the next stands.
    found = FindSave(&m.Cmd[4], length) != 0;
    deleted = found && e.pc.DeleteFile(NameOf(FoundName));
    if (deleted) e.pc.CommitFolder();
  }
  if (!deleted) e.services.Beep();
  e.loader.ShowInfo(!found ? "DELMISS=" : !deleted ? "DELBAD=" : "DELOK=");
  if (!found) NameSaveFolder();
}

void Saves::QuickSave() {
  if (LastSaveLength == 0) {
    e.services.Beep();
    e.loader.ShowInfo("QSMISS=");
    return;
  }
  e.matcher.Cmd = LastSaveCmd;
  e.matcher.CmdLength = LastSaveLength;
  SaveGame();
}

void Saves::SaveGame() {
  Matcher& m = e.matcher;
  Strings& s = e.strings;
  Reader& r = e.reader;
  Services& sv = e.services;
  // The game's message on the screen; why, in the host's words, beside it.
  auto fail = [&](const std::string& why) {
    sv.Beep();
    e.loader.ShowInfo("SAVEBAD=");
    const std::string& folder = e.pc.SaveFolder();
    e.pc.Note("vellumor: the game could not be saved in " +
              (folder.empty() ? std::string("the game's folder") : folder) + ": " + why);
  };

  LastSaveCmd = m.Cmd;
  LastSaveLength = m.CmdLength;
  const uint8_t* name = &m.Cmd[5];
  const uint16_t length = m.CmdLength > 6 ? static_cast<uint16_t>(m.CmdLength - 6) : 0;

  // The text is made first: its reports may wait for the player, which must not happen while the
  // folder is locked.
  const uint32_t overflows = s.StrOverflows;
  s.ClearStr();
  for (char c : kHeader) s.AddToStr(static_cast<uint8_t>(c));
  for (uint16_t i = 0; i < length; ++i) s.AddToStr(FoldCase(name[i]));
  for (char c : kPlaceLine) s.AddToStr(static_cast<uint8_t>(c));

  // The place is known only by its position behind the "]" of its section header; the name is
  // read back from the game text.
  r.TextPos = e.places.PlacePos;
  for (;;) {
    r.StepBack();
    r.StepBack();
    if (r.TextPos < 8) {
      e.errors.ReportError("void SaveGame()", "Error searching for place name.", 0);
      break;
    }
    if (r.GetChar() == '[') break;
  }
  for (;;) {
    const uint8_t c = r.GetChar();
    if (c == ']') break;
    s.AddToStr(c);
    if (c <= 32) {
      e.errors.ReportError("void SaveGame()", "Error reading place name.", 0);
      break;
    }
  }
  s.AddToStr('\r');
  s.AddToStr('\n');
  VariableLines(true);

  // A text that overflowed Str has lost its beginning, and one that fills it is never read back:
  // either would cost the player the older save of this name for a file that LOAD cannot use.
  if (s.StrOverflows != overflows || s.StrLen > kMostSaveText) {
    fail(
        "the saved game would be longer than the engine can read back (vellumor-tool check "
        "warns about such a game)");
    return;
  }

  // The key is the time of day; with Shift held the file is written plain, for reading by eye.
  const DosTime now = e.pc.GetTime();
  const uint8_t key[4] = {now.hour, now.minute, now.second, now.hundredths};
  const bool plain = sv.ShiftHeld() != 0;
  if (!plain) {
    for (uint16_t i = 0; i < s.StrLen; ++i) s.Str[i] ^= key[i % 4];
  }
  // Finding the older save reads the files into Str.
  std::vector<uint8_t> text(s.Str.begin(), s.Str.begin() + s.StrLen);

  std::string why;
  if (!WriteSaveFile(name, length, text, why)) {
    fail(why);
    return;
  }
  e.loader.ShowInfo(plain ? "SAVENENC=" : "SAVEOK=");
  NameSaveFolder();
}

bool Saves::WriteSaveFile(const uint8_t* name, uint16_t length, const std::vector<uint8_t>& text,
                          std::string& why) {
  // Another engine playing in this folder waits while this one finds, writes and renames.
  SaveFolderWork work(e.pc);
  // The system's words for a failed step, with the file it concerns.
  auto failed = [&](std::string_view file) {
    const std::string error = e.pc.LastFileError();
    why = std::string(file) + ": " + (error.empty() ? "the system refused it" : error);
    return false;
  };
  if (!work.Entered()) return failed("the folder cannot be made");
  if (work.Held()) RemoveLeftOverScratchFiles();

  // The older file of this save name is replaced only once the new one is safely on the disk;
  // until then its name counts as free, so that it is normally given to the new file again.
  std::array<uint8_t, 13> old_file{};
  const bool has_old = FindSave(name, length) != 0;
  if (has_old) old_file = FoundName;

  // A name is taken by anything of that name, also a folder or a device, which a saved game
  // cannot replace.
  constexpr uint8_t kAnyEntry = kAttrHidden | kAttrSystem | kAttrDirectory;
  std::array<uint8_t, 13> file{};
  MakeFileName(name, length, file);
  bool counted = false;
  for (;;) {
    FindData found;
    const bool taken = e.pc.FindFirst(NameOf(file), kAnyEntry, found) &&
                       !(has_old && NameOf(file) == NameOf(old_file));
    if (!taken) break;
    if (!CountUp(file, counted)) {
      why = "every file name for this save name is taken";
      return false;
    }
  }

  // A scratch file of this engine's own: another engine's SAVE in this folder never touches it.
  std::string scratch;
  const int handle = e.pc.CreateUnique(kScratchExtension, scratch);
  if (handle < 0) return failed("a new file");
  const bool complete = e.pc.WriteFile(handle, text.data(), static_cast<uint16_t>(text.size())) ==
                            static_cast<int32_t>(text.size()) &&
                        e.pc.CommitFile(handle);
  const bool closed = e.pc.CloseFile(handle);
  // DIR, LOAD and DEL know saved games only through the directory search: in a folder that can
  // be written but not listed, the file would be saved and never seen again.
  FindData listed;
  if (!complete || !closed) {
    failed(scratch);
    e.pc.DeleteFile(scratch);
    return false;
  }
  if (!e.pc.FindFirst(scratch, 0, listed)) {
    why = "the folder cannot be listed, so the saved game would never be found again";
    e.pc.DeleteFile(scratch);
    return false;
  }
  if (!e.pc.RenameFile(scratch, NameOf(file))) {
    failed(NameOf(file));
    e.pc.DeleteFile(scratch);
    return false;
  }
  if (has_old && NameOf(file) != NameOf(old_file) && !e.pc.DeleteFile(NameOf(old_file))) {
    failed(NameOf(old_file));
    // Two files of one save name would leave LOAD to pick one: keep the older as it was.
    e.pc.DeleteFile(NameOf(file));
    return false;
  }
  // The rename lasts only once the folder's entries are on the disk too.
  return e.pc.CommitFolder() || failed("the folder");
}

void Saves::RemoveLeftOverScratchFiles() {
  std::vector<std::string> left_over;
  FindData found;
  for (bool more = e.pc.FindFirst(std::string("*") + kScratchExtension, 0, found); more;
       more = e.pc.FindNext(found)) {
    if (e.pc.IsLeftOverUnique(found.name)) left_over.push_back(found.name);
  }
  for (const std::string& scratch : left_over) e.pc.DeleteFile(scratch);
}

uint32_t Saves::VariableLines(bool store) {
  Reader& r = e.reader;
  uint32_t length = 0;
  const auto add = [&](uint8_t c) {
    ++length;
    if (store) e.strings.AddToStr(c);
  };
  if (e.layout.VariablesPos == 0) return 0;
  // The variables as the game text declares them, each with its current value: LOAD takes the
  // values by their order alone.
  r.TextPos = e.layout.VariablesPos;
  size_t k = 0;
  bool line_open = false;
  for (;;) {
    const uint8_t c = r.GetNonBlank();
    if (c == '[' || c == kEndOfText) break;
    add(c);
    line_open = true;
    if (c != '=') continue;
    const uint16_t value = k < e.variables.VarValue.size() ? e.variables.VarValue[k] : 0;
    ++k;
    add(static_cast<uint8_t>('0' + value));
    add('\r');
    add('\n');
    line_open = false;
    r.GetNonBlank();  // the start value written in the game text
  }
  // Text behind the last value (which the section should not hold) still gets its line end:
  // LOAD takes a last line without one for a file cut short.
  if (line_open) {
    add('\r');
    add('\n');
  }
  return length;
}

uint32_t Saves::SaveTextLength(uint16_t name_length, uint16_t place_length) {
  const int32_t kept = e.reader.TextPos;
  const uint32_t variables = VariableLines(false);
  e.reader.TextPos = kept;
  return static_cast<uint32_t>(kHeader.size() + name_length + kPlaceLine.size() + place_length + 2 +
                               variables);
}

void Saves::LoadGame() {
  Matcher& m = e.matcher;
  Strings& s = e.strings;
  Reader& r = e.reader;
  LastSaveCmd = m.Cmd;
  LastSaveLength = m.CmdLength;
  const uint16_t length = m.CmdLength > 6 ? static_cast<uint16_t>(m.CmdLength - 6) : 0;
  bool found = false;
  {
    SaveFolderWork work(e.pc);
    found = FindSave(&m.Cmd[5], length) != 0;
  }
  // A game folder that cannot be written may still hold saved games of its own (from before it
  // became read-only, or copied with the game): a name not saved since is loaded from there.
  if (!found && !e.pc.SaveFolder().empty()) found = FindSave(&m.Cmd[5], length) != 0;
  if (!found) {
    e.services.Beep();
    e.loader.ShowInfo("LOADMISS=");
    NameSaveFolder();
    return;
  }

  // The whole saved game is checked before anything of the game changes, so that a saved game
  // that cannot be used leaves the game exactly as it was.
  const int32_t kept_pos = r.TextPos;
  auto bad = [&] {
    r.TextPos = kept_pos;
    e.services.Beep();
    e.loader.ShowInfo("LOADBAD=");
  };

  const SaveTextParts parts = ReadSaveTextParts(s.Str.data(), s.StrLen - 1u);
  // An open last line is a cut only where a value can be missing behind it: with a value for
  // every variable it is text that the section holds behind its last value, as saves written
  // before such text got its own line end have it.
  if (parts.fault != SaveTextParts::Fault::None ||
      (parts.last_line_open && parts.value_count < e.variables.VarCount)) {
    bad();
    return;
  }

  // The section search sees at most 33 characters: a longer bracketed name is never found.
  std::array<uint8_t, Layout::kWindow> section{};
  const size_t section_length = parts.place_end - parts.place_start + 2;
  if (section_length > section.size()) {
    bad();
    return;
  }
  section[0] = '[';
  std::memcpy(&section[1], &s.Str[parts.place_start], section_length - 2);
  section[section_length - 1] = ']';
  r.TextPos = 0;
  const int32_t place = e.layout.FindSection(section.data(), static_cast<uint16_t>(section_length));
  // The other sections have no description to show and no patterns to try: every command would
  // end at "Bad command.".
  const bool is_place = place != 0 && !e.layout.IsFixedSection(place);
  if (!is_place) {
    bad();
    return;
  }

  // The saved game is sound: the game starts over and takes its place and values, ending in the
  // state a fresh start followed by the loading gives (empty place cache, the text of the saved
  // game in Str).
  std::array<uint8_t, sizeof(s.Str)> text{};
  const uint16_t kept_length = s.StrLen;
  std::memcpy(text.data(), s.Str.data(), kept_length);
  TakeState(place, parts.values.data(), std::min(parts.value_count, parts.values.size()));
  std::memcpy(s.Str.data(), text.data(), kept_length);
  s.StrLen = kept_length;
  r.TextPos = 0;
  e.layout.FindSection(section.data(), static_cast<uint16_t>(section_length));
  Loaded = 1;
  e.loader.ShowInfo("LOADOK=");
}

void Saves::TakeState(int32_t place, const uint16_t* values, size_t count) {
  e.places.ResetGame();
  e.places.PlacePos = place;
  for (size_t k = 0; k < count && k < e.variables.VarValue.size(); ++k) {
    e.variables.VarValue[k] = values[k];
  }
}

}  // namespace vellumor
