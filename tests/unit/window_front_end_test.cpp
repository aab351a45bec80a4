// The window front end: its keyboard tables, its glyphs of the code pages, how the host chooses
// it, and a short session on SDL's dummy drivers with events pushed by the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_services/modules.h"
#include "platform/launch/host.h"
#include "platform/launch/vga_display.h"
#include "platform/pc/pc.h"
#include "platform/window/window_choice.h"

#ifdef VELLUMOR_HAVE_WINDOW
#include <SDL.h>

#include "platform/keys/key_decoder.h"
#include "platform/pc/vga_palette.h"
#include "platform/text_drawing/text_font.h"
#include "platform/window/window_front_end.h"
#include "platform/window/window_keys.h"
#endif

namespace vellumor {
namespace {

// Sets an environment variable for the time of a test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(WindowChoiceTest, WindowFlagIsTakenOutOfTheCommandLine) {
  ScopedEnv display("VELLUMOR_DISPLAY", nullptr);
  std::string program = "vellumor", flag = "--window", dir = "games/demo";
  char* argv[] = {program.data(), flag.data(), dir.data(), nullptr};
  int argc = 3;
  TakeWindowFlag(argc, argv);
  ASSERT_EQ(argc, 2);
  EXPECT_STREQ(argv[1], "games/demo");
  EXPECT_EQ(argv[2], nullptr);
  ASSERT_NE(std::getenv("VELLUMOR_DISPLAY"), nullptr);
  EXPECT_STREQ(std::getenv("VELLUMOR_DISPLAY"), "window");

