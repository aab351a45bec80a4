// The effects' picture in a terminal, written into a pipe (an 80 x 24 terminal to the display):
// lone points as characters, shapes in half blocks, blanks for black, the shortest way from one
// change to the next, and frames drawn no more often than some 15 times a second.
#include "platform/terminal_vga/terminal_vga.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/pc.h"
#include "platform/pc/text_screen.h"

namespace vellumor {
namespace {

// Long enough for a waiting frame to have its turn.
constexpr int kTurn = static_cast<int>(TerminalVgaFrontEnd::kFrameInterval.count()) + 20;

class TerminalVgaTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(input_), 0);
    ASSERT_EQ(pipe(output_), 0);
    ASSERT_EQ(fcntl(output_[0], F_SETFL, O_NONBLOCK), 0);
    display_ = std::make_unique<TerminalVgaFrontEnd>(input_[0], output_[1]);
    display_->VideoModeChanged(0x13, screen_);
    Written();  // the alternate screen, black
  }
  void TearDown() override {
    display_.reset();
    for (int fd : {input_[0], input_[1], output_[0], output_[1]}) close(fd);
  }
  // What the display wrote since the last call.
  std::string Written() {
    std::string bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = read(output_[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
    return bytes;
  }
  // A black frame with one pixel of `colour` in the top left corner (the first cell of the
  // picture, which starts in column 9 of 80 at 4:3).
  static std::vector<uint8_t> Frame(int colour) {
    std::vector<uint8_t> frame(320 * 200, 0);
    frame[0] = static_cast<uint8_t>(colour);
    return frame;
  }

  int input_[2] = {-1, -1};
  int output_[2] = {-1, -1};
  TextScreen screen_;
  std::unique_ptr<TerminalVgaFrontEnd> display_;
};

TEST_F(TerminalVgaTest, ALonePointIsACharacterOfItsBrightnessInTheTerminalsGrey) {
  struct Case {
    int colour;
    std::string drawn;
  };
  const Case cases[] = {{40, "\x1b[37m*"},    // bright red
                        {15, "\x1b[37m*"},    // white
                        {104, "\x1b[37m+"},   // blue of the middle intensity
                        {176, "\x1b[37m."}};  // blue of the lowest
  for (const Case& c : cases) {
    display_->VideoModeChanged(0x13, screen_);
    Written();
    display_->ShowFrame(Frame(c.colour).data());
    // The rest of the first frame is blanks, over a screen that may not have been black.
    const std::string start = "\x1b[0m\x1b[48;2;0;0;0m\x1b[2J\x1b[1;9H" + c.drawn + " ";
    EXPECT_EQ(Written().substr(0, start.size()), start) << c.colour;
    display_->VideoModeChanged(3, screen_);
  }
}

TEST_F(TerminalVgaTest, TheFinalesPointsTakeTheTerminalColourOfTheirHue) {
  // One display at a time: they share the terminal's signal handling.
  display_.reset();
  display_ = std::make_unique<TerminalVgaFrontEnd>(input_[0], output_[1], PointColours::Nearest);
  display_->VideoModeChanged(0x13, screen_);
  display_->ShowFrame(Frame(40).data());
  EXPECT_NE(Written().find("\x1b[1;9H\x1b[91m* "), std::string::npos);
}

TEST_F(TerminalVgaTest, PixelsThatTouchAreAveragedOverTheirHalfCell) {
  // Two white pixels side by side: a shape, not a point, over 5 x 4 pixels of the half cell,
  // in the darkest of the greys that shapes take.
  std::vector<uint8_t> frame = Frame(15);
  frame[1] = 15;
  display_->ShowFrame(frame.data());
  EXPECT_NE(Written().find(std::string("\x1b[38;5;237m") + kUpperHalf), std::string::npos);
}

TEST_F(TerminalVgaTest, ACellLeftBlackIsABlankAndAnUnchangedFrameWritesNothing) {
  display_->ShowFrame(Frame(40).data());
  display_->Delay(kTurn);
  Written();
  display_->ShowFrame(Frame(0).data());
  display_->Delay(kTurn);
  const std::string cleared = Written();
  EXPECT_EQ(cleared.back(), ' ');
  EXPECT_EQ(cleared.find(kFullBlock), std::string::npos);
  display_->ShowFrame(Frame(0).data());
  display_->Delay(kTurn);
  EXPECT_EQ(Written(), "");
}

TEST_F(TerminalVgaTest, AFrameSoonAfterTheLastWaitsAndTheNewestIsDrawnDuringTheWait) {
  display_->ShowFrame(Frame(40).data());
  EXPECT_NE(Written().find("\x1b[1;9H\x1b[37m*"), std::string::npos);
  // Two more frames at once: neither is drawn yet; the wait draws the newest.
  display_->ShowFrame(Frame(15).data());
  display_->ShowFrame(Frame(104).data());
  EXPECT_EQ(Written(), "");
  display_->Delay(kTurn);
  EXPECT_EQ(Written(), "\x1b[1;9H+");
}

TEST_F(TerminalVgaTest, TheLastFrameIsDrawnBeforeTheScreenLeaves) {
  display_->ShowFrame(Frame(40).data());
  Written();
  display_->ShowFrame(Frame(104).data());
  display_->VideoModeChanged(3, screen_);
  const std::string written = Written();
  const size_t drawn = written.find("\x1b[1;9H+");
  const size_t leave = written.find("\x1b[?1049l");
  ASSERT_NE(drawn, std::string::npos);
  ASSERT_NE(leave, std::string::npos);
  EXPECT_LT(drawn, leave);
}

TEST_F(TerminalVgaTest, BetweenTwoChangesTheCellsAreWrittenAgainWhereThatIsShorterThanAMove) {
  // Points in the top row of cells (5 pixels wide, from column 9 of the terminal), drawn in a
  // first frame; a second frame changes some. `shape`: both frames hold a bar of the text's
  // colour over cells 1 and 2.
  struct Case {
    std::vector<std::pair<int, int>> before, after;  // cell, colour
    bool shape;
    std::string drawn;  // from the first change on
  };
  auto frame = [](const std::vector<std::pair<int, int>>& points, bool shape) {
    std::vector<uint8_t> pixels(320 * 200, 0);
    for (const auto& [cell, colour] : points) {
      pixels[320 + cell * 5 + 2] = static_cast<uint8_t>(colour);
    }
    for (int x = 5; shape && x < 15; ++x) pixels[320 + x] = 7;
    return pixels;
  };
  const Case cases[] = {
      // Two blanks between: written again.
      {{}, {{0, 15}, {3, 15}}, false, "\x1b[37m*  *"},
      // A blank, a point in the colour set, a blank: written again.
      {{{0, 15}, {2, 15}}, {{0, 104}, {2, 15}, {4, 15}}, false, "+ * *"},
      // Seven blanks: a tab to the next stop is shorter.
      {{}, {{0, 15}, {8, 15}}, false, "\x1b[37m*\t*"},
      // A shape in another colour on the way: moved over.
      {{}, {{0, 15}, {4, 15}}, true, "\x1b[37m*\x1b[3C*"},
  };
  for (const Case& c : cases) {
    display_->VideoModeChanged(0x13, screen_);
    display_->ShowFrame(frame(c.before, c.shape).data());
    display_->Delay(kTurn);
    Written();
    display_->ShowFrame(frame(c.after, c.shape).data());
    display_->Delay(kTurn);
    EXPECT_EQ(Written(), "\x1b[1;9H" + c.drawn);
    display_->VideoModeChanged(3, screen_);
  }
}

// The program's text, written as the effects program writes it, on a terminal of `rows` rows
// of 80 columns: what the display sent.
std::string TextOnTerminal(int rows, const std::string& text) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = static_cast<unsigned short>(rows);
  EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  int input[2] = {-1, -1};
  EXPECT_EQ(pipe(input), 0);
  std::string sent;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    char buffer[4096];
    while (!done) {
      pollfd wait{master, POLLIN, 0};
      if (poll(&wait, 1, 10) <= 0) continue;
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) sent.append(buffer, static_cast<size_t>(n));
    }
  });
  {
    TerminalVgaFrontEnd display(input[0], slave);
    Pc pc(display);
    pc.SetVideoMode(0x13);
    pc.Write(text);
    pc.Delay(0);
    pc.SetVideoMode(3);
  }
  usleep(100000);
  done = true;
  reader.join();
  for (int fd : {master, slave, input[0], input[1]}) close(fd);
  return sent;
}

// Where each of the 25 text rows has a terminal row of its own (80 x 25), the letters are
// characters side by side, in the grey of the text; at 80 x 24 they stay half blocks.
TEST(TerminalVgaText, TheTextIsLettersWhereEachRowHasATerminalRowOfItsOwn) {
  const std::string text = "\n\n        Hit any key.";
  const std::string letters = TextOnTerminal(25, text);
  EXPECT_NE(letters.find("\x1b[38;5;253mHit any key."), std::string::npos) << letters;
  for (const char* block : {kUpperHalf, kLowerHalf, kFullBlock}) {
    EXPECT_EQ(letters.find(block), std::string::npos) << "no glyph is drawn as a picture";
  }
  const std::string blocks = TextOnTerminal(24, text);
  EXPECT_EQ(blocks.find("Hit"), std::string::npos);
  EXPECT_NE(blocks.find(kUpperHalf), std::string::npos);
}

}  // namespace
}  // namespace vellumor
