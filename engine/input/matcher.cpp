#include "engine/input/matcher.h"

#include <algorithm>

#include "engine/engine.h"

namespace vellumor {

namespace {

constexpr uint8_t kBlank = 32;

bool EqualIgnoringCase(const uint8_t* a, const uint8_t* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

}  // namespace

void Matcher::MakeCmd() {
  const Editor& ed = e.editor;
  CmdLength = 0;
  // One byte stays free for the end mark. Only a line wider than any screen could need it.
  auto append = [this](uint8_t c) {
    if (CmdLength < kCmdSize - 1) Cmd[CmdLength++] = c;
  };
  for (uint16_t i = 0; i < ed.WordCount; ++i) {
    for (uint16_t k = 0; k < ed.WordLen[i]; ++k) append(ed.CmdLine[ed.WordStart[i] + k]);
    append(kBlank);
  }
  if (CmdLength > 0 && Cmd[CmdLength - 1] == kBlank) --CmdLength;
  Cmd[CmdLength++] = kEndOfText;
}

bool Matcher::SubstitutionAllowed() const {
  // The save name behind SAVE, LOAD and DEL is the player's own and stays as typed.
  static constexpr uint8_t kSave[] = {'S', 'A', 'V', 'E', ' '};
  static constexpr uint8_t kLoad[] = {'L', 'O', 'A', 'D', ' '};
  static constexpr uint8_t kDel[] = {'D', 'E', 'L', ' '};
  if (CmdLength > 6 &&
      (EqualIgnoringCase(Cmd.data(), kSave, 5) || EqualIgnoringCase(Cmd.data(), kLoad, 5))) {
    return false;
  }
  return !(CmdLength > 5 && EqualIgnoringCase(Cmd.data(), kDel, 4));
}

uint8_t Matcher::ReadItem(bool into_str2, bool alternative) {
  Reader& r = e.reader;
  Strings& s = e.strings;
  const uint8_t* text = into_str2 ? s.Str2.data() : s.Str.data();
  const uint16_t& len = into_str2 ? s.Str2Len : s.StrLen;
  uint8_t ch = 0;
  for (;;) {
    ch = r.GetChar();
    if (ch == '=' || (alternative && ch == ';')) break;
    if (ch == '[' || ch == kEndOfText) {
      e.errors.ReportError("void EqualWords()", "Unexpected end of part.", 0);
      break;
    }
    if (ch == kBlank && len == 0) continue;
    if (into_str2) {
      s.AddToStr2(ch);
    } else {
      s.AddToStr(ch);
    }
  }
  if (len > 0 && text[len - 1] == kBlank) {
    if (into_str2) {
      --s.Str2Len;
    } else {
      --s.StrLen;
    }
  }
  return ch;
}

void Matcher::Substitute(bool& allowed) {
  const Strings& s = e.strings;
  const int alt_len = s.StrLen;
  const int rep_len = s.Str2Len;
  for (int i = 0; i + alt_len < kCmdSize; ++i) {
    const int after = i + alt_len;
    // Nothing matches from here on: the rest lies past the command's end (which moves only
    // with a match), or substitution is off for good.
    if (after >= CmdLength || !allowed) break;
    if (i > 0 && Cmd[i - 1] != kBlank) continue;
    if (Cmd[after] != kBlank && Cmd[after] != kEndOfText) continue;
    if (!EqualIgnoringCase(Cmd.data() + i, s.Str.data(), alt_len)) continue;

    if (rep_len < alt_len) {
      const int diff = alt_len - rep_len;
      for (int k = after; k < kCmdSize; ++k) Cmd[k - diff] = Cmd[k];
      CmdLength = static_cast<uint16_t>(CmdLength - diff);
    } else if (rep_len > alt_len) {
      const int diff = rep_len - alt_len;
      for (int k = kCmdSize - 1 - diff; k >= after; --k) Cmd[k + diff] = Cmd[k];
      CmdLength = static_cast<uint16_t>(CmdLength + diff);
    }
    const int copied = std::min(rep_len, kCmdSize - i);
    std::copy_n(s.Str2.begin(), copied, Cmd.begin() + i);
    // What was pushed past the last byte is lost; the command still ends with its end mark.
    if (CmdLength > kCmdSize) {
      CmdLength = kCmdSize;
      Cmd[kCmdSize - 1] = kEndOfText;
    }
    if (!SubstitutionAllowed()) allowed = false;
  }
}

void Matcher::EqualWords() {
  if (e.layout.EqualWordsPos == 0) return;
  Reader& r = e.reader;
  Strings& s = e.strings;
  // A game text opened anew may say other synonyms.
  if (known_generation_ != r.FileGeneration || known_length_ != r.TextLength) {
    known_rewrites_.clear();
    synonyms_.clear();
    synonyms_known_ = false;
    known_generation_ = r.FileGeneration;
    known_length_ = r.TextLength;
  }
  std::string typed(reinterpret_cast<const char*>(Cmd.data()), CmdLength);
  if (const auto known = known_rewrites_.find(typed); known != known_rewrites_.end()) {
    const KnownRewrite& k = known->second;
    Cmd = k.cmd;
    CmdLength = k.cmd_length;
    r.LastChar = k.last_char;
    std::copy(k.str.begin(), k.str.end(), s.Str.begin());
    s.StrLen = static_cast<uint16_t>(k.str.size());
    std::copy(k.str2.begin(), k.str2.end(), s.Str2.begin());
    s.Str2Len = static_cast<uint16_t>(k.str2.size());
    return;
  }
  const uint32_t reports = e.errors.Reports;
  RewriteThroughSynonyms();
  // A scan that reported something is done again each time, reports and all.
  if (e.errors.Reports != reports) return;
  constexpr size_t kMostKnown = 4096;
  if (known_rewrites_.size() >= kMostKnown) known_rewrites_.clear();
  KnownRewrite& k = known_rewrites_[std::move(typed)];
  k.cmd = Cmd;
  k.cmd_length = CmdLength;
  k.last_char = r.LastChar;
  k.str.assign(s.Str.begin(), s.Str.begin() + s.StrLen);
  k.str2.assign(s.Str2.begin(), s.Str2.begin() + s.Str2Len);
}

void Matcher::RewriteThroughSynonyms() {
  Reader& r = e.reader;
  Strings& s = e.strings;
  bool allowed = SubstitutionAllowed();
  if (synonyms_known_) {
    // The section as the first scan read it: the same items in the same order, the same
    // substitutions, the same buffers and last character left behind.
    for (const SynonymLine& line : synonyms_) {
      std::copy(line.replacement.begin(), line.replacement.end(), s.Str2.begin());
      s.Str2Len = static_cast<uint16_t>(line.replacement.size());
      for (const auto& alternative : line.alternatives) {
        std::copy(alternative.begin(), alternative.end(), s.Str.begin());
        s.StrLen = static_cast<uint16_t>(alternative.size());
        Substitute(allowed);
      }
    }
    r.LastChar = synonyms_last_char_;
    return;
  }
  const uint32_t reports = e.errors.Reports;
  std::vector<SynonymLine> read;
  const int32_t kept_position = r.GetTextPos();
  r.SetTextPos(e.layout.EqualWordsPos);
  for (;;) {
    s.ClearStr2();
    uint8_t end = ReadItem(true, false);
    read.emplace_back();
    read.back().replacement.assign(s.Str2.begin(), s.Str2.begin() + s.Str2Len);
    // Every read past the end of the file meets the end mark again: reading on for more
    // alternatives would only report the same end without end, so the section ends after the
    // one report.
    while (end != kEndOfText) {
      s.ClearStr();
      end = ReadItem(false, true);
      read.back().alternatives.emplace_back(s.Str.begin(), s.Str.begin() + s.StrLen);
      Substitute(allowed);
      if (end == ';') break;
    }
    if (end == kEndOfText) break;
    const uint8_t next = r.GetNonBlank();
    r.StepBack();
    if (next == '[' || next == kEndOfText) break;
  }
  r.SetTextPos(kept_position);
  // A section read without a report reads the same for every command.
  if (e.errors.Reports == reports) {
    synonyms_ = std::move(read);
    synonyms_last_char_ = r.LastChar;
    synonyms_known_ = true;
  }
}

uint8_t Matcher::ReadPattern() {
  Reader& r = e.reader;
  Strings& s = e.strings;
  s.ClearStr();
  pattern_is_prefix_ = false;
  for (;;) {
    uint8_t ch = r.GetChar();
    if (ch == '.') {
      // A prefix, taken as it stands; the character behind the dot separates it from what follows.
      pattern_is_prefix_ = true;
      return r.GetChar();
    }
    if (ch == kEndOfText) {
      e.errors.ReportError("Byte CompCmd()", "Unexpected end of file", 0);
      ch = ',';
    }
    if (ch == ',' || ch == ':') {
      // The whole command: compared up to and including its end mark.
      if (s.StrLen > 0 && s.Str[s.StrLen - 1] == kBlank) --s.StrLen;
      s.AddToStr(kEndOfText);
      return ch;
    }
    s.AddToStr(ch);
  }
}

uint16_t Matcher::CompCmd() {
  Reader& r = e.reader;
  Interpreter& in = e.interpreter;
  const Strings& s = e.strings;
  if (r.GetTextPos() == 0) return 1;
  in.GoOn = 1;
  while (in.GoOn) {
    const uint8_t next = r.GetNonBlank();
    if (next == '[' || next == kEndOfText) return 1;
    r.StepBack();
    const uint8_t separator = ReadPattern();
    // A pattern longer than Cmd cannot match; Cmd's end mark differs from every byte of a prefix.
    const bool counts = !(WholePatternsOnly && pattern_is_prefix_);
    if (counts && s.StrLen <= kCmdSize && EqualIgnoringCase(Cmd.data(), s.Str.data(), s.StrLen)) {
      r.StepBack();
      // The line's remaining patterns are passed over up to the script.
      for (;;) {
        const uint8_t ch = r.GetChar();
        if (ch == ':') break;
        if (ch == '[' || ch == kEndOfText) {
          e.errors.ReportError("byte CompCmd()", "Unexpected end of part.", 0);
          break;
        }
      }
      in.CommandInterpreter();
    } else if (separator == ':') {
      in.RunDry();
    }
  }
  return 0;
}

void Matcher::ReadPatternLines(std::vector<std::vector<Pattern>>& lines) {
  Reader& r = e.reader;
  Interpreter& in = e.interpreter;
  const Strings& s = e.strings;
  if (r.GetTextPos() == 0) return;
  std::vector<Pattern> line;
  for (;;) {
    const uint8_t next = r.GetNonBlank();
    if (next == '[' || next == kEndOfText) break;
    r.StepBack();
    const uint8_t separator = ReadPattern();
    Pattern pattern;
    pattern.prefix = pattern_is_prefix_;
    const uint16_t length =
        pattern.prefix || s.StrLen == 0 ? s.StrLen : static_cast<uint16_t>(s.StrLen - 1u);
    pattern.text.assign(s.Str.begin(), s.Str.begin() + length);
    line.push_back(std::move(pattern));
    if (separator == ':') {
      in.RunDry();
      lines.push_back(std::move(line));
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
}

}  // namespace vellumor
