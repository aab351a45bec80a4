/*
 * Opens the game text, derives its key, checks the header, notes where the fixed sections begin
 * and reads the external program's name. The order matters: the length must be set before the
 * first GetChar, which ends the program when it is 0, and the key before anything is deciphered.
 * InfoPos must be known before ShowInfo or ShowInfoOr is called, as both search from there and
 * then put TextPos back.
 */
#include "engine/textfile/loader.h"

#include <cstring>

#include "engine/engine.h"

namespace vellumor {

namespace {
constexpr const char* kWhere = "void InitText()";
// The reports about the game text file as a whole, which a front end can explain to the player.
constexpr ReportCause kTextFile = ReportCause::TextFile;
}  // namespace

void Loader::InitText() {
  Reader& r = e.reader;
  Layout& layout = e.layout;
  Errors& errors = e.errors;

  e.services.InitVideo();

  const char* name = reinterpret_cast<const char*>(e.settings.TextFileName.data());
  r.TextFile = static_cast<int16_t>(e.pc.OpenRead(name, /*deny_write=*/true));
  // Blocks still held from a file opened earlier would otherwise be served as this one's text.
  r.ClearCache();
  if (r.TextFile < 0) {
    errors.ReportError(kWhere,
                       "Error opening text file. Possibly bad file specification in SETUP.INI.", 1,
                       kTextFile);
  }

  const int32_t length = e.pc.SeekFile(r.TextFile, 0, SeekFrom::End);
  // Without a length there is no text: reading then ends the program instead of scanning an
  // unreadable file of 4 GB, one report per block.
  r.TextLength = length < 0 ? 0 : static_cast<uint32_t>(length);
  if (length < 0) errors.ReportError(kWhere, "Error reading length of text file.", 1, kTextFile);

  if (e.pc.SeekFile(r.TextFile, 0, SeekFrom::Start) < 0) {
    errors.ReportError(kWhere, "Error setting position in text file.", 1, kTextFile);
  }

  uint8_t stored[4] = {0, 0, 0, 0};
  // Read straight from the file, not through the reader, whose key is made from these very bytes.
  const int32_t got = e.pc.ReadFile(r.TextFile, stored, 4);
  if (got < 0) errors.ReportError(kWhere, "Error reading text file.", 1, kTextFile);
  if (got != 4) errors.ReportError(kWhere, "Bad text file (too short).", 1, kTextFile);
  // The key is chosen so that these four bytes decipher to "TEXT"; in the header check below, it
  // is the "FILE" half that can fail.
  r.DeriveKey(stored);

  r.SetTextPos(0);
  static constexpr char kHeader[] = "TEXTFILE";
  bool header_ok = true;
  // All eight characters are read even after a mismatch, which is reported once.
  for (int i = 0; i < 8; ++i) {
    const uint8_t ch = r.GetChar();
    if (header_ok && ch != static_cast<uint8_t>(kHeader[i])) {
      errors.ReportError(kWhere, "Bad header.", 1, kTextFile);
      header_ok = false;
    }
  }

  layout.InfoPos = layout.FindSection("[INFO]");
  if (layout.InfoPos == 0) errors.ReportError(kWhere, "No info part.", 1, kTextFile);

  // FindSection left TextPos just behind "[INFO]", so this search covers that section and gives 0
  // at the next "[".
  if (layout.FindKey("NAME=") != 0) {
    e.services.BeginTrace();
    e.services.PutRepeated('=', e.services.Columns);
    e.services.EndTrace();
    ShowInfo("NAME=");
    e.services.BeginTrace();
    e.services.PutRepeated('=', e.services.Columns);
    e.services.EndTrace();
  }

  struct Section {
    const char* header;
    int32_t* position;
  } const sections[] = {
      {"[VARIABLES]", &layout.VariablesPos}, {"[FIRSTDO]", &layout.FirstDoPos},
      {"[LASTDO]", &layout.LastDoPos},       {"[EQUALWORDS]", &layout.EqualWordsPos},
      {"[FKEYS]", &layout.FKeysPos},
  };
  for (const Section& section : sections) {
    // Each search starts from the top, so the sections may stand in any order; an absent one
    // leaves its position at 0, without a report.
    r.SetTextPos(0);
    *section.position = layout.FindSection(section.header);
  }

  r.SetTextPos(layout.InfoPos);
  ExtExe.fill(0);
  if (layout.FindKey("EXTEXE=") == 0) return;
  // The name runs to the first blank; anything else is part of it, the end mark included.
  for (size_t stored_count = 0;;) {
    // GetChar turns tabs and line ends into blanks, so the end of the line ends the name too.
    uint8_t ch = r.GetChar();
    ch = FoldCase(ch);
    if (ch == ' ') return;
    ExtExe[stored_count++] = ch;
    // Fifteen characters pass without a report; the sixteenth is stored, reported and ends the
    // reading. The last 4 of the 20 bytes stay 0 and terminate the name.
    if (stored_count == kExtExeLimit) {
      errors.ReportError(kWhere, "Too long external exe.", 0);
      return;
    }
  }
}

void Loader::ShowInfo(const uint8_t* key, uint16_t length) {
  Reader& r = e.reader;
  const int32_t kept = r.GetTextPos();
  r.SetTextPos(e.layout.InfoPos);
  if (e.layout.FindKey(key, length) != 0) e.texts.ShowText();
  r.SetTextPos(kept);
}

void Loader::ShowInfo(std::string_view key) {
  ShowInfo(reinterpret_cast<const uint8_t*>(key.data()), static_cast<uint16_t>(key.size()));
}

void Loader::ShowInfoOr(std::string_view key, std::string_view otherwise) {
  Reader& r = e.reader;
  const int32_t kept = r.GetTextPos();
  r.SetTextPos(e.layout.InfoPos);
  if (e.layout.FindKey(key) != 0) {
    e.texts.ShowText();
  } else {
    e.services.PutStr(otherwise);
  }
  r.SetTextPos(kept);
}

}  // namespace vellumor
