// vellumor: plays the game of the current directory, or of the directory given.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "platform/host.h"

namespace {

constexpr const char* kUsage =
    "Usage: vellumor [DIR]\n"
    "Plays the text adventure in DIR (the current directory when none is given):\n"
    "its SETUP.INI names the game text file; saved games (*.TSG) are kept beside it.\n"
    "\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "  --window    play in a window (when built with SDL2; also VELLUMOR_DISPLAY=window)\n"
    "  --lines     reader mode: the text as UTF-8 lines, every wait said in words, input as\n"
    "              lines (for screen readers, braille displays and scripts)\n"
    "  --json      the JSON protocol for programs, one object a line (docs/protocol.md)\n"
    "  --transcript FILE  append a transcript of play to FILE (also VELLUMOR_TRANSCRIPT)\n"
    "\n"
    "Environment: VELLUMOR_CONSOLE=plain (scripted play through standard input and output),\n"
    "VELLUMOR_CONSOLE=lines or json (as --lines, --json), VELLUMOR_TRANSCRIPT=FILE,\n"
    "VELLUMOR_SHIFT=1, VELLUMOR_CODEPAGE=N, VELLUMOR_SOUND_LOG=FILE, "
    "VELLUMOR_CLOCK=YYYY-MM-DDTHH:MM:SS.CC\n";

// "DEMO.TXT, integrity code 1A2B3C4D": the game text file and the code that the start-up
// computed for it.
std::string TranscriptTitle(const vellumor::Engine& engine) {
  const auto& name = engine.settings.TextFileName;
  std::string file(reinterpret_cast<const char*>(name.data()),
                   std::find(name.begin(), name.end(), 0) - name.begin());
  const std::string title = file.empty() ? std::string("a game") : file;
  char code[32];
  std::snprintf(code, sizeof code, ", integrity code %08X",
                static_cast<unsigned>(engine.integrity.ComputedCode));
  return title + code;
}

}  // namespace

int main(int argc, char** argv) {
  vellumor::TakeWindowFlag(argc, argv);
  std::string flag_error;
  if (!vellumor::TakeTextFlags(argc, argv, flag_error)) {
    std::fprintf(stderr, "vellumor: %s\n%s", flag_error.c_str(), kUsage);
    return 2;
  }
  if (argc > 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (argc == 2) {
    if (std::strcmp(argv[1], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
      std::printf("vellumor %s\n", VELLUMOR_VERSION);
      return 0;
    }
    if (!vellumor::ChangeDirectory(argv[1])) {
      std::fprintf(stderr, "vellumor: cannot enter the game directory %s\n", argv[1]);
      return 2;
    }
  }
  vellumor::HostSession session(argv[0]);
  return session.Run([&session](vellumor::Pc& pc) {
    vellumor::Engine engine(pc);
    session.SetTranscriptTitle([&engine] { return TranscriptTitle(engine); });
    return engine.startup.Main();
  });
}
