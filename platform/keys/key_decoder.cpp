#include "platform/keys/key_decoder.h"

#include <iterator>
#include <vector>

#include "platform/pc/code_pages.h"
#include "platform/pc/dos_keys.h"

namespace vellumor {
namespace {

constexpr uint8_t kEsc = 0x1B;
// A sequence that runs this long without its final byte is noise, not a key.
constexpr size_t kLongestSequence = 64;

using namespace dos_keys;

// The kitty keyboard protocol's numbers of keys that have no character.
enum : int {
  kKittyKeypad0 = 57399,
  kKittyKeypad9 = 57408,
  kKittyLeftShift = 57441,
  kKittyRightShift = 57447,
  kKittyFirstPrivate = 57344,
  kKittyLastPrivate = 63743,
};

// Parameters "1;5:3" as fields of subfields; an absent number is -1.
std::vector<std::vector<int>> Fields(std::string_view parameters) {
  std::vector<std::vector<int>> fields(1, std::vector<int>(1, -1));
  for (char c : parameters) {
    if (c == ';') {
      fields.emplace_back(1, -1);
    } else if (c == ':') {
      fields.back().push_back(-1);
    } else if (c >= '0' && c <= '9') {
      int& value = fields.back().back();
      if (value < 0) value = 0;
      if (value < 10000000) value = value * 10 + (c - '0');
    }
  }
  return fields;
}

int FieldValue(const std::vector<std::vector<int>>& fields, size_t field, size_t sub, int absent) {
  if (field >= fields.size() || sub >= fields[field].size() || fields[field][sub] < 0) {
    return absent;
  }
  return fields[field][sub];
}

// The scan code of F1 to F12.
uint8_t FunctionKey(int n) {
  if (n <= 10) return static_cast<uint8_t>(kF1 + n - 1);
  return n == 11 ? uint8_t{kF11} : uint8_t{kF12};
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  held_.append(bytes);
  while (!held_.empty()) {
    const size_t used = DecodeOne(false);
    if (used == 0) break;
    held_.erase(0, used);
  }
}

void KeyDecoder::Timeout() {
  while (!held_.empty()) held_.erase(0, DecodeOne(true));
}

bool KeyDecoder::Next(InputEvent& event) {
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

void KeyDecoder::Emit(uint8_t character, uint8_t scan_code) {
  InputEvent event;
  event.key.character = character;
  event.key.scan_code = scan_code;
  events_.push_back(event);
}

size_t KeyDecoder::DecodeOne(bool at_timeout) {
  const auto byte = static_cast<uint8_t>(held_[0]);
  if (byte == kEsc) return DecodeEscape(at_timeout);
  if (byte >= 0x80) return DecodeUtf8(at_timeout);
  if (byte == 127 || byte == 8) {
    Emit(kCharBackspace);  // whichever of the two the terminal sends
  } else if (byte == 0) {
    Emit(0, kCtrlAt);  // as the BIOS gives it
  } else {
    Emit(byte);
  }
  return 1;
}

size_t KeyDecoder::DecodeEscape(bool at_timeout) {
  // Whatever cannot become a sequence is the Esc key, and the bytes behind it are keys again.
  auto lone_esc = [&]() -> size_t {
    Emit(kCharEsc);
    return 1;
  };
  if (held_.size() < 2) return at_timeout ? lone_esc() : 0;
  const char introducer = held_[1];
  if (introducer == '[') {
    if (held_.size() >= 3 && held_[2] == '[') {
      // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
      if (held_.size() < 4) return at_timeout ? lone_esc() : 0;
      if (held_[3] >= 'A' && held_[3] <= 'E') Functional(FunctionKey(held_[3] - 'A' + 1), 1);
      return 4;
    }
    size_t i = 2;
    while (i < held_.size() && held_[i] >= 0x30 && held_[i] <= 0x3F) ++i;
    while (i < held_.size() && held_[i] >= 0x20 && held_[i] <= 0x2F) ++i;
    if (i == held_.size()) {
      if (i > kLongestSequence) return held_.size();
      return at_timeout ? lone_esc() : 0;
    }
    const char final_byte = held_[i];
    if (final_byte < 0x40 || final_byte > 0x7E) return lone_esc();
    Csi(std::string_view(held_).substr(2, i - 2), final_byte);
    return i + 1;
  }
  if (introducer == 'O') {
    if (held_.size() < 3) return at_timeout ? lone_esc() : 0;
    if (held_[2] >= '1' && held_[2] <= '9') {
      // An old xterm form with the modifier in front: ESC O 2 P.
      if (held_.size() < 4) return at_timeout ? lone_esc() : 0;
      Ss3(held_[2], held_[3]);
      return 4;
    }
    Ss3(0, held_[2]);
    return 3;
  }
  return lone_esc();
}

size_t KeyDecoder::DecodeUtf8(bool at_timeout) {
  const auto lead = static_cast<uint8_t>(held_[0]);
  auto refuse = [&](size_t used) {
    InputEvent event;
    event.kind = InputEvent::Kind::Refused;
    events_.push_back(event);
    return used;
  };
  size_t length = 0;
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead < 0xE0) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    return refuse(1);
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= held_.size()) return at_timeout ? refuse(held_.size()) : 0;
    const auto next = static_cast<uint8_t>(held_[i]);
    if ((next & 0xC0) != 0x80) return refuse(i);
    code_point = code_point << 6 | (next & 0x3F);
  }
  Character(code_point);
  return length;
}

