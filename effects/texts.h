// The texts of the two screens, laid out for the 40 x 25 grid of mode 13h text. The output wraps
// by itself after the 40th column, so a row of exactly 40 characters has no line feed; each text
// ends on row 24 without one, so the screen never scrolls.
#pragma once

namespace vellumor::effects {

extern const char TitleText[];   // 574 characters
extern const char FinaleText[];  // 436 characters

}  // namespace vellumor::effects
