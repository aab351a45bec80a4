#include "platform/lines/lines_front_end.h"

#include <unistd.h>

#include "platform/lines/line_io.h"
#include "platform/pc/dos_keys.h"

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
    // Lines are edited, with a history and the game's function keys, where a terminal shows
    // them.
    if (output_is_terminal_) {
      editor_ = std::make_unique<LineEditor>(options_.input_fd, options_.output_fd, &g_interrupted);
      if (!editor_->Ready()) editor_.reset();
    }
  }
}

LinesFrontEnd::~LinesFrontEnd() {
  if (catching_interrupt_) sigaction(SIGINT, &previous_interrupt_, nullptr);
}

void LinesFrontEnd::Say(const std::string& text) {
  unwritten_ += text;
}

void LinesFrontEnd::WriteOut() {
  if (unwritten_.empty()) return;
  WriteAll(options_.output_fd, unwritten_);
  unwritten_.clear();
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
  Say(reader_.AtMark(lines_, mark, place));
}

void LinesFrontEnd::ShowOutput(std::string_view bytes, const TextScreen&) {
  lines_.Write(bytes);
  WriteText();
}

namespace {

constexpr Key kEnter{Key::Kind::Pressed, dos_keys::kCharEnter, 0x1C};

bool AnyKeyWait(KeyWait wait) {
  return wait == KeyWait::Key || wait == KeyWait::Pause || wait == KeyWait::More;
}

}  // namespace

LineRead LinesFrontEnd::NextLine(KeyWait wait, std::string& line, bool& function_key) {
  prefill_.clear();
  function_key = false;
  if (g_interrupted) return LineRead::End;
  if (editor_ == nullptr) {
    WriteOut();
    return ReadInputLine(options_.input_fd, line, &g_interrupted);
  }
  // What a function key of the game put on the command line stands on the line to edit; the
  // prompt alone is no text.
  if (wait == KeyWait::Command) {
    prefill_ = lines_.InputText();
    if (prefill_ == ">") prefill_.clear();
  }
  WriteOut();
  const LineRead read = editor_->Read(line, prefill_);
  if (read == LineRead::Line && editor_->FunctionKey() != 0) {
    // The function key is what the game gets: its text replaces the line.
    line = "{F" + std::to_string(editor_->FunctionKey()) + "}";
    function_key = true;
    prefill_.clear();
  }
  return read;
}

void LinesFrontEnd::DropUnusedLine() {
  if (taken_ < pending_.keys.size() && !pending_text_.empty()) {
    SayLine("[That line was not used: " + pending_text_ + "]");
  }
  pending_ = LineKeys{};
  pending_text_.clear();
  taken_ = 0;
}

Key LinesFrontEnd::WaitKeyFor(KeyWait wait) {
  lines_.AtWait(wait);
  WriteText();
  Say(reader_.AtWait(wait));
  // The Enter added to a line is not pressed when a key of the line has entered it already (a
  // function key of the game that enters its text).
  if (pending_.enter_added && taken_ + 1 == pending_.keys.size() && taken_ > 0 &&
      lines_.InputsEntered() != entered_before_) {
    taken_ = pending_.keys.size();
    pending_text_.clear();
  }
  // The keys of a line go into the command line. A wait for any key that comes before the
  // next command prompt (a pause, the "more" arrow) is answered by Enter meanwhile; a choice
  // is not the line's to answer.
  if (taken_ < pending_.keys.size()) {
    if (wait == KeyWait::Command) {
      if (taken_ == 0) lines_.InputEchoed();
      entered_before_ = lines_.InputsEntered();
      const Key key = pending_.keys[taken_++];
      if (taken_ == pending_.keys.size()) pending_text_.clear();
      return key;
    }
    if (AnyKeyWait(wait)) return kEnter;
    DropUnusedLine();
  }
  pending_ = LineKeys{};
  pending_text_.clear();
  taken_ = 0;
  // A command line that a function key filled goes on being edited: the wait was said.
  const std::string held = lines_.InputText();
  if (!(editor_ != nullptr && wait == KeyWait::Command && !held.empty() && held != ">")) {
    SayLine(ScreenLines::WaitText(wait));
  }
  for (;;) {
    std::string line;
    bool function_key = false;
    const LineRead read = NextLine(wait, line, function_key);
    if (read == LineRead::End) {
      if (!g_interrupted) return Key{Key::Kind::EndOfInput};
      g_interrupted = 0;
      return Key{Key::Kind::Pressed, 3, 0x2E};  // Ctrl-C
    }
    if (read == LineRead::TooLong) {
      SayLine("[" + TooLongLineMessage() + ": type the line again.]");
      continue;
    }
    while (!line.empty() && line.back() == '\r') line.pop_back();
    // A line with text typed at a wait for any key answers it and is the next command.
    const bool through = AnyKeyWait(wait) && !line.empty();
    if (through) prefill_.clear();
    KeyTextError error;
    auto keys = function_key ? KeysForText(line, lines_.CodePage(), &error)
                             : KeysForLine(line, through ? KeyWait::Command : wait,
                                           lines_.CodePage(), &error);
    // A line edited from what the command line held replaces it.
    if (keys && !function_key && !prefill_.empty()) {
      keys->keys.insert(keys->keys.begin(), Key{Key::Kind::Pressed, dos_keys::kCharEsc, 0x01});
      if (keys->shift_from != SIZE_MAX) ++keys->shift_from;
    }
    if (!keys) {
      SayLine("[" + error.message + ": type the line again.]");
      continue;
    }
    if (!keys->refused.empty()) {
      SayLine("[This game cannot show " + keys->refused + "; left out.]");
    }
    if (!through) {
      pending_ = std::move(*keys);
      entered_before_ = lines_.InputsEntered();
      return pending_.keys[taken_++];
    }
    // Where no terminal echoes it, the line is written where it was typed, and not again when
    // it is entered.
    if (options_.show_input) SayLine("> " + line);
    pending_ = std::move(*keys);
    for (const char c : line) {
      if (static_cast<unsigned char>(c) >= 32) pending_text_ += c;
    }
    return kEnter;
  }
}

uint8_t LinesFrontEnd::ShiftFlags() {
  if (options_.shift_held) return 3;
  return taken_ > pending_.shift_from ? 3 : 0;
}

void LinesFrontEnd::Tone(int hz, int) {
  if (hz == 200 && output_is_terminal_) {
    Say("\a");
    WriteOut();
  }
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

void LinesFrontEnd::BeforeChild() {
  WriteOut();
}

void LinesFrontEnd::AfterChild() {
  g_interrupted = 0;
  reader_.AfterChild();
}

void LinesFrontEnd::Release() {
  DropUnusedLine();
  lines_.Finish();
  WriteText();
  WriteOut();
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
