#include "platform/raw_terminal/raw_terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host_services/write_all.h"

namespace vellumor {
namespace {

// A signal handler can reach no object: what puts the terminal back, and takes it again after a
// suspension, lives here, filled before the terminal is changed.
struct TerminalRestore {
  volatile sig_atomic_t armed = 0;      // the terminal is raw and to be put back
  volatile sig_atomic_t suspended = 0;  // put back for a suspension, to be taken again
  int input_fd = -1;
  int output_fd = -1;
  termios saved{};
  char enter[96] = {};
  size_t enter_length = 0;
  char leave[64] = {};
  size_t leave_length = 0;
  int wake_read_fd = -1;
  int wake_write_fd = -1;
  bool exit_hook_added = false;
};
TerminalRestore g_terminal;

termios RawFrom(const termios& cooked) {
  termios raw = cooked;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void Wake() {
  if (g_terminal.wake_write_fd < 0) return;
  const char byte = 'w';
  [[maybe_unused]] const ssize_t n = ::write(g_terminal.wake_write_fd, &byte, 1);
}

// Only what a signal handler may do. Also run at exit, should anything ever call exit behind
// the program's back.
void PutBack() {
  if (!g_terminal.armed) return;
  g_terminal.armed = 0;
  WriteAll(g_terminal.output_fd, {g_terminal.leave, g_terminal.leave_length});
  tcsetattr(g_terminal.input_fd, TCSAFLUSH, &g_terminal.saved);
}

void PutBackBeforeEnd(void*) {
  const int saved_errno = errno;
  if (g_terminal.armed) {
    PutBack();
    g_terminal.suspended = 1;  // only a suspension comes back
  }
  errno = saved_errno;
}

// Back from a suspension: the shell may have changed the settings meanwhile; they are what the
// terminal is to be left with.
void TakeAgainAfterResume(void*) {
  if (!g_terminal.suspended) return;
  const int saved_errno = errno;
  g_terminal.suspended = 0;
  tcgetattr(g_terminal.input_fd, &g_terminal.saved);
  const termios raw = RawFrom(g_terminal.saved);
  tcsetattr(g_terminal.input_fd, TCSADRAIN, &raw);
  WriteAll(g_terminal.output_fd, {g_terminal.enter, g_terminal.enter_length});
  g_terminal.armed = 1;
  Wake();
  errno = saved_errno;
}

void WakeOnResize(int) {
  const int saved_errno = errno;
  Wake();
  errno = saved_errno;
}

void PutBackAtExit() {
  PutBack();
}

}  // namespace

RawTerminal::RawTerminal(int input_fd, int output_fd)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      guard_(SignalHooks{PutBackBeforeEnd, TakeAgainAfterResume, nullptr}) {
  have_saved_ = tcgetattr(input_fd_, &saved_) == 0;
  int wake[2] = {-1, -1};
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
    g_terminal.wake_read_fd = wake[0];
    g_terminal.wake_write_fd = wake[1];
  }
  struct sigaction action {};
  action.sa_handler = WakeOnResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &previous_winch_);
  if (!g_terminal.exit_hook_added) g_terminal.exit_hook_added = std::atexit(PutBackAtExit) == 0;
}

RawTerminal::~RawTerminal() {
  Leave(true);
  sigaction(SIGWINCH, &previous_winch_, nullptr);
  for (int* fd : {&g_terminal.wake_read_fd, &g_terminal.wake_write_fd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

bool RawTerminal::Enter(std::string_view enter, std::string_view leave) {
  if (active_) return true;
  if (!have_saved_) return false;
  // Ready for a signal handler before anything is changed.
  g_terminal.armed = 0;
  g_terminal.suspended = 0;
  g_terminal.input_fd = input_fd_;
  g_terminal.output_fd = output_fd_;
  g_terminal.saved = saved_;
  g_terminal.leave_length = std::min(leave.size(), sizeof g_terminal.leave);
  std::memcpy(g_terminal.leave, leave.data(), g_terminal.leave_length);
  g_terminal.enter_length = std::min(enter.size(), sizeof g_terminal.enter);
  std::memcpy(g_terminal.enter, enter.data(), g_terminal.enter_length);
  g_terminal.armed = 1;

  const termios raw = RawFrom(saved_);
  tcsetattr(input_fd_, TCSADRAIN, &raw);
  WriteAll(output_fd_, enter);
  active_ = true;
  return true;
}

void RawTerminal::Leave(bool drop_typed_ahead) {
  if (!active_) return;
  active_ = false;
  g_terminal.armed = 0;
  g_terminal.suspended = 0;
  // Settings changed by the shell during a suspension are the ones to keep.
  saved_ = g_terminal.saved;
  WriteAll(output_fd_, {g_terminal.leave, g_terminal.leave_length});
  tcsetattr(input_fd_, drop_typed_ahead ? TCSAFLUSH : TCSADRAIN, &saved_);
}

int RawTerminal::WakeFd() const {
  return g_terminal.wake_read_fd;
}

bool RawTerminal::TakeWake() {
  if (g_terminal.wake_read_fd < 0) return false;
  bool woken = false;
  char drain[64];
  while (::read(g_terminal.wake_read_fd, drain, sizeof drain) > 0) woken = true;
  return woken;
}

bool RawTerminal::Size(int& columns, int& rows) const {
  winsize size{};
  if (ioctl(output_fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return false;
  }
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

}  // namespace vellumor
