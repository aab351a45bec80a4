// The layout of the game text file: sections and keys, found by search.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/textfile/section_index.h"

namespace vellumor {

class Engine;

class Layout {
 public:
  static constexpr int kWindow = 33;

  explicit Layout(Engine& engine) : Index(engine), e(engine) {}

  // The position just behind the first match of `text` from TextPos on, TextPos left there;
  // 0 when the end of the text comes first. Letters a to z match their capitals.
  int32_t FindSection(const uint8_t* text, uint16_t length);
  // As FindSection, but also 0 when a "[" (the end of the section) is read first.
  int32_t FindKey(const uint8_t* text, uint16_t length);
  int32_t FindSection(std::string_view text);
  int32_t FindKey(std::string_view text);

  // True when `body`, a position behind a section header, is one of the sections below: none of
  // them is a place.
  bool IsFixedSection(int32_t body) const {
    return body == InfoPos || body == VariablesPos || body == FirstDoPos || body == LastDoPos ||
           body == EqualWordsPos || body == FKeysPos;
  }

  int32_t InfoPos = 0;
  int32_t VariablesPos = 0;
  int32_t FirstDoPos = 0;
  int32_t LastDoPos = 0;
  int32_t EqualWordsPos = 0;
  int32_t FKeysPos = 0;

  // Answers the searches for bracketed names without reading the file where it can.
  SectionIndex Index;

 private:
  int32_t Search(const uint8_t* text, uint16_t length, bool stop_at_bracket);

  Engine& e;
};

}  // namespace vellumor
