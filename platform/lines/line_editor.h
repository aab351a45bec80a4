// Lines typed at a terminal in reader mode, edited with libedit (opened only then): the usual
// editing keys, a history of the lines entered (Up, Down, Ctrl-R to search it), and the function
// keys F1 to F12, each of which ends the line as that key, so that it reaches the game. The
// terminal shows and a screen reader speaks the line as it is typed, as the terminal's own echo.
#pragma once

#include <csignal>
#include <string>
#include <utility>

#include "platform/lines/line_io.h"

struct editline;
struct history;

namespace vellumor {

class LineEditor {
 public:
  // Reads from the terminal `input_fd`, echoes to `output_fd`. A signal that sets
  // `interrupted` while a line is read ends the read (LineRead::End).
  LineEditor(int input_fd, int output_fd, const volatile sig_atomic_t* interrupted);
  ~LineEditor();
  // False when libedit could not be opened: the terminal's own line editing serves then.
  bool Ready() const { return el_ != nullptr; }
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // One line as UTF-8 without its line feed, with `prefill` standing on it to begin with. The
  // line is kept in the history when it has text.
  LineRead Read(std::string& line, const std::string& prefill = "");
  // The function key (1 to 12) that ended the last line read, or 0 for Enter.
  int FunctionKey() const { return function_key_; }

 private:
  static int ReadCharacter(struct editline* el, wchar_t* character);
  template <int N>
  static unsigned char OnFunctionKey(struct editline* el, int);
  template <int... N>
  static void AddFunctionKeys(struct editline* el, std::integer_sequence<int, N...>);

  int input_fd_;
  const volatile sig_atomic_t* interrupted_;
  struct editline* el_ = nullptr;
  struct history* history_ = nullptr;
  void* locale_ = nullptr;  // UTF-8 letters, whatever the program's locale
  int function_key_ = 0;
};

}  // namespace vellumor
