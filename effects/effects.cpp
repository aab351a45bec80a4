#include "effects/effects.h"

#include "effects/particles.h"
#include "effects/texts.h"
#include "effects/vga_screen.h"

namespace vellumor::effects {
namespace {

constexpr uint8_t kTextColour = 7;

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

// What sets the title and the finale apart; their frame loop is the same.
struct ScreenStyle {
  const char* text;
  int16_t first_wait;   // frames before the crawl's first step
  int16_t equals_wait;  // frames from a step to the next when that one begins with "="
  int16_t other_wait;   // and when it begins with anything else
  bool any_key;         // any key going down stops the screen; otherwise only Esc
  int frame_ms;
};

// A row of "=" is drawn twice as fast as the title's other text.
constexpr ScreenStyle kTitle{TitleText, 50, 1, 2, true, 20};
constexpr ScreenStyle kFinale{FinaleText, 10, 1, 1, false, 100};

// Step is not virtual: each field has its own, so the loop is built for the field's class.
template <class Field>
void ShowScreen(Pc& pc, const ScreenStyle& style) {
  VgaScreen screen(pc);
  if (screen.NotVga()) return;
  screen.Enter();
  Field field(screen);
  field.Count = 300;
  int16_t CrawlWait = style.first_wait;
  const char* crawl = style.text;
  uint16_t key_seen = 0;
  WaitKeyRelease(pc);
  for (;;) {
    // The BIOS keeps filling its buffer while the port is polled; none of it may reach the engine.
    FlushKeys(pc);
    if (*crawl != '\0' && CrawlWait == 0) {
      crawl = CrawlStep(pc, crawl);
      CrawlWait = *crawl == '=' ? style.equals_wait : style.other_wait;
    }
    const uint8_t port = pc.ReadPort60();
    if (style.any_key ? port < kScanRelease : port == kScanEsc) key_seen = 1;
    if (key_seen) {
      field.Stopping = 1;
      if (field.AllDead()) break;
    }
    CrawlWait = static_cast<int16_t>(CrawlWait - 1);
    field.Step();
    pc.Delay(style.frame_ms);
  }
  FadeOut(pc, screen);
  screen.Leave();
  FlushKeys(pc);
}

}  // namespace

void FlushKeys(Pc& pc) {
  pc.PokeWord(Pc::kBiosSegment, Pc::kKeyboardTail,
              pc.PeekWord(Pc::kBiosSegment, Pc::kKeyboardHead));
}

void WaitKeyRelease(Pc& pc) {
  while (pc.ReadPort60() < kScanRelease) FlushKeys(pc);
}

void ShowTitle(Pc& pc) {
  ShowScreen<StarField>(pc, kTitle);
}

void ShowFinale(Pc& pc) {
  ShowScreen<Fireworks>(pc, kFinale);
}

bool WantsFinale(int argc, const char* const* argv) {
  return argc == 2 && argv[1][0] == 'W';
}

}  // namespace vellumor::effects
