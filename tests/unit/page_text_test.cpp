// The lines of the web page's text view and live region: reader mode's lines of the screen, the
// start-up trace left out, the title's words said once its screen stands.
#include "platform/web/page_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumor {
namespace {

const std::string kClear(26, '\n');

TEST(PageText, ThePromptAndTheCommandAreSaidOnceInUtf8) {
  PageText text;
  text.SetCodePage(852);
  text.Write(kClear + "Hv\xD8zdov\n\n");
  text.AtWait(KeyWait::Command);
  EXPECT_EQ(text.TakeText(), "Hv\xC4\x9Bzdov\n\n");
  // The echo of the typed command, a letter taken back, then Enter.
  text.Write("lookx\b \b");
  text.AtWait(KeyWait::Command);
  EXPECT_EQ(text.TakeText(), "");
  text.Write("\n");
  EXPECT_EQ(text.TakeText(), "> look\n");
}

TEST(PageText, TheTraceIsLeftOutAndTheTitleSaidWhenItStands) {
  PageText text;
  text.Write("InitSetupIni()\n  text file GAME.TXT\n========\n");
  EXPECT_EQ(text.TakeText(), "");
  text.ChildStarted();
  text.ModeChanged(0x13, 40, 25);
  text.Write("The team presents\r\n\r\n   Hit any key.");
  text.ChildFrame();
  EXPECT_EQ(text.TakeText(), "The team presents\n\n");
  for (int frame = 0; frame < 100; ++frame) text.ChildFrame();
  EXPECT_EQ(text.TakeText(), "   Hit any key.\n");
  text.ModeChanged(0x03, 80, 25);
  text.ChildEnded();
  EXPECT_EQ(text.TakeText(), "\n") << "the title's words stand apart";
  // The trace goes on after the title, in two writes, and the play loop clears the screen.
  text.Write(kClear + "PlayGame()\n" + kClear.substr(0, 10));
  text.Write(kClear.substr(10) + "THE SQUARE\n\n");
  EXPECT_EQ(text.TakeText(), "");
  text.AtWait(KeyWait::Command);
  EXPECT_EQ(text.TakeText(), "THE SQUARE\n\n");
}

TEST(PageText, AnErrorBeforeTheFirstClearIsSaidWithWhatLedToIt) {
  PageText text;
  text.Write("InitText()\nThe file is gone.\n");
  EXPECT_EQ(text.TakeText(), "");
  text.AtWait(KeyWait::Choice);
  EXPECT_EQ(text.TakeText(), "InitText()\nThe file is gone.\n");
}

TEST(PageText, APlaceDescribedAgainAfterAMessageSaysOnlyWhatIsNew) {
  PageText text;
  const auto describe = [&text](const std::string& lines) {
    text.Mark(TextMark::DescriptionBegin, 7);
    text.Write(lines);
    text.Mark(TextMark::DescriptionEnd, 0);
  };
  text.Write(kClear + "The title.\n");
  text.AtWait(KeyWait::Pause);
  EXPECT_EQ(text.TakeText(), "The title.\n");
  describe(kClear + "THE SQUARE\n\nA fountain. A poster hangs on it.\n\n");
  text.AtWait(KeyWait::Command);
  EXPECT_EQ(text.TakeText(), "THE SQUARE\n\nA fountain. A poster hangs on it.\n\n");
  text.Write("take poster\nTaken.\n");
  text.AtWait(KeyWait::Pause);
  describe("\nTHE SQUARE\n\nA fountain.\n\n");
  text.AtWait(KeyWait::Command);
  EXPECT_EQ(text.TakeText(), "> take poster\nTaken.\n") << "nothing new in the square";
  text.Write("restart\n");
  text.Mark(TextMark::Restart, 0);
  describe(kClear + "THE SQUARE\n\nA fountain.\n\n");
  text.AtWait(KeyWait::Command);
  EXPECT_EQ(text.TakeText(), "> restart\n[The game starts again.]\n\nTHE SQUARE\n\nA fountain.\n\n")
      << "said whole after a restart";
}

}  // namespace
}  // namespace vellumor