  // Without the flag nothing changes.
  unsetenv("VELLUMOR_DISPLAY");
  char* plain_argv[] = {program.data(), dir.data(), nullptr};
  argc = 2;
  TakeWindowFlag(argc, plain_argv);
  EXPECT_EQ(argc, 2);
  EXPECT_STREQ(plain_argv[1], "games/demo");
  EXPECT_EQ(std::getenv("VELLUMOR_DISPLAY"), nullptr);
}

// The engine's front end has a VGA only in the window, so the adapter tells which one it got.
TEST(WindowChoiceTest, DisplayWindowChoosesTheWindowWhereItIsBuiltIn) {
  ScopedEnv video("SDL_VIDEODRIVER", "dummy");
  ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  ScopedEnv console("VELLUMOR_CONSOLE", "plain");
  {
    ScopedEnv display("VELLUMOR_DISPLAY", "window");
    HostSession session("vellumor");
    EXPECT_EQ(session.pc().DetectAdapter(), WindowFrontEndBuiltIn() ? Adapter::Vga : Adapter::None);
  }
  {
    ScopedEnv display("VELLUMOR_DISPLAY", nullptr);
    HostSession session("vellumor");
    EXPECT_EQ(session.pc().DetectAdapter(), Adapter::None);
  }
}

TEST(WindowChoiceTest, OffscreenAndDummyDriversShowAWindowOnlyWhenAskedFor) {
  struct Case {
    const char* driver;
    const char* asked;
    bool shows;
  } cases[] = {
      {"x11", "", true},           {"wayland", "x11", true},
      {"offscreen", "", false},    {"dummy", "", false},
      {"offscreen", "x11", false}, {"dummy", "dumm", false},
      {"dummy", "dummy", true},    {"offscreen", "x11,offscreen", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VideoDriverShowsWindow(c.driver, c.asked), c.shows) << c.driver << " " << c.asked;
  }
}

#ifdef VELLUMOR_HAVE_WINDOW

std::optional<Key> DecoderKey(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  decoder.Timeout();
  InputEvent event;
  if (!decoder.Next(event) || event.kind != InputEvent::Kind::Key) return std::nullopt;
  return event.key;
}

TEST(WindowKeysTest, KeyPressesGiveTheTerminalsDosKeys) {
  struct Case {
    SDL_Keycode key;
    uint16_t mod;
    std::optional<Key> expected;
    const char* terminal;  // what a terminal sends for the same key; nullptr: nothing to compare
  };
  auto ch = [](uint8_t c) { return std::optional<Key>(Key{Key::Kind::Pressed, c, 0}); };
  auto ext = [](uint8_t s) { return std::optional<Key>(Key{Key::Kind::Pressed, 0, s}); };
  const Case cases[] = {
      {SDLK_UP, KMOD_NONE, ext(dos_keys::kUp), "\x1b[A"},
      {SDLK_DOWN, KMOD_NONE, ext(dos_keys::kDown), "\x1b[B"},
      {SDLK_LEFT, KMOD_LCTRL, ext(115), "\x1b[1;5D"},
      {SDLK_RIGHT, KMOD_NONE, ext(dos_keys::kRight), "\x1b[C"},
      {SDLK_HOME, KMOD_LSHIFT, ext(dos_keys::kHome), "\x1b[1;2H"},
      {SDLK_END, KMOD_NONE, ext(dos_keys::kEnd), "\x1b[F"},
      {SDLK_INSERT, KMOD_NONE, ext(dos_keys::kIns), "\x1b[2~"},
      {SDLK_DELETE, KMOD_LALT, ext(163), "\x1b[3;3~"},
      {SDLK_PAGEUP, KMOD_NONE, ext(dos_keys::kPgUp), "\x1b[5~"},
      {SDLK_PAGEDOWN, KMOD_RCTRL, ext(118), "\x1b[6;5~"},
      {SDLK_F1, KMOD_NONE, ext(dos_keys::kF1), "\x1bOP"},
      {SDLK_F1, KMOD_RSHIFT, ext(84), "\x1b[1;2P"},
      {SDLK_F5, KMOD_LCTRL, ext(98), "\x1b[15;5~"},
      {SDLK_F10, KMOD_NONE, ext(dos_keys::kF10), "\x1b[21~"},
      {SDLK_F10, KMOD_LALT, ext(113), "\x1b[21;3~"},
      {SDLK_F11, KMOD_NONE, ext(dos_keys::kF11), "\x1b[23~"},
      {SDLK_F12, KMOD_LSHIFT, ext(136), "\x1b[24;2~"},
      {SDLK_RETURN, KMOD_NONE, ch(13), "\r"},
      {SDLK_KP_ENTER, KMOD_NUM, ch(13), nullptr},
      {SDLK_BACKSPACE, KMOD_NONE, ch(8), "\x7f"},
      {SDLK_ESCAPE, KMOD_NONE, ch(27), "\x1b"},
      {SDLK_TAB, KMOD_NONE, ch(9), "\t"},
      {SDLK_TAB, KMOD_LSHIFT, ext(dos_keys::kShiftTab), "\x1b[Z"},
      {SDLK_c, KMOD_LCTRL, ch(3), "\x03"},
      {SDLK_a, KMOD_RCTRL, ch(1), "\x01"},
      {SDLK_RIGHTBRACKET, KMOD_LCTRL, ch(29), "\x1d"},
      {SDLK_2, KMOD_LCTRL, ext(dos_keys::kCtrlAt), "(the NUL byte)"},
      // The keypad: cursor keys without Num Lock, digits (as text input) with it.
      {SDLK_KP_8, KMOD_NONE, ext(dos_keys::kUp), nullptr},
      {SDLK_KP_0, KMOD_NONE, ext(dos_keys::kIns), nullptr},
      {SDLK_KP_8, KMOD_NUM, std::nullopt, nullptr},
      // Letters come as text input; Alt with a letter is no key of the engine's.
      {SDLK_a, KMOD_NONE, std::nullopt, nullptr},
      {SDLK_a, KMOD_LSHIFT, std::nullopt, nullptr},
      {SDLK_a, KMOD_LALT, std::nullopt, nullptr},
      {SDLK_SPACE, KMOD_NONE, std::nullopt, nullptr},
      {SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.key) + std::string(" mod ") + std::to_string(c.mod));
    const auto key = DosKeyOfKeyPress(c.key, c.mod);
    ASSERT_EQ(key.has_value(), c.expected.has_value());
    if (!key) continue;
    EXPECT_EQ(key->character, c.expected->character);
    EXPECT_EQ(key->scan_code, c.expected->scan_code);
    if (c.terminal == nullptr) continue;
    const std::string bytes = c.key == SDLK_2 ? std::string("\0", 1) : std::string(c.terminal);
    const auto terminal = DecoderKey(bytes);
    ASSERT_TRUE(terminal.has_value());
    EXPECT_EQ(terminal->character, key->character);
    EXPECT_EQ(terminal->scan_code, key->scan_code);
  }
}

