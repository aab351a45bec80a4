// A transcript of play, beside any front end: reader mode's text with the player's commands,
// appended to a file. The first line names the game, its integrity code, the date and time; the
// file is written through at every wait, so nothing is lost if the game is killed.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/front_end.h"
#include "platform/lines/screen_lines.h"

namespace vellumor {

class TranscriptFrontEnd : public FrontEnd {
 public:
  // Passes everything on to `inner`; `code_page` is the one DOS reports.
  TranscriptFrontEnd(std::unique_ptr<FrontEnd> inner, std::string path, uint16_t code_page);
  ~TranscriptFrontEnd() override;

  // What the first line says of the game ("DEMO.TXT, integrity code 1A2B3C4D"; the directory is
  // added), asked for when the first line is written (after the start-up has read the game).
  void SetTitle(std::function<std::string()> title) { title_ = std::move(title); }

  void ShowOutput(std::string_view bytes, const TextScreen& screen) override;
  Key WaitKey() override { return WaitKeyFor(KeyWait::Key); }
  Key WaitKeyFor(KeyWait wait) override;
  bool PollKey(Key& key) override { return inner_->PollKey(key); }
  uint8_t ShiftFlags() override { return inner_->ShiftFlags(); }
  void Tone(int hz, int duration_ms) override { inner_->Tone(hz, duration_ms); }
  void Delay(int duration_ms) override { inner_->Delay(duration_ms); }
  void VideoModeChanged(int mode, const TextScreen& screen) override;
  void DisplayCodePageChanged(uint16_t code_page, const TextScreen& screen) override;
  void BeforeChild() override;
  void AfterChild() override { inner_->AfterChild(); }
  bool KeepError(std::string_view text) override { return inner_->KeepError(text); }
  void Ended(int exit_code) override;
  void Release() override;
  bool HasVga() const override { return inner_->HasVga(); }
  void ShowFrame(const uint8_t* frame_buffer) override { inner_->ShowFrame(frame_buffer); }
  uint8_t Port60() override { return inner_->Port60(); }

 private:
  // Appends the lines written so far, after the first line when it is not there yet.
  void WriteThrough();

  std::unique_ptr<FrontEnd> inner_;
  std::string path_;
  ScreenLines lines_;
  std::function<std::string()> title_;
  bool started_ = false;
  int fd_ = -1;
};

}  // namespace vellumor
