// The VGA of the effects program in a terminal: the mode 13h frame buffer scaled to fit the
// terminal at the picture's 4:3 and centred, lone points (stars, sparks) as characters whose shape
// carries their brightness, everything else (the text) in half blocks of few colours
// (cell_looks.h). Only the cells that changed are written, for the newest frame shown, some 15
// times a second, with the shortest moves (tabs among them). Keys typed in the terminal reach port
// 60h as a press followed by its release (Esc as scan code 1). Waits sleep while they listen for
// keys. Raw mode and the alternate screen last only while mode 13h is set; the terminal is left as
// it was found, and keys typed during the screens are dropped, not handed on.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys/key_decoder.h"
#include "platform/pc/front_end.h"
#include "platform/pc/scan_codes.h"
#include "platform/raw_terminal/raw_terminal.h"
#include "platform/terminal_vga/cell_looks.h"

namespace vellumor {

class TerminalVgaFrontEnd : public FrontEnd {
 public:
  TerminalVgaFrontEnd(int input_fd, int output_fd, PointColours point_colours = PointColours::Grey);
  ~TerminalVgaFrontEnd() override;

  // Text the program writes is drawn into the frame buffer by the Pc; the text screen's rows
  // are kept, so that where the terminal is large enough each row's letters are drawn as
  // terminal characters where they stand instead of as half blocks.
  void ShowOutput(std::string_view, const TextScreen& screen) override;
  Key WaitKey() override { return Key{Key::Kind::EndOfInput}; }
  void Tone(int, int) override {}
  // Sleeps for `duration_ms`, taking the keys typed meanwhile. Ctrl-C ends the program (130).
  void Delay(int duration_ms) override;
  void VideoModeChanged(int mode, const TextScreen& screen) override;
  void Release() override { LeaveGraphics(); }

  bool HasVga() const override { return true; }
  void ShowFrame(const uint8_t* frame_buffer) override;
  uint8_t Port60() override { return port60_.Read(); }

  // The least time from one picture drawn to the next: some 15 a second, so that the changes
  // of a frame lie close together and the moves between them are short.
  static constexpr std::chrono::milliseconds kFrameInterval{66};

 private:
  using Clock = std::chrono::steady_clock;

  void EnterGraphics();
  // Draws the cells of `frame_buffer` that differ from what the terminal shows.
  void DrawFrame(const uint8_t* frame_buffer, Clock::time_point now);
  // Fills text_looks_ and picture_ for a picture of `width` x `height` cells at (`left`, `top`);
  // false, with nothing filled, when the text is not drawn as characters.
  bool PlaceText(const uint8_t* frame_buffer, int left, int top, int width, int height);
  // Draws the frame that waits for its turn, if any.
  void DrawWaiting();
  void LeaveGraphics();
  // Reads what the terminal sent; the keys go to port 60h.
  void TakeInput();
  void TakeKeys();
  void WriteAll(std::string_view bytes);
  void AppendCell(std::string& out, const CellLook& look);
  // Sets the colours that differ from those the terminal has.
  void AppendColours(std::string& out, uint32_t foreground, uint32_t background);

  int input_fd_;
  int output_fd_;
  PointColours point_colours_;
  bool in_graphics_ = false;
  bool input_open_ = true;
  RawTerminal raw_;
  KeyDecoder decoder_;
  Port60Latch port60_;
  // What the terminal's cells show (row by row), for drawing only what changed.
  int columns_ = 0;
  int rows_ = 0;
  std::vector<CellLook> drawn_;
  // The program's text on the 40 x 25 grid of mode 13h, row by row; empty: none.
  std::vector<uint8_t> text_;
  // The looks of the text's characters by terminal cell, and the frame without their glyphs,
  // for the frame being drawn.
  std::vector<CellLook> text_looks_;
  std::vector<uint8_t> picture_;
  // When the last frame was drawn, and the newest frame shown since (empty: none waits).
  std::optional<Clock::time_point> drawn_at_;
  std::vector<uint8_t> waiting_;
  // The colours and the cursor the terminal has now; kNothingDrawn (or -1): not known.
  uint32_t foreground_ = 0xFFFFFFFF;
  uint32_t background_ = kBlack;
  int cursor_row_ = -1;
  int cursor_column_ = -1;
};

}  // namespace vellumor
