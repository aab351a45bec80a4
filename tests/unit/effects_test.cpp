// The effects program: its generator, particle rules, texts and both screens, run in-process on
// the headless VGA.
#include "effects/effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "effects/particles.h"
#include "effects/texts.h"
#include "effects/vga_screen.h"
#include "platform/headless_vga/headless_vga.h"
#include "tests/support/fake_pc.h"

namespace vellumor::effects {
namespace {

using testing::FakePc;

constexpr int kPixels = VgaScreen::kWidth * VgaScreen::kHeight;

struct VgaFixture {
  FakePc fake;
  VgaScreen screen{fake.pc};
  VgaFixture() {
    fake.front_end.has_vga = true;
    screen.Enter();
  }
};

TEST(EffectsRandom, FirstValuesOfTheUnseededGenerator) {
  FakePc fake;
  const int expected[] = {346, 130, 10982, 1090, 11656, 7117, 17595, 6415, 22948, 31126};
  for (int value : expected) EXPECT_EQ(fake.pc.Rand(), value);
}

TEST(VgaScreenTest, PixelsOutsideTheScreenReadZeroAndIgnoreWrites) {
  VgaFixture f;
  EXPECT_EQ(f.screen.SavedMode, 0x03);
  EXPECT_EQ(f.fake.pc.GetVideoMode(), 0x13);
  f.screen.PutPixel(319, 199, 40);
  f.screen.PutPixel(320, 0, 41);
  f.screen.PutPixel(-1, 5, 42);
  f.screen.PutPixel(0, 200, 43);
  EXPECT_EQ(f.screen.GetPixel(319, 199), 40);
  EXPECT_EQ(f.fake.pc.FrameBuffer()[kPixels - 1], 40);
  EXPECT_EQ(std::count(f.fake.pc.FrameBuffer(), f.fake.pc.FrameBuffer() + kPixels, 0), kPixels - 1);
  f.fake.pc.FrameBuffer()[0] = 9;
  EXPECT_EQ(f.screen.GetPixel(320, 0), 0);
  EXPECT_EQ(f.screen.GetPixel(0, -1), 0);
  EXPECT_EQ(f.screen.GetPixel(0, 0), 9);
  f.screen.ReplaceColour(9, 27);
  EXPECT_EQ(f.screen.GetPixel(0, 0), 27);
  EXPECT_EQ(f.screen.GetPixel(319, 199), 40);
  f.screen.Leave();
  EXPECT_EQ(f.fake.pc.GetVideoMode(), 0x03);
}

TEST(VgaScreenTest, NoVgaWithoutTheAdapter) {
  FakePc fake;
  VgaScreen screen(fake.pc);
  EXPECT_TRUE(screen.NotVga());
  fake.front_end.has_vga = true;
  EXPECT_FALSE(screen.NotVga());
}

TEST(Particles, DrawOnlyOnBlackEraseOnlyFromSixteenUp) {
  struct Case {
    uint8_t before;
    uint8_t after_draw;
    uint8_t after_erase;
  };
  // The particle has colour 100.
  const Case cases[] = {{0, 100, 0}, {7, 7, 7}, {15, 15, 15}, {16, 16, 0}, {200, 200, 0}};
  for (const Case& c : cases) {
    VgaFixture f;
    StarField field(f.screen);
    field.Particles[0] = Particle{10, -20, 50, 0, 0, 100};
    f.screen.PutPixel(170, 80, c.before);
    field.Draw(0);
    EXPECT_EQ(f.screen.GetPixel(170, 80), c.after_draw) << int(c.before);
    f.screen.PutPixel(170, 80, c.before);
    field.Erase(0);
    EXPECT_EQ(f.screen.GetPixel(170, 80), c.after_erase) << int(c.before);
  }
}

TEST(Particles, AliveInsideTheFieldWithDepthLeft) {
  struct Case {
    int16_t x, y, z;
    bool alive;
  };
  const Case cases[] = {{160, 100, 1, true}, {-160, -100, 99, true}, {161, 0, 5, false},
                        {-161, 0, 5, false}, {0, 101, 5, false},     {0, -101, 5, false},
                        {0, 0, 0, false},    {0, 0, -3, false}};
  VgaFixture f;
  StarField field(f.screen);
  for (const Case& c : cases) {
    field.Particles[7] = Particle{c.x, c.y, c.z, 0, 0, 16};
    EXPECT_EQ(field.IsAlive(7), c.alive) << c.x << "," << c.y << "," << c.z;
  }
}

TEST(Particles, StarsAreBornAtDepthNinetyNineWithinTheirRanges) {
  VgaFixture f;
  StarField field(f.screen);
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < StarField::kParticles; ++i) {
      if (round > 0) field.Respawn(i);
      const Particle& p = field.Particles[i];
      ASSERT_GE(p.DX, -16000);
      ASSERT_LE(p.DX, 16767);
      ASSERT_GE(p.DY, -10000);
      ASSERT_LE(p.DY, 11844);
      ASSERT_EQ((p.DY + 10000) % 2, 0);
      ASSERT_EQ(p.Z, 99);
      ASSERT_EQ(p.X, p.DX / 100);
      ASSERT_EQ(p.Y, p.DY / 100);
      ASSERT_GE(p.Colour, 16);
      ASSERT_LE(p.Colour, 255);
    }
  }
}

