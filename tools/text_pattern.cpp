#include "tools/text_pattern.h"

#include <re2/re2.h>

#include <utility>

namespace vellumor::tool {

namespace {

// The memory of a pattern's compiled program and of its matcher's cache: some thousands of
// instructions, ample for what a test looks for, and few enough that a search of a turn's text
// ends at once. RE2 refuses a larger pattern ("pattern too large").
constexpr int64_t kMostPatternMemory = 256 << 10;

RE2::Options PatternOptions() {
  RE2::Options options;
  // Bytes, not UTF-8 characters: what matched before keeps matching (one `.` per byte).
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_max_mem(kMostPatternMemory);
  // The caller says what is wrong; RE2 would print it to standard error as well.
  options.set_log_errors(false);
  return options;
}

}  // namespace

TextPattern::TextPattern(const std::string& source) {
  auto re = std::make_shared<const RE2>(source, PatternOptions());
  if (re->ok()) {
    re_ = std::move(re);
  } else {
    error_ = re->error();
  }
}

bool TextPattern::ok() const {
  return re_ != nullptr;
}

bool TextPattern::FoundIn(const std::string& text) const {
  return re_ != nullptr && RE2::PartialMatch(text, *re_);
}

}  // namespace vellumor::tool
