// The front end of an emulated PC that the tools run the engine's routines on, on the side: it
// shows nothing, plays nothing, and answers every wait with one key (Enter, unless told).
#pragma once

#include <string_view>

#include "platform/pc/front_end.h"

namespace vellumor::tool {

class QuietFrontEnd : public FrontEnd {
 public:
  explicit QuietFrontEnd(Key answer = Key{Key::Kind::Pressed, 13, 0}) : answer_(answer) {}
  void ShowOutput(std::string_view, const TextScreen&) override {}
  Key WaitKey() override { return answer_; }
  void Tone(int, int) override {}
  void Delay(int) override {}

 private:
  Key answer_;
};

}  // namespace vellumor::tool
