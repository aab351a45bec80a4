// vellumor: plays the game of the current directory, or of the directory given.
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
    "\n"
    "Environment: VELLUMOR_CONSOLE=plain (scripted play through standard input and output),\n"
    "VELLUMOR_SHIFT=1, VELLUMOR_CODEPAGE=N, VELLUMOR_SOUND_LOG=FILE, "
    "VELLUMOR_CLOCK=YYYY-MM-DDTHH:MM:SS.CC\n";

}  // namespace

int main(int argc, char** argv) {
  vellumor::TakeWindowFlag(argc, argv);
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
  return session.Run([](vellumor::Pc& pc) {
    vellumor::Engine engine(pc);
    return engine.startup.Main();
  });
}
