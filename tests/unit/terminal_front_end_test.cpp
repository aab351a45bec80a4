// The terminal front end on a pseudo-terminal: what it writes to the terminal, and the keys it
// makes of what the terminal sends.
#include "platform/terminal/terminal_front_end.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <string>

#include "platform/pc/pc.h"
#include "platform/pc/text_screen.h"

namespace vellumor {
namespace {

class TerminalFrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    ASSERT_EQ(tcgetattr(slave_, &found_), 0);
  }
  void TearDown() override {
    front_end_.reset();
    close(slave_);
    close(master_);
  }

  TerminalFrontEnd& Start(uint16_t code_page = 437) {
    TerminalOptions options;
    options.code_page = code_page;
    options.input_fd = slave_;
    options.output_fd = slave_;
    front_end_ = std::make_unique<TerminalFrontEnd>(options);
    return *front_end_;
  }
  // Everything the front end has written to the terminal since the last call.
  std::string Written() {
    std::string out;
    char buffer[4096];
    for (;;) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 50) <= 0) break;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Show(TerminalFrontEnd& front_end, std::string_view bytes) {
    screen_.Write(bytes);
    front_end.ShowOutput(bytes, screen_);
  }

  int master_ = -1;
  int slave_ = -1;
  termios found_{};
  TextScreen screen_;
  std::unique_ptr<TerminalFrontEnd> front_end_;
};

TEST_F(TerminalFrontEndTest, TakesTheTerminalAndGivesItBackAsFound) {
  auto& front_end = Start();
  termios raw{};
  tcgetattr(slave_, &raw);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_NE(Written().find("\x1b[?1049h"), std::string::npos);
  front_end.BeforeChild();
  termios during_child{};
  tcgetattr(slave_, &during_child);
  EXPECT_EQ(std::memcmp(&during_child, &found_, sizeof found_), 0);
  EXPECT_NE(Written().find("\x1b[?1049l"), std::string::npos);
  front_end.AfterChild();
  tcgetattr(slave_, &raw);
  EXPECT_EQ(raw.c_lflag & ICANON, 0u);
  front_end.Release();
  termios after{};
  tcgetattr(slave_, &after);
  EXPECT_EQ(std::memcmp(&after, &found_, sizeof found_), 0);
  const std::string last = Written();
  EXPECT_NE(last.find("\x1b[<u"), std::string::npos);  // the keyboard protocol popped
  EXPECT_NE(last.find("\x1b[?1049l\x1b[?25h"), std::string::npos);
}

TEST_F(TerminalFrontEndTest, DrawsOnlyTheCellsThatChanged) {
  auto& front_end = Start();
  Show(front_end, "hello\nworld");
  const std::string first = Written();
  EXPECT_NE(first.find("hello"), std::string::npos);
  EXPECT_NE(first.find("world"), std::string::npos);
  Show(front_end, "!");
  // One cell where the cursor stands: the letter alone, which leaves the cursor behind it.
  EXPECT_EQ(Written(), "!");
  Show(front_end, "");
  EXPECT_EQ(Written(), "");
}

