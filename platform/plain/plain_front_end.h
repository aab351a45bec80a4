// The plain console, for scripts, pipes and tests: screen bytes go to standard output unchanged,
// every byte of standard input is one key, and nothing is typed ahead.
//
// Keys from a pipe or a terminal are read one byte at a time, so that a child program or whoever
// reads the input after us finds the rest. From a regular file they are read a block at a time;
// what is left of the block is given back (the file position set back) before a child program
// runs and when the program ends, so the file reads on from the same byte all the same.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/pc/front_end.h"

namespace vellumor {

struct PlainOptions {
  bool shift_held = false;     // VELLUMOR_SHIFT=1
  std::string sound_log_path;  // VELLUMOR_SOUND_LOG: "<hz> <ms>" a line per tone
  int input_fd = 0;
  int output_fd = 1;
};

class PlainFrontEnd : public FrontEnd {
 public:
  explicit PlainFrontEnd(PlainOptions options);
  ~PlainFrontEnd() override;
  PlainFrontEnd(const PlainFrontEnd&) = delete;
  PlainFrontEnd& operator=(const PlainFrontEnd&) = delete;

  void ShowOutput(std::string_view bytes, const TextScreen& screen) override;
  Key WaitKey() override;
  uint8_t ShiftFlags() override { return options_.shift_held ? 3 : 0; }
  void Tone(int hz, int duration_ms) override;
  void Delay(int) override {}
  void BeforeChild() override { GiveBackUnread(); }
  void Release() override { GiveBackUnread(); }

 private:
  bool ReadByte(uint8_t& byte);
  // Sets the file position back over the bytes read ahead and not yet taken.
  void GiveBackUnread();

  PlainOptions options_;
  bool read_ahead_ = false;  // standard input is a regular file
  std::array<uint8_t, 4096> ahead_{};
  size_t ahead_size_ = 0;
  size_t ahead_next_ = 0;
};

}  // namespace vellumor
