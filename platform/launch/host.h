// The host side of a program run: picks the front end, builds the emulated PC from the
// environment, runs the program and restores the terminal on every way out.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/host_services/environment.h"
#include "platform/pc/pc.h"

namespace vellumor {

// The effects program looks for a VGA display (MakeVgaFrontEnd, platform/launch/vga_display.h); the
// engine has none, and so does not carry the VGA displays' code.
using VgaChoice = std::unique_ptr<FrontEnd> (*)();

class TranscriptFrontEnd;
class JsonFrontEnd;
class LineChannel;
class ProtocolHost;

class HostSession {
 public:
  // `argv0` locates the running program, so that children beside it are found. `vga`: where
  // the program draws on a VGA, the display it picks; nullptr for the engine.
  explicit HostSession(const char* argv0, VgaChoice vga = nullptr);
  ~HostSession();

  Pc& pc() { return *pc_; }
  // Runs `program` and returns its exit code; a Terminate anywhere inside ends up here.
  int Run(const std::function<int(Pc&)>& program);
  // Who answers the JSON protocol's requests and tells it the facts of play, when the JSON
  // protocol is spoken (version 2); nullptr: nobody.
  void SetProtocolHost(ProtocolHost* host);
  // What the transcript's first line says of the game, when a transcript is written.
  void SetTranscriptTitle(std::function<std::string()> title);
  // A person plays: the terminal, the window, reader mode on a terminal (not the plain console,
  // the JSON protocol or a VGA display), where the engine keeps an autosave.
  bool PersonPlays() const { return person_plays_; }

 private:
  // Before front_end_: the making of the front end sets it.
  bool person_plays_ = false;
  std::unique_ptr<LineChannel> channel_;  // the JSON protocol's lines, when it is spoken
  JsonFrontEnd* json_ = nullptr;  // owned through front_end_, when the JSON protocol is spoken
  std::unique_ptr<FrontEnd> front_end_;
  TranscriptFrontEnd* transcript_ = nullptr;  // owned through front_end_, when there is one
  std::unique_ptr<Pc> pc_;
};

// The player's state folder: $XDG_STATE_HOME/vellumor, else ~/.local/state/vellumor; empty when
// neither can be told.
std::string StateFolder();

// Whom the DOS command may give a shell, which reads the engine's standard input: none in the
// JSON protocol (`console` "json"), whose input is another program's; anyone at a terminal;
// on input from a pipe or a file, only a program that COMSPEC names. HostSession sets it;
// --allow-shell (main) allows the shell whatever the input.
ShellAccess ShellAccessFor(const std::string& console, bool input_is_terminal);

// Parses VELLUMOR_CLOCK's form YYYY-MM-DDTHH:MM:SS.CC.
bool ParseClock(const std::string& text, DosDate& date, DosTime& time);

// Takes "--window" out of the command line: the window front end is chosen
// (VELLUMOR_DISPLAY=window, which child programs inherit) where the build has it.
void TakeWindowFlag(int& argc, char** argv);

// VELLUMOR_TRANSCRIPT made absolute (children and the change into the game directory keep it)
// and tried for writing; false, with `error` filled, when the file cannot be opened or is
// neither a regular file nor a terminal. Never waits (a named pipe with no reader).
bool PrepareTranscript(std::string& error);

// True when this run's front end is the plain console: no reader mode, JSON protocol or window
// asked for, and standard input or output not a terminal or VELLUMOR_CONSOLE=plain.
bool PlainConsoleChosen();

// Changes the current directory; false when it cannot.
bool ChangeDirectory(const std::string& path);

}  // namespace vellumor
