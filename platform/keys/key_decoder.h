// Turns the bytes a terminal sends into DOS keys: escape sequences of the cursor and function
// keys (xterm, VT220 and Linux console forms, and the kitty keyboard protocol), control bytes,
// and letters typed as UTF-8, which become bytes of the code page the program prints in.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/pc/front_end.h"

namespace vellumor {

struct InputEvent {
  enum class Kind {
    Key,      // `key` was pressed
    Refused,  // a letter that the code page lacks: the keyboard answers with a beep
  };
  Kind kind = Kind::Key;
  Key key;
};

// How long a lone Esc waits for the rest of a sequence before it counts as the Esc key.
constexpr int kLoneEscapeWaitMs = 100;

class KeyDecoder {
 public:
  explicit KeyDecoder(uint16_t code_page = 437) : code_page_(code_page) {}

  void SetCodePage(uint16_t code_page) { code_page_ = code_page; }
  // Takes the bytes read from the terminal; complete keys become events at once.
  void Feed(std::string_view bytes);
  // True while the bytes held could still begin a longer sequence (a lone Esc, half of a
  // UTF-8 letter): the caller waits kLoneEscapeWaitMs for more, then calls Timeout.
  bool Pending() const { return !held_.empty(); }
  // Nothing more came: what is held is taken as it stands (a lone Esc is the Esc key).
  void Timeout();
  // The next event; false when there is none.
  bool Next(InputEvent& event);

  // The terminal answered the query of the kitty keyboard protocol: it reports key releases
  // and the Shift keys themselves from now on.
  bool KittyActive() const { return kitty_active_; }
  // BIOS keyboard flag bits as the kitty keyboard protocol last reported them: 0 right Shift,
  // 1 left Shift.
  uint8_t ShiftFlags() const { return shift_flags_; }

 private:
  // Decodes from the start of `held_`; returns the bytes used, 0 when more are needed.
  size_t DecodeOne(bool at_timeout);
  size_t DecodeEscape(bool at_timeout);
  size_t DecodeUtf8(bool at_timeout);
  void Csi(std::string_view parameters, char final_byte);
  void Ss3(char modifier_digit, char final_byte);
  // False when `final_byte` is none of the letters that CSI and SS3 share.
  bool CursorOrFunctionKey(char final_byte, int modifiers);
  void KittyKey(std::string_view parameters);
  void Functional(uint8_t scan_code, int modifiers);
  void Character(char32_t code_point);
  void TrackModifiers(int modifiers);
  void Emit(uint8_t character, uint8_t scan_code = 0);

  uint16_t code_page_;
  std::string held_;
  std::deque<InputEvent> events_;
  bool kitty_active_ = false;
  uint8_t shift_flags_ = 0;
};

}  // namespace vellumor