TEST(WindowKeysTest, ScanCodesOfPort60) {
  struct Case {
    SDL_Scancode scancode;
    uint8_t code;
    bool extended;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 0x01, false},  {SDL_SCANCODE_1, 0x02, false},
      {SDL_SCANCODE_0, 0x0B, false},       {SDL_SCANCODE_BACKSPACE, 0x0E, false},
      {SDL_SCANCODE_Q, 0x10, false},       {SDL_SCANCODE_RETURN, 0x1C, false},
      {SDL_SCANCODE_A, 0x1E, false},       {SDL_SCANCODE_LSHIFT, 0x2A, false},
      {SDL_SCANCODE_Z, 0x2C, false},       {SDL_SCANCODE_SLASH, 0x35, false},
      {SDL_SCANCODE_RSHIFT, 0x36, false},  {SDL_SCANCODE_SPACE, 0x39, false},
      {SDL_SCANCODE_F1, 0x3B, false},      {SDL_SCANCODE_F10, 0x44, false},
      {SDL_SCANCODE_F12, 0x58, false},     {SDL_SCANCODE_KP_8, 0x48, false},
      {SDL_SCANCODE_UP, 0x48, true},       {SDL_SCANCODE_DELETE, 0x53, true},
      {SDL_SCANCODE_KP_ENTER, 0x1C, true}, {SDL_SCANCODE_RCTRL, 0x1D, true},
      {SDL_SCANCODE_MUTE, 0x00, false},
  };
  for (const Case& c : cases) {
    const PortScanCode scan = PortScanCodeOf(c.scancode);
    EXPECT_EQ(scan.code, c.code) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(scan.extended, c.extended) << SDL_GetScancodeName(c.scancode);
  }
}

std::vector<uint8_t> GlyphRows(const TextFont& font, uint8_t byte) {
  return std::vector<uint8_t>(font.Glyph(byte), font.Glyph(byte) + kTextGlyphHeight);
}

TEST(TextFontTest, EveryByteOfEveryCodePageHasItsGlyph) {
  for (const uint16_t code_page : std::initializer_list<uint16_t>{437, 852, 867}) {
    const TextFont font(code_page);
    for (int byte = 1; byte < 256; ++byte) {
      EXPECT_TRUE(font.HasGlyph(static_cast<uint8_t>(byte))) << code_page << " byte " << byte;
    }
    EXPECT_EQ(GlyphRows(font, 0), std::vector<uint8_t>(kTextGlyphHeight, 0)) << code_page;
    EXPECT_EQ(GlyphRows(font, ' '), std::vector<uint8_t>(kTextGlyphHeight, 0)) << code_page;
  }
}

TEST(TextFontTest, GlyphsAreChosenByTheLetterOfTheCodePage) {
  const TextFont cp437(437), cp852(852), cp867(867);
  // The VGA's "A", the same in every page.
  const std::vector<uint8_t> a = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                                  0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(GlyphRows(cp437, 'A'), a);
  EXPECT_EQ(GlyphRows(cp852, 'A'), a);
  struct Same {
    uint8_t cp852_byte;
    uint8_t cp867_byte;  // the same letter in Kamenicky
  };
  const Same same[] = {{0xA6, 0x92},   // Z with caron
                       {0xD8, 0x88},   // e with caron
                       {0x85, 0x96},   // u with ring
                       {0xB3, 0xB3}};  // a box line, as in 437
  for (const Same& s : same) {
    EXPECT_EQ(GlyphRows(cp852, s.cp852_byte), GlyphRows(cp867, s.cp867_byte)) << int{s.cp852_byte};
  }
  // The same byte is another letter in another page.
  EXPECT_NE(GlyphRows(cp437, 0xA6), GlyphRows(cp852, 0xA6));  // feminine ordinal / Z caron
  EXPECT_NE(GlyphRows(cp437, 0xE0), GlyphRows(cp852, 0xE0));  // alpha / O acute
  EXPECT_EQ(GlyphRows(cp437, 0xB3), GlyphRows(cp852, 0xB3));
  // The soft hyphen of 852 shows, as on the VGA.
  EXPECT_NE(GlyphRows(cp852, 0xF0), std::vector<uint8_t>(kTextGlyphHeight, 0));
}

