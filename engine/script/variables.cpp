#include "engine/script/variables.h"

#include "engine/engine.h"

namespace vellumor {

namespace {

bool IsNameChar(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

void Variables::ResetVariables() {
  Reader& r = e.reader;
  r.SetTextPos(e.layout.VariablesPos);
  VarCount = 0;
  for (;;) {
    const uint8_t ch = r.GetChar();
    if (ch == '[' || ch == kEndOfText) return;
    if (ch != '=') continue;
    // The value is whatever follows the "=", even a "[": it never ends the section.
    const uint8_t digit = r.GetChar();
    uint16_t value = 0;
    if (digit == '0' || digit == '1') {
      value = static_cast<uint16_t>(digit - '0');
    } else {
      e.errors.ReportError("void ResetGame()", "Bad value.", 0);
    }
    VarValue[VarCount] = value;
    VarPos[VarCount] = r.GetTextPos();
    ++VarCount;
    if (VarCount > kMaxVariables) {
      e.errors.ReportError("void ResetGame()", "Too many variables", 0);
      VarCount = 0;
    }
  }
}

uint8_t Variables::GetVarPos() {
  Reader& r = e.reader;
  Strings& s = e.strings;
  s.ClearStr2();
  // The key begins with a blank so that only a name at the start of an entry matches.
  s.AddToStr2(' ');
  for (;;) {
    const uint8_t ch = FoldCase(r.GetChar());
    s.AddToStr2(ch);
    if (!IsNameChar(ch)) break;
  }
  r.StepBack();
  if (s.Str2Len == 0) {
    // Str2 overflowed on the very character that ended the name: far too long to be found.
    e.errors.ReportError("byte GetVarPos()", "Variable not found.", 0);
    return kNotFound;
  }
  s.Str2[s.Str2Len - 1] = '=';

  const int32_t kept = r.GetTextPos();
  const int32_t found = FindVariableKey();
  r.SetTextPos(kept);

  if (found != 0) {
    for (uint16_t i = 0; i < VarCount; ++i) {
      if (VarPos[i] == found + 1) return static_cast<uint8_t>(i);
    }
  }
  e.errors.ReportError("byte GetVarPos()", "Variable not found.", 0);
  return kNotFound;
}

int32_t Variables::FindVariableKey() {
  Reader& r = e.reader;
  const Strings& s = e.strings;
  const int32_t from = e.layout.VariablesPos;
  if (known_generation_ != r.FileGeneration || known_variables_pos_ != from ||
      known_length_ != r.TextLength) {
    known_keys_.clear();
    known_generation_ = r.FileGeneration;
    known_variables_pos_ = from;
    known_length_ = r.TextLength;
  }
  std::string key(s.Str2.begin(), s.Str2.begin() + s.Str2Len);
  if (r.TextLength != 0) {
    const auto known = known_keys_.find(key);
    if (known != known_keys_.end()) {
      r.LastChar = known->second.last_char;
      return known->second.found;
    }
  }

  r.SetTextPos(from);
  // A blank produced last would fold away the blank in front of the first entry's name, and
  // that entry could then never match; the search starts as on fresh text.
  r.LastChar = 0;
  const int32_t found = e.layout.FindKey(s.Str2.data(), s.Str2Len);
  // Every name looked up once, as long as the section reads without a report (a few hundred
  // names in a game; a file of nothing but distinct names stops being remembered).
  static constexpr size_t kMostKnown = 4096;
  if (known_keys_.size() < kMostKnown && e.layout.Index.ReadsCleanly(from, r.GetTextPos())) {
    known_keys_.emplace(std::move(key), KnownKey{found, r.LastChar});
  }
  return found;
}

uint16_t Variables::ValueOf(uint8_t index) const {
  return index < VarValue.size() ? VarValue[index] : 0;
}

uint8_t Variables::Evaluate() {
  Reader& r = e.reader;
  if (r.GetNonBlank() != '(') e.errors.ReportError("byte Evaluate()", "Syntax error.", 0);
  const int32_t opening = r.TextPos - 1;
  const uint8_t result = Terms();
  Interpreter& in = e.interpreter;
  if (in.observer != nullptr && in.DryRun == 0) in.observer->ConditionTaken(opening, result != 0);
  return result;
}

uint8_t Variables::Terms() {
  Reader& r = e.reader;
  uint16_t result = 0;
  bool pending_and = false;
  for (;;) {
    const bool negated = r.GetNonBlank() == '!';
    if (!negated) r.StepBack();
    uint16_t value = ValueOf(GetVarPos());
    if (negated) value = value ? 0 : 1;
    // No precedence: every term is combined with the result so far, left to right.
    result = pending_and ? (result & value) : (result | value);

    const uint8_t first = r.GetNonBlank();
    if (first == ')') return static_cast<uint8_t>(result);
    // Past the end of the text every read gives 26, which closes no condition, and the terms
    // would be read for ever: the condition ends there. A byte 26 within the text is no end.
    if (first == kEndOfText && static_cast<uint32_t>(r.GetTextPos()) > r.TextLength) {
      return static_cast<uint8_t>(result);
    }
    const uint8_t second = r.GetNonBlank();
    if (first != second) e.errors.ReportError("byte Evaluate()", "Bad operator.", 0);
    if (first != '&' && first != '|') e.errors.ReportError("byte Evaluate()", "Bad operator.", 0);
    pending_and = first == '&';
  }
}

void Variables::Let() {
  Reader& r = e.reader;
  const uint8_t target = GetVarPos();
  if (r.GetNonBlank() != '=') e.errors.ReportError("void Let()", "Bad syntax.", 0);
  uint16_t value = 0;
  const uint8_t ch = r.GetNonBlank();
  if (ch == '0' || ch == '1') {
    value = static_cast<uint16_t>(ch - '0');
  } else {
    r.StepBack();
    value = ValueOf(GetVarPos());
  }
  // Under DryRun the names are still looked up, so undeclared ones are reported.
  if (!e.interpreter.DryRun && target != kNotFound) VarValue[target] = value;
}

}  // namespace vellumor
