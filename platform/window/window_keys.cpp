#include "platform/window/window_keys.h"

#include "platform/dos_keys.h"
#include "platform/scan_codes.h"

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

PortScanCode PortScanCodeOf(SDL_Scancode scancode) {
  auto of = [](char c) { return PortScanCode{ScanCodeOfCharacter(static_cast<uint8_t>(c))}; };
  auto extended = [](uint8_t code) { return PortScanCode{code, true}; };
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return of(static_cast<char>('a' + (scancode - SDL_SCANCODE_A)));
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return of(static_cast<char>('1' + (scancode - SDL_SCANCODE_1)));
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return PortScanCode{static_cast<uint8_t>(0x3B + (scancode - SDL_SCANCODE_F1))};
  }
  switch (scancode) {
    case SDL_SCANCODE_0:
      return of('0');
    case SDL_SCANCODE_RETURN:
      return PortScanCode{0x1C};
    case SDL_SCANCODE_ESCAPE:
      return PortScanCode{kScanEsc};
    case SDL_SCANCODE_BACKSPACE:
      return PortScanCode{0x0E};
    case SDL_SCANCODE_TAB:
      return PortScanCode{0x0F};
    case SDL_SCANCODE_SPACE:
      return PortScanCode{0x39};
    case SDL_SCANCODE_MINUS:
      return of('-');
    case SDL_SCANCODE_EQUALS:
      return of('=');
    case SDL_SCANCODE_LEFTBRACKET:
      return of('[');
    case SDL_SCANCODE_RIGHTBRACKET:
      return of(']');
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
      return of('\\');
    case SDL_SCANCODE_SEMICOLON:
      return of(';');
    case SDL_SCANCODE_APOSTROPHE:
      return of('\'');
    case SDL_SCANCODE_GRAVE:
      return of('`');
    case SDL_SCANCODE_COMMA:
      return of(',');
    case SDL_SCANCODE_PERIOD:
      return of('.');
    case SDL_SCANCODE_SLASH:
      return of('/');
    case SDL_SCANCODE_NONUSBACKSLASH:
      return PortScanCode{0x56};
    case SDL_SCANCODE_CAPSLOCK:
      return PortScanCode{0x3A};
    case SDL_SCANCODE_F11:
      return PortScanCode{0x57};
    case SDL_SCANCODE_F12:
      return PortScanCode{0x58};
    case SDL_SCANCODE_SCROLLLOCK:
      return PortScanCode{0x46};
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return PortScanCode{0x45};
    case SDL_SCANCODE_LCTRL:
      return PortScanCode{0x1D};
    case SDL_SCANCODE_LSHIFT:
      return PortScanCode{0x2A};
    case SDL_SCANCODE_RSHIFT:
      return PortScanCode{0x36};
    case SDL_SCANCODE_LALT:
      return PortScanCode{0x38};
    case SDL_SCANCODE_KP_MULTIPLY:
      return PortScanCode{0x37};
    case SDL_SCANCODE_KP_MINUS:
      return PortScanCode{0x4A};
    case SDL_SCANCODE_KP_PLUS:
      return PortScanCode{0x4E};
    case SDL_SCANCODE_KP_7:
      return PortScanCode{0x47};
    case SDL_SCANCODE_KP_8:
      return PortScanCode{0x48};
    case SDL_SCANCODE_KP_9:
      return PortScanCode{0x49};
    case SDL_SCANCODE_KP_4:
      return PortScanCode{0x4B};
    case SDL_SCANCODE_KP_5:
      return PortScanCode{0x4C};
    case SDL_SCANCODE_KP_6:
      return PortScanCode{0x4D};
    case SDL_SCANCODE_KP_1:
      return PortScanCode{0x4F};
    case SDL_SCANCODE_KP_2:
      return PortScanCode{0x50};
    case SDL_SCANCODE_KP_3:
      return PortScanCode{0x51};
    case SDL_SCANCODE_KP_0:
      return PortScanCode{0x52};
    case SDL_SCANCODE_KP_PERIOD:
      return PortScanCode{0x53};
    case SDL_SCANCODE_KP_ENTER:
      return extended(0x1C);
    case SDL_SCANCODE_KP_DIVIDE:
      return extended(0x35);
    case SDL_SCANCODE_RCTRL:
      return extended(0x1D);
    case SDL_SCANCODE_RALT:
      return extended(0x38);
    case SDL_SCANCODE_PRINTSCREEN:
      return extended(0x37);
    case SDL_SCANCODE_INSERT:
      return extended(0x52);
    case SDL_SCANCODE_HOME:
      return extended(0x47);
    case SDL_SCANCODE_PAGEUP:
      return extended(0x49);
    case SDL_SCANCODE_DELETE:
      return extended(0x53);
    case SDL_SCANCODE_END:
      return extended(0x4F);
    case SDL_SCANCODE_PAGEDOWN:
      return extended(0x51);
    case SDL_SCANCODE_RIGHT:
      return extended(0x4D);
    case SDL_SCANCODE_LEFT:
      return extended(0x4B);
    case SDL_SCANCODE_DOWN:
      return extended(0x50);
    case SDL_SCANCODE_UP:
      return extended(0x48);
    case SDL_SCANCODE_LGUI:
      return extended(0x5B);
    case SDL_SCANCODE_RGUI:
      return extended(0x5C);
    case SDL_SCANCODE_APPLICATION:
      return extended(0x5D);
    default:
      return PortScanCode{};
  }
}

}  // namespace vellumor