void KeyDecoder::Character(char32_t code_point) {
  const auto byte = UnicodeToCodePage(code_page_, code_point);
  // The glyphs of the control bytes are not letters to type: a typed heart is no Ctrl-C.
  if (byte && *byte >= 32) {
    Emit(*byte);
    return;
  }
  InputEvent event;
  event.kind = InputEvent::Kind::Refused;
  events_.push_back(event);
}

void KeyDecoder::TrackModifiers(int modifiers) {
  const bool shift = (modifiers - 1) & 1;
  if (!shift) {
    shift_flags_ = 0;
  } else if (shift_flags_ == 0) {
    shift_flags_ = 2;  // held, but the report does not say which one: call it the left
  }
}

void KeyDecoder::Functional(uint8_t scan_code, int modifiers) {
  const int bits = modifiers > 1 ? modifiers - 1 : 0;
  Emit(0, WithModifiers(scan_code, bits & 1, bits & 4, bits & 2));
}

// The final letters that CSI and SS3 share: the cursor keys, Home, End and F1 to F4.
bool KeyDecoder::CursorOrFunctionKey(char final_byte, int modifiers) {
  constexpr std::string_view kFinals = "ABCDHFPQRS";
  constexpr uint8_t kScanCodes[] = {kUp, kDown, kRight, kLeft, kHome, kEnd, kF1, kF2, kF3, kF4};
  const size_t at = kFinals.find(final_byte);
  if (at == std::string_view::npos) return false;
  Functional(kScanCodes[at], modifiers);
  return true;
}

void KeyDecoder::Csi(std::string_view parameters, char final_byte) {
  if (!parameters.empty() && (parameters[0] < '0' || parameters[0] > ';')) {
    // A private answer: "CSI ? flags u" says that the kitty keyboard protocol is on, with
    // those flags (none: the terminal knows it, but did not take ours).
    if (parameters[0] == '?' && final_byte == 'u') {
      kitty_active_ = FieldValue(Fields(parameters.substr(1)), 0, 0, 0) != 0;
    }
    return;
  }
  if (final_byte == 'u') return KittyKey(parameters);
  const auto fields = Fields(parameters);
  const int modifiers = FieldValue(fields, 1, 0, 1);
  if (kitty_active_ && fields.size() > 1) TrackModifiers(modifiers);
  if (FieldValue(fields, 1, 1, 1) == 3) return;  // a key released
  if (CursorOrFunctionKey(final_byte, modifiers)) return;
  switch (final_byte) {
    case 'Z':
      return Emit(0, kShiftTab);
    case '~':
      break;
    default:
      return;
  }
  switch (FieldValue(fields, 0, 0, 0)) {
    case 1:
    case 7:
      return Functional(kHome, modifiers);
    case 2:
      return Functional(kIns, modifiers);
    case 3:
      return Functional(kDel, modifiers);
    case 4:
    case 8:
      return Functional(kEnd, modifiers);
    case 5:
      return Functional(kPgUp, modifiers);
    case 6:
      return Functional(kPgDn, modifiers);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return Functional(FunctionKey(FieldValue(fields, 0, 0, 0) - 10), modifiers);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return Functional(FunctionKey(FieldValue(fields, 0, 0, 0) - 11), modifiers);
    case 23:
      return Functional(FunctionKey(11), modifiers);
    case 24:
      return Functional(FunctionKey(12), modifiers);
    case 27: {
      // xterm's modifyOtherKeys form, CSI 27 ; modifiers ; code ~: read as its CSI u form.
      const std::string as_u =
          std::to_string(FieldValue(fields, 2, 0, 0)) + ";" + std::to_string(modifiers);
      return KittyKey(as_u);
    }
    default:
      return;
  }
}

