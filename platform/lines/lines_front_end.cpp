#include "platform/lines/lines_front_end.h"

#include <unistd.h>

#include "platform/lines/line_io.h"

namespace vellumor {

namespace {

volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
  g_interrupted = 1;
}

}  // namespace

LinesFrontEnd::LinesFrontEnd(LinesOptions options)
    : options_(options), lines_(options.code_page, options.show_input), reader_(options.rules) {
  // On a terminal Ctrl-C is a signal, not a byte: it is taken as the key it stands for, so that
  // the game ends as on the plain console, its last text and the transcript's end written.
  output_is_terminal_ = isatty(options_.output_fd) != 0;
  if (isatty(options_.input_fd)) {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: the waiting read returns
    catching_interrupt_ = sigaction(SIGINT, &action, &previous_interrupt_) == 0;
  }
}

LinesFrontEnd::~LinesFrontEnd() {
  if (catching_interrupt_) sigaction(SIGINT, &previous_interrupt_, nullptr);
}

void LinesFrontEnd::Say(const std::string& text) {
  if (!text.empty()) WriteAll(options_.output_fd, text);
}

void LinesFrontEnd::WriteText() {
  Say(reader_.Said(lines_.TakeText()));
}

void LinesFrontEnd::SayLine(std::string_view line) {
  WriteText();
  lines_.AddLine(line);
  Say(reader_.Note(lines_.TakeText()));
}

void LinesFrontEnd::MarkText(TextMark mark, int32_t place) {
  // The row a description ends on is its own, even when the cursor stays on it.
  if (mark == TextMark::DescriptionEnd) lines_.AtWait(KeyWait::Key);
  WriteText();
  Say(reader_.Mark(mark, place));
  if (mark == TextMark::Restart) SayLine(ReaderText::kRestartLine);
}

void LinesFrontEnd::ShowOutput(std::string_view bytes, const TextScreen&) {
  lines_.Write(bytes);
  WriteText();
}

Key LinesFrontEnd::WaitKeyFor(KeyWait wait) {
  // The rest of a line belongs to the wait it was typed at: a command line's keys go on into the
  // editor, but a pause that a command brings on does not take a key of it.
  lines_.AtWait(wait);
  WriteText();
  Say(reader_.AtWait(wait));
  if (taken_ < pending_.keys.size() && wait == pending_wait_) return pending_.keys[taken_++];
  pending_ = LineKeys{};
  taken_ = 0;
  SayLine(ScreenLines::WaitText(wait));
  for (;;) {
    std::string line;
    const LineRead read =
        g_interrupted ? LineRead::End : ReadInputLine(options_.input_fd, line, &g_interrupted);
    if (read == LineRead::End) {
      if (!g_interrupted) return Key{Key::Kind::EndOfInput};
      g_interrupted = 0;
      return Key{Key::Kind::Pressed, 3, 0x2E};  // Ctrl-C
    }
    if (read == LineRead::TooLong) {
      SayLine("[" + TooLongLineMessage() + ": type the line again.]");
      continue;
    }
    KeyTextError error;
    auto keys = KeysForLine(line, wait, lines_.CodePage(), &error);
    if (!keys) {
      SayLine("[" + error.message + ": type the line again.]");
      continue;
    }
    if (!keys->refused.empty()) {
      SayLine("[This game cannot show " + keys->refused + "; left out.]");
    }
    pending_ = std::move(*keys);
    pending_wait_ = wait;
    return pending_.keys[taken_++];
  }
}

uint8_t LinesFrontEnd::ShiftFlags() {
  if (options_.shift_held) return 3;
  return taken_ > pending_.shift_from ? 3 : 0;
}

void LinesFrontEnd::Tone(int hz, int) {
  if (hz == 200 && output_is_terminal_) WriteAll(options_.output_fd, "\a");
}

void LinesFrontEnd::VideoModeChanged(int, const TextScreen& screen) {
  lines_.Cleared(screen.Columns(), screen.Rows());
  WriteText();
}

void LinesFrontEnd::DisplayCodePageChanged(uint16_t code_page, const TextScreen&) {
  lines_.SetCodePage(code_page);
}

bool LinesFrontEnd::ShowNote(std::string_view line) {
  SayLine(line);
  return true;
}

void LinesFrontEnd::AfterChild() {
  g_interrupted = 0;
  reader_.AfterChild();
}

void LinesFrontEnd::Release() {
  lines_.Finish();
  WriteText();
}

// ---- The effects program ----------------------------------------------------------------

namespace {
// Frames without a new letter after which the crawl is over: its steps come one or two frames
// apart, its first after at most 50.
constexpr int kQuietFrames = 100;
}  // namespace

LinesVgaFrontEnd::LinesVgaFrontEnd(LinesOptions options)
    : output_fd_(options.output_fd), full_(options.rules.full), lines_(options.code_page, false) {}

void LinesVgaFrontEnd::WriteText() {
  WriteAll(output_fd_, lines_.TakeText());
}

void LinesVgaFrontEnd::ShowOutput(std::string_view bytes, const TextScreen&) {
  lines_.Write(bytes);
  WriteText();
  if (!bytes.empty()) {
    text_seen_ = true;
    quiet_frames_ = 0;
  }
}

void LinesVgaFrontEnd::Delay(int) {
  if (text_seen_) ++quiet_frames_;
}

uint8_t LinesVgaFrontEnd::Port60() {
  // Esc goes down once the text stands complete; no key is waited for.
  return text_seen_ && quiet_frames_ >= kQuietFrames ? 0x01 : 0x81;
}

void LinesVgaFrontEnd::VideoModeChanged(int mode, const TextScreen& screen) {
  if (mode == 0x13) {
    lines_.Cleared(screen.Columns(), screen.Rows());
  } else {
    // Back to text at the end of the screen: the engine clears its own. The text's last row,
    // which tells what key ends the screen, is not said when the screen goes on by itself.
    lines_.Finish(full_);
  }
  WriteText();
}

void LinesVgaFrontEnd::Release() {
  lines_.Finish();
  WriteText();
}

}  // namespace vellumor
