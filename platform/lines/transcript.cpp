#include "platform/lines/transcript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/host_services/write_all.h"

namespace vellumor {
namespace {

// Why a file of `mode` takes no transcript.
std::string NotAFile(mode_t mode) {
  const char* kind = S_ISFIFO(mode)   ? "a named pipe (FIFO)"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "a special file";
  return std::string("it is ") + kind + ", not a regular file or a terminal";
}

std::string LinesWord(int count) {
  return std::to_string(count) + (count == 1 ? " line" : " lines");
}

}  // namespace

int OpenTranscriptFile(const std::string& path, std::string& reason) {
  // Without O_NONBLOCK a named pipe would keep the open waiting for a reader.
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd < 0) {
    const int error = errno;
    // ENXIO: a named pipe with no reader, a socket, a device that is not there.
    struct stat found {};
    const bool special = error == ENXIO && stat(path.c_str(), &found) == 0;
    reason = special ? NotAFile(found.st_mode) : std::strerror(error);
    return -1;
  }
  struct stat opened {};
  const bool unknown = fstat(fd, &opened) != 0;
  if (unknown || (!S_ISREG(opened.st_mode) && !isatty(fd))) {
    reason = unknown ? std::strerror(errno) : NotAFile(opened.st_mode);
    close(fd);
    return -1;
  }
  // Writes wait as usual from now on (a terminal's flow control).
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

TranscriptFile::~TranscriptFile() {
  if (fd_ >= 0) close(fd_);
}

size_t TranscriptFile::Write(std::string_view bytes, std::string& reason) {
  if (fd_ < 0) fd_ = OpenTranscriptFile(path_, reason);
  if (fd_ < 0) return 0;
  int error = 0;
  const size_t written = WriteToFile(fd_, bytes, error);
  if (written < bytes.size()) reason = std::strerror(error);
  return written;
}

std::string TranscriptWriter::MarkLine(int count, const std::string& reason) {
  return "[" + LinesWord(count) + " missing here: the transcript could not be written (" + reason +
         ").]\n";
}

bool TranscriptWriter::Append(std::string_view text) {
  std::string out;
  if (missing_ > 0) {
    // The mark stands on a line of its own, also below a line that a failed write cut short.
    if (line_open_) out += '\n';
    out += MarkLine(missing_, gap_reason_);
  }
  const size_t marked = out.size();
  out.append(text);
  if (out.empty()) return true;
  std::string reason;
  const size_t written = sink_->Write(out, reason);
  if (written > 0) line_open_ = out[written - 1] != '\n';
  if (written >= marked) missing_ = 0;  // the mark is in the file
  if (written == out.size()) return true;
  // What did not reach the file is lost: the text, from the line that was cut short on.
  const std::string_view lost = std::string_view(out).substr(std::max(written, marked));
  int lines = static_cast<int>(std::count(lost.begin(), lost.end(), '\n'));
  if (!lost.empty() && lost.back() != '\n') ++lines;
  if (missing_ == 0) gap_reason_ = reason;
  missing_ += lines;
  missing_total_ += lines;
  reason_ = reason;
  return false;
}

TranscriptFrontEnd::TranscriptFrontEnd(std::unique_ptr<FrontEnd> inner, std::string path,
                                       uint16_t code_page, std::unique_ptr<TranscriptSink> sink,
                                       ReaderRules rules, bool child)
    : inner_(std::move(inner)),
      path_(std::move(path)),
      lines_(code_page, !child),
      reader_(rules),
      child_(child),
      writer_(sink != nullptr ? std::move(sink) : std::make_unique<TranscriptFile>(path_)),
      started_(child) {}

TranscriptFrontEnd::~TranscriptFrontEnd() = default;

void TranscriptFrontEnd::TakeLines() {
  said_ += reader_.Said(lines_.TakeText());
}

void TranscriptFrontEnd::AddLine(std::string_view line) {
  TakeLines();
  lines_.AddLine(line);
  said_ += reader_.Note(lines_.TakeText());
}

void TranscriptFrontEnd::WriteThrough() {
  TakeLines();
  std::string text;
  text.swap(said_);
  if (text.empty()) return;
  if (!started_) {
    started_ = true;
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
  // A transcript that cannot be written does not stop the game; the player hears of it once.
  if (writer_.Append(text) || told_) return;
  told_ = true;
  Tell("the transcript " + path_ + " cannot be written (" + writer_.Reason() +
       "): the lines it misses are marked in it once it can be written again");
}

void TranscriptFrontEnd::Tell(const std::string& words) {
  std::string line = "[" + words + ".]";
  line[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[1])));
  if (inner_->ShowNote(line)) return;
  TellOnStandardError(words);
}

void TranscriptFrontEnd::TellOnStandardError(const std::string& words) {
  const std::string text = "vellumor: " + words + "\n";
  if (!inner_->KeepError(text)) WriteAll(2, text);
}

void TranscriptFrontEnd::ShowOutput(std::string_view bytes, const TextScreen& screen) {
  lines_.Write(bytes);
  inner_->ShowOutput(bytes, screen);
}

Key TranscriptFrontEnd::WaitKeyFor(KeyWait wait) {
  lines_.AtWait(wait);
  TakeLines();
  said_ += reader_.AtWait(wait);
  WriteThrough();
  return inner_->WaitKeyFor(wait);
}

void TranscriptFrontEnd::VideoModeChanged(int mode, const TextScreen& screen) {
  if (child_ && mode != 0x13) {
    // The effects screen is over: its last row tells what key ends it, which a transcript of
    // reader mode's rules leaves out.
    lines_.Finish(reader_.Rules().full);
    WriteThrough();
  } else {
    lines_.Cleared(screen.Columns(), screen.Rows());
  }
  inner_->VideoModeChanged(mode, screen);
}

void TranscriptFrontEnd::MarkText(TextMark mark, int32_t place) {
  if (mark == TextMark::DescriptionEnd) lines_.AtWait(KeyWait::Key);
  TakeLines();
  said_ += reader_.Mark(mark, place);
  if (mark == TextMark::Restart && !reader_.Rules().full) AddLine(ReaderText::kRestartLine);
  if (inner_->TakesTextMarks()) inner_->MarkText(mark, place);
}

void TranscriptFrontEnd::AfterChild() {
  reader_.AfterChild();
  inner_->AfterChild();
}

void TranscriptFrontEnd::DisplayCodePageChanged(uint16_t code_page, const TextScreen& screen) {
  lines_.SetCodePage(code_page);
  inner_->DisplayCodePageChanged(code_page, screen);
}

void TranscriptFrontEnd::BeforeChild() {
  AddLine("[Another program shows its screen: the title or the finale, or a shell.]");
  WriteThrough();
  inner_->BeforeChild();
}

void TranscriptFrontEnd::StateMoved(std::string_view words) {
  lines_.AddLine("[" + std::string(words) + "]");
  inner_->StateMoved(words);
}

void TranscriptFrontEnd::Ended(int exit_code) {
  lines_.Finish();
  if (!child_) AddLine("[The game ended with exit code " + std::to_string(exit_code) + ".]");
  WriteThrough();
  inner_->Ended(exit_code);
}

void TranscriptFrontEnd::Release() {
  lines_.Finish();
  WriteThrough();
  // Said last, below the game's last screen once a terminal is the player's again.
  if (writer_.MissingLines() > 0) {
    TellOnStandardError("the transcript " + path_ +
                        " is incomplete: " + LinesWord(writer_.MissingLines()) +
                        " could not be written to it (" + writer_.Reason() + ")");
  }
  inner_->Release();
}

}  // namespace vellumor
