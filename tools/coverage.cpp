#include "tools/coverage.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "tools/game_file.h"
#include "tools/game_outline.h"

namespace vellumor::tool {

uint32_t CoverageCounts::Runs(size_t position) const {
  const auto found = commands_.find(static_cast<int32_t>(position));
  return found == commands_.end() ? 0 : found->second;
}

std::array<uint32_t, 2> CoverageCounts::Taken(size_t position) const {
  const auto found = conditions_.find(static_cast<int32_t>(position));
  return found == conditions_.end() ? std::array<uint32_t, 2>{0, 0} : found->second;
}

namespace {

void AppendNumber(std::string& out, uint64_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// Walks the game once after the tests and writes what they reached as it goes: the places as
// lcov's functions, the branches of every condition, the lines by number, and the summary's
// lines of what was never reached.
class CoverageWriter : public OutlineVisitor {
 public:
  CoverageWriter(const GameText& text, const CoverageCounts& counts, std::string file)
      : text_(text), counts_(counts), file_(std::move(file)) {
    labels = false;
    variables = false;
  }

  void Description(const OutlineSection& section, const OutlineScript& script) override {
    const int line = text_.LineAt(section.header);
    const uint32_t runs = counts_.Runs(script.at);
    functions_ += "FN:";
    AppendNumber(functions_, static_cast<uint64_t>(line));
    functions_ += "," + section.name + "\nFNDA:";
    AppendNumber(functions_, runs);
    functions_ += "," + section.name + "\n";
    ++summary.places;
    if (runs > 0) {
      ++summary.places_reached;
    } else if (never_lines_ >= kMostNeverLines) {
      ++never_lines_;
    } else {
      Never(line, "the place [" + section.name + "] is never described");
    }
    Line(text_.LineAt(script.at), runs);
  }
  void PatternLine(const OutlineSection&, const OutlineLine& line) override {
    const uint32_t runs = counts_.Runs(line.script.at);
    const int number = text_.LineAt(line.at);
    ++summary.lines;
    if (runs > 0) {
      ++summary.lines_run;
    } else if (never_lines_ >= kMostNeverLines) {
      ++never_lines_;
    } else {
      std::string patterns;
      for (const OutlinePattern& pattern : line.patterns) {
        if (!patterns.empty()) patterns += ",";
        patterns += pattern.prefix ? pattern.text + "." : pattern.text;
      }
      Never(number, "the pattern line " + patterns + ": never runs");
    }
    Line(number, runs);
  }
  // Each condition has two branches: it holds, it fails.
  void Condition(size_t at) override {
    const int line = text_.LineAt(at);
    block_ = line == block_line_ ? block_ + 1 : 0;
    block_line_ = line;
    const bool evaluated = counts_.AnyTaken(at);
    const auto taken = counts_.Taken(at);
    for (size_t branch = 0; branch < 2; ++branch) {
      branches_ += "BRDA:";
      AppendNumber(branches_, static_cast<uint64_t>(line));
      branches_ += ",";
      AppendNumber(branches_, static_cast<uint64_t>(block_));
      branches_ += branch == 0 ? ",0," : ",1,";
      if (evaluated) {
        AppendNumber(branches_, taken[branch]);
      } else {
        branches_ += "-";
      }
      branches_ += "\n";
      ++summary.branches;
      if (taken[branch] > 0) ++summary.branches_taken;
    }
  }

  std::string Trace(const std::string& source) {
    std::string trace = "TN:\nSF:" + source + "\n" + functions_ + "FNF:";
    AppendNumber(trace, summary.places);
    trace += "\nFNH:";
    AppendNumber(trace, summary.places_reached);
    trace += "\n" + branches_ + "BRF:";
    AppendNumber(trace, summary.branches);
    trace += "\nBRH:";
    AppendNumber(trace, summary.branches_taken);
    trace += "\n";
    // The description and pattern lines by line number, the runs of one line added up.
    std::sort(lines_.begin(), lines_.end());
    size_t found = 0;
    size_t hit = 0;
    for (size_t i = 0; i < lines_.size();) {
      uint64_t runs = 0;
      size_t k = i;
      for (; k < lines_.size() && lines_[k].first == lines_[i].first; ++k) runs += lines_[k].second;
      trace += "DA:";
      AppendNumber(trace, static_cast<uint64_t>(lines_[i].first));
      trace += ",";
      AppendNumber(trace, runs);
      trace += "\n";
      ++found;
      if (runs > 0) ++hit;
      i = k;
    }
    trace += "LF:";
    AppendNumber(trace, found);
    trace += "\nLH:";
    AppendNumber(trace, hit);
    trace += "\nend_of_record\n";
    return trace;
  }

  // The lines of what was never reached, and how many more the summary leaves to the tracefile.
  std::string Unreached() const {
    if (never_lines_ <= kMostNeverLines) return never;
    return never + "(" + std::to_string(never_lines_ - kMostNeverLines) +
           " more never reached: see the tracefile)\n";
  }

  CoverageSummary summary;
  std::string never;

 private:
  // A summary lists this many places and lines never reached at most.
  static constexpr size_t kMostNeverLines = 200;
  size_t never_lines_ = 0;
  void Never(int line, const std::string& what) {
    if (++never_lines_ <= kMostNeverLines) {
      never += file_ + ":" + std::to_string(line) + ": " + what + "\n";
    }
  }
  void Line(int line, uint32_t runs) { lines_.emplace_back(line, runs); }

  const GameText& text_;
  const CoverageCounts& counts_;
  std::string file_;
  std::string functions_;
  std::string branches_;
  std::vector<std::pair<int, uint32_t>> lines_;
  int block_line_ = 0;
  int block_ = 0;
};

}  // namespace

CoverageSummary WriteCoverage(const GameText& text, const CoverageCounts& counts,
                              const std::string& source, const std::string& file,
                              const std::string& tracefile) {
  CoverageWriter writer(text, counts, file);
  WalkOutline(text, writer);
  WriteHostFile(tracefile, writer.Trace(source));
  CoverageSummary summary = writer.summary;
  summary.text = "coverage: places " + std::to_string(summary.places_reached) + " of " +
                 std::to_string(summary.places) + ", pattern lines " +
                 std::to_string(summary.lines_run) + " of " + std::to_string(summary.lines) +
                 ", branches " + std::to_string(summary.branches_taken) + " of " +
                 std::to_string(summary.branches) + "\n" + writer.Unreached();
  return summary;
}

}  // namespace vellumor::tool
