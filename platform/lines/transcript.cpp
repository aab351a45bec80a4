#include "platform/lines/transcript.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>

#include "platform/lines/line_io.h"

namespace vellumor {

TranscriptFrontEnd::TranscriptFrontEnd(std::unique_ptr<FrontEnd> inner, std::string path,
                                       uint16_t code_page)
    : inner_(std::move(inner)), path_(std::move(path)), lines_(code_page, true) {}

TranscriptFrontEnd::~TranscriptFrontEnd() {
  if (fd_ >= 0) close(fd_);
}

void TranscriptFrontEnd::WriteThrough() {
  std::string text = lines_.TakeText();
  if (!started_) {
    if (text.empty()) return;
    started_ = true;
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    std::string title = title_ ? title_() : std::string("a game");
    char here[4096];
    if (getcwd(here, sizeof here) != nullptr) title += std::string(" in ") + here;
    text = "== Transcript of " + title + ", " + when + "\n" + text;
  }
  // A transcript that cannot be written does not stop the game.
  if (fd_ >= 0) WriteAll(fd_, text);
}

void TranscriptFrontEnd::ShowOutput(std::string_view bytes, const TextScreen& screen) {
  lines_.Write(bytes);
  inner_->ShowOutput(bytes, screen);
}

Key TranscriptFrontEnd::WaitKeyFor(KeyWait wait) {
  lines_.AtWait(wait);
  WriteThrough();
  return inner_->WaitKeyFor(wait);
}

void TranscriptFrontEnd::VideoModeChanged(int mode, const TextScreen& screen) {
  lines_.Cleared(screen.Columns(), screen.Rows());
  inner_->VideoModeChanged(mode, screen);
}

void TranscriptFrontEnd::DisplayCodePageChanged(uint16_t code_page, const TextScreen& screen) {
  lines_.SetCodePage(code_page);
  inner_->DisplayCodePageChanged(code_page, screen);
}

void TranscriptFrontEnd::BeforeChild() {
  lines_.AddLine("[Another program shows its screen: the title or the finale, or a shell.]");
  WriteThrough();
  inner_->BeforeChild();
}

void TranscriptFrontEnd::Ended(int exit_code) {
  lines_.Finish();
  lines_.AddLine("[The game ended with exit code " + std::to_string(exit_code) + ".]");
  WriteThrough();
  inner_->Ended(exit_code);
}

void TranscriptFrontEnd::Release() {
  lines_.Finish();
  WriteThrough();
  inner_->Release();
}

}  // namespace vellumor
