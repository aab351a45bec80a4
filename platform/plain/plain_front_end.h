// The plain console, for scripts, pipes and tests: screen bytes go to standard output unchanged,
// every byte of standard input is one key, and nothing is typed ahead.
#pragma once

#include <string>

#include "platform/front_end.h"

namespace vellumor {

struct PlainOptions {
  bool shift_held = false;     // VELLUMOR_SHIFT=1
  std::string sound_log_path;  // VELLUMOR_SOUND_LOG: "<hz> <ms>" a line per tone
  int input_fd = 0;
  int output_fd = 1;
};

class PlainFrontEnd : public FrontEnd {
 public:
  explicit PlainFrontEnd(PlainOptions options) : options_(std::move(options)) {}

  void ShowOutput(std::string_view bytes, const TextScreen& screen) override;
  Key WaitKey() override;
  uint8_t ShiftFlags() override { return options_.shift_held ? 3 : 0; }
  void Tone(int hz, int duration_ms) override;
  void Delay(int) override {}

 private:
  bool ReadByte(uint8_t& byte);

  PlainOptions options_;
};

}  // namespace vellumor
