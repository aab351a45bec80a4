// The effects' picture in a terminal, written into a pipe (an 80 x 24 terminal to the display):
// the colours of the pixels themselves, their shortest form, blanks for black, and frames drawn
// no more often than a terminal shows them.
#include "platform/terminal_vga/terminal_vga.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/text_screen.h"

namespace vellumor {
namespace {

constexpr char kUpperHalf[] = "\xe2\x96\x80";
constexpr char kFullBlock[] = "\xe2\x96\x88";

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

TEST_F(TerminalVgaTest, APixelShowsInItsOwnColourInTheShortestForm) {
  struct Case {
    int colour;
    std::string drawn;
  };
  const Case cases[] = {{40, "\x1b[38;5;196m"},           // bright red: in the 256-colour cube
                        {15, "\x1b[38;5;231m"},           // white
                        {104, "\x1b[38;2;0;0;113m"},      // dark blue: only in 24 bits
                        {27, "\x1b[38;2;162;162;162m"}};  // a grey between the terminal's greys
  for (const Case& c : cases) {
    display_->VideoModeChanged(0x13, screen_);
    Written();
    display_->ShowFrame(Frame(c.colour).data());
    // The rest of the first frame is blanks, over a screen that may not have been black.
    const std::string start =
        "\x1b[0m\x1b[48;2;0;0;0m\x1b[2J\x1b[1;9H" + c.drawn + kUpperHalf + " ";
    EXPECT_EQ(Written().substr(0, start.size()), start) << c.colour;
    display_->VideoModeChanged(3, screen_);
  }
}

TEST_F(TerminalVgaTest, PixelsThatTouchAreAveragedOverTheirHalfCell) {
  // Two white pixels side by side: a shape, not a point, over 5 x 4 pixels of the half cell.
  std::vector<uint8_t> frame = Frame(15);
  frame[1] = 15;
  display_->ShowFrame(frame.data());
  EXPECT_NE(Written().find(std::string("\x1b[38;2;25;25;25m") + kUpperHalf), std::string::npos);
}

TEST_F(TerminalVgaTest, ACellLeftBlackIsABlankAndAnUnchangedFrameWritesNothing) {
  display_->ShowFrame(Frame(40).data());
  display_->Delay(40);
  Written();
  display_->ShowFrame(Frame(0).data());
  display_->Delay(40);
  const std::string cleared = Written();
  EXPECT_EQ(cleared.back(), ' ');
  EXPECT_EQ(cleared.find(kFullBlock), std::string::npos);
  display_->ShowFrame(Frame(0).data());
  display_->Delay(40);
  EXPECT_EQ(Written(), "");
}

TEST_F(TerminalVgaTest, AFrameSoonAfterTheLastWaitsAndTheNewestIsDrawnDuringTheWait) {
  display_->ShowFrame(Frame(40).data());
  EXPECT_NE(Written().find(kUpperHalf), std::string::npos);
  // Two more frames at once: neither is drawn yet; the wait draws the newest.
  display_->ShowFrame(Frame(15).data());
  display_->ShowFrame(Frame(104).data());
  EXPECT_EQ(Written(), "");
  display_->Delay(60);
  const std::string drawn = Written();
  EXPECT_NE(drawn.find("\x1b[38;2;0;0;113m"), std::string::npos);
  EXPECT_EQ(drawn.find("\x1b[38;5;231m"), std::string::npos);
}

TEST_F(TerminalVgaTest, TheLastFrameIsDrawnBeforeTheScreenLeaves) {
  display_->ShowFrame(Frame(40).data());
  Written();
  display_->ShowFrame(Frame(15).data());
  display_->VideoModeChanged(3, screen_);
  const std::string written = Written();
  const size_t drawn = written.find(std::string("\x1b[38;5;231m") + kUpperHalf);
  const size_t leave = written.find("\x1b[?1049l");
  ASSERT_NE(drawn, std::string::npos);
  ASSERT_NE(leave, std::string::npos);
  EXPECT_LT(drawn, leave);
}

}  // namespace
}  // namespace vellumor
