// A VGA without a display, for tests and for looking at the effects frame by frame: frames are
// counted (frame 1 is the first one shown), chosen ones are written as PNG files, and the
// keyboard is a schedule of port 60h events by frame number. Waits return at once, so a run
// takes as long as its drawing and is the same in every run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless_vga/png_module.h"
#include "platform/pc/front_end.h"
#include "platform/pc/scan_codes.h"

namespace vellumor {

struct FrameRange {
  int first = 0;
  int last = 0;
};

struct ScheduledScanCode {
  int after_frames = 0;  // the event arrives once this many frames have been shown
  uint8_t scan_code = 0;
};

struct HeadlessVgaOptions {
  // Where the PNG files and log.txt go (created when missing); empty: no files. The PNG files
  // are written by the module vellumor-png; without it there is only the log.
  std::string directory;
  // Frames written as frame-NNNNN.png. The last frame that still shows text colour 7 (the last
  // one before the fade) is always written as before-fade.png.
  std::vector<FrameRange> frames;
  std::vector<ScheduledScanCode> keys;
  // Called with every frame shown, for tests that watch a run from inside.
  std::function<void(int frame, const uint8_t* frame_buffer)> on_frame;
};

// "5,10-20,all": frame numbers and ranges. False on anything else.
bool ParseFrameList(std::string_view text, std::vector<FrameRange>& frames);
// "0:1e,0:9e,120:01": after-frames and a hexadecimal scan code (80h and above: a release).
bool ParseKeySchedule(std::string_view text, std::vector<ScheduledScanCode>& keys);

class HeadlessVgaFrontEnd : public FrontEnd {
 public:
  explicit HeadlessVgaFrontEnd(HeadlessVgaOptions options);
  ~HeadlessVgaFrontEnd() override;

  void ShowOutput(std::string_view, const TextScreen&) override {}
  Key WaitKey() override { return Key{Key::Kind::EndOfInput}; }
  void Tone(int, int) override {}
  void Delay(int duration_ms) override { waited_ms_ += duration_ms; }
  void VideoModeChanged(int mode, const TextScreen& screen) override;

  bool HasVga() const override { return true; }
  void ShowFrame(const uint8_t* frame_buffer) override;
  // A program that polls the port for a release which no schedule brings would wait for good:
  // after a million reads without a frame the run ends with exit code 2 and a message.
  uint8_t Port60() override;

  int FramesShown() const { return frames_shown_; }
  // The number of the last frame that showed colour 7; 0 when none did.
  int BeforeFadeFrame() const { return before_fade_frame_; }

 private:
  bool Chosen(int frame) const;
  void WriteFrame(const std::string& name, const uint8_t* frame_buffer);
  void FinishGraphics();
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

  HeadlessVgaOptions options_;
  Port60Latch port60_;
  size_t next_key_ = 0;
  long reads_since_frame_ = 0;
  int frames_shown_ = 0;
  long waited_ms_ = 0;
  int mode_ = 0x03;
  int before_fade_frame_ = 0;
  std::vector<uint8_t> before_fade_;
  std::FILE* log_ = nullptr;
  WritePngEntry write_png_ = nullptr;  // from the module vellumor-png, when frames are written
};

}  // namespace vellumor
