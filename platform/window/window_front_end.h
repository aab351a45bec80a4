// The window front end (SDL2): the emulated text screen drawn with the 8 x 16 glyphs of the
// code page the program prints in, grey on black, with the blinking cursor of the VGA; mode 13h
// as the frame buffer in the VGA palette, in the same window and scale; the speaker as a square
// wave; the keyboard's presses and releases at port 60h, and Shift as the keyboard holds it.
// Closing the window is a break (exit code 130). It lives in the module vellumor-window, so
// nothing it throws may reach the program: it asks for the program's end with EndAsked.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/keys/key_decoder.h"
#include "platform/keys/type_through.h"
#include "platform/pc/front_end.h"
#include "platform/text_drawing/text_font.h"
#include "platform/window/window_choice.h"

namespace vellumor {

class WindowFrontEnd : public FrontEnd {
 public:
  // Starts SDL and opens the window; nothing (and the reason in `error`) when it cannot.
  static std::unique_ptr<WindowFrontEnd> Open(const WindowSettings& settings, std::string& error);
  ~WindowFrontEnd() override;
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

  void ShowOutput(std::string_view bytes, const TextScreen& screen) override;
  // Sleeps in SDL_WaitEvent; in a text mode it wakes only to blink the cursor.
  Key WaitKey() override;
  // With type-through (platform/keys/type_through.h).
  Key WaitKeyFor(KeyWait wait) override;
  bool PollKey(Key& key) override;
  uint8_t ShiftFlags() override;
  void Tone(int hz, int duration_ms) override;
  // Waits while it takes the window's events. Ctrl-C or closing the window ends the program
  // (EndAsked), and the wait returns at once.
  void Delay(int duration_ms) override;
  void VideoModeChanged(int mode, const TextScreen& screen) override;
  void DisplayCodePageChanged(uint16_t code_page, const TextScreen& screen) override;
  // The child shows its own window (the effects program) or uses the terminal (a shell).
  void BeforeChild() override;
  void AfterChild() override;
  void Release() override;
  int EndAsked() const override { return end_asked_; }

  bool HasVga() const override { return true; }
  void ShowFrame(const uint8_t* frame_buffer) override;
  uint8_t Port60() override;

  // What the window shows, one 0xRRGGBB value a pixel before scaling: 640 x 16 rows a text row
  // in the text modes (a cell is 8 or, with 40 columns, 16 pixels wide), 320 x 200 in mode 13h.
  const std::vector<uint32_t>& Picture() const { return picture_; }
  int PictureWidth() const { return picture_width_; }
  int PictureHeight() const { return picture_height_; }

 private:
  using Clock = std::chrono::steady_clock;

  explicit WindowFrontEnd(const WindowSettings& settings);
  bool Start(std::string& error);
  void HandleEvent(const SDL_Event& event);
  // Takes every event that has come, without waiting.
  void TakeEvents();
  void PushPort60(uint8_t scan_code);
  // Draws the text screen into the picture, with the cursor when `cursor_on_`.
  void DrawText();
  void Present();
  bool CursorVisible(Clock::time_point now) const;
  // Milliseconds to the next change of the cursor's blink.
  int MsToBlink(Clock::time_point now) const;
  // A break or a closed window asks for the end of the program; true when it is asked for.
  bool AskEndOnBreak();
  std::string LastScreenText() const;
  bool OpenAudio();
  bool OpenAudioDevice();
  // Queues `duration_ms` of a square wave (0 Hz: silence) without waiting for it.
  void QueueSquareWave(int hz, int duration_ms);
  void Beep();

  WindowSettings settings_;
  KeyDecoder decoder_;
  TextFont font_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0;
  int texture_height_ = 0;
  bool video_started_ = false;
  bool released_ = false;
  bool closed_ = false;
  bool break_pressed_ = false;
  int end_asked_ = -1;
  int mode_ = 0x03;
  const TextScreen* screen_ = nullptr;  // the Pc's screen, which outlives every call
  std::vector<uint32_t> picture_;
  int picture_width_ = 0;
  int picture_height_ = 0;
  bool cursor_on_ = false;
  Clock::time_point blink_start_{};
  std::deque<Key> keys_;
  TypeThrough type_through_;
  std::deque<uint8_t> port60_pending_;
  uint8_t port60_last_ = 0x80;
  // The speaker.
  bool audio_tried_ = false;
  SDL_AudioDeviceID audio_ = 0;
  int sample_rate_ = 0;
  int buffer_samples_ = 0;
  double phase_ = 0;
  double sample_carry_ = 0;
  Clock::time_point tone_clock_{};
};

}  // namespace vellumor
