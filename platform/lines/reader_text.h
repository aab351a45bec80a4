// What reader mode says of the screen's lines: only what is new to the listener. It is fed the
// lines that ScreenLines writes, in order, and told of the program's text marks and waits.
//
// - A place described after a message and its pause is said only by what differs from the last
//   time it was said, nothing when nothing does: the listener hears the response once and not
//   the room again. A description that comes without a pause before it (a move, LOOK, a
//   function key), of a place not said before, or the first after a restart is said whole. What
//   differs is found by sentences, so that no sentence is heard in pieces: a paragraph whose
//   sentences are all new is said as it stands, one with some new sentences by those sentences on
//   one line, one with none not at all.
// - The start-up's progress trace (step names, their detail lines, rulers) is left out unless
//   `trace` asks for it.
// - RESTART and a death's restart leave one line, kRestartLine.
// - With `full`, every line is said as it comes and the marks change nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lines/screen_lines.h"
#include "platform/pc/front_end.h"

namespace vellumor {

struct ReaderRules {
  bool full = false;   // every line, as the screen shows it (--lines=full, VELLUMOR_LINES=full)
  bool trace = false;  // the start-up's trace too (--trace, VELLUMOR_TRACE=1)
};

class ReaderText {
 public:
  static constexpr std::string_view kRestartLine = "[The game starts again.]";

  // What the text remembers of the play between commands: the lines each place was said by last
  // (each ended by "\n", an empty line after each paragraph), and whether a pause or a restart
  // came since. Kept as bytes with a state of the game, so that play put back says what it would
  // have said.
  struct Memory {
    std::map<int32_t, std::string> tellings;
    bool paused = false;
    bool restarted = false;
    bool last_empty = true;  // no empty line before the first text
  };
  static std::vector<uint8_t> Encode(const Memory& memory);
  // Nothing for bytes that Encode did not write.
  static std::optional<Memory> Decode(const uint8_t* bytes, size_t length);
  const Memory& Remembered() const { return memory_; }
  void Remember(Memory memory) { memory_ = std::move(memory); }

  explicit ReaderText(ReaderRules rules = {}) : rules_(rules) {}
  const ReaderRules& Rules() const { return rules_; }

  // Lines of the screen, each ended by "\n": what of them is said now. Lines of a description
  // said only by what is new are held until their paragraph is complete.
  std::string Said(std::string_view lines);
  // Lines of the front end's own (a wait in words, a note): said as they are, whatever the
  // screen's text around them is.
  std::string Note(std::string_view lines);
  // The text from now on is of the kind `mark` says: what is said of the lines held back.
  std::string Mark(TextMark mark, int32_t place);
  // A front end's whole answer to a text mark: the lines of `lines` that stand, the mark's own
  // (kRestartLine at a restart), by these rules.
  std::string AtMark(ScreenLines& lines, TextMark mark, int32_t place);
  // The program waits for `wait`: what is said of the lines held back, before the wait's words.
  std::string AtWait(KeyWait wait);
  // Another program wrote to the same output meanwhile, ending on an empty line of its own.
  void AfterChild() { memory_.last_empty = true; }

 private:
  void Say(std::string_view line);
  void EndParagraph();

  ReaderRules rules_;
  std::string out_;
  Memory memory_;
  bool tracing_ = false;
  // The description under way and the last one said whole or in part.
  bool describing_ = false;
  bool only_new_ = false;
  bool said_in_description_ = false;
  int32_t place_ = 0;
  std::vector<std::string> paragraph_;  // the lines of the paragraph under way
  std::string telling_;                 // the lines of the description under way
  // The sentences of the place under way that its description has not repeated yet.
  std::map<std::string, int> unmatched_;
};

}  // namespace vellumor
