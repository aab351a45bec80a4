// The terminal front end, for playing: raw mode and the alternate screen; the emulated text
// screen drawn at the top left in the code page the program prints in; keys from the
// terminal's escape sequences; and the terminal left exactly as it was found on every way out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys/key_decoder.h"
#include "platform/keys/type_through.h"
#include "platform/pc/front_end.h"
#include "platform/raw_terminal/raw_terminal.h"

namespace vellumor {

struct TerminalOptions {
  bool shift_held = false;   // VELLUMOR_SHIFT=1
  uint16_t code_page = 437;  // until the program says which one it prints in
  int input_fd = 0;
  int output_fd = 1;
};

class TerminalFrontEnd : public FrontEnd {
 public:
  // Takes the terminal over at once (raw mode, the alternate screen).
  explicit TerminalFrontEnd(TerminalOptions options);
  ~TerminalFrontEnd() override;
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  void ShowOutput(std::string_view bytes, const TextScreen& screen) override;
  Key WaitKey() override;
  // With type-through (platform/keys/type_through.h).
  Key WaitKeyFor(KeyWait wait) override;
  bool PollKey(Key& key) override;
  uint8_t ShiftFlags() override;
  void Tone(int hz, int duration_ms) override;
  void Delay(int duration_ms) override;
  void VideoModeChanged(int mode, const TextScreen& screen) override;
  void DisplayCodePageChanged(uint16_t code_page, const TextScreen& screen) override;
  void BeforeChild() override;
  void AfterChild() override;
  bool KeepError(std::string_view text) override;
  void Release() override;

 private:
  // Nothing: the time ran out; Interrupted: a signal came first (a resize).
  enum class Input { Data, Nothing, Interrupted, Gone };

  void TakeOver();
  // Puts back the terminal as it was found; `for_good` at the end of the program.
  void HandBack(bool for_good);
  // Draws what differs between the terminal and `screen`, and puts the cursor where the
  // emulated one stands, in one write; `bells` rings the terminal bell. A terminal smaller
  // than the screen gets a notice instead.
  void Draw(const TextScreen& screen, int bells);
  // The bytes that turn the terminal's cells `shown` into `want`, after `prefix`, from a
  // cursor at (term_row, term_column) (-1: not known); the cells and the cursor afterwards.
  struct Drawing {
    std::vector<char32_t> shown;
    std::string cells;
    int term_row = -1;
    int term_column = -1;
  };
  Drawing DrawCells(std::vector<char32_t> shown, const std::vector<char32_t>& want, int columns,
                    int rows, std::string prefix, int term_row, int term_column) const;
  Drawing DrawCells(std::vector<char32_t> shown, const std::vector<char32_t>& want, int columns,
                    int rows, std::string prefix) const {
    return DrawCells(std::move(shown), want, columns, rows, std::move(prefix), term_row_,
                     term_column_);
  }
  void ReadTerminalSize();
  bool TooSmall(const TextScreen& screen) const;
  // Reads what the terminal has sent, waiting up to `timeout_ms` (-1: as long as it takes),
  // and a change of its size; the keys go to `keys_`.
  Input ReadInput(int timeout_ms);
  void CollectKeys();
  // True when the terminal's size changed since the last call (SIGWINCH), or the program came
  // back from a suspension: everything is to be drawn again.
  bool ResizePending();
  void HandleResize();
  void WriteAll(const std::string& bytes);

  TerminalOptions options_;
  KeyDecoder decoder_;
  RawTerminal raw_;
  bool taken_over_ = false;
  bool released_ = false;
  bool linux_console_ = false;
  bool terminal_gone_ = false;
  int terminal_columns_ = 80;
  int terminal_rows_ = 25;
  // What the terminal shows now, one code point a cell of the emulated screen's grid; 0: not
  // known, to be drawn.
  std::vector<char32_t> shown_;
  int shown_columns_ = 0;
  uint64_t shown_scrolls_ = 0;
  int term_row_ = -1;  // where the terminal's cursor stands; -1: not known
  int term_column_ = -1;
  std::string LastScreenText() const;

  const TextScreen* screen_ = nullptr;  // the Pc's screen, which outlives every call
  std::vector<Key> keys_;
  TypeThrough type_through_;
  std::string kept_errors_;  // standard error, written once the terminal is handed back
};

}  // namespace vellumor
