#include "tools/text_pattern.h"

#include <re2/re2.h>

#include <future>
#include <system_error>
#include <thread>
#include <utility>

namespace vellumor::tool {

namespace {

RE2::Options PatternOptions() {
  RE2::Options options;
  // Bytes, not UTF-8 characters: what matched before keeps matching (one `.` per byte).
  options.set_encoding(RE2::Options::EncodingLatin1);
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

TextPattern::Search TextPattern::SearchWithin(std::string text,
                                              std::chrono::milliseconds limit) const {
  if (!re_) return Search::NotFound;
  std::promise<bool> answer;
  std::future<bool> found = answer.get_future();
  // The thread shares what it reads, so that one left running after its time reads nothing
  // that the caller frees.
  const auto shared_text = std::make_shared<const std::string>(std::move(text));
  try {
    std::thread([re = re_, shared_text, answer = std::move(answer)]() mutable {
      answer.set_value(RE2::PartialMatch(*shared_text, *re));
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the search runs here, without a limit.
    return RE2::PartialMatch(*shared_text, *re_) ? Search::Found : Search::NotFound;
  }
  if (found.wait_for(limit) != std::future_status::ready) return Search::TooSlow;
  return found.get() ? Search::Found : Search::NotFound;
}

}  // namespace vellumor::tool
