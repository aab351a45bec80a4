// Reader mode, for screen readers, braille displays and programs: the text that appears on the
// screen as UTF-8 lines (ScreenLines), every wait said in words on a line of its own, and input
// read as lines of UTF-8 text, typed into the command line or taken as the one key a wait asks for.
#pragma once

#include <signal.h>

#include <memory>
#include <string>

#include "platform/lines/line_editor.h"
#include "platform/lines/line_io.h"
#include "platform/lines/line_keys.h"
#include "platform/lines/reader_text.h"
#include "platform/lines/screen_lines.h"
#include "platform/pc/front_end.h"

namespace vellumor {

struct LinesOptions {
  int input_fd = 0;
  int output_fd = 1;
  uint16_t code_page = 437;  // the code page that DOS reports, until the program names its own
  bool shift_held = false;   // VELLUMOR_SHIFT=1
  // The player's commands written as "> TEXT": on when no terminal echoes what is typed.
  bool show_input = true;
  // What is said of the screen: only what is new, or everything (ReaderText).
  ReaderRules rules;
};

class LinesFrontEnd : public FrontEnd {
 public:
  explicit LinesFrontEnd(LinesOptions options);
  ~LinesFrontEnd() override;
  LinesFrontEnd(const LinesFrontEnd&) = delete;
  LinesFrontEnd& operator=(const LinesFrontEnd&) = delete;

  void ShowOutput(std::string_view bytes, const TextScreen& screen) override;
  Key WaitKey() override { return WaitKeyFor(KeyWait::Key); }
  Key WaitKeyFor(KeyWait wait) override;
  uint8_t ShiftFlags() override;
  // The error beep is the terminal's bell, which a screen reader or braille display signals.
  void Tone(int hz, int duration_ms) override;
  void Delay(int) override {}
  void VideoModeChanged(int mode, const TextScreen& screen) override;
  void DisplayCodePageChanged(uint16_t code_page, const TextScreen& screen) override;
  bool ShowNote(std::string_view line) override;
  void BeforeChild() override;
  // A Ctrl-C meant for a child program (the shell) is not the game's.
  void AfterChild() override;
  void Release() override;
  bool TakesTextMarks() const override { return !options_.rules.full; }
  void MarkText(TextMark mark, int32_t place) override;

 private:
  // What is said goes out before the next line is read, a child runs or the program ends.
  void Say(const std::string& text);
  void WriteOut();
  // The screen's new lines, by the reader's rules.
  void WriteText();
  // A line of the front end's own.
  void SayLine(std::string_view line);
  // Says that the keys of the line under way are not used, and drops them.
  void DropUnusedLine();
  // The next line typed for `wait`, as its keys in `keys`; false at the end of input.
  LineRead NextLine(KeyWait wait, std::string& line, bool& function_key);

  LinesOptions options_;
  ScreenLines lines_;
  ReaderText reader_;
  // The keys of the line under way, for the command line, and the text of a line typed at a wait
  // for any key while it has not reached the command line.
  LineKeys pending_;
  size_t taken_ = 0;  // keys of `pending_` delivered
  std::string pending_text_;
  uint64_t entered_before_ = 0;  // ScreenLines::InputsEntered when the line's last key went in
  bool catching_interrupt_ = false;
  bool output_is_terminal_ = false;
  std::unique_ptr<LineEditor> editor_;  // at a terminal
  std::string prefill_;                 // what the command line held when the line was read
  std::string unwritten_;
  struct sigaction previous_interrupt_ {};
};

// The effects program in reader mode: the words its screens show, as lines; Esc is pressed for
// it once its text stands complete, so it ends without waiting for the player, as the plain
// console's run without a VGA does.
class LinesVgaFrontEnd : public FrontEnd {
 public:
  explicit LinesVgaFrontEnd(LinesOptions options);

  void ShowOutput(std::string_view bytes, const TextScreen& screen) override;
  Key WaitKey() override { return Key{Key::Kind::EndOfInput}; }
  void Tone(int, int) override {}
  void Delay(int duration_ms) override;
  void VideoModeChanged(int mode, const TextScreen& screen) override;
  void DisplayCodePageChanged(uint16_t code_page, const TextScreen&) override {
    lines_.SetCodePage(code_page);
  }
  void Release() override;
  bool HasVga() const override { return true; }
  uint8_t Port60() override;

 private:
  void WriteText();

  int output_fd_;
  bool full_;
  ScreenLines lines_;
  bool text_seen_ = false;
  int quiet_frames_ = 0;
};

}  // namespace vellumor
