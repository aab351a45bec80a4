// The regular expressions of test files (/regex/ checks), through RE2: it matches in time linear
// in the text, so no pattern can take the exponential time of a backtracking matcher.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace re2 {
class RE2;
}

namespace vellumor::tool {

class TextPattern {
 public:
  enum class Search { Found, NotFound, TooSlow };

  // Compiles `source`; ok() tells whether RE2 takes it. Patterns work on bytes: an accented
  // letter of the UTF-8 text is two bytes or more to a `.`, as to a fragment.
  explicit TextPattern(const std::string& source);

  bool ok() const;
  // Why RE2 refuses the pattern, in its own words ("invalid escape sequence: \1").
  const std::string& error() const { return error_; }

  // Whether the pattern occurs anywhere in `text`, waiting for the answer at most `limit`.
  // Linear time can still be long for a large pattern on a long text, and RE2 cannot be
  // stopped: a search that takes longer goes on by itself on a thread of its own, and its
  // answer is dropped.
  Search SearchWithin(std::string text, std::chrono::milliseconds limit) const;

 private:
  std::shared_ptr<const re2::RE2> re_;
  std::string error_;
};

}  // namespace vellumor::tool
