#include "engine/script/places.h"

#include <algorithm>
#include <array>

#include "engine/engine.h"

namespace vellumor {

namespace {
bool EndsPlaceName(uint8_t c) {
  return c == ' ' || c == ';' || c == '[' || c == kEndOfText;
}
}  // namespace

void Places::ClearGC() {
  for (GCEntry& entry : GC) entry.Len = 0;
}

namespace {
// The last eight (or fewer) of `length` bytes, with a to z as capitals, in one number.
uint64_t FoldedTail(const uint8_t* name, int length) {
  uint64_t tail = 0;
  for (int i = std::max(0, length - 8); i < length; ++i) tail = tail << 8 | FoldCase(name[i]);
  return tail;
}
}  // namespace

int32_t Places::FindInGC() {
  const Strings& s = e.strings;
  // The name with a to z as capitals, once for all entries.
  std::array<uint8_t, 32> name{};
  const int length = std::min<int>(s.StrLen, static_cast<int>(name.size()));
  for (int i = 0; i < length; ++i) name[i] = FoldCase(s.Str[i]);
  const uint64_t tail = FoldedTail(name.data(), length);
  for (const GCEntry& entry : GC) {
    if (entry.Len == 0 || entry.Len != s.StrLen || entry.Tail != tail) continue;
    // Only the first 32 bytes of a name are kept. A longer entry can only be a bracketed name of
    // exactly 33 bytes (a longer one is never found in the file), whose last byte is the "]".
    const int kept = std::min<int>(entry.Len, static_cast<int>(entry.Name.size()));
    bool equal = true;
    // From the end: names of one length mostly differ in their last letters ("[P11]", "[P12]").
    for (int i = kept - 1; i >= 0 && equal; --i) equal = FoldCase(entry.Name[i]) == name[i];
    if (equal) return entry.Pos;
  }
  return 0;
}

void Places::AddToGC(int32_t position) {
  const Strings& s = e.strings;
  for (int i = kEntries - 1; i > 0; --i) GC[i] = GC[i - 1];
  GCEntry& entry = GC[0];
  entry.Len = s.StrLen;
  entry.Pos = position;
  if (s.StrLen > entry.Name.size()) {
    e.errors.ReportError("void AddToGC(long)", "Too long string.", 2);
  }
  // After Continue the name is kept as far as it fits: nothing beyond the entry is written.
  const size_t n = std::min<size_t>(s.StrLen, entry.Name.size());
  std::copy_n(s.Str.begin(), n, entry.Name.begin());
  entry.Tail = FoldedTail(entry.Name.data(), static_cast<int>(n));
}

void Places::GoTo() {
  Reader& r = e.reader;
  Strings& s = e.strings;
  const Interpreter& in = e.interpreter;
  s.ClearStr();
  s.AddToStr('[');
  for (;;) {
    const uint8_t ch = FoldCase(r.GetChar());
    if (EndsPlaceName(ch)) break;
    s.AddToStr(ch);
  }
  r.StepBack();
  const int32_t resume = r.TextPos;
  s.AddToStr(']');

  // A branch being passed over while playing only has its name read.
  if (in.DryRun && !in.CheckingSyntax) return;

  if (const int32_t cached = FindInGC()) {
    if (!in.DryRun) PlacePos = cached;
    return;
  }

  // Start a twentieth of the file before the go command: a place a little before it or anywhere
  // behind it is found in one scan, and the whole file is searched only when that fails.
  const int32_t length = r.GetTextLength();
  const int32_t start = resume - length / 20;
  r.TextPos = start < 0 ? 0 : start;
  int32_t found = e.layout.FindSection(s.Str.data(), s.StrLen);
  if (found == 0) {
    r.TextPos = 0;
    found = e.layout.FindSection(s.Str.data(), s.StrLen);
    r.TextPos = resume;
    if (found == 0) e.errors.ReportError("void GoTo()", "Position not found.", 0);
  }
  if (found != 0) {
    AddToGC(found);
    if (!in.DryRun) PlacePos = found;
  }
  r.TextPos = resume;
}

void Places::ResetGame() {
  ClearGC();
  e.variables.ResetVariables();
  e.reader.TextPos = e.layout.InfoPos;
  if (e.layout.FindKey("STARTPOSITION=") == 0) {
    e.errors.ReportError("void ResetGame()", "No start position.", 1);
  }
  GoTo();
  e.interpreter.Dead = 0;
  e.interpreter.Won = 0;
}

}  // namespace vellumor
