// Shared set-up of the fuzz targets: a fresh engine on a silent front end in a scratch directory.
#pragma once

#include <string>

#include "platform/pc/front_end.h"

namespace vellumor::fuzzing {

// Answers every prompt with "c" a bounded number of times, then ends the input.
class SilentFrontEnd : public FrontEnd {
 public:
  void ShowOutput(std::string_view, const TextScreen&) override {}
  Key WaitKey() override;
  void Tone(int, int) override {}
  void Delay(int) override {}

  int keys_left = 200;
};

// Makes a scratch directory the current one (once per process; it is removed when the process
// ends) and writes `bytes` into `name`.
void WriteScratchFile(const std::string& name, const uint8_t* bytes, size_t size);
// Removes every file of the scratch directory but `keep`, so that no run sees what the one
// before it left (saved games above all).
void ClearScratchDirectory(const std::string& keep = "");

}  // namespace vellumor::fuzzing