TEST(Particles, SparksStartAtTheBurstWithinTheirSpeeds) {
  VgaFixture f;
  Fireworks field(f.screen);
  // The constructor's burst: the centre, colour 16.
  for (int i = 0; i < StarField::kParticles; ++i) {
    const Particle& p = field.Particles[i];
    ASSERT_EQ(p.Colour, 16);
    ASSERT_EQ(p.X, p.DX);
    ASSERT_EQ(p.Y, p.DY - 1);
  }
  field.BurstX = 30;
  field.BurstY = -40;
  field.BurstColour = 77;
  std::vector<int> dx_seen(11), dy_seen(11);
  for (int i = 0; i < StarField::kParticles; ++i) {
    field.Respawn(i);
    const Particle& p = field.Particles[i];
    const int dy = p.DY - 1;  // the speed before gravity
    ASSERT_GE(p.DX, -4);
    ASSERT_LE(p.DX, 6);
    ASSERT_GE(dy, -6);
    ASSERT_LE(dy, 4);
    ASSERT_EQ(p.X, 30 + p.DX);
    ASSERT_EQ(p.Y, -40 + dy);
    ASSERT_EQ(p.Z, 2);
    ASSERT_EQ(p.Colour, 77);
    ++dx_seen[p.DX + 4];
    ++dy_seen[dy + 6];
  }
  EXPECT_EQ(std::count(dx_seen.begin(), dx_seen.end(), 0), 0);
  EXPECT_EQ(std::count(dy_seen.begin(), dy_seen.end(), 0), 0);
}

TEST(Particles, BurstsStartWithinTheFieldsRangeAndRenewAtMostFortyLowestDead) {
  VgaFixture f;
  Fireworks field(f.screen);
  field.Count = 300;
  int min_x = 1000, max_x = -1000, min_y = 1000, max_y = -1000, min_c = 1000, max_c = -1000;
  for (int round = 0; round < 3000; ++round) {
    // Kill sparks 100 to 199: far below the field, falling.
    for (int i = 0; i < 300; ++i) {
      field.Particles[i] =
          Particle{0, static_cast<int16_t>(i >= 100 && i < 200 ? 500 : 0), 2, 0, -1, 20};
    }
    f.screen.ReplaceColour(20, 0);
    field.Step();
    for (int i = 0; i < 300; ++i) {
      const bool renewed = field.Particles[i].Z == 2 &&
                           field.Particles[i].Colour == field.BurstColour &&
                           field.Particles[i].Colour != 20;
      if (i >= 100 && i < 140) {
        ASSERT_EQ(field.Particles[i].Colour, field.BurstColour) << i;
      } else if (field.BurstColour != 20) {
        ASSERT_FALSE(renewed) << i;
      }
    }
    min_x = std::min<int>(min_x, field.BurstX);
    max_x = std::max<int>(max_x, field.BurstX);
    min_y = std::min<int>(min_y, field.BurstY);
    max_y = std::max<int>(max_y, field.BurstY);
    min_c = std::min<int>(min_c, field.BurstColour);
    max_c = std::max<int>(max_c, field.BurstColour);
  }
  EXPECT_GE(min_x, -160);
  EXPECT_LE(max_x, 161);
  EXPECT_GE(min_y, -100);
  EXPECT_LE(max_y, 99);
  EXPECT_GE(min_c, 16);
  EXPECT_LE(max_c, 255);
  EXPECT_LT(max_x - min_x, 322);
  EXPECT_GT(max_x - min_x, 300);
}

