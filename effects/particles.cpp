#include "effects/particles.h"

namespace vellumor::effects {
namespace {

// Colours 0 to 15 are the text's; a particle takes 16 or more.
int16_t ParticleColour(int random) {
  const int colour = random / 128;
  return static_cast<int16_t>(colour < 16 ? colour + 16 : colour);
}

}  // namespace

StarField::StarField(VgaScreen& screen) : Screen(&screen) {
  for (int i = 0; i < kParticles; ++i) Respawn(i);
  Count = kParticles;
  Stopping = 0;
}

int StarField::ScreenX(int i) {
  return Particles[i].X + VgaScreen::kWidth / 2;
}

int StarField::ScreenY(int i) {
  return Particles[i].Y + VgaScreen::kHeight / 2;
}

void StarField::Draw(int i) {
  const int x = ScreenX(i), y = ScreenY(i);
  if (Screen->GetPixel(x, y) == 0)
    Screen->PutPixel(x, y, static_cast<uint8_t>(Particles[i].Colour));
}

void StarField::Erase(int i) {
  const int x = ScreenX(i), y = ScreenY(i);
  if (Screen->GetPixel(x, y) >= 16) Screen->PutPixel(x, y, 0);
}

// X = 160 and Y = 100 count as inside, one pixel off the screen's edge.
bool StarField::IsAlive(int i) {
  const Particle& p = Particles[i];
  return p.X >= -160 && p.X <= 160 && p.Y >= -100 && p.Y <= 100 && p.Z >= 1;
}

void StarField::Respawn(int i) {
  Particle& p = Particles[i];
  p.DX = static_cast<int16_t>(Random() - 16000);
  p.DY = static_cast<int16_t>(Random() / 3 * 2 - 10000);
  p.Z = 100;
  p.Colour = ParticleColour(Random());
  Move(i);
}

// The star's point in space seen at depth Z: it flies out of the centre, faster and faster.
void StarField::Move(int i) {
  Particle& p = Particles[i];
  if (p.Z == 0) return;
  p.X = static_cast<int16_t>(p.DX / p.Z);
  p.Y = static_cast<int16_t>(p.DY / p.Z);
  p.Z = static_cast<int16_t>(p.Z - 1);
}

bool StarField::AllDead() {
  for (int i = 0; i < Count; ++i) {
    if (IsAlive(i)) return false;
  }
  return true;
}

// A star that leaves the field is replaced in the same frame while the field runs. A dead star
// is still drawn: one whose Z ran out inside the field stays where it is.
void StarField::Step() {
  for (int i = 0; i < Count; ++i) {
    Erase(i);
    Move(i);
    if (!IsAlive(i) && !Stopping) Respawn(i);
    Draw(i);
  }
}

Fireworks::Fireworks(VgaScreen& screen) {
  Screen = &screen;
  for (int i = 0; i < kParticles; ++i) Respawn(i);
  Count = kParticles;
  Stopping = 0;
}

void Fireworks::Respawn(int i) {
  Particle& p = Particles[i];
  p.DX = static_cast<int16_t>(Random() / 2979 - 4);
  p.DY = static_cast<int16_t>(Random() / 2979 - 6);
  p.X = BurstX;
  p.Y = BurstY;
  p.Colour = BurstColour;
  p.Z = 2;
  Move(i);
}

// Gravity: the vertical speed grows after it was used.
void Fireworks::Move(int i) {
  Particle& p = Particles[i];
  p.X = static_cast<int16_t>(p.X + p.DX);
  p.Y = static_cast<int16_t>(p.Y + p.DY);
  p.DY = static_cast<int16_t>(p.DY + 1);
}

// A burst needs more than 20 dead sparks and takes at most 40, those with the lowest indices.
void Fireworks::Step() {
  int dead = 0;
  for (int i = 0; i < Count; ++i) {
    Erase(i);
    Move(i);
    if (IsAlive(i)) {
      Draw(i);
    } else {
      ++dead;
    }
  }
  if (dead <= 20 || Stopping) return;
  BurstX = static_cast<int16_t>(Random() / 102 - 160);
  BurstY = static_cast<int16_t>(Random() / 164 - 100);
  BurstColour = ParticleColour(Random());
  int renewed = 0;
  for (int i = 0; i < Count; ++i) {
    if (IsAlive(i)) continue;
    if (renewed == 40) break;
    Respawn(i);
    Draw(i);
    ++renewed;
  }
}

}  // namespace vellumor::effects
