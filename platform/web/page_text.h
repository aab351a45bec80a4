// The page's text view and live region: reader mode's lines (ScreenLines) of what the engine
// writes, and of what a child program (the effects program's screens) writes in words, handed
// over as they stand. The start is quiet: the engine's text before its first wait is held, and
// a cleared screen drops what is held (the start-up trace, cleared before the title and again
// before the first place); an error report or a warning, which waits, is said with what led to it.
// From then on the engine's text follows reader mode's rules (ReaderText): a place described
// again after a message and its pause says only what is new in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/lines/reader_text.h"
#include "platform/lines/screen_lines.h"
#include "platform/pc/front_end.h"

namespace vellumor {

class PageText {
 public:
  // Bytes the program (or the child program that runs) wrote, in its code page.
  void Write(std::string_view bytes);
  void SetCodePage(uint16_t code_page);
  // A mode change cleared the screen of the program that runs.
  void ModeChanged(int mode, int columns, int rows);
  void ChildStarted();
  void ChildEnded();
  // A frame of the child program went by; after enough of them without new text its screen
  // stands, and the row under its cursor is said (its "Hit any key.").
  void ChildFrame();
  // The engine waits for a key of `wait`: the row under the cursor is said as far as it shows.
  void AtWait(KeyWait wait);
  // The engine's text from now on is of the kind `mark` says.
  void Mark(TextMark mark, int32_t place);

  // The lines that stand since the last call, each ended by "\n".
  std::string TakeText();

 private:
  ScreenLines& Lines() { return child_ ? *child_ : engine_; }
  // The engine's text before its first wait: held, and dropped when the screen is cleared.
  void HoldStart(std::string_view bytes);

  uint16_t code_page_ = 437;
  // The engine's lines that stand, as the reader's rules say them.
  void SayEngineLines() { said_ += reader_.Said(engine_.TakeText()); }

  ScreenLines engine_;
  ReaderText reader_;
  std::optional<ScreenLines> child_;
  int quiet_frames_ = 0;
  bool child_text_ = false;  // the child wrote text that was not said yet
  bool child_wrote_ = false;
  bool started_ = false;  // the engine waited for a key
  int line_feeds_ = 0;    // in a row, before the first wait
  std::string held_;
  std::string said_;  // the child's words, said at once
};

}  // namespace vellumor