// SDL's dummy drivers: a window that nobody sees, events that the test pushes.
class WindowSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window_ = WindowFrontEnd::Open(WindowSettings{}, error);
    ASSERT_NE(window_, nullptr) << error;
    pc_ = std::make_unique<Pc>(*window_);
    SDL_SetModState(KMOD_NONE);
  }
  void TearDown() override {
    pc_.reset();
    window_.reset();
  }

  static void PushKey(SDL_Keycode key, SDL_Scancode scancode, uint16_t mod, bool down = true) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
  }
  static void PushText(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    SDL_PushEvent(&event);
  }
  // The picture's row `y` of the text cell at `column`, `row` (80 columns: 9 pixels, of which
  // the first 8 hold the glyph) as bits.
  uint8_t CellRow(int column, int row, int y) const {
    uint8_t bits = 0;
    for (int x = 0; x < 8; ++x) {
      const size_t at =
          static_cast<size_t>(row * 16 + y) * window_->PictureWidth() + column * 9 + x;
      if (window_->Picture()[at] != 0) bits |= static_cast<uint8_t>(0x80 >> x);
    }
    return bits;
  }

  ScopedEnv video_{"SDL_VIDEODRIVER", "dummy"};
  ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
  std::unique_ptr<WindowFrontEnd> window_;
  std::unique_ptr<Pc> pc_;
};

TEST_F(WindowSessionTest, TypedKeysReachTheProgramAndTheScreenIsDrawn) {
  PushText("\xC3\xA9");  // e acute: 82h in 437
  PushKey(SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE);
  PushKey(SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, false);
  PushText("\xC5\x82");  // l with stroke: not in 437, refused with a beep
  PushText("x");
  pc_->Write("Hi");
  EXPECT_EQ(pc_->ReadCharWithEcho(), 0x82);
  EXPECT_EQ(pc_->ReadCharWithEcho(), 0);
  EXPECT_EQ(pc_->ReadCharWithEcho(), dos_keys::kUp);
  EXPECT_EQ(pc_->ReadCharWithEcho(), 'x');
  pc_->Flush();

  ASSERT_EQ(window_->PictureWidth(), 720);
  ASSERT_EQ(window_->PictureHeight(), 400);
  const TextFont font(437);
  // "Hi", then the echoes: e acute, byte 0 (a blank), "H" (72, the scan code's echo), "x".
  const uint8_t shown[] = {'H', 'i', 0x82, 0, 'H', 'x'};
  for (int column = 0; column < 6; ++column) {
    for (int y = 0; y < 16; ++y) {
      EXPECT_EQ(CellRow(column, 0, y), font.Glyph(shown[column])[y]) << column << " " << y;
    }
  }
  // The cursor stands behind the "x", shown at once after the output.
  EXPECT_EQ(CellRow(6, 0, 13), 0xFF);
  EXPECT_EQ(CellRow(6, 0, 14), 0xFF);
  EXPECT_EQ(CellRow(6, 0, 12), 0x00);

  // The key's press and release at port 60h, the cursor key behind its E0h prefix; the port
  // keeps the last one.
  const uint8_t port[] = {0xE0, 0x48, 0xE0, 0xC8, 0xC8};
  for (uint8_t expected : port) EXPECT_EQ(pc_->ReadPort60(), expected);

  // Now the program prints in 852, and the l with stroke is a letter (88h).
  pc_->SetDisplayCodePage(852);
  PushText("\xC5\x82");
  EXPECT_EQ(pc_->ReadCharWithEcho(), 0x88);
  pc_->Flush();
  const TextFont cp852(852);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(CellRow(6, 0, y), cp852.Glyph(0x88)[y]) << y;
}

