// The JSON protocol for programs (bots, agents, other front ends): one JSON object a line each
// way. Out, at every wait for input: the kind of wait, the new text as reader mode writes it, the
// whole screen as rows of UTF-8 text, the cursor, the video mode and the tones since the last
// wait; at the end, the exit code. In: a command line, keys by name, or Shift held or released.
// docs/protocol.md describes it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/lines/child_output.h"
#include "platform/lines/line_keys.h"
#include "platform/lines/lines_front_end.h"
#include "platform/lines/screen_lines.h"
#include "platform/pc/front_end.h"

namespace vellumor {

class JsonFrontEnd : public FrontEnd {
 public:
  static constexpr int kVersion = 1;

  explicit JsonFrontEnd(LinesOptions options);

  void ShowOutput(std::string_view bytes, const TextScreen& screen) override;
  Key WaitKey() override { return WaitKeyFor(KeyWait::Key); }
  Key WaitKeyFor(KeyWait wait) override;
  uint8_t ShiftFlags() override;
  void Tone(int hz, int duration_ms) override { tones_.emplace_back(hz, duration_ms); }
  void Delay(int) override {}
  void VideoModeChanged(int mode, const TextScreen& screen) override;
  void DisplayCodePageChanged(uint16_t code_page, const TextScreen& screen) override;
  void BeforeChild() override { child_output_.Begin(); }
  void AfterChild() override;
  void Ended(int exit_code) override;

  // The name of a wait in the protocol: "command", "pause", "more", "choice", "key".
  static const char* WaitName(KeyWait wait);

 private:
  // Writes one event: "wait" (with `wait`) or "end" (with `exit_code`).
  void WriteEvent(const char* event, const KeyWait* wait, const int* exit_code);
  void WriteLine(const std::string& line);

  LinesOptions options_;
  ScreenLines lines_;
  ChildOutput child_output_;
  int video_mode_ = 3;
  std::vector<std::pair<int, int>> tones_;
  LineKeys pending_;
  size_t taken_ = 0;
  bool pending_any_wait_ = false;  // keys sent as keys serve every wait; a line only its own
  KeyWait pending_wait_ = KeyWait::Key;
  bool shift_held_ = false;
};

}  // namespace vellumor
