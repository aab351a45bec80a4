// The regular expressions of test files (/regex/ checks), through RE2: it matches in time linear
// in the text, so no pattern can take the exponential time of a backtracking matcher, and a
// pattern's program is bounded, so a search takes at most some milliseconds a kilobyte.
#pragma once

#include <memory>
#include <string>

namespace re2 {
class RE2;
}

namespace vellumor::tool {

class TextPattern {
 public:
  // Compiles `source`; ok() tells whether RE2 takes it. Patterns work on bytes: an accented
  // letter of the UTF-8 text is two bytes or more to a `.`, as to a fragment.
  explicit TextPattern(const std::string& source);

  bool ok() const;
  // Why RE2 refuses the pattern, in its own words ("invalid escape sequence: \1").
  const std::string& error() const { return error_; }

  // Whether the pattern occurs anywhere in `text`; false for a pattern that is not ok().
  bool FoundIn(const std::string& text) const;

 private:
  std::shared_ptr<const re2::RE2> re_;  // shared by the copies of a check
  std::string error_;
};

}  // namespace vellumor::tool