// Type-through: the letter that answers the pause comes again at the command wait, before the
// letters typed behind it; Space only answers.
TEST_F(WindowSessionTest, ALetterAtThePauseIsTypedIntoTheCommandLine) {
  for (const char* typed : {"s", "c", " ", "o"}) PushText(typed);
  EXPECT_EQ(pc_->ReadCharWithEcho(KeyWait::Pause), 's');
  EXPECT_EQ(pc_->ReadCharWithEcho(KeyWait::Command), 's');
  EXPECT_EQ(pc_->ReadCharWithEcho(KeyWait::Command), 'c');
  EXPECT_EQ(pc_->ReadCharWithEcho(KeyWait::Pause), ' ');
  EXPECT_EQ(pc_->ReadCharWithEcho(KeyWait::Command), 'o');
}

TEST_F(WindowSessionTest, ShiftComesFromTheKeyboardState) {
  struct Case {
    SDL_Keymod mod;
    uint8_t flags;
  };
  const Case cases[] = {{KMOD_NONE, 0},
                        {KMOD_LSHIFT, 2},
                        {KMOD_RSHIFT, 1},
                        {static_cast<SDL_Keymod>(KMOD_LSHIFT | KMOD_RSHIFT), 3},
                        {KMOD_LCTRL, 0}};
  for (const Case& c : cases) {
    SDL_SetModState(c.mod);
    EXPECT_EQ(pc_->PeekByte(Pc::kBiosSegment, Pc::kKeyboardFlags) & 3, c.flags) << c.mod;
  }
  SDL_SetModState(KMOD_NONE);
}

TEST_F(WindowSessionTest, ModeThirteenShowsTheFrameBufferInThePalette) {
  pc_->SetVideoMode(0x13);
  EXPECT_EQ(window_->PictureWidth(), 320);
  EXPECT_EQ(window_->PictureHeight(), 200);
  pc_->Write("A");  // drawn by the BIOS into the frame buffer, in colour 7
  pc_->FrameBuffer()[320 * 100] = 40;
  pc_->FrameBuffer()[320 * 199 + 319] = 31;
  pc_->Tone(440, 1);
  pc_->Delay(0);
  const auto& palette = VgaPalette();
  auto packed = [&](int colour) {
    const Rgb& c = palette[colour];
    return static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b);
  };
  EXPECT_EQ(window_->Picture()[320 * 100], packed(40));
  EXPECT_EQ(window_->Picture()[320 * 199 + 319], packed(31));
  // Row 3 of the 8 x 8 "A" is 0xFE: colour 7 from pixel 1 on, in the cell of column 1.
  EXPECT_EQ(window_->Picture()[3 * 320 + 0], packed(7));
  EXPECT_EQ(window_->Picture()[3 * 320 + 8], packed(0));
}

TEST_F(WindowSessionTest, CtrlCDuringAWaitIsABreak) {
  pc_->SetVideoMode(0x13);
  PushKey(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL);
  try {
    pc_->Delay(20);
    FAIL() << "no break";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 130);
  }
}

// Where there is no sound card, ALSA writes a page of complaints to the standard error when a
// device is opened; none of it reaches the player's terminal, and the tone is silent.
TEST(WindowSoundTest, NoSoundCardIsSilentAndQuiet) {
  ScopedEnv video("SDL_VIDEODRIVER", "dummy");
  ScopedEnv audio("SDL_AUDIODRIVER", "alsa");
  ScopedEnv alsa_card("ALSA_CARD", "no-such-card");
  std::string error;
  auto window = WindowFrontEnd::Open(WindowSettings{}, error);
  ASSERT_NE(window, nullptr) << error;
  char path[] = "/tmp/vellumor-stderr-XXXXXX";
  const int captured = mkstemp(path);
  ASSERT_GE(captured, 0);
  std::fflush(stderr);
  const int kept = dup(2);
  dup2(captured, 2);
  window->Tone(440, 20);
  std::fflush(stderr);
  dup2(kept, 2);
  close(kept);
  const off_t written = lseek(captured, 0, SEEK_END);
  close(captured);
  unlink(path);
  EXPECT_EQ(written, 0);
}

