// The web page's front end: the emulated screen in a canvas, keys from the page, the speaker
// through Web Audio and the saved games in the browser's storage. Built with Emscripten; the
// engine's blocking key waits and delays suspend the program (Asyncify) and hand the browser
// back its event loop, so an idle key wait costs nothing.
//
// The page's script (web/page.js) delivers the keys through the calls exported by web/main.cpp
// and answers the calls of this front end through `Module.page`.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys/type_through.h"
#include "platform/pc/front_end.h"
#include "platform/pc/scan_codes.h"
#include "platform/text_drawing/text_font.h"
#include "platform/text_drawing/text_raster.h"
#include "platform/web/page_text.h"

namespace vellumor {

class Pc;

class WebFrontEnd : public FrontEnd {
 public:
  // Runs a child program on a Pc of its own that shares this front end; returns false when the
  // page cannot run `program` (only the effects program is there).
  using ChildRunner =
      std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;

  WebFrontEnd() = default;
  void SetChildRunner(ChildRunner runner) { child_runner_ = std::move(runner); }

  // ---- From the page ----
  // Where keys come from: the page's keyboard (typed ahead, as on a PC, and dropped when the
  // program empties the BIOS buffer; its port 60h events come separately), or a script
  // (sendKeys, the touch screen's key bar), whose keys wait until the program asks for one.
  enum class KeySource { Keyboard, Script };
  // Keys written as text ({F1}, {Enter}, letters in UTF-8); false for text that names no key.
  // While a child program runs, a script's keys reach it at port 60h only, as its keyboard.
  bool TypeKeys(std::string_view text, KeySource source);
  // A key of the page's keyboard that the text names cannot say (Ctrl-C).
  void PressKey(uint8_t character, uint8_t scan_code);
  // A scan code as the keyboard controller receives it (press, release or E0h prefix).
  void PortEvent(uint8_t scan_code) { port60_.Push(scan_code); }
  // The page's Shift keys: bit 0 right, bit 1 left.
  void SetShiftKeys(uint8_t flags) { shift_keys_ = flags; }
  // The screen's rows in UTF-8, as the player reads them (empty in mode 13h).
  std::string ScreenText() const;
  const TextScreen* Screen() const { return screen_; }
  const TextFont& Font() const { return font_; }

  // ---- FrontEnd ----
  void ShowOutput(std::string_view bytes, const TextScreen& screen) override;
  Key WaitKey() override { return WaitKeyFor(KeyWait::Key); }
  // With type-through (platform/keys/type_through.h).
  Key WaitKeyFor(KeyWait wait) override;
  bool PollKey(Key& key) override;
  uint8_t ShiftFlags() override { return shift_held_ ? 3 : shift_keys_; }
  void Tone(int hz, int duration_ms) override;
  void Delay(int duration_ms) override;
  void VideoModeChanged(int mode, const TextScreen& screen) override;
  void DisplayCodePageChanged(uint16_t code_page, const TextScreen& screen) override;
  // The text view and the live region follow reader mode's rules.
  bool TakesTextMarks() const override { return true; }
  void MarkText(TextMark mark, int32_t place) override { text_.Mark(mark, place); }
  void BeforeChild() override;
  void AfterChild() override;
  std::optional<bool> RunChild(const std::string& path,
                               const std::vector<std::string>& arguments) override;
  bool KeepFileChange(FileChange change, const std::string& path,
                      const std::string& new_path) override;
  bool HasVga() const override { return true; }
  void ShowFrame(const uint8_t* frame_buffer) override;
  uint8_t Port60() override { return port60_.Read(); }

 private:
  struct ParentState {
    const TextScreen* screen = nullptr;
    int mode = 0x03;
    uint16_t code_page = 437;
  };

  // The next key for DOS: one typed on the page first, then one sent as text.
  bool NextKey(Key& key);
  // Draws the text screen into the canvas when it changed.
  void Present();
  // Lets the page draw and take events during a long run of keys that never waits.
  void YieldNowAndThen();
  // Hands the page the lines of its text view that stand now.
  void SendText();
  // Throws the break when Ctrl-C was pressed during a delay.
  void BreakIfAsked();

  ChildRunner child_runner_;
  const TextScreen* screen_ = nullptr;
  int mode_ = 0x03;
  uint16_t code_page_ = 437;
  TextFont font_{437};
  TextPicture picture_;
  bool dirty_ = true;
  std::deque<Key> typed_keys_;  // from the page's keyboard: typed ahead, as on a PC
  // Type-through for the keys a person types (typed_keys_), never for scripted ones.
  TypeThrough type_through_;
  bool last_key_typed_ = false;    // the last key NextKey gave came from typed_keys_
  std::deque<Key> scripted_keys_;  // from TypeKeys: handed over only when the program waits
  Port60Latch port60_;
  uint8_t shift_keys_ = 0;
  bool shift_held_ = false;
  int child_depth_ = 0;
  std::vector<ParentState> parents_;
  PageText text_;
  double last_yield_ms_ = 0;
  double tone_clock_ms_ = 0;
};

}  // namespace vellumor
