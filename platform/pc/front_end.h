// What a front end does for the emulated PC: show the screen, deliver keys, play tones.
// The rules of the screen live in TextScreen and the Pc; a front end only draws and listens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

class TextScreen;

// One key as the BIOS keyboard buffer holds it: the character code in the low byte and the scan
// code in the high byte. An extended key has character code 0.
struct Key {
  enum class Kind { Pressed, EndOfInput };
  Kind kind = Kind::Pressed;
  uint8_t character = 0;
  uint8_t scan_code = 0;
};

// What the program waits for when it reads a key: a hint for front ends that say each wait in
// words (reader mode, the JSON protocol). It never changes what a key does or what is shown.
enum class KeyWait {
  Key,      // a key, for no purpose the program names
  Pause,    // any key, after the pause dot
  More,     // any key, after the "more" arrow of a full screen
  Command,  // a key of the command line the player edits
  Choice,   // the letter of an answer (the error prompt)
};

// What the text that follows is, for front ends that say the screen in words (reader mode,
// transcripts). Like KeyWait a hint only: it changes nothing of what is shown.
enum class TextMark {
  TraceBegin,        // the start-up's progress trace: step names, their detail lines, rulers
  TraceEnd,          // the trace is over: ordinary text follows
  DescriptionBegin,  // the description of the place at `place` (its position in the game text)
  DescriptionEnd,    // the description is over
  Restart,           // the game starts again from its start (RESTART, a death)
};

// For front ends that sound and queue things themselves (a window, a page): the bell of the
// BIOS teletype and of a typed letter the code page lacks, and how many keys a program has not
// read yet are kept before more are dropped, as a keyboard's buffers are finite.
inline constexpr int kBellHz = 800;
inline constexpr int kBellMs = 120;
inline constexpr size_t kMostWaitingKeys = 64;

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Bytes written to the standard output, after `screen` has taken them in. Called with
  // everything pending before each key wait, each child program and the end of the program.
  virtual void ShowOutput(std::string_view bytes, const TextScreen& screen) = 0;
  // Blocks until a key is pressed (no busy waiting).
  virtual Key WaitKey() = 0;
  // WaitKey, told what the program waits for. Front ends that do not say waits in words keep
  // the plain WaitKey.
  virtual Key WaitKeyFor(KeyWait /*wait*/) { return WaitKey(); }
  // Whether the front end takes text marks; the Pc hands over the text written before a mark
  // (ShowOutput) and the mark only then, so the other front ends see no change.
  virtual bool TakesTextMarks() const { return false; }
  // The text from now on is of the kind `mark` says; `place` only with the description's marks.
  virtual void MarkText(TextMark /*mark*/, int32_t /*place*/) {}
  // The program ended with `exit_code`; called once, before Release, on the normal way out.
  virtual void Ended(int /*exit_code*/) {}
  // A key typed already, without waiting; false when there is none. A front end whose keys
  // arrive while the program works (a terminal) hands them over here, so that they stand in the
  // BIOS keyboard buffer as typed-ahead keys do, and emptying the buffer drops them.
  virtual bool PollKey(Key& /*key*/) { return false; }
  // BIOS keyboard flag bits: 0 right Shift, 1 left Shift.
  virtual uint8_t ShiftFlags() { return 0; }
  // A tone of the speaker; the call returns after `duration_ms`.
  virtual void Tone(int hz, int duration_ms) = 0;
  virtual void Delay(int duration_ms) = 0;
  // The screen was cleared by a mode change (text or graphics).
  virtual void VideoModeChanged(int /*mode*/, const TextScreen& /*screen*/) {}
  // The program prints in `code_page` (437, 852 or 867) from now on: the bytes of `screen`
  // and the letters typed are taken in it.
  virtual void DisplayCodePageChanged(uint16_t /*code_page*/, const TextScreen& /*screen*/) {}
  // Called around a child program: the front end hands the terminal over and takes it back.
  virtual void BeforeChild() {}
  virtual void AfterChild() {}
  // A front end with no host processes (a browser) runs a child program itself: whether it
  // could be started, or nothing to have the host start `path` (the program found) as usual.
  // Called between BeforeChild and AfterChild; `arguments` come after the program's name.
  virtual std::optional<bool> RunChild(const std::string& /*path*/,
                                       const std::vector<std::string>& /*arguments*/) {
    return std::nullopt;
  }
  // A front end that keeps the game directory's files in a store of its own as well (a
  // browser's storage) makes each change there before it counts: false when the store refused
  // it, and the change then fails. Paths are the host's, relative to the current directory.
  enum class FileChange { Written, Renamed, Removed };
  virtual bool KeepFileChange(FileChange /*change*/, const std::string& /*path*/,
                              const std::string& /*new_path*/) {
    return true;
  }
  // A line of the host's own for the player, shown among the program's text where the front end
  // writes text as lines (reader mode); false when it shows none, and the line then goes to the
  // standard error. Never part of what the program wrote.
  virtual bool ShowNote(std::string_view /*line*/) { return false; }
  // The game went to a state other than its commands lead to: UNDO, REDO or a resume. `words`
  // say which, for a record of play (a transcript); the program prints its own message too.
  virtual void StateMoved(std::string_view /*words*/) {}
  // Text for the standard error. A front end that holds the terminal may keep it until it has
  // handed the terminal back, so that it is not lost with its screen; true when it kept it.
  virtual bool KeepError(std::string_view /*text*/) { return false; }
  // Hands the terminal back for good, before the program's end is reported (an exception on
  // its way out of main); nothing is shown afterwards.
  virtual void Release() {}
  // The exit code of a program end that the front end asks for (a break, the window closed),
  // or -1 while it asks for none. The Pc ends the program when a wait or a read of port 60h
  // returns with an end asked for. A front end that lives in a module must end the program this
  // way and let no exception out: the module carries a C++ runtime of its own.
  virtual int EndAsked() const { return -1; }

  // ---- VGA (effects program) ----
  virtual bool HasVga() const { return false; }
  // The frame buffer after a wait: a chance to show it. `frame_buffer` holds 320 x 200 bytes.
  virtual void ShowFrame(const uint8_t* /*frame_buffer*/) {}
  // The last scan code the keyboard controller received (80h and above: a release).
  virtual uint8_t Port60() { return 0x80; }
};

}  // namespace vellumor
