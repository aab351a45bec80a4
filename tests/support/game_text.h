// Unit-test helpers for engine code that reads a game text file: a report policy that records
// instead of asking, and a game text made current without the loading's own checks.
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"

namespace vellumor::testing {

// Records every report as its message (and place) and answers Continue.
class RecordedReports : public ReportPolicy {
 public:
  void Report(Engine& e, const char* where, const char* what, uint16_t severity,
              ReportCause cause) override;

  std::vector<std::string> messages;  // "Bad value."
  std::vector<std::string> places;    // "void ResetGame()"
};

// Writes `stored` (the bytes as they stand in the file) to `name` in the current directory and
// makes it the engine's open game text: TextFile, TextLength, the key of its first four bytes, an
// empty cache and TextPos 0.
void UseGameText(Engine& e, const std::string& stored, const std::string& name = "GAME.TXT");

}  // namespace vellumor::testing
