#include "web/uploaded_save.h"

#include <string_view>

#include "engine/saves/saves.h"
#include "engine/strings.h"

namespace vellumor {
namespace {

constexpr std::string_view kHeader = "SAVEGAME\r\nNAME=";
// A place is found by its name in brackets, and the section search sees 33 characters.
constexpr size_t kLongestPlace = 31;

bool EqualIgnoringCase(const uint8_t* text, std::string_view upper) {
  for (size_t i = 0; i < upper.size(); ++i) {
    if (FoldCase(text[i]) != static_cast<uint8_t>(upper[i])) return false;
  }
  return true;
}

bool LineEndAt(const uint8_t* text, size_t length, size_t at) {
  return at + 1 < length && text[at] == '\r' && text[at + 1] == '\n';
}

}  // namespace

const char* UploadedSaveProblem(uint8_t* bytes, size_t length) {
  if (length == 0) return "it is empty";
  // The engine reads no more than this; a file that fills it counts as too long.
  if (length >= Strings::kStrLimit) return "it is longer than any saved game";
  DecipherSaveText(bytes, length);
  if (length < kHeader.size() || !EqualIgnoringCase(bytes, kHeader)) {
    return "it does not begin as a saved game does";
  }
  size_t name_end = kHeader.size();
  while (name_end < length && bytes[name_end] != '\r') ++name_end;
  if (!LineEndAt(bytes, length, name_end)) return "it has no line with the save's name";

  using Fault = SaveTextParts::Fault;
  const SaveTextParts parts = ReadSaveTextParts(bytes, length);
  switch (parts.fault) {
    case Fault::None:
      break;
    case Fault::NoPlace:
      return "it names no place to go back to";
    case Fault::BadValue:
      return "its values are not all 0 or 1";
    case Fault::CutShort:
      return "it is cut short";
  }
  if (parts.place_end == parts.place_start || parts.place_end - parts.place_start > kLongestPlace) {
    return "it names no place to go back to";
  }
  return nullptr;
}

}  // namespace vellumor
