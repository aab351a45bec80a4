// A small program on the emulated PC for the terminal tests: it shows bytes in a code page and
// then tells the code of every key it reads, and ends in the ways the engine can end.
//
//   vellumor-terminal-probe [CODEPAGE [HEX...]]
//
// Keys: q ends normally (0), ! as Abort (1), # as the stop (3, with its message on standard
// error), $ runs a child program that records the terminal's settings in child.stty, % runs one
// that writes its process id to child.pid and then waits for ten minutes, * crashes, and Ctrl-C
// is the break (130).
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/launch/host.h"

int main(int argc, char** argv) {
  vellumor::HostSession session(argv[0]);
  return session.Run([&](vellumor::Pc& pc) {
    if (argc > 1) pc.SetDisplayCodePage(static_cast<uint16_t>(std::atoi(argv[1])));
    pc.Print("pid %d\n", static_cast<int>(getpid()));
    for (int i = 2; i < argc; ++i) {
      std::string bytes;
      for (const char* hex = argv[i]; hex[0] != 0 && hex[1] != 0; hex += 2) {
        bytes += static_cast<char>(std::stoi(std::string(hex, 2), nullptr, 16));
      }
      pc.Write(bytes);
      pc.Write("\n");
    }
    pc.Write("ready\n");
    for (;;) {
      const uint8_t code = pc.ReadCharWithEcho();
      if (code == 0) {
        pc.Print(" = 0 %d\n", pc.ReadCharWithEcho());
        continue;
      }
      pc.Print(" = %d\n", code);
      switch (code) {
        case 'q':
          return 0;
        case '!':
          pc.Terminate(1);
        case '#':
          pc.WriteError("Abnormal program termination\r\n");
          pc.Terminate(3);
        case '$':
          pc.Exec("sh", {"-c", "stty -g > child.stty"});
          pc.Write("back\n");
          break;
        case '%':
          pc.Exec("sh", {"-c", "echo $$ > child.pid; exec sleep 600"});
          pc.Write("back\n");
          break;
        case '*':
          std::raise(SIGSEGV);
          break;
        default:
          break;
      }
    }
  });
}
