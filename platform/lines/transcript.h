// A transcript of play, beside any front end: reader mode's text with the player's commands,
// appended to a file, by reader mode's rules (ReaderText: only what is new, the restarts marked)
// unless they ask for every line. The first line names the game, its integrity code, the date
// and time; the file is written through at every wait, so nothing is lost if the game is killed.
// The effects program appends the words of its screen to the same file.
//
// A transcript that cannot be written (a full disk, a file-size limit) does not stop the game,
// but it is never lost without a word: the first failed write is said to the player, a line in
// the file marks where lines are missing once it can be written again, and the end of the
// program says that the transcript is incomplete.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/lines/reader_text.h"
#include "platform/lines/screen_lines.h"
#include "platform/pc/front_end.h"

namespace vellumor {

// Opens the transcript `path` for appending, created when missing, without ever waiting (a named
// pipe with no reader): -1, with `reason` filled, when it cannot be opened or is neither a
// regular file nor a terminal (a pipe or a device such as /dev/full would swallow its lines).
int OpenTranscriptFile(const std::string& path, std::string& reason);

// Where a transcript's bytes go.
class TranscriptSink {
 public:
  virtual ~TranscriptSink() = default;
  // Writes what it can of `bytes` and returns how many bytes it wrote; when that is fewer than
  // all, `reason` says why ("No space left on device").
  virtual size_t Write(std::string_view bytes, std::string& reason) = 0;
};

// The transcript's file, opened at the first write (and at the next write again after an open
// that failed).
class TranscriptFile : public TranscriptSink {
 public:
  explicit TranscriptFile(std::string path) : path_(std::move(path)) {}
  ~TranscriptFile() override;
  TranscriptFile(const TranscriptFile&) = delete;
  TranscriptFile& operator=(const TranscriptFile&) = delete;

  size_t Write(std::string_view bytes, std::string& reason) override;

 private:
  std::string path_;
  int fd_ = -1;
};

// Appends whole lines to a sink, and keeps account of the lines that did not reach it: the next
// write that gets through begins with a line that says how many are missing there, on a line of
// its own also after a line that a failed write cut short.
class TranscriptWriter {
 public:
  explicit TranscriptWriter(std::unique_ptr<TranscriptSink> sink) : sink_(std::move(sink)) {}

  // Appends `text`, lines each ended by "\n"; false when not all of it was written.
  bool Append(std::string_view text);
  // The lines that could not be written so far.
  int MissingLines() const { return missing_total_; }
  // Why the last failed write failed.
  const std::string& Reason() const { return reason_; }

  // The line that marks `count` missing lines.
  static std::string MarkLine(int count, const std::string& reason);

 private:
  std::unique_ptr<TranscriptSink> sink_;
  int missing_ = 0;         // lines lost since the last mark: the next write begins with one
  std::string gap_reason_;  // why the first failed write of those lines failed
  int missing_total_ = 0;
  bool line_open_ = false;  // a failed write cut the last line short
  std::string reason_;
};

class TranscriptFrontEnd : public FrontEnd {
 public:
  // Passes everything on to `inner`; `code_page` is the one DOS reports. The transcript goes to
  // the file `path`, or to `sink` when one is given. A `child` program's transcript (the
  // effects program's) is the words of its screen alone, added to its parent's.
  TranscriptFrontEnd(std::unique_ptr<FrontEnd> inner, std::string path, uint16_t code_page,
                     std::unique_ptr<TranscriptSink> sink = nullptr, ReaderRules rules = {},
                     bool child = false);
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
  void AfterChild() override;
  bool TakesTextMarks() const override { return !reader_.Rules().full || inner_->TakesTextMarks(); }
  void MarkText(TextMark mark, int32_t place) override;
  void StateMoved(std::string_view words) override;
  std::optional<bool> RunChild(const std::string& path,
                               const std::vector<std::string>& arguments) override {
    return inner_->RunChild(path, arguments);
  }
  bool KeepFileChange(FileChange change, const std::string& path,
                      const std::string& new_path) override {
    return inner_->KeepFileChange(change, path, new_path);
  }
  bool ShowNote(std::string_view line) override { return inner_->ShowNote(line); }
  bool KeepError(std::string_view text) override { return inner_->KeepError(text); }
  void Ended(int exit_code) override;
  void Release() override;
  int EndAsked() const override { return inner_->EndAsked(); }
  bool HasVga() const override { return inner_->HasVga(); }
  void ShowFrame(const uint8_t* frame_buffer) override { inner_->ShowFrame(frame_buffer); }
  uint8_t Port60() override { return inner_->Port60(); }

 private:
  // Takes the lines written so far by reader mode's rules.
  void TakeLines();
  // A line of the transcript's own.
  void AddLine(std::string_view line);
  // Appends the lines taken so far, after the first line when it is not there yet.
  void WriteThrough();
  // `words`, a sentence without its capital and full stop, for the player: among the inner front
  // end's text where it shows such lines, else on the standard error (kept until the terminal is
  // handed back).
  void Tell(const std::string& words);
  void TellOnStandardError(const std::string& words);

  std::unique_ptr<FrontEnd> inner_;
  std::string path_;
  ScreenLines lines_;
  ReaderText reader_;
  std::string said_;  // lines taken, not written yet
  bool child_;
  TranscriptWriter writer_;
  std::function<std::string()> title_;
  bool started_ = false;
  bool told_ = false;  // the player knows that the transcript could not be written
};

}  // namespace vellumor