TEST_F(WindowSessionTest, ClosingTheWindowIsABreak) {
  pc_->Write("Waiting");
  PushText("a");
  EXPECT_EQ(pc_->ReadCharWithEcho(), 'a');
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  try {
    pc_->ReadCharWithEcho();
    FAIL() << "no break";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 130);
  }
  // The effects program polling port 60h is ended too, rather than waiting for a release.
  EXPECT_THROW(pc_->ReadPort60(), ProgramEnd);
}

// The host opens the window as the module, which carries a C++ runtime of its own: a closed
// window ends the program as a break without an exception crossing between the two.
TEST(WindowModuleTest, ClosingTheModulesWindowDuringAWaitEndsTheProgram) {
  ScopedEnv video("SDL_VIDEODRIVER", "dummy");
  ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  ScopedEnv display("VELLUMOR_DISPLAY", "window");
  HostSession session("vellumor-effects", MakeVgaFrontEnd);
  ASSERT_EQ(session.pc().DetectAdapter(), Adapter::Vga);
  int waits = 0;
  const int exit_code = session.Run([&](Pc& pc) {
    pc.SetVideoMode(0x13);
    pc.Delay(1);
    ++waits;
    // The module's SDL is this program's own shared SDL, so the event reaches its window.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    pc.Delay(20);
    ++waits;
    return 0;
  });
  EXPECT_EQ(exit_code, 130);
  EXPECT_EQ(waits, 1);
}

TEST(WindowModuleTest, AModuleOfAnotherBuildIsRefused) {
  std::string error;
  const auto open =
      reinterpret_cast<OpenWindowEntry>(ModuleEntry("vellumor-window", kOpenWindowEntry, error));
  ASSERT_NE(open, nullptr) << error;
  WindowModuleAbi other;
  other.stamp ^= 1;
  const WindowSettings settings;
  char reason[128] = "";
  EXPECT_EQ(open(&other, &settings, reason, sizeof reason), nullptr);
  EXPECT_STREQ(reason, "the window module belongs to another build");

  EXPECT_EQ(ModuleEntry("vellumor-window", "NoSuchEntry", error), nullptr);
  EXPECT_NE(error.find("has no NoSuchEntry"), std::string::npos) << error;
  EXPECT_EQ(ModuleEntry("vellumor-nothing", "NoSuchEntry", error), nullptr);
  EXPECT_NE(error.find("vellumor-nothing.so is missing"), std::string::npos) << error;
}

// SDL lands on these drivers by itself (offscreen where there is no display); a program that
// chose them through SDL's hint, not through SDL_VIDEODRIVER, stands for that case here.
TEST(WindowChoiceTest, AWindowNobodySeesIsNoWindow) {
  ScopedEnv video("SDL_VIDEODRIVER", nullptr);
  ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
  for (const char* driver : {"offscreen", "dummy"}) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    std::string error;
    EXPECT_EQ(WindowFrontEnd::Open(WindowSettings{}, error), nullptr) << driver;
    EXPECT_EQ(error,
              std::string("no display (SDL found only its \"") + driver + "\" video driver)");
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
  // The host then plays on the console, and the effects program it starts does not try again.
  ScopedEnv console("VELLUMOR_CONSOLE", "plain");
  ScopedEnv display("VELLUMOR_DISPLAY", "window");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  {
    HostSession session("vellumor");
    EXPECT_EQ(session.pc().DetectAdapter(), Adapter::None);
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
  EXPECT_EQ(std::getenv("VELLUMOR_DISPLAY"), nullptr);
}

#else

TEST(WindowFrontEndTest, NotBuiltIn) {
  GTEST_SKIP() << "built without SDL2: no window front end";
}

#endif

}  // namespace
}  // namespace vellumor