void KeyDecoder::Ss3(char modifier_digit, char final_byte) {
  const int modifiers = modifier_digit != 0 ? modifier_digit - '0' : 1;
  if (CursorOrFunctionKey(final_byte, modifiers)) return;
  if (final_byte == 'M') return Emit(kCharEnter);  // the keypad's Enter in application mode
  // The keypad in application mode: ESC O p to ESC O y are its digits.
  constexpr std::string_view kKeypadFinals = "pqrstuvwxyjklmnoX";
  constexpr std::string_view kKeypadCharacters = "0123456789*+,-./=";
  const size_t at = kKeypadFinals.find(final_byte);
  if (at != std::string_view::npos) Emit(static_cast<uint8_t>(kKeypadCharacters[at]));
}

void KeyDecoder::KittyKey(std::string_view parameters) {
  const auto fields = Fields(parameters);
  const int code = FieldValue(fields, 0, 0, 0);
  const int shifted = FieldValue(fields, 0, 1, -1);
  const int modifiers = FieldValue(fields, 1, 0, 1);
  const int event_type = FieldValue(fields, 1, 1, 1);
  const bool released = event_type == 3;
  if (code == kKittyLeftShift || code == kKittyRightShift) {
    const uint8_t bit = code == kKittyLeftShift ? 2 : 1;
    shift_flags_ = static_cast<uint8_t>(released ? shift_flags_ & ~bit : shift_flags_ | bit);
    return;
  }
  if (kitty_active_ && fields.size() > 1) TrackModifiers(modifiers);
  if (released) return;
  // The text the key produced, when the terminal tells it, is what was typed.
  if (fields.size() > 2 && FieldValue(fields, 2, 0, -1) > 0) {
    for (int cp : fields[2]) {
      if (cp > 0) Character(static_cast<char32_t>(cp));
    }
    return;
  }
  const int bits = modifiers - 1;
  switch (code) {
    case 27:
      return Emit(kCharEsc);
    case 13:
      return Emit(kCharEnter);
    case 9:
      return bits & 1 ? Emit(0, kShiftTab) : Emit(9);
    case 127:
    case 8:
      return Emit(kCharBackspace);
    default:
      break;
  }
  if (code >= kKittyKeypad0 && code <= kKittyKeypad9) {
    return Emit(static_cast<uint8_t>('0' + code - kKittyKeypad0));
  }
  // The keypad's other keys, KP_DECIMAL to KP_SEPARATOR and KP_LEFT to KP_DELETE.
  constexpr std::string_view kKeypadCharacters = "./*-+\r=,";
  constexpr uint8_t kKeypadMoves[] = {kLeft, kRight, kUp,  kDown, kPgUp,
                                      kPgDn, kHome,  kEnd, kIns,  kDel};
  const int keypad = code - kKittyKeypad9 - 1;
  if (keypad >= 0 && keypad < static_cast<int>(kKeypadCharacters.size())) {
    return Emit(static_cast<uint8_t>(kKeypadCharacters[keypad]));
  }
  const int move = keypad - static_cast<int>(kKeypadCharacters.size());
  if (move >= 0 && move < static_cast<int>(std::size(kKeypadMoves))) {
    return Functional(kKeypadMoves[move], modifiers);
  }
  if (code >= kKittyFirstPrivate && code <= kKittyLastPrivate) return;  // Caps Lock, media...
  if (bits & 4) {
    if (code >= 'a' && code <= 'z') return Emit(static_cast<uint8_t>(code - 'a' + 1));
    if (code >= 'A' && code <= 'Z') return Emit(static_cast<uint8_t>(code - 'A' + 1));
    if (code == '[' || code == '\\' || code == ']') return Emit(static_cast<uint8_t>(code & 0x1F));
    return;
  }
  if (bits & 2) return;  // Alt with a letter: no key of the engine's
  char32_t typed = static_cast<char32_t>(code);
  if (bits & 1) {
    if (shifted > 0) {
      typed = static_cast<char32_t>(shifted);
    } else if (code >= 'a' && code <= 'z') {
      typed = static_cast<char32_t>(code - 'a' + 'A');
    }
  }
  if (typed >= 32 && typed < 127) return Emit(static_cast<uint8_t>(typed));
  if (typed >= 128) Character(typed);
}

}  // namespace vellumor