TEST(Particles, NoBurstWithTwentyDeadOrWhenStopping) {
  for (const auto& [dead, stopping] : {std::pair{20, 0}, std::pair{21, 1}, std::pair{300, 1}}) {
    VgaFixture f;
    Fireworks field(f.screen);
    field.Count = 300;
    for (int i = 0; i < 300; ++i) {
      field.Particles[i] = Particle{0, static_cast<int16_t>(i < dead ? 500 : -50), 2, 0, -1, 20};
    }
    field.Stopping = static_cast<uint16_t>(stopping);
    const int16_t burst_x = field.BurstX, burst_colour = field.BurstColour;
    field.Step();
    EXPECT_EQ(field.BurstX, burst_x);
    EXPECT_EQ(field.BurstColour, burst_colour);
    for (int i = 0; i < dead; ++i) ASSERT_FALSE(field.IsAlive(i)) << dead << " " << i;
  }
}

TEST(Particles, AllDeadLooksOnlyAtTheFirstCount) {
  VgaFixture f;
  StarField field(f.screen);
  field.Count = 300;
  for (auto& p : field.Particles) p.Z = 0;
  EXPECT_TRUE(field.AllDead());
  field.Particles[300].Z = 5;
  EXPECT_TRUE(field.AllDead());
  field.Particles[299].Z = 5;
  EXPECT_FALSE(field.AllDead());
}

TEST(Particles, StoppingStarsDieWithinNinetyNineMoves) {
  VgaFixture f;
  StarField field(f.screen);
  field.Count = 300;
  for (int frame = 0; frame < 150; ++frame) field.Step();
  EXPECT_FALSE(field.AllDead());
  field.Stopping = 1;
  int frames = 0;
  while (!field.AllDead()) {
    field.Step();
    ASSERT_LE(++frames, 99);
  }
  EXPECT_GT(frames, 1);
  // Nothing is renewed any more.
  for (int frame = 0; frame < 5; ++frame) {
    field.Step();
    EXPECT_TRUE(field.AllDead());
  }
}

TEST(Particles, AStarWhoseDepthRunsOutInsideStaysDrawnWhereItIs) {
  VgaFixture f;
  StarField field(f.screen);
  field.Count = 1;
  field.Stopping = 1;
  field.Particles[0] = Particle{0, 0, 2, 50, -30, 99};
  field.Step();  // Z 2 -> 1 at (25, -15)
  field.Step();  // Z 1 -> 0 at (50, -30): dead, drawn
  EXPECT_TRUE(field.AllDead());
  for (int frame = 0; frame < 3; ++frame) {
    field.Step();
    EXPECT_EQ(f.screen.GetPixel(210, 70), 99);
    EXPECT_EQ(f.screen.GetPixel(185, 85), 0);
  }
}

