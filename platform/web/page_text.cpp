#include "platform/web/page_text.h"

namespace vellumor {
namespace {

// Frames without a new letter after which a child's screen stands: the crawl's steps come one
// or two frames apart.
constexpr int kQuietFrames = 40;

}  // namespace

void PageText::Write(std::string_view bytes) {
  if (child_) {
    child_->Write(bytes);
    if (!bytes.empty()) {
      quiet_frames_ = 0;
      child_text_ = true;
      child_wrote_ = true;
    }
    return;
  }
  if (started_) {
    engine_.Write(bytes);
  } else {
    HoldStart(bytes);
  }
}

void PageText::HoldStart(std::string_view bytes) {
  // The engine clears its screen with a line feed for each of its rows and one more.
  const int rows = engine_.Screen().Rows();
  size_t from = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      if (++line_feeds_ <= rows) continue;
      engine_.Write(bytes.substr(from, i + 1 - from));
      from = i + 1;
      engine_.TakeText();
      held_.clear();
    } else if (bytes[i] != '\r') {
      line_feeds_ = 0;
    }
  }
  engine_.Write(bytes.substr(from));
  held_ += engine_.TakeText();
}

void PageText::SetCodePage(uint16_t code_page) {
  code_page_ = code_page;
  Lines().SetCodePage(code_page);
}

void PageText::ModeChanged(int mode, int columns, int rows) {
  if (child_ && mode != 0x13) {
    // Back to text at the end of the child's screen: the engine clears its own.
    child_->Finish();
  } else {
    Lines().Cleared(columns, rows);
  }
}

void PageText::ChildStarted() {
  if (started_) SayEngineLines();
  child_.emplace(code_page_, false);
  quiet_frames_ = 0;
  child_text_ = false;
  child_wrote_ = false;
}

void PageText::ChildEnded() {
  if (!child_) return;
  child_->Finish();
  said_ += child_->TakeText();
  child_.reset();
  // The child's words stand apart from what the engine says next.
  if (child_wrote_) said_ += '\n';
  if (child_wrote_) reader_.AfterChild();
}

void PageText::ChildFrame() {
  if (!child_ || !child_text_ || ++quiet_frames_ < kQuietFrames) return;
  child_->AtWait(KeyWait::Key);
  child_text_ = false;
}

void PageText::AtWait(KeyWait wait) {
  engine_.AtWait(wait);
  if (!started_) {
    held_ += engine_.TakeText();
    said_ += held_;
    held_.clear();
    started_ = true;
  } else {
    SayEngineLines();
  }
  said_ += reader_.AtWait(wait);
}

void PageText::Mark(TextMark mark, int32_t place) {
  // Before the first wait the held start is said as it stands; the marks keep the reader in step.
  if (!started_) {
    reader_.Mark(mark, place);
    return;
  }
  said_ += reader_.AtMark(engine_, mark, place);
}

std::string PageText::TakeText() {
  std::string text;
  text.swap(said_);
  if (child_) {
    text += child_->TakeText();
  } else if (started_) {
    SayEngineLines();
    text += said_;
    said_.clear();
  }
  return text;
}

}  // namespace vellumor
