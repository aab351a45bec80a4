// The JSON protocol for programs (bots, agents, other front ends): one JSON object a line each
// way. Out, at every wait for input: the kind of wait, the new text (in version 2 by reader mode's
// rules: only what is new; in version 1 every line as the screen shows it), the whole screen as
// rows of UTF-8 text, the cursor, the video mode and the tones since the last wait; at the end, the
// exit code. Version 2 adds what the host knows of the game (the place, the turn, what happened, a
// win) and answers the host's requests (state, actions, variables). In: a command line, keys by
// name, Shift held or released, and in version 2 those requests. docs/protocol.md describes it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/json.h"
#include "platform/lines/child_output.h"
#include "platform/lines/line_io.h"
#include "platform/lines/line_keys.h"
#include "platform/lines/lines_front_end.h"
#include "platform/lines/reader_text.h"
#include "platform/lines/screen_lines.h"
#include "platform/pc/front_end.h"

namespace vellumor {

// Where the protocol's lines come from and go to: file descriptors, or a program's own queue
// (the library).
class LineChannel {
 public:
  virtual ~LineChannel() = default;
  // The next input line; may throw WaitInterrupted when the host put a state in meanwhile.
  virtual LineRead ReadLine(std::string& line) = 0;
  virtual void WriteLine(std::string line) = 0;
};

class FdLineChannel : public LineChannel {
 public:
  FdLineChannel(int input_fd, int output_fd) : input_fd_(input_fd), output_fd_(output_fd) {}
  LineRead ReadLine(std::string& line) override { return ReadInputLine(input_fd_, line); }
  void WriteLine(std::string line) override {
    line += '\n';
    WriteAll(output_fd_, line);
  }

 private:
  int input_fd_;
  int output_fd_;
};

// What the front end keeps of the play beside the game (what its text has said of each place),
// kept with a state of the game so that play put back reads on as it would have.
class TextKeeper {
 public:
  virtual ~TextKeeper() = default;
  virtual std::vector<uint8_t> KeptText() const = 0;
  // False, with nothing changed, for bytes that KeptText did not give; else taken up with the
  // state, once the place has been described again.
  virtual bool PutKeptText(const uint8_t* bytes, size_t length) = 0;
};

// What version 2 asks of the program that runs the engine: the facts of play at each object,
// and the answers to requests.
class ProtocolHost {
 public:
  virtual ~ProtocolHost() = default;
  struct Facts {
    std::string place;
    uint32_t turn = 0;
    std::vector<std::string> events;  // since the last call
    bool won = false;
  };
  virtual Facts TakeFacts() = 0;
  // Answers a request ({"get": ...} or {"set": ...}): the object to write, or an error message
  // in `error`. `interrupt` is set when the engine is to take up a state that was put in.
  virtual std::string Answer(const std::map<std::string, JsonValue>& request, std::string& error,
                             bool& interrupt) = 0;
  // The front end whose text a state keeps too; none: a state holds the game alone.
  void KeepTextOf(TextKeeper* keeper) { text_keeper_ = keeper; }

 protected:
  TextKeeper* text_keeper_ = nullptr;
};

struct JsonOptions {
  int version = 2;
  bool screen = true;  // the screen and the cursor in every object
  bool tones = true;   // the tones in every object
  bool pauses = true;  // pauses and "more" waits are said; else answered with Enter at once
};

class JsonFrontEnd : public FrontEnd, public TextKeeper {
 public:
  static constexpr int kLatestVersion = 2;

  // `channel` and `host` (nullptr: none, as in version 1) are owned by the caller and outlive
  // the front end.
  JsonFrontEnd(LinesOptions options, JsonOptions json, LineChannel& channel,
               ProtocolHost* host = nullptr);

  void ShowOutput(std::string_view bytes, const TextScreen& screen) override;
  Key WaitKey() override { return WaitKeyFor(KeyWait::Key); }
  Key WaitKeyFor(KeyWait wait) override;
  uint8_t ShiftFlags() override;
  void Tone(int hz, int duration_ms) override { tones_.emplace_back(hz, duration_ms); }
  void Delay(int) override {}
  void VideoModeChanged(int mode, const TextScreen& screen) override;
  void DisplayCodePageChanged(uint16_t code_page, const TextScreen& screen) override;
  void BeforeChild() override { child_output_.Begin(); }
  void AfterChild() override;
  void Ended(int exit_code) override;

  // Version 2's host, set once the engine it speaks of exists.
  void SetHost(ProtocolHost* host);

  // The text follows reader mode's rules in version 2 (unless its lines are asked for in full).
  bool TakesTextMarks() const override { return !reader_.Rules().full; }
  void MarkText(TextMark mark, int32_t place) override;
  std::vector<uint8_t> KeptText() const override;
  bool PutKeptText(const uint8_t* bytes, size_t length) override;

  // The name of a wait in the protocol: "command", "pause", "more", "choice", "key".
  static const char* WaitName(KeyWait wait);

 private:
  // Writes one event: "wait" (with `wait`) or "end" (with `exit_code`).
  void WriteEvent(const char* event, const KeyWait* wait, const int* exit_code);
  void WriteError(const std::string& message);
  // The screen's new lines, as the reader's rules say them, go into the next object's text.
  void TakeText();
  // A request of version 2 or a setting; false when the object is none of them.
  bool TakeRequest(const std::map<std::string, JsonValue>& object, std::string& error);

  LinesOptions options_;
  JsonOptions json_;
  LineChannel& channel_;
  ProtocolHost* host_;
  ScreenLines lines_;
  ReaderText reader_;
  std::string text_;  // for the next object
  std::optional<ReaderText::Memory> memory_to_put_;
  ChildOutput child_output_;
  int video_mode_ = 3;
  std::vector<std::pair<int, int>> tones_;
  LineKeys pending_;
  size_t taken_ = 0;
  bool pending_any_wait_ = false;  // keys sent as keys serve every wait; a line only its own
  KeyWait pending_wait_ = KeyWait::Key;
  bool shift_held_ = false;
};

}  // namespace vellumor