TEST(Particles, AFieldsOwnOperationsRunInsideTheSharedCode) {
  VgaFixture f;
  Fireworks field(f.screen);
  field.Count = 1;
  field.Particles[0] = Particle{0, 0, 2, 3, -2, 50};
  field.StarField::Step();  // StarField's loop, Fireworks' Move
  EXPECT_EQ(field.Particles[0].X, 3);
  EXPECT_EQ(field.Particles[0].Y, -2);
  EXPECT_EQ(field.Particles[0].DY, -1);
  EXPECT_EQ(f.screen.GetPixel(163, 98), 50);
}

// ---- Texts -------------------------------------------------------------------------------

struct Row {
  std::string text;
  bool line_feed = false;  // the row ends with a line feed, not by wrapping
};

// The rows of `text` on the 40-column grid, as the teletype lays them out.
std::vector<Row> RowsOf(const char* text) {
  std::vector<Row> rows(1);
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '\n') {
      rows.back().line_feed = true;
      rows.emplace_back();
      continue;
    }
    rows.back().text += *c;
    if (rows.back().text.size() == 40) rows.emplace_back();
  }
  return rows;
}

bool Indented(const std::string& row, size_t blanks) {
  return row.size() > blanks && row.find_first_not_of(' ') == blanks;
}

TEST(EffectsTexts, TitleRowsAsLaidOut) {
  EXPECT_EQ(std::strlen(TitleText), 574u);
  const auto rows = RowsOf(TitleText);
  ASSERT_EQ(rows.size(), 25u);
  for (int row : {0, 2, 3, 4, 8, 9, 10, 22, 23}) EXPECT_EQ(rows[row].text, "") << row;
  EXPECT_TRUE(Indented(rows[1].text, 8));
  EXPECT_NE(rows[1].text.find("presents"), std::string::npos);
  EXPECT_TRUE(Indented(rows[5].text, 9));
  EXPECT_EQ(rows[6].text, std::string(40, '='));
  EXPECT_FALSE(rows[6].line_feed);
  EXPECT_TRUE(Indented(rows[7].text, 9));
  for (int row : {11, 12, 13, 17, 18, 19, 20, 21}) {
    EXPECT_FALSE(rows[row].text.empty()) << row;
    EXPECT_LT(rows[row].text.size(), 40u) << row;
    EXPECT_TRUE(rows[row].line_feed) << row;
  }
  const char* versions[] = {"Version 1.0", "Version 1.1", "Version 1.2"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[14 + i].text.rfind(versions[i], 0), 0u);
  EXPECT_EQ(rows[14].text.size(), 40u);
  EXPECT_EQ(rows[15].text.size(), 40u);
  EXPECT_FALSE(rows[14].line_feed);
  EXPECT_FALSE(rows[15].line_feed);
  EXPECT_EQ(rows[24].text, std::string(27, ' ') + "Hit any key.");
  EXPECT_FALSE(rows[24].line_feed);
}

TEST(EffectsTexts, FinaleRowsAsLaidOut) {
  EXPECT_EQ(std::strlen(FinaleText), 436u);
  const auto rows = RowsOf(FinaleText);
  ASSERT_EQ(rows.size(), 25u);
  for (int row : {0, 1, 2, 4, 5, 7, 10, 12, 13, 14, 22, 23}) EXPECT_EQ(rows[row].text, "") << row;
  EXPECT_EQ(rows[3].text, std::string(8, ' ') + "=== Congratulations ===");
  EXPECT_EQ(rows[6].text.size(), 40u);
  for (int row : {8, 9, 11, 15, 16, 17, 18, 19, 20, 21}) {
    EXPECT_FALSE(rows[row].text.empty()) << row;
    EXPECT_LT(rows[row].text.size(), 40u) << row;
  }
  EXPECT_TRUE(Indented(rows[24].text, 4));
  EXPECT_EQ(rows[24].text.substr(rows[24].text.size() - 3), "...");
  EXPECT_NE(rows[24].text.find("Esc"), std::string::npos);
  EXPECT_FALSE(rows[24].line_feed);
}

