#include "platform/lines/line_editor.h"

#include <dlfcn.h>
#include <histedit.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
// libedit keeps the names and help texts that EL_ADDFN copied (with wcsdup) after el_end: about
// 1.9 KB for the twelve function keys, once a run. The leak is the library's; nothing of ours
// calls wcsdup.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:wcsdup\n";
}
#endif

namespace vellumor {

namespace {

// libedit, opened on first use: only reader mode at a terminal needs it, and a start that does
// not is spared loading it and the libraries it brings.
struct Libedit {
  decltype(&el_init) init = nullptr;
  decltype(&el_end) end = nullptr;
  decltype(&el_set) set = nullptr;
  decltype(&el_get) get = nullptr;
  decltype(&el_gets) gets = nullptr;
  decltype(&el_push) push = nullptr;
  decltype(&::history_init) history_open = nullptr;
  decltype(&::history_end) history_close = nullptr;
  decltype(&::history) history_call = nullptr;
};

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// Null when libedit cannot be opened.
const Libedit* OpenLibedit() {
  static const Libedit* const opened = []() -> const Libedit* {
    void* library = nullptr;
    for (const char* name : {VELLUMOR_LIBEDIT, "libedit.so"}) {
      if ((library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
    }
    if (library == nullptr) return nullptr;
    static Libedit lib;
    const bool all = Resolve(library, "el_init", lib.init) && Resolve(library, "el_end", lib.end) &&
                     Resolve(library, "el_set", lib.set) && Resolve(library, "el_get", lib.get) &&
                     Resolve(library, "el_gets", lib.gets) &&
                     Resolve(library, "el_push", lib.push) &&
                     Resolve(library, "history_init", lib.history_open) &&
                     Resolve(library, "history_end", lib.history_close) &&
                     Resolve(library, "history", lib.history_call);
    return all ? &lib : nullptr;
  }();
  return opened;
}

// The length of the UTF-8 sequence that `first` begins, 0 when it begins none.
size_t Utf8Length(unsigned char first) {
  if (first < 0x80) return 1;
  if (first >= 0xC2 && first < 0xE0) return 2;
  if (first >= 0xE0 && first < 0xF0) return 3;
  if (first >= 0xF0 && first < 0xF5) return 4;
  return 0;
}

// The letter of a complete sequence; U+FFFD for a broken one.
wchar_t DecodeUtf8(const std::string& bytes) {
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (bytes.size() == 1) return first < 0x80 ? static_cast<wchar_t>(first) : L'\uFFFD';
  char32_t code_point = first & (0x7F >> bytes.size());
  for (size_t i = 1; i < bytes.size(); ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return L'\uFFFD';
    code_point = code_point << 6 | (next & 0x3F);
  }
  return static_cast<wchar_t>(code_point);
}

const char* NoPrompt(EditLine*) {
  return "";
}

// The sequences that terminals send for F1 to F12: xterm, VT220 and the Linux console.
struct FunctionKeySequences {
  int number;
  const char* sequences[3];
};
constexpr FunctionKeySequences kFunctionKeys[] = {
    {1, {"\033OP", "\033[11~", "\033[[A"}}, {2, {"\033OQ", "\033[12~", "\033[[B"}},
    {3, {"\033OR", "\033[13~", "\033[[C"}}, {4, {"\033OS", "\033[14~", "\033[[D"}},
    {5, {"\033[15~", "\033[[E", nullptr}},  {6, {"\033[17~", nullptr, nullptr}},
    {7, {"\033[18~", nullptr, nullptr}},    {8, {"\033[19~", nullptr, nullptr}},
    {9, {"\033[20~", nullptr, nullptr}},    {10, {"\033[21~", nullptr, nullptr}},
    {11, {"\033[23~", nullptr, nullptr}},   {12, {"\033[24~", nullptr, nullptr}},
};

// The editing keys in both forms a terminal may send them, bound whatever its terminfo says.
struct Binding {
  const char* sequence;
  const char* command;
};
constexpr Binding kBindings[] = {
    {"\033[A", "ed-prev-history"},      {"\033OA", "ed-prev-history"},
    {"\033[B", "ed-next-history"},      {"\033OB", "ed-next-history"},
    {"\033[C", "ed-next-char"},         {"\033OC", "ed-next-char"},
    {"\033[D", "ed-prev-char"},         {"\033OD", "ed-prev-char"},
    {"\033[H", "ed-move-to-beg"},       {"\033OH", "ed-move-to-beg"},
    {"\033[1~", "ed-move-to-beg"},      {"\033[7~", "ed-move-to-beg"},
    {"\033[F", "ed-move-to-end"},       {"\033OF", "ed-move-to-end"},
    {"\033[4~", "ed-move-to-end"},      {"\033[8~", "ed-move-to-end"},
    {"\033[3~", "ed-delete-next-char"}, {"\033[2~", "em-toggle-overwrite"},
    {"^R", "em-inc-search-prev"},       {"^S", "em-inc-search-next"},
};

constexpr const char* kFunctionNames[] = {
    "vellumor-f1", "vellumor-f2", "vellumor-f3", "vellumor-f4",  "vellumor-f5",  "vellumor-f6",
    "vellumor-f7", "vellumor-f8", "vellumor-f9", "vellumor-f10", "vellumor-f11", "vellumor-f12",
};

}  // namespace

template <int N>
unsigned char LineEditor::OnFunctionKey(EditLine* el, int) {
  void* data = nullptr;
  OpenLibedit()->get(el, EL_CLIENTDATA, &data);
  static_cast<LineEditor*>(data)->function_key_ = N;
  return CC_NEWLINE;
}

template <int... N>
void LineEditor::AddFunctionKeys(EditLine* el, std::integer_sequence<int, N...>) {
  const Libedit& lib = *OpenLibedit();
  (lib.set(el, EL_ADDFN, kFunctionNames[N], "a function key of the game", &OnFunctionKey<N + 1>),
   ...);
}

LineEditor::LineEditor(int input_fd, int output_fd, const volatile sig_atomic_t* interrupted)
    : input_fd_(input_fd), interrupted_(interrupted) {
  const Libedit* lib = OpenLibedit();
  if (lib == nullptr) return;
  locale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  FILE* in = fdopen(dup(input_fd), "r");
  FILE* out = fdopen(dup(output_fd), "w");
  if (in == nullptr || out == nullptr) {
    if (in != nullptr) fclose(in);
    if (out != nullptr) fclose(out);
    return;
  }
  el_ = lib->init("vellumor", in, out, stderr);
  if (el_ == nullptr) return;
  lib->set(el_, EL_CLIENTDATA, this);
  lib->set(el_, EL_EDITOR, "emacs");
  lib->set(el_, EL_PROMPT, NoPrompt);
  lib->set(el_, EL_GETCFN, ReadCharacter);
  history_ = lib->history_open();
  HistEvent event;
  lib->history_call(history_, &event, H_SETSIZE, 500);
  lib->history_call(history_, &event, H_SETUNIQUE, 1);
  lib->set(el_, EL_HIST, lib->history_call, history_);
  AddFunctionKeys(el_, std::make_integer_sequence<int, 12>{});
  for (const FunctionKeySequences& key : kFunctionKeys) {
    for (const char* sequence : key.sequences) {
      if (sequence != nullptr)
        lib->set(el_, EL_BIND, sequence, kFunctionNames[key.number - 1], nullptr);
    }
  }
  for (const Binding& binding : kBindings) {
    lib->set(el_, EL_BIND, binding.sequence, binding.command, nullptr);
  }
}

LineEditor::~LineEditor() {
  if (el_ != nullptr) {
    const Libedit& lib = *OpenLibedit();
    FILE* in = nullptr;
    FILE* out = nullptr;
    lib.get(el_, EL_GETFP, 0, &in);
    lib.get(el_, EL_GETFP, 1, &out);
    lib.end(el_);
    if (history_ != nullptr) lib.history_close(history_);
    if (in != nullptr) fclose(in);
    if (out != nullptr) fclose(out);
  }
  if (locale_ != nullptr) freelocale(static_cast<locale_t>(locale_));
}

// One letter from the terminal, a byte at a time so that nothing behind the line is taken from
// a child program, decoded from UTF-8 here: 1 for a letter, 0 at the end of input, -1 when a
// signal asked for the end.
int LineEditor::ReadCharacter(EditLine* el, wchar_t* character) {
  void* data = nullptr;
  OpenLibedit()->get(el, EL_CLIENTDATA, &data);
  const LineEditor& editor = *static_cast<LineEditor*>(data);
  std::string bytes;
  for (;;) {
    char byte = 0;
    const ssize_t n = ::read(editor.input_fd_, &byte, 1);
    if (n < 0 && errno == EINTR) {
      if (editor.interrupted_ != nullptr && *editor.interrupted_) return -1;
      continue;
    }
    if (n <= 0) return 0;
    bytes += byte;
    const size_t length = Utf8Length(static_cast<unsigned char>(bytes[0]));
    if (length == 0 || bytes.size() >= length) {
      *character = length == 0 ? L'\uFFFD' : DecodeUtf8(bytes);
      return 1;
    }
  }
}

LineRead LineEditor::Read(std::string& line, const std::string& prefill) {
  line.clear();
  function_key_ = 0;
  const Libedit& lib = *OpenLibedit();
  const locale_t previous =
      locale_ != nullptr ? uselocale(static_cast<locale_t>(locale_)) : nullptr;
  if (!prefill.empty()) lib.push(el_, prefill.c_str());
  int count = 0;
  const char* text = lib.gets(el_, &count);
  if (previous != nullptr) uselocale(previous);
  // A function key ends the line without a line feed, and an empty line then comes back as
  // none: it is no end of input.
  if (function_key_ != 0) return LineRead::Line;
  if (text == nullptr || count <= 0) return LineRead::End;
  line.assign(text, static_cast<size_t>(count));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.size() > kLongestInputLine) {
    line.clear();
    return LineRead::TooLong;
  }
  if (function_key_ == 0 && !line.empty()) {
    HistEvent event;
    lib.history_call(history_, &event, H_ENTER, line.c_str());
  }
  return LineRead::Line;
}

}  // namespace vellumor
