// A terminal taken over by a front end: raw mode, what the front end writes to start (the
// alternate screen), and the terminal handed back exactly as it was found on every way out: the
// front end's own, the end of the program, every signal that ends it, and a suspension (Ctrl-Z
// in the shell, SIGTSTP), after which the terminal is taken again and the front end is woken to
// draw everything anew. One terminal per process.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

#include "platform/host_services/exit_signals.h"

namespace vellumor {

class RawTerminal {
 public:
  RawTerminal(int input_fd, int output_fd);
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  // True when the input is a terminal whose settings could be read (and so can be put back).
  bool HasSettings() const { return have_saved_; }
  // Raw mode (no echo, no line editing, no signals from keys, bytes as they come, no output
  // processing), then `enter` written. `leave` (at most 63 bytes) is what puts the screen back:
  // it is written before the settings are restored, by Leave and by a signal. False, and
  // nothing changed, without settings.
  bool Enter(std::string_view enter, std::string_view leave);
  // Puts the terminal back as it was found. With `drop_typed_ahead`, what was typed and not yet
  // read is dropped rather than left for the next program.
  void Leave(bool drop_typed_ahead);
  bool Active() const { return active_; }

  // Readable after the terminal's size changed (SIGWINCH) or the program came back from a
  // suspension; -1 when there is none.
  int WakeFd() const;
  // True once after each such wake-up: what the terminal shows is to be drawn again.
  bool TakeWake();

  // The terminal's size in cells; false when it is not known.
  bool Size(int& columns, int& rows) const;

 private:
  int input_fd_;
  int output_fd_;
  termios saved_{};
  bool have_saved_ = false;
  bool active_ = false;
  ExitSignalGuard guard_;
  struct sigaction previous_winch_ {};
};

}  // namespace vellumor
