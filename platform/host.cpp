#include "platform/host.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/plain/plain_front_end.h"
#include "platform/terminal/terminal_front_end.h"
#include "platform/vga_display.h"
#include "platform/window/window_choice.h"

namespace vellumor {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string ProgramDirectory(const char* argv0) {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string path =
      n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string(argv0 ? argv0 : "");
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The code page that DOS reports, which the screen shows until the program names its own.
uint16_t DosCodePage() {
  const std::string code_page = Environment("VELLUMOR_CODEPAGE");
  return code_page.empty() ? 437 : static_cast<uint16_t>(std::atoi(code_page.c_str()));
}

std::unique_ptr<FrontEnd> MakeFrontEnd(HostProgram program) {
  if (Environment("VELLUMOR_DISPLAY") == "window") {
    WindowSettings settings;
    settings.shift_held = Environment("VELLUMOR_SHIFT") == "1";
    settings.code_page = DosCodePage();
    settings.effects = program == HostProgram::Effects;
    if (auto window = MakeWindowFrontEnd(settings)) return window;
    // Said once: the children (the effects program) play where the engine plays.
    unsetenv("VELLUMOR_DISPLAY");
  }
  if (program == HostProgram::Effects) {
    if (auto vga = MakeVgaFrontEnd()) return vga;
  } else if (isatty(0) && isatty(1) && Environment("VELLUMOR_CONSOLE") != "plain") {
    TerminalOptions options;
    options.shift_held = Environment("VELLUMOR_SHIFT") == "1";
    options.code_page = DosCodePage();
    return std::make_unique<TerminalFrontEnd>(options);
  }
  PlainOptions options;
  options.shift_held = Environment("VELLUMOR_SHIFT") == "1";
  options.sound_log_path = Environment("VELLUMOR_SOUND_LOG");
  return std::make_unique<PlainFrontEnd>(options);
}

}  // namespace

bool ParseClock(const std::string& text, DosDate& date, DosTime& time) {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, hundredths = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u.%2u%c", &year, &month, &day, &hour,
                  &minute, &second, &hundredths, &tail) != 7) {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 ||
      hundredths > 99) {
    return false;
  }
  date =
      DosDate{static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
  time = DosTime{static_cast<uint8_t>(hour), static_cast<uint8_t>(minute),
                 static_cast<uint8_t>(second), static_cast<uint8_t>(hundredths)};
  return true;
}

void TakeWindowFlag(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--window") == 0) {
      // Through the environment, so that the effects program started by the engine opens a
      // window too.
      setenv("VELLUMOR_DISPLAY", "window", 1);
    } else {
      argv[kept++] = argv[i];
    }
  }
  if (kept < argc) argv[kept] = nullptr;
  argc = kept;
}

void SetEnvironment(const char* name, const char* value) {
  setenv(name, value, 1);
}

bool ChangeDirectory(const std::string& path) {
  return chdir(path.c_str()) == 0;
}

HostSession::HostSession(const char* argv0, HostProgram program)
    : front_end_(MakeFrontEnd(program)) {
  pc_ = std::make_unique<Pc>(*front_end_);
  pc_->SetProgramDirectory(ProgramDirectory(argv0));
  if (!Environment("VELLUMOR_CODEPAGE").empty()) pc_->SetActiveCodePage(DosCodePage());
  const std::string clock = Environment("VELLUMOR_CLOCK");
  DosDate date;
  DosTime time;
  if (!clock.empty() && ParseClock(clock, date, time)) pc_->SetFixedClock(date, time);
}

HostSession::~HostSession() = default;

int HostSession::Run(const std::function<int(Pc&)>& program) {
  int exit_code = 0;
  try {
    exit_code = program(*pc_);
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
  } catch (...) {
    // Something went wrong past every handler: the terminal is put back first, so that the
    // report of what happened reaches the player's own screen.
    pc_->Flush();
    front_end_->Release();
    throw;
  }
  pc_->Flush();
  // The terminal goes back while the screen it shows still exists.
  front_end_->Release();
  return exit_code;
}

}  // namespace vellumor
