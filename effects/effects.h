// The effects program: the title screen (a starfield with a text crawl) and the finale (fireworks
// with a congratulation text) in mode 13h, each ending in a fade and the mode it found.
#pragma once

#include "platform/pc/pc.h"

namespace vellumor::effects {

// Empties the BIOS keyboard buffer: the head word is written into the tail word.
void FlushKeys(Pc& pc);
// Returns once port 60h holds a release: a key still held when a screen starts does not end it.
void WaitKeyRelease(Pc& pc);

// Any key ends the title.
void ShowTitle(Pc& pc);
// Only Esc ends the finale.
void ShowFinale(Pc& pc);

// The finale for exactly one argument that begins with an upper-case "W"; the title otherwise.
bool WantsFinale(int argc, const char* const* argv);

}  // namespace vellumor::effects
