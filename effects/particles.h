// The particle fields of the two screens: the stars of the title and the fireworks of the
// finale. A field draws into its VgaScreen one frame per Step and, once Stopping is set, lets
// its particles die out so the screen empties.
#pragma once

#include <array>
#include <cstdint>

#include "effects/vga_screen.h"

namespace vellumor::effects {

struct Particle {
  int16_t X = 0;  // relative to the screen centre
  int16_t Y = 0;
  int16_t Z = 0;  // stars: depth; sparks: always 2
  int16_t DX = 0;
  int16_t DY = 0;
  int16_t Colour = 0;
};

class StarField {
 public:
  static constexpr int kParticles = 1000;

  // Renews every particle, then takes part with all of them.
  explicit StarField(VgaScreen& screen);
  StarField(const StarField&) = delete;
  StarField& operator=(const StarField&) = delete;

  // The operations call one another virtually, so a derived field's Respawn and Move run inside
  // this class's code. Their order is the order of the table slots, the destructor's behind them.
  virtual int ScreenX(int i);
  virtual int ScreenY(int i);
  // Puts the particle on the screen only where the pixel is black: it never covers the text
  // (colour 7) or another particle.
  virtual void Draw(int i);
  // Blanks the particle's pixel only where the colour is 16 or more: the text stays.
  virtual void Erase(int i);
  virtual bool IsAlive(int i);
  virtual void Respawn(int i);
  virtual void Move(int i);
  // None of the first Count particles is alive.
  virtual bool AllDead();
  virtual ~StarField() = default;

  // One frame.
  void Step();

  VgaScreen* Screen = nullptr;
  int16_t Count = kParticles;
  std::array<Particle, kParticles> Particles{};
  uint16_t Stopping = 0;

 protected:
  // The base part of a derived field, which sets up its particles itself.
  StarField() = default;
  int Random() { return Screen->pc().Rand(); }
};

class Fireworks : public StarField {
 public:
  explicit Fireworks(VgaScreen& screen);

  void Respawn(int i) override;
  void Move(int i) override;

  // One frame: the sparks fall, and a new burst starts when enough of them have died.
  void Step();

  // Where the current burst starts, relative to the centre, and its colour. The sparks renewed
  // by the constructor start at the centre in colour 16.
  int16_t BurstX = 0;
  int16_t BurstY = 0;
  int16_t BurstColour = 16;
};

}  // namespace vellumor::effects
