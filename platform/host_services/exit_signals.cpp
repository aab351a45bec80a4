#include "platform/host_services/exit_signals.h"

#include <signal.h>

#include <cerrno>
#include <iterator>

namespace vellumor {
namespace {

// The default action of each of these ends the program (with or without a core dump).
constexpr int kTerminatingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr size_t kSignalCount = std::size(kTerminatingSignals);
constexpr int kMostGuards = 4;

// A signal handler reaches no object: the hooks of the living guards and the handlers they
// replaced live here. There is one set per process, as there is one terminal.
struct GuardState {
  SignalHooks hooks[kMostGuards] = {};
  volatile sig_atomic_t in_use[kMostGuards] = {};
  int count = 0;
  struct sigaction previous[kSignalCount] = {};
  struct sigaction previous_stop = {};
  bool stop_handled = false;
};
GuardState g_guards;

struct ForwardState {
  volatile sig_atomic_t child = 0;
  volatile sig_atomic_t received = 0;
  volatile sig_atomic_t passed_on = 0;
  struct sigaction previous[kSignalCount] = {};
};
ForwardState g_forward;

void RunBeforeEnd() {
  for (int i = 0; i < kMostGuards; ++i) {
    if (g_guards.in_use[i] && g_guards.hooks[i].before_end != nullptr) {
      g_guards.hooks[i].before_end(g_guards.hooks[i].data);
    }
  }
}

void RunAfterResume() {
  for (int i = 0; i < kMostGuards; ++i) {
    if (g_guards.in_use[i] && g_guards.hooks[i].after_resume != nullptr) {
      g_guards.hooks[i].after_resume(g_guards.hooks[i].data);
    }
  }
}

void SetAction(int signal_number, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, previous);
}

// A way out that the program did not choose: put things back, then let the signal do what it
// does.
void OnTerminatingSignal(int signal_number) {
  RunBeforeEnd();
  EndBySignal(signal_number);
}

void OnStop(int) {
  const int saved_errno = errno;
  RunBeforeEnd();
  SetAction(SIGTSTP, SIG_DFL, 0, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // suspended here until SIGCONT
  SetAction(SIGTSTP, OnStop, SA_RESTART, nullptr);
  RunAfterResume();
  errno = saved_errno;
}

void OnSignalDuringChild(int signal_number) {
  if (signal_number == SIGINT || signal_number == SIGQUIT) return;  // the child's break
  const int saved_errno = errno;
  if (g_forward.received == 0) g_forward.received = signal_number;
  if (g_forward.child > 0) {
    kill(static_cast<pid_t>(g_forward.child), signal_number);
    g_forward.passed_on = 1;
  }
  errno = saved_errno;
}

}  // namespace

std::span<const int> TerminatingSignals() {
  return kTerminatingSignals;
}

void EndBySignal(int signal_number) {
  SetAction(signal_number, SIG_DFL, 0, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
}

ExitSignalGuard::ExitSignalGuard(SignalHooks hooks) {
  for (int i = 0; i < kMostGuards; ++i) {
    if (!g_guards.in_use[i]) {
      slot_ = i;
      g_guards.hooks[i] = hooks;
      g_guards.in_use[i] = 1;
      break;
    }
  }
  if (g_guards.count++ > 0) return;
  for (size_t i = 0; i < kSignalCount; ++i) {
    SetAction(kTerminatingSignals[i], OnTerminatingSignal, 0, &g_guards.previous[i]);
  }
  sigaction(SIGTSTP, nullptr, &g_guards.previous_stop);
  g_guards.stop_handled = g_guards.previous_stop.sa_handler != SIG_IGN;
  if (g_guards.stop_handled) SetAction(SIGTSTP, OnStop, SA_RESTART, nullptr);
}

ExitSignalGuard::~ExitSignalGuard() {
  if (slot_ >= 0) g_guards.in_use[slot_] = 0;
  if (--g_guards.count > 0) return;
  for (size_t i = 0; i < kSignalCount; ++i) {
    sigaction(kTerminatingSignals[i], &g_guards.previous[i], nullptr);
  }
  if (g_guards.stop_handled) sigaction(SIGTSTP, &g_guards.previous_stop, nullptr);
  g_guards.stop_handled = false;
}

ChildSignalForwarding::ChildSignalForwarding() {
  g_forward.child = 0;
  g_forward.received = 0;
  g_forward.passed_on = 0;
  for (size_t i = 0; i < kSignalCount; ++i) {
    // A handler rather than SIG_IGN for SIGINT and SIGQUIT, so that the child starts with the
    // default action of each.
    SetAction(kTerminatingSignals[i], OnSignalDuringChild, 0, &g_forward.previous[i]);
  }
}

ChildSignalForwarding::~ChildSignalForwarding() {
  for (size_t i = 0; i < kSignalCount; ++i) {
    sigaction(kTerminatingSignals[i], &g_forward.previous[i], nullptr);
  }
  g_forward.child = 0;
}

void ChildSignalForwarding::SetChild(pid_t child) {
  g_forward.child = child;
  const int received = g_forward.received;
  if (received != 0 && !g_forward.passed_on) {
    kill(child, received);
    g_forward.passed_on = 1;
  }
}

int ChildSignalForwarding::Received() const {
  return g_forward.received;
}

}  // namespace vellumor