TEST(EffectsTexts, BothTextsFillTheGridWithoutScrolling) {
  for (const char* text : {TitleText, FinaleText}) {
    TextScreen screen(40, 25);
    screen.Write(text);
    EXPECT_EQ(screen.ScrollCount(), 0u);
    EXPECT_EQ(screen.CursorRow(), 24);
    const auto rows = RowsOf(text);
    for (int row = 0; row < 25; ++row) {
      std::string expected = rows[row].text;
      expected.erase(expected.find_last_not_of(' ') + 1);
      EXPECT_EQ(screen.RowText(row), expected) << row;
    }
  }
}

TEST(EffectsProgram, OnlyOneArgumentWithAnUpperCaseWIsTheFinale) {
  struct Case {
    std::vector<const char*> argv;
    bool finale;
  };
  const Case cases[] = {{{"fx", "W"}, true},      {{"fx", "Win"}, true}, {{"fx", "w"}, false},
                        {{"fx", "I"}, false},     {{"fx"}, false},       {{"fx", ""}, false},
                        {{"fx", "W", "W"}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(WantsFinale(static_cast<int>(c.argv.size()), c.argv.data()), c.finale)
        << c.argv.size();
  }
}

// ---- Screens on the headless VGA ---------------------------------------------------------

struct StopRun {};

// A screen run in-process; the observer may stop it by throwing StopRun.
struct ScreenRun {
  explicit ScreenRun(const std::string& keys) { EXPECT_TRUE(ParseKeySchedule(keys, options.keys)); }
  HeadlessVgaOptions options;
  int frames = 0;
  bool stopped = false;
  int mode_after = -1;
  bool keyboard_buffer_empty = false;

  void Run(void (*screen)(Pc&)) {
    HeadlessVgaFrontEnd vga(options);
    Pc pc(vga);
    // A key waiting in the BIOS buffer: the screen must leave none behind.
    pc.PokeWord(Pc::kBiosSegment, Pc::kKeyboardHead, Pc::kKeyboardBufferStart);
    pc.PokeWord(Pc::kBiosSegment, Pc::kKeyboardTail, Pc::kKeyboardBufferStart + 2);
    try {
      screen(pc);
    } catch (const StopRun&) {
      stopped = true;
    }
    frames = vga.FramesShown();
    mode_after = pc.GetVideoMode();
    keyboard_buffer_empty = pc.PeekWord(Pc::kBiosSegment, Pc::kKeyboardHead) ==
                            pc.PeekWord(Pc::kBiosSegment, Pc::kKeyboardTail);
  }
};

std::vector<uint8_t> TextMaskOf(const char* text) {
  FakePc fake;
  fake.pc.SetVideoMode(0x13);
  fake.pc.Write(text);
  std::vector<uint8_t> mask(kPixels);
  for (int i = 0; i < kPixels; ++i) mask[i] = fake.pc.FrameBuffer()[i] == 7;
  return mask;
}

TEST(EffectsScreens, TheTitleWaitsForAKeyAndAHeldKeyDoesNotCount) {
  for (const char* keys : {"", "0:1e,0:9e"}) {
    ScreenRun run(keys);
    run.options.on_frame = [](int frame, const uint8_t*) {
      if (frame == 3000) throw StopRun{};
    };
    run.Run(ShowTitle);
    EXPECT_TRUE(run.stopped) << keys;
    EXPECT_EQ(run.mode_after, 0x13) << keys;
  }
}

TEST(EffectsScreens, TitleTextIsNeverLostToAStarAndFadesOutToTheModeFound) {
  // Shift, which gives only a scan code, ends the title as well as any key.
  ScreenRun run("1199:2a,1200:aa");
  const std::vector<uint8_t> full_text = TextMaskOf(TitleText);
  std::vector<uint8_t> text(kPixels, 0);
  std::vector<std::vector<uint8_t>> frames;
  int lost = 0, before_fade = 0, equals_row_first = 0, equals_row_last = 0;
  run.options.on_frame = [&](int frame, const uint8_t* pixels) {
    bool has_text = false;
    for (int i = 0; i < kPixels; ++i) {
      if (pixels[i] == 7) {
        text[i] = 1;
        has_text = true;
      } else if (text[i] && has_text) {
        ++lost;
      }
    }
    if (has_text) {
      before_fade = frame;
      // Row 6 of the grid: the row of "=".
      int cells = 0;
      for (int column = 0; column < 40; ++column) {
        bool lit = false;
        for (int y = 48; y < 56; ++y) {
          for (int x = column * 8; x < column * 8 + 8; ++x) lit |= pixels[y * 320 + x] == 7;
        }
        cells += lit;
      }
      if (cells > 0 && equals_row_first == 0) equals_row_first = frame;
      if (cells == 40 && equals_row_last == 0) equals_row_last = frame;
    }
    frames.emplace_back(pixels, pixels + kPixels);
  };
  run.Run(ShowTitle);
  EXPECT_FALSE(run.stopped);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(text, full_text);
  EXPECT_GT(before_fade, 1200);
  EXPECT_LE(before_fade, 1200 + 100);
  EXPECT_EQ(run.frames, before_fade + 11);
  EXPECT_EQ(equals_row_last - equals_row_first, 39);
  // The fade shows the text in 27, 26 ... 17; the last step to 16 is not shown before the mode
  // changes back.
  ASSERT_EQ(frames.size(), static_cast<size_t>(run.frames));
  for (int step = 1; step <= 11; ++step) {
    const auto& pixels = frames[before_fade - 1 + step];
    for (int i = 0; i < kPixels; ++i) {
      if (full_text[i]) {
        ASSERT_EQ(pixels[i], 28 - step) << step;
      }
      ASSERT_NE(pixels[i], 7);
    }
  }
  EXPECT_EQ(run.mode_after, 0x03);
  EXPECT_TRUE(run.keyboard_buffer_empty);
}

TEST(EffectsScreens, AKeyBeforeTheTextStartsLetsTheCrawlRunWhileTheStarsFlyOut) {
  ScreenRun run("10:39,11:b9");
  int text_frames = 0;
  run.options.on_frame = [&](int, const uint8_t* pixels) {
    text_frames += std::memchr(pixels, 7, kPixels) != nullptr;
  };
  run.Run(ShowTitle);
  EXPECT_LE(run.frames, 10 + 100 + 11);
  EXPECT_GT(text_frames, 0);
  EXPECT_EQ(run.mode_after, 0x03);
}

TEST(EffectsScreens, TheFinaleIgnoresEveryKeyButEsc) {
  // Enter, Space, Shift, Esc going up, Ctrl and F1, each pressed and released; Esc at frame 500.
  ScreenRun run("5:1c,6:9c,20:39,21:b9,40:2a,60:aa,80:81,100:1d,101:9d,120:3b,121:bb,500:01");
  const std::vector<uint8_t> full_text = TextMaskOf(FinaleText);
  std::vector<uint8_t> text(kPixels, 0);
  run.options.on_frame = [&](int, const uint8_t* pixels) {
    for (int i = 0; i < kPixels; ++i) text[i] |= pixels[i] == 7;
  };
  run.Run(ShowFinale);
  EXPECT_FALSE(run.stopped);
  EXPECT_GT(run.frames, 500 + 11);
  EXPECT_LT(run.frames, 500 + 11 + 200);
  EXPECT_EQ(text, full_text);
  EXPECT_EQ(run.mode_after, 0x03);
  EXPECT_TRUE(run.keyboard_buffer_empty);
}

TEST(EffectsScreens, NoVgaNoScreen) {
  FakePc fake;
  ShowTitle(fake.pc);
  ShowFinale(fake.pc);
  EXPECT_EQ(fake.pc.GetVideoMode(), 0x03);
  EXPECT_EQ(fake.Output(), "");
  EXPECT_EQ(fake.front_end.delays_ms, 0);
}

}  // namespace
}  // namespace vellumor::effects
