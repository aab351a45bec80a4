// The JSON protocol for programs (bots, agents, other front ends): one JSON object a line each
// way. Out, at every wait for input: the kind of wait, the new text as reader mode writes it, the
// whole screen as rows of UTF-8 text, the cursor, the video mode and the tones since the last
// wait; at the end, the exit code. Version 2 adds what the host knows of the game (the place, the
// turn, what happened, a win) and answers the host's requests (state, actions, variables). In:
// a command line, keys by name, Shift held or released, and in version 2 those requests.
// docs/protocol.md describes it.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/json.h"
#include "platform/lines/child_output.h"
#include "platform/lines/line_io.h"
#include "platform/lines/line_keys.h"
#include "platform/lines/lines_front_end.h"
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
};

struct JsonOptions {
  int version = 2;
  bool screen = true;  // the screen and the cursor in every object
  bool tones = true;   // the tones in every object
  bool pauses = true;  // pauses and "more" waits are said; else answered with Enter at once
};

class JsonFrontEnd : public FrontEnd {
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
  void SetHost(ProtocolHost* host) { host_ = json_.version >= 2 ? host : nullptr; }

  // The name of a wait in the protocol: "command", "pause", "more", "choice", "key".
  static const char* WaitName(KeyWait wait);

 private:
  // Writes one event: "wait" (with `wait`) or "end" (with `exit_code`).
  void WriteEvent(const char* event, const KeyWait* wait, const int* exit_code);
  void WriteError(const std::string& message);
  // A request of version 2 or a setting; false when the object is none of them.
  bool TakeRequest(const std::map<std::string, JsonValue>& object, std::string& error);

  LinesOptions options_;
  JsonOptions json_;
  LineChannel& channel_;
  ProtocolHost* host_;
  ScreenLines lines_;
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
