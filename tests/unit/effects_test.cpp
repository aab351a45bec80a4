// The effects program: its generator, particle rules, texts and both screens, run in-process on
// the headless VGA.
#include "effects/effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "effects/particles.h"
#include "effects/texts.h"
#include "effects/vga_screen.h"
#include "platform/headless_vga/headless_vga.h"
#include "tests/support/fake_pc.h"
#include "tests/support/teletype.h"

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
    testing::Teletype screen(40, 25);
    screen.Write(text);
    EXPECT_EQ(screen.Scrolls(), 0);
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

// ---- The frame loop, step by step --------------------------------------------------------

// A VGA that writes down what the screen asks of the machine, in order: "k" for a look at the
// keyboard buffer's head (emptying the buffer looks twice, once per byte of the word), "p" for a
// read of port 60h, "o" with the text written since the last wait, "d" with a wait in
// milliseconds, "m" with a mode set. Port 60h gives the scripted values first, then what `port`
// gives for the frame (counted from 1 by the waits).
class TracingVga : public FrontEnd {
 public:
  void ShowOutput(std::string_view bytes, const TextScreen&) override {
    trace.push_back("o" + std::string(bytes));
  }
  Key WaitKey() override { return Key{Key::Kind::EndOfInput}; }
  bool PollKey(Key&) override {
    trace.push_back("k");
    return false;
  }
  void Tone(int, int) override {}
  void Delay(int duration_ms) override {
    trace.push_back("d" + std::to_string(duration_ms));
    ++waits;
    if (waits > 5000) throw StopRun{};
  }
  void VideoModeChanged(int mode, const TextScreen&) override {
    trace.push_back("m" + std::to_string(mode));
  }
  bool HasVga() const override { return true; }
  uint8_t Port60() override {
    trace.push_back("p");
    if (!first_reads.empty()) {
      const uint8_t value = first_reads.front();
      first_reads.erase(first_reads.begin());
      return value;
    }
    return port(waits + 1);
  }

  std::vector<uint8_t> first_reads;
  std::function<uint8_t(int frame)> port;
  int waits = 0;
  std::vector<std::string> trace;
};

struct Frame {
  std::string steps;   // the trace of the frame without its text
  std::string text;    // what the crawl printed in it
  std::string ending;  // what ended it: "d20", "d100", or the rest of the run
};

// The frame loop of a run, cut at its waits; the trace from the first frame on.
std::vector<Frame> FramesOf(const std::vector<std::string>& trace, size_t first) {
  std::vector<Frame> frames(1);
  for (size_t i = first; i < trace.size(); ++i) {
    const std::string& t = trace[i];
    if (t[0] == 'o') {
      frames.back().text += t.substr(1);
    } else if (t[0] == 'd' && frames.back().ending.empty()) {
      frames.back().ending = t;
      frames.emplace_back();
    } else {
      frames.back().steps += t;
    }
  }
  return frames;
}

// Each step of the crawl prints one character and every blank and control code behind it.
void ExpectCrawlSteps(const std::vector<Frame>& frames, size_t last, const char* text,
                      int first_frame, bool equals_fast) {
  std::string printed;
  int previous = -1;
  for (size_t f = 0; f < last; ++f) {
    const std::string& step = frames[f].text;
    if (step.empty()) continue;
    for (size_t i = 1; i < step.size(); ++i) ASSERT_LT(static_cast<uint8_t>(step[i]), '!') << f;
    const int frame = static_cast<int>(f) + 1;
    if (previous < 0) {
      EXPECT_EQ(frame, first_frame);
    } else {
      // The title's row of "=" goes twice as fast as its other text; the finale's text goes
      // at one step a frame.
      const int wait = !equals_fast || step[0] == '=' ? 1 : 2;
      ASSERT_EQ(frame - previous, wait) << "frame " << frame << " '" << step << "'";
    }
    previous = frame;
    printed += step;
    const size_t next = printed.size();
    if (text[next] != '\0') {
      ASSERT_GE(static_cast<uint8_t>(text[next]), '!') << "a step ends before a visible one";
    }
  }
  EXPECT_EQ(printed, text);
}

// Every frame of the loop empties the buffer, looks at the port and waits `frame_wait`. The loop
// is left in the frame in which the last particle is gone, before its wait; then come the fade,
// a wait before each of its 11 steps and the buffer emptied after each, the mode found, and the
// buffer emptied once more. Returns the number of frames that waited.
size_t LoopFrames(const std::vector<Frame>& frames, const std::string& frame_wait) {
  // The fade's 11 waits cut 11 more pieces behind the loop's last frame.
  EXPECT_GT(frames.size(), 12u);
  if (frames.size() <= 12) return 0;
  const size_t last = frames.size() - 12;
  for (size_t f = 0; f < last; ++f) {
    EXPECT_EQ(frames[f].steps, "kkp") << f;
    EXPECT_EQ(frames[f].ending, frame_wait) << f;
    if (frames[f].steps != "kkp" || frames[f].ending != frame_wait) return 0;
  }
  std::string expected_end = "kkp";
  for (int step = 0; step < 11; ++step) expected_end += "d20kk";
  expected_end += "m3kk";
  std::string end;
  for (size_t f = last; f < frames.size(); ++f) end += frames[f].steps + frames[f].ending;
  EXPECT_EQ(end, expected_end);
  return last;
}

TEST(EffectsFrameLoop, TitleStepsInOrder) {
  TracingVga vga;
  // A key still held at the start: the title waits for its release, emptying the buffer.
  vga.first_reads = {0x1E, 0x1E, 0x9E};
  // Shift, pressed and released in frame 1300.
  vga.port = [](int frame) -> uint8_t { return frame == 1300 ? 0x2A : 0xAA; };
  Pc pc(vga);
  ShowTitle(pc);
  const std::vector<std::string> start = {"m19", "p", "k", "k", "p", "k", "k", "p"};
  ASSERT_GE(vga.trace.size(), start.size());
  EXPECT_EQ(std::vector<std::string>(vga.trace.begin(), vga.trace.begin() + 8), start);
  const auto frames = FramesOf(vga.trace, start.size());
  const size_t last = LoopFrames(frames, "d20");
  EXPECT_GT(last, 1300u);
  EXPECT_LE(last, 1300u + 100u);
  ExpectCrawlSteps(frames, last, TitleText, 51, true);
}

TEST(EffectsFrameLoop, FinaleStepsInOrder) {
  TracingVga vga;
  // Shift held from frame 300 to 400, Enter pressed in frame 500 and Esc going up in 600 are
  // ignored: only Esc going down, in frame 700, counts.
  vga.port = [](int frame) -> uint8_t {
    if (frame >= 300 && frame <= 400) return 0x2A;
    if (frame == 500) return 0x1C;
    if (frame == 600) return 0x81;
    return frame == 700 ? 0x01 : 0x9C;
  };
  Pc pc(vga);
  ShowFinale(pc);
  ASSERT_GE(vga.trace.size(), 2u);
  EXPECT_EQ(vga.trace[0], "m19");
  EXPECT_EQ(vga.trace[1], "p");
  const auto frames = FramesOf(vga.trace, 2);
  const size_t last = LoopFrames(frames, "d100");
  EXPECT_GT(last, 700u);
  EXPECT_LE(last, 700u + 300u);
  ExpectCrawlSteps(frames, last, FinaleText, 11, false);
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
