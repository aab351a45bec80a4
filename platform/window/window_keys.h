// The keyboard of the window: SDL's key events as the PC's keyboard gives them, to DOS (the key
// words of the BIOS keyboard buffer) and to port 60h (scan codes of set 1).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "platform/pc/front_end.h"

namespace vellumor {

// The DOS key of a key press with the modifiers held (SDL_Keymod bits), with the scan codes that
// the terminal's key decoder gives for the same key. Nothing for a key that types a letter:
// letters arrive as text input, in the code page (the keyboard layout is the desktop's). Ctrl
// with a letter is its control byte (Ctrl-C: 3, the break).
std::optional<Key> DosKeyOfKeyPress(SDL_Keycode key, uint16_t modifiers);

// A key's scan code as the keyboard controller delivers it to port 60h; `extended` keys come
// behind an E0h prefix. Code 0 for a key that the PC keyboard does not have.
struct PortScanCode {
  uint8_t code = 0;
  bool extended = false;
};
PortScanCode PortScanCodeOf(SDL_Scancode scancode);

}  // namespace vellumor