// What the terminal is sent for a change of the screen: the cells that differ, the shortest
// moves between them, blanks or an erase where they are shorter.
TEST_F(TerminalFrontEndTest, AChangeCostsWhatItChanges) {
  const struct {
    const char* name;
    std::string before;  // written to the screen and drawn first
    std::string change;  // written next
    std::string sent;    // what the terminal gets for it
  } cases[] = {
      {"a letter at the cursor", "> ", "x", "x"},
      {"a backspace erasing a letter", "> x", "\b \b", "\b \b"},
      {"the next row", "> look", "\n", "\n\r"},
      {"a letter far to the right", "> ", "\r\n\n\n\n\n                                       !",
       "\x1b[6;40H!"},
      {"unchanged cells rewritten instead of a move", "abc", "\rabcd", "d"},
      {"a row erased to its end", "keep this\na long row of text",
       "\ra" + std::string(17, ' ') + "\ra", "\ra \x1b[K\b"},
      {"a screen scrolled blank", "a long row\nof text", std::string(25, '\n'), "\x1b[2J\x1b[25H"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen_ = TextScreen();
    auto& front_end = Start();
    Show(front_end, c.before);
    Written();
    Show(front_end, c.change);
    EXPECT_EQ(Written(), c.sent);
  }
}

// The engine clears its screen with line feeds and describes the place again: when the place
// reads as before, nothing on the terminal changes and nothing is sent.
TEST_F(TerminalFrontEndTest, TheSameScreenAfterAFullScreenOfScrollingSendsNothing) {
  auto& front_end = Start();
  std::string place;
  for (int row = 0; row < 30; ++row) place += "line " + std::to_string(row) + "\n";
  Show(front_end, place + "> ");
  Written();
  Show(front_end, std::string(25, '\n') + place + "> ");
  EXPECT_EQ(Written(), "");
}

TEST_F(TerminalFrontEndTest, AScrollIsTheTerminalsOwn) {
  auto& front_end = Start();
  for (int row = 0; row < 24; ++row) Show(front_end, "line " + std::to_string(row) + "\n");
  Show(front_end, "last");
  Written();
  Show(front_end, "\nnew");
  const std::string out = Written();
  // The rows move up inside the 25 rows of the screen; only the new row is drawn.
  EXPECT_NE(out.find("\x1b[1;25r\x1b[25;1H\n\x1b[r"), std::string::npos) << out;
  EXPECT_NE(out.find("new"), std::string::npos);
  EXPECT_EQ(out.find("line"), std::string::npos) << out;
}

TEST_F(TerminalFrontEndTest, BytesAreShownInTheCodePage) {
  auto& front_end = Start(852);
  Show(front_end, "\xE7\x01");
  EXPECT_NE(Written().find("š☺"), std::string::npos);
  front_end.DisplayCodePageChanged(867, screen_);
  const std::string out = Written();
  EXPECT_NE(out.find("τ"), std::string::npos);  // E7h in Kamenicky, as in 437
  EXPECT_EQ(out.find("☺"), std::string::npos);  // unchanged, so not drawn again
}

TEST_F(TerminalFrontEndTest, TheBellRingsForTheErrorBeepAndByte7Only) {
  auto& front_end = Start();
  Written();
  front_end.Tone(500, 1);  // the key click
  EXPECT_EQ(Written(), "");
  front_end.Tone(200, 15);
  EXPECT_EQ(Written(), "\a");
  Show(front_end, "\a");
  EXPECT_EQ(Written().find('\a'), 0u);
}

TEST_F(TerminalFrontEndTest, KeysComeFromTheTerminal) {
  auto& front_end = Start(852);
  Show(front_end, "x");
  Send("\x1b[A");
  Key key = front_end.WaitKey();
  EXPECT_EQ(key.character, 0);
  EXPECT_EQ(key.scan_code, 72);
  Send("\xC5\xA1\x7f");
  EXPECT_EQ(front_end.WaitKey().character, 0xE7);
  EXPECT_EQ(front_end.WaitKey().character, 8);
  Send("\x1b");  // alone: the Esc key, once no sequence follows
  EXPECT_EQ(front_end.WaitKey().character, 27);
  Written();
  Send(
      "\xE2\x82\xAC"
      "a");  // the euro sign is not in 852: a beep, and the next key
  EXPECT_EQ(front_end.WaitKey().character, 'a');
  EXPECT_EQ(Written(), "\a");
  Send("\x03");
  EXPECT_EQ(front_end.WaitKey().character, 3);
}

// Keys typed while the program works stand in the BIOS keyboard buffer: emptying it drops them,
// as it did on the PC, so that a key typed ahead never answers a question asked later.
TEST_F(TerminalFrontEndTest, KeysTypedAheadAreDroppedWithTheKeyboardBuffer) {
  auto& front_end = Start();
  Pc pc(front_end);
  Send("ab");
  EXPECT_EQ(pc.ReadCharWithEcho(), 'a');
  Send("xy");
  Written();
  EXPECT_EQ(pc.PeekWord(Pc::kBiosSegment, Pc::kKeyboardHead) + 6,
            pc.PeekWord(Pc::kBiosSegment, Pc::kKeyboardTail));  // b, x and y are waiting
  pc.PokeWord(Pc::kBiosSegment, Pc::kKeyboardHead,
              pc.PeekWord(Pc::kBiosSegment, Pc::kKeyboardTail));
  Send("c");
  EXPECT_EQ(pc.ReadCharWithEcho(), 'c');
}

TEST_F(TerminalFrontEndTest, ASmallTerminalShowsTheSizeNeeded) {
  winsize small{};
  small.ws_col = 60;
  small.ws_row = 20;
  ioctl(master_, TIOCSWINSZ, &small);
  auto& front_end = Start();
  Show(front_end, "hello");
  const std::string out = Written();
  EXPECT_NE(out.find("80 x 25"), std::string::npos);
  EXPECT_EQ(out.find("hello"), std::string::npos);
}

// After a resize the terminal may have moved or lost what it showed: the whole screen is drawn
// again, whether the program next writes or waits for a key.
TEST_F(TerminalFrontEndTest, AResizeDrawsTheWholeScreenAgain) {
  auto& front_end = Start();
  Show(front_end, "hello");
  Written();
  winsize larger{};
  larger.ws_col = 100;
  larger.ws_row = 30;
  ioctl(master_, TIOCSWINSZ, &larger);
  raise(SIGWINCH);
  Show(front_end, "!");
  const std::string out = Written();
  EXPECT_NE(out.find("hello!"), std::string::npos) << out;
}

TEST_F(TerminalFrontEndTest, TheScreenOfEachVideoModeAtTheTopLeft) {
  auto& front_end = Start();
  TextScreen narrow(40, 25);
  narrow.Write("forty");
  front_end.VideoModeChanged(0x01, narrow);
  EXPECT_NE(Written().find("\x1b[H\x1b[2Jforty"), std::string::npos);
  TextScreen tall(80, 30);  // mode 12h needs more rows than this terminal has
  front_end.VideoModeChanged(0x12, tall);
  EXPECT_NE(Written().find("80 x 30"), std::string::npos);
}

}  // namespace
}  // namespace vellumor
