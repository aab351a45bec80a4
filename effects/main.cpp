// vellumor-effects: the title ("I") or the finale ("W") screen, started by the engine.
#include "effects/effects.h"
#include "platform/launch/host.h"
#include "platform/launch/vga_display.h"

int main(int argc, char** argv) {
  vellumor::TakeWindowFlag(argc, argv);
  const bool finale = vellumor::effects::WantsFinale(argc, argv);
  vellumor::HostSession session(
      argv[0], finale ? vellumor::MakeFinaleVgaFrontEnd : vellumor::MakeVgaFrontEnd);
  return session.Run([&](vellumor::Pc& pc) {
    if (finale) {
      vellumor::effects::ShowFinale(pc);
    } else {
      vellumor::effects::ShowTitle(pc);
    }
    return 0;
  });
}
