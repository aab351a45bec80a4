#include "platform/window/window_keys.h"

#include "platform/pc/dos_keys.h"
#include "platform/pc/scan_codes.h"

namespace vellumor {
namespace {

using namespace dos_keys;

Key Extended(uint8_t scan_code) {
  return Key{Key::Kind::Pressed, 0, scan_code};
}

Key Character(uint8_t character) {
  return Key{Key::Kind::Pressed, character, 0};
}

// A cursor or function key with its modifiers; Ctrl goes before Alt, Alt before Shift.
Key Functional(uint8_t scan_code, uint16_t modifiers) {
  return Extended(WithModifiers(scan_code, modifiers & KMOD_SHIFT, modifiers & KMOD_CTRL,
                                modifiers & KMOD_ALT));
}

// The keypad's digits without Num Lock are its cursor keys.
std::optional<uint8_t> KeypadCursor(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_7:
      return kHome;
    case SDLK_KP_8:
      return kUp;
    case SDLK_KP_9:
      return kPgUp;
    case SDLK_KP_4:
      return kLeft;
    case SDLK_KP_6:
      return kRight;
    case SDLK_KP_1:
      return kEnd;
    case SDLK_KP_2:
      return kDown;
    case SDLK_KP_3:
      return kPgDn;
    case SDLK_KP_0:
      return kIns;
    case SDLK_KP_PERIOD:
      return kDel;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Key> DosKeyOfKeyPress(SDL_Keycode key, uint16_t modifiers) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Character(13);
    case SDLK_BACKSPACE:
      return Character(8);
    case SDLK_ESCAPE:
      return Character(27);
    case SDLK_TAB:
      return modifiers & KMOD_SHIFT ? Extended(kShiftTab) : Character(9);
    case SDLK_UP:
      return Functional(kUp, modifiers);
    case SDLK_DOWN:
      return Functional(kDown, modifiers);
    case SDLK_LEFT:
      return Functional(kLeft, modifiers);
    case SDLK_RIGHT:
      return Functional(kRight, modifiers);
    case SDLK_HOME:
      return Functional(kHome, modifiers);
    case SDLK_END:
      return Functional(kEnd, modifiers);
    case SDLK_PAGEUP:
      return Functional(kPgUp, modifiers);
    case SDLK_PAGEDOWN:
      return Functional(kPgDn, modifiers);
    case SDLK_INSERT:
      return Functional(kIns, modifiers);
    case SDLK_DELETE:
      return Functional(kDel, modifiers);
    case SDLK_F11:
      return Functional(kF11, modifiers);
    case SDLK_F12:
      return Functional(kF12, modifiers);
    default:
      break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F10) {
    return Functional(static_cast<uint8_t>(kF1 + (key - SDLK_F1)), modifiers);
  }
  if (!(modifiers & KMOD_NUM)) {
    if (const auto cursor = KeypadCursor(key)) return Functional(*cursor, modifiers);
  }
  if (modifiers & KMOD_CTRL) {
    if (key >= SDLK_a && key <= SDLK_z) return Character(static_cast<uint8_t>(key - SDLK_a + 1));
    if (key == SDLK_LEFTBRACKET || key == SDLK_BACKSLASH || key == SDLK_RIGHTBRACKET) {
      return Character(static_cast<uint8_t>(key & 0x1F));
    }
    if (key == SDLK_2) return Extended(kCtrlAt);
  }
  return std::nullopt;
}

namespace {

// The keys whose scan code is that of the character they type on a US keyboard.
struct CharacterKey {
  SDL_Scancode scancode;
  char character;
};
constexpr CharacterKey kCharacterKeys[] = {
    {SDL_SCANCODE_0, '0'},
    {SDL_SCANCODE_MINUS, '-'},
    {SDL_SCANCODE_EQUALS, '='},
    {SDL_SCANCODE_LEFTBRACKET, '['},
    {SDL_SCANCODE_RIGHTBRACKET, ']'},
    {SDL_SCANCODE_BACKSLASH, '\\'},
    {SDL_SCANCODE_NONUSHASH, '\\'},
    {SDL_SCANCODE_SEMICOLON, ';'},
    {SDL_SCANCODE_APOSTROPHE, '\''},
    {SDL_SCANCODE_GRAVE, '`'},
    {SDL_SCANCODE_COMMA, ','},
    {SDL_SCANCODE_PERIOD, '.'},
    {SDL_SCANCODE_SLASH, '/'},
};

// The other keys of the PC keyboard, with their codes of set 1.
struct FixedKey {
  SDL_Scancode scancode;
  PortScanCode port;
};
constexpr FixedKey kFixedKeys[] = {
    {SDL_SCANCODE_RETURN, {0x1C}},
    {SDL_SCANCODE_ESCAPE, {kScanEsc}},
    {SDL_SCANCODE_BACKSPACE, {0x0E}},
    {SDL_SCANCODE_TAB, {0x0F}},
    {SDL_SCANCODE_SPACE, {0x39}},
    {SDL_SCANCODE_NONUSBACKSLASH, {0x56}},
    {SDL_SCANCODE_CAPSLOCK, {0x3A}},
    {SDL_SCANCODE_F11, {0x57}},
    {SDL_SCANCODE_F12, {0x58}},
    {SDL_SCANCODE_SCROLLLOCK, {0x46}},
    {SDL_SCANCODE_NUMLOCKCLEAR, {0x45}},
    {SDL_SCANCODE_LCTRL, {0x1D}},
    {SDL_SCANCODE_LSHIFT, {0x2A}},
    {SDL_SCANCODE_RSHIFT, {0x36}},
    {SDL_SCANCODE_LALT, {0x38}},
    {SDL_SCANCODE_KP_MULTIPLY, {0x37}},
    {SDL_SCANCODE_KP_MINUS, {0x4A}},
    {SDL_SCANCODE_KP_PLUS, {0x4E}},
    {SDL_SCANCODE_KP_7, {0x47}},
    {SDL_SCANCODE_KP_8, {0x48}},
    {SDL_SCANCODE_KP_9, {0x49}},
    {SDL_SCANCODE_KP_4, {0x4B}},
    {SDL_SCANCODE_KP_5, {0x4C}},
    {SDL_SCANCODE_KP_6, {0x4D}},
    {SDL_SCANCODE_KP_1, {0x4F}},
    {SDL_SCANCODE_KP_2, {0x50}},
    {SDL_SCANCODE_KP_3, {0x51}},
    {SDL_SCANCODE_KP_0, {0x52}},
    {SDL_SCANCODE_KP_PERIOD, {0x53}},
    // Behind the E0h prefix: the keys that the enhanced keyboard added.
    {SDL_SCANCODE_KP_ENTER, {0x1C, true}},
    {SDL_SCANCODE_KP_DIVIDE, {0x35, true}},
    {SDL_SCANCODE_RCTRL, {0x1D, true}},
    {SDL_SCANCODE_RALT, {0x38, true}},
    {SDL_SCANCODE_PRINTSCREEN, {0x37, true}},
    {SDL_SCANCODE_INSERT, {0x52, true}},
    {SDL_SCANCODE_HOME, {0x47, true}},
    {SDL_SCANCODE_PAGEUP, {0x49, true}},
    {SDL_SCANCODE_DELETE, {0x53, true}},
    {SDL_SCANCODE_END, {0x4F, true}},
    {SDL_SCANCODE_PAGEDOWN, {0x51, true}},
    {SDL_SCANCODE_RIGHT, {0x4D, true}},
    {SDL_SCANCODE_LEFT, {0x4B, true}},
    {SDL_SCANCODE_DOWN, {0x50, true}},
    {SDL_SCANCODE_UP, {0x48, true}},
    {SDL_SCANCODE_LGUI, {0x5B, true}},
    {SDL_SCANCODE_RGUI, {0x5C, true}},
    {SDL_SCANCODE_APPLICATION, {0x5D, true}},
};

}  // namespace

PortScanCode PortScanCodeOf(SDL_Scancode scancode) {
  auto of = [](char c) { return PortScanCode{ScanCodeOfCharacter(static_cast<uint8_t>(c))}; };
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return of(static_cast<char>('a' + (scancode - SDL_SCANCODE_A)));
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return of(static_cast<char>('1' + (scancode - SDL_SCANCODE_1)));
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return PortScanCode{static_cast<uint8_t>(0x3B + (scancode - SDL_SCANCODE_F1))};
  }
  for (const CharacterKey& key : kCharacterKeys) {
    if (key.scancode == scancode) return of(key.character);
  }
  for (const FixedKey& key : kFixedKeys) {
    if (key.scancode == scancode) return key.port;
  }
  return PortScanCode{};
}

}  // namespace vellumor
