// The signals that end a program by default, caught so that whatever a front end changed (the
// terminal's mode and screen) is put back first, and passed on to a child program while the
// engine waits for it. Host code only: the programs never see signals.
#pragma once

#include <sys/types.h>

#include <span>

namespace vellumor {

// Every signal whose default action ends the program and that a handler can catch (SIGKILL and
// SIGSTOP cannot be caught).
std::span<const int> TerminatingSignals();

// What a front end does around a signal. Both run inside a signal handler: only
// async-signal-safe calls (write, tcsetattr, ...), and nothing that allocates.
struct SignalHooks {
  // Before the program ends by a signal, and before it is suspended (SIGTSTP).
  void (*before_end)(void* data) = nullptr;
  // After a suspended program is continued (the shell's `fg`).
  void (*after_resume)(void* data) = nullptr;
  void* data = nullptr;
};

// While a guard lives, every terminating signal runs the hooks of the living guards and then
// ends the program with the signal's own default action (so the shell sees it as killed by that
// signal); SIGTSTP runs them, suspends the program, and runs the resume hooks on continuing.
// Guards may nest; the first installs the handlers, the last puts the previous ones back.
// A SIGTSTP that was ignored when the first guard came (a shell without job control, where a
// stopped program could never be continued) stays ignored.
class ExitSignalGuard {
 public:
  explicit ExitSignalGuard(SignalHooks hooks);
  ~ExitSignalGuard();
  ExitSignalGuard(const ExitSignalGuard&) = delete;
  ExitSignalGuard& operator=(const ExitSignalGuard&) = delete;

 private:
  int slot_ = -1;
};

// While it lives, a terminating signal to this program is passed on to the child program `child`
// and remembered, instead of ending this program; the caller waits for the child and then ends
// by the signal (`Received`). SIGINT and SIGQUIT are the exception: the terminal sends them to
// the child as well, as its break, so they are neither passed on nor remembered. Handlers are put
// in place at construction (before the child is started, with `SetChild` once it runs).
class ChildSignalForwarding {
 public:
  ChildSignalForwarding();
  ~ChildSignalForwarding();
  ChildSignalForwarding(const ChildSignalForwarding&) = delete;
  ChildSignalForwarding& operator=(const ChildSignalForwarding&) = delete;

  // The child is running: a signal that came while it was being started is passed on now.
  void SetChild(pid_t child);
  // The first terminating signal that came, or 0.
  int Received() const;
};

// Ends the program by `signal_number` with its default action; returns only when that action
// does not end it.
void EndBySignal(int signal_number);

}  // namespace vellumor
