// What an author's tests reach of a game: the places described, the pattern lines whose
// scripts ran, and the branches of the conditions taken, counted over every test of a run and
// written as an lcov tracefile (for genhtml) with a summary.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/script/interpreter.h"
#include "tools/game_text.h"

namespace vellumor::tool {

class CoverageCounts : public ScriptObserver {
 public:
  void CommandRuns(int32_t position) override { ++commands_[position]; }
  void ConditionTaken(int32_t position, bool holds) override {
    ++conditions_[position][holds ? 0 : 1];
  }

  uint32_t Runs(size_t position) const;
  std::array<uint32_t, 2> Taken(size_t position) const;  // held, failed
  bool AnyTaken(size_t position) const { return conditions_.count(static_cast<int32_t>(position)); }

 private:
  std::unordered_map<int32_t, uint32_t> commands_;
  std::unordered_map<int32_t, std::array<uint32_t, 2>> conditions_;
};

struct CoverageSummary {
  size_t places = 0, places_reached = 0;
  size_t lines = 0, lines_run = 0;
  size_t branches = 0, branches_taken = 0;
  std::string text;  // the summary line, then a line FILE:LINE: ... for each place and pattern
                     // line never reached
};

// Writes the tracefile to `tracefile` for the game `text` (as the engine read it), whose source
// is `source` (the path genhtml shows), named `file` in the lines of the summary. Throws
// ToolError when the tracefile cannot be written.
CoverageSummary WriteCoverage(const GameText& text, const CoverageCounts& counts,
                              const std::string& source, const std::string& file,
                              const std::string& tracefile);

}  // namespace vellumor::tool
