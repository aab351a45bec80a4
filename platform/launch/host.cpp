#include "platform/launch/host.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host_services/exit_signals.h"
#include "platform/json/json_front_end.h"
#include "platform/lines/lines_front_end.h"
#include "platform/lines/transcript.h"
#include "platform/plain/plain_front_end.h"
#include "platform/terminal/terminal_front_end.h"
#include "platform/window/window_choice.h"

namespace vellumor {
namespace {

// The code page that DOS reports, which the screen shows until the program names its own.
uint16_t DosCodePage() {
  const std::string code_page = Environment("VELLUMOR_CODEPAGE");
  return code_page.empty() ? 437 : static_cast<uint16_t>(std::atoi(code_page.c_str()));
}

// `person` is set where a person plays: the window, the terminal.
std::unique_ptr<FrontEnd> MakeScreenFrontEnd(VgaChoice vga_choice, bool& person) {
  person = vga_choice == nullptr;
  if (Environment("VELLUMOR_DISPLAY") == "window") {
    WindowSettings settings;
    settings.shift_held = Environment("VELLUMOR_SHIFT") == "1";
    settings.code_page = DosCodePage();
    settings.effects = vga_choice != nullptr;
    if (auto window = MakeWindowFrontEnd(settings)) return window;
    // Said once: the children (the effects program) play where the engine plays.
    unsetenv("VELLUMOR_DISPLAY");
  }
  if (vga_choice != nullptr) {
    if (auto vga = vga_choice()) return vga;
  } else if (!PlainConsoleChosen()) {
    TerminalOptions options;
    options.shift_held = Environment("VELLUMOR_SHIFT") == "1";
    options.code_page = DosCodePage();
    return std::make_unique<TerminalFrontEnd>(options);
  }
  person = false;
  PlainOptions options;
  options.shift_held = Environment("VELLUMOR_SHIFT") == "1";
  options.sound_log_path = Environment("VELLUMOR_SOUND_LOG");
  return std::make_unique<PlainFrontEnd>(options);
}

// Reader mode's rules as the environment asks for them.
ReaderRules RulesFromEnvironment() {
  ReaderRules rules;
  rules.full = Environment("VELLUMOR_LINES") == "full";
  rules.trace = Environment("VELLUMOR_TRACE") == "1";
  return rules;
}

// Reader mode and the JSON protocol, when asked for; otherwise the front end of a screen.
// `person` is set where a person plays: the window, the terminal, reader mode on a terminal;
// not the plain console or the JSON protocol, whose input is a script or another program.
// The JSON protocol's version: VELLUMOR_JSON=1 keeps version 1, anything else the latest.
JsonOptions JsonFromEnvironment() {
  JsonOptions json;
  json.version = Environment("VELLUMOR_JSON") == "1" ? 1 : JsonFrontEnd::kLatestVersion;
  return json;
}

std::unique_ptr<FrontEnd> MakeFrontEnd(VgaChoice vga_choice, bool& person,
                                       std::unique_ptr<LineChannel>& channel, JsonFrontEnd*& json) {
  const std::string console = Environment("VELLUMOR_CONSOLE");
  if (console == "lines" || console == "json") {
    person = console == "lines" && isatty(0) != 0 && vga_choice == nullptr;
    LinesOptions options;
    options.shift_held = Environment("VELLUMOR_SHIFT") == "1";
    options.code_page = DosCodePage();
    // A terminal echoes what is typed; on a pipe the commands are written with the text.
    options.show_input = !isatty(0);
    options.rules = RulesFromEnvironment();
    // Version 1 of the JSON protocol says every line of the screen; version 2 follows reader
    // mode's rules, also in the effects program's text.
    if (console == "json" && JsonFromEnvironment().version < 2) options.rules.full = true;
    if (vga_choice != nullptr) {
      // A headless VGA asked for still gets its frames.
      if (Environment("VELLUMOR_VGA").rfind("dump:", 0) == 0) return vga_choice();
      return std::make_unique<LinesVgaFrontEnd>(options);
    }
    if (console == "json") {
      channel = std::make_unique<FdLineChannel>(options.input_fd, options.output_fd);
      auto front_end = std::make_unique<JsonFrontEnd>(options, JsonFromEnvironment(), *channel);
      json = front_end.get();
      return front_end;
    }
    return std::make_unique<LinesFrontEnd>(options);
  }
  return MakeScreenFrontEnd(vga_choice, person);
}

}  // namespace

ShellAccess ShellAccessFor(const std::string& console, bool input_is_terminal) {
  if (console == "json") return ShellAccess::Refused;
  return input_is_terminal ? ShellAccess::Allowed : ShellAccess::WhenNamed;
}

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

bool PrepareTranscript(std::string& error) {
  const std::string transcript = Environment("VELLUMOR_TRANSCRIPT");
  if (transcript.empty()) return true;
  // The transcript stays where it was named, whatever directory the game is played in.
  std::string path = transcript;
  char here[PATH_MAX];
  if (path[0] != '/' && getcwd(here, sizeof here) != nullptr) path = std::string(here) + "/" + path;
  // A transcript asked for and never written would be lost without a word: refuse to start.
  std::string reason;
  const int fd = OpenTranscriptFile(path, reason);
  if (fd < 0) {
    error = "cannot write the transcript " + transcript + ": " + reason;
    return false;
  }
  close(fd);
  setenv("VELLUMOR_TRANSCRIPT", path.c_str(), 1);
  return true;
}

void HostSession::SetProtocolHost(ProtocolHost* host) {
  if (json_ != nullptr) json_->SetHost(host);
}

void HostSession::SetTranscriptTitle(std::function<std::string()> title) {
  if (transcript_ != nullptr) transcript_->SetTitle(std::move(title));
}

bool PlainConsoleChosen() {
  const std::string console = Environment("VELLUMOR_CONSOLE");
  if (console == "lines" || console == "json" || Environment("VELLUMOR_DISPLAY") == "window") {
    return false;
  }
  return !isatty(0) || !isatty(1) || console == "plain";
}

bool ChangeDirectory(const std::string& path) {
  return chdir(path.c_str()) == 0;
}

std::string StateFolder() {
  const std::string state = Environment("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is to be ignored, as the base directory specification says.
  if (!state.empty() && state[0] == '/') return state + "/vellumor";
  const std::string home = Environment("HOME");
  if (!home.empty() && home[0] == '/') return home + "/.local/state/vellumor";
  return "";
}

HostSession::HostSession(const char* argv0, VgaChoice vga)
    : front_end_(MakeFrontEnd(vga, person_plays_, channel_, json_)) {
  const std::string transcript = Environment("VELLUMOR_TRANSCRIPT");
  if (!transcript.empty()) {
    // The effects program adds the words of its screen to the engine's transcript.
    auto tap =
        std::make_unique<TranscriptFrontEnd>(std::move(front_end_), transcript, DosCodePage(),
                                             nullptr, RulesFromEnvironment(), vga != nullptr);
    transcript_ = tap.get();
    front_end_ = std::move(tap);
  }
  pc_ = std::make_unique<Pc>(*front_end_);
  pc_->SetProgramDirectory(ProgramFolder(argv0));
  pc_->SetShellAccess(ShellAccessFor(Environment("VELLUMOR_CONSOLE"), isatty(0) != 0));
  if (!Environment("VELLUMOR_CODEPAGE").empty()) pc_->SetActiveCodePage(DosCodePage());
  const std::string clock = Environment("VELLUMOR_CLOCK");
  DosDate date;
  DosTime time;
  if (!clock.empty() && ParseClock(clock, date, time)) pc_->SetFixedClock(date, time);
}

HostSession::~HostSession() = default;

int HostSession::Run(const std::function<int(Pc&)>& program) {
  int exit_code = 0;
  int signal_number = 0;
  try {
    exit_code = program(*pc_);
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
    signal_number = end.signal_number;
  } catch (...) {
    // Something went wrong past every handler: the terminal is put back first, so that the
    // report of what happened reaches the player's own screen.
    pc_->Flush();
    front_end_->Release();
    throw;
  }
  pc_->Flush();
  front_end_->Ended(exit_code);
  // The terminal goes back while the screen it shows still exists.
  front_end_->Release();
  if (signal_number != 0) EndBySignal(signal_number);
  return exit_code;
}

}  // namespace vellumor
