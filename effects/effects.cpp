#include "effects/effects.h"

#include "effects/particles.h"
#include "effects/texts.h"
#include "effects/vga_screen.h"

namespace vellumor::effects {
namespace {

constexpr uint8_t kTextColour = 7;
constexpr uint8_t kEscDown = 1;

// One step of the crawl: one visible character and every blank and line feed behind it, so
// those cost no time. Returns the next character to print.
const char* CrawlStep(Pc& pc, const char* next) {
  pc.WriteByte(static_cast<uint8_t>(*next++));
  while (*next != '\0' && static_cast<uint8_t>(*next) < '!') {
    pc.WriteByte(static_cast<uint8_t>(*next++));
  }
  return next;
}

// The text's colour 7 becomes 27 of the grey ramp, which looks nearly the same, and steps down
// to 16, black. Particles in those greys fade with it.
void FadeOut(Pc& pc, VgaScreen& screen) {
  screen.ReplaceColour(kTextColour, 27);
  for (int from = 27; from >= 17; --from) {
    pc.Delay(20);
    screen.ReplaceColour(static_cast<uint8_t>(from), static_cast<uint8_t>(from - 1));
    FlushKeys(pc);
  }
}

}  // namespace

void FlushKeys(Pc& pc) {
  pc.PokeWord(Pc::kBiosSegment, Pc::kKeyboardTail,
              pc.PeekWord(Pc::kBiosSegment, Pc::kKeyboardHead));
}

void WaitKeyRelease(Pc& pc) {
  while (pc.ReadPort60() < 0x80) FlushKeys(pc);
}

void ShowTitle(Pc& pc) {
  VgaScreen screen(pc);
  if (screen.NotVga()) return;
  screen.Enter();
  StarField field(screen);
  field.Count = 300;
  int16_t CrawlWait = 50;
  const char* crawl = TitleText;
  uint16_t key_seen = 0;
  WaitKeyRelease(pc);
  for (;;) {
    // The BIOS keeps filling its buffer while the port is polled; none of it may reach the engine.
    FlushKeys(pc);
    if (*crawl != '\0' && CrawlWait == 0) {
      crawl = CrawlStep(pc, crawl);
      // A row of "=" is drawn twice as fast as the other text.
      CrawlWait = *crawl == '=' ? 1 : 2;
    }
    if (pc.ReadPort60() < 0x80) key_seen = 1;
    if (key_seen) {
      field.Stopping = 1;
      if (field.AllDead()) break;
    }
    CrawlWait = static_cast<int16_t>(CrawlWait - 1);
    field.Step();
    pc.Delay(20);
  }
  FadeOut(pc, screen);
  screen.Leave();
  FlushKeys(pc);
}

void ShowFinale(Pc& pc) {
  VgaScreen screen(pc);
  if (screen.NotVga()) return;
  screen.Enter();
  Fireworks field(screen);
  field.Count = 300;
  int16_t CrawlWait = 10;
  const char* crawl = FinaleText;
  uint16_t key_seen = 0;
  WaitKeyRelease(pc);
  for (;;) {
    FlushKeys(pc);
    if (*crawl != '\0' && CrawlWait == 0) {
      crawl = CrawlStep(pc, crawl);
      CrawlWait = 1;
    }
    if (pc.ReadPort60() == kEscDown) key_seen = 1;
    if (key_seen) {
      field.Stopping = 1;
      if (field.AllDead()) break;
    }
    CrawlWait = static_cast<int16_t>(CrawlWait - 1);
    field.Step();
    pc.Delay(100);
  }
  FadeOut(pc, screen);
  screen.Leave();
  FlushKeys(pc);
}

bool WantsFinale(int argc, const char* const* argv) {
  return argc == 2 && argv[1][0] == 'W';
}

}  // namespace vellumor::effects
