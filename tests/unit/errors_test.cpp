#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"

namespace vellumor {
namespace {

using testing::ExtendedKey;
using testing::FakePc;
using testing::TempDir;

struct ErrorsTest : ::testing::Test {
  FakePc fake;
  Engine e{fake.pc};

  // Runs a report and gives its output, or "<exit N>" when it ended the program.
  std::string Report(uint16_t severity, const std::string& keys) {
    fake.front_end.keys = keys;
    fake.TakeOutput();
    try {
      e.errors.ReportError("void Here()", "Something.", severity);
    } catch (const ProgramEnd& end) {
      return fake.TakeOutput() + "<exit " + std::to_string(end.exit_code) + ">";
    }
    return fake.TakeOutput();
  }
};

TEST_F(ErrorsTest, TheReportAndItsAnswers) {
  const std::string head0 =
      "\nvoid Here():\nSomething.\nProgram can continue.\nSelect Continue to go on.\n";
  const std::string head1 =
      "\nvoid Here():\nSomething.\nProgram can't run.\nSelect Abort to terminate it.\n";
  const std::string head2 =
      "\nvoid Here():\nSomething.\nFatal error.\nContinue may hang the machine!\n";
  const std::string ask = "\nAbort, Continue?";
  const std::string really = "\nDo you really want to continue? The system may crash!";
  struct Case {
    uint16_t severity;
    std::string keys;
    std::string output;
  } cases[] = {
      {0, "c", head0 + ask + "c\n"},
      {0, "C", head0 + ask + "C\n"},
      {1, "c", head1 + ask + "c\n"},  // Continue is taken although the text asks for Abort
      {0, "a", head0 + ask + "a<exit 1>"},
      {0, "xA", head0 + ask + "x" + ask + "A<exit 1>"},
      {0, ExtendedKey(dos_keys::kLeft) + "c",
       head0 + ask + ExtendedKey(dos_keys::kLeft) + "\b " + ask + "c\n"},
      {2, "cy", head2 + ask + "c" + really + "y\n"},
      {2,
       "cnc"
       "Y",
       head2 + ask + "c" + really + "n" + ask + "c" + really + "Y\n"},
      {2, "cqy", head2 + ask + "c" + really + "q" + really + "y\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Report(c.severity, c.keys), c.output) << c.keys;
    EXPECT_EQ(e.errors.InError, c.output.ends_with(">") ? 1 : 0);
    e.errors.InError = 0;
  }
}

TEST_F(ErrorsTest, AReportWhileReportingIsDropped) {
  e.errors.InError = 1;
  EXPECT_EQ(Report(0, ""), "");
  EXPECT_EQ(fake.front_end.key_waits, 0);
}

TEST_F(ErrorsTest, TheReportBeepsFlushesTypedAheadKeysAndBreaksTheProgressBar) {
  e.settings.SoundOn = 1;
  e.syntax.ProgressDots = 17;
  // An "a" typed before the prompt stands in the BIOS buffer; the prompt drops it.
  e.services.PokeWord(Pc::kBiosSegment, Pc::kKeyboardBufferStart, 'a');
  e.services.PokeWord(Pc::kBiosSegment, Pc::kKeyboardTail, Pc::kKeyboardBufferStart + 2);
  EXPECT_TRUE(Report(0, "c").ends_with("Abort, Continue?c\n"));
  EXPECT_EQ(fake.front_end.tones.front(), std::make_pair(200, 15));
  EXPECT_EQ(e.syntax.ProgressDots, 0);
}

TEST_F(ErrorsTest, TheTextLineIsShownOnceTheGameTextIsOpen) {
  TempDir dir;
  const std::string text = std::string("TEXTFILE00000000\nline 2\r\nline 3\n\x1a\n\n");
  dir.Write("GAME.TXT", text);
  e.reader.TextFile = static_cast<int16_t>(fake.pc.OpenRead("GAME.TXT"));
  e.reader.TextLength = static_cast<uint32_t>(text.size());
  e.reader.ClearCache();
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 1},     // the start of the text is line 1
      {16, 1},    // on a line feed: it is not before TextPos
      {17, 2},    // just behind it
      {-5, 1},    // a negative position reads nothing
      {1000, 4},  // counting stops at the inner end mark
  };
  for (const auto& [position, line] : cases) {
    e.reader.TextPos = position;
    e.reader.LastChar = 'q';
    EXPECT_EQ(e.errors.GetTextLine(), line) << position;
    EXPECT_EQ(e.reader.TextPos, position);
    EXPECT_EQ(e.reader.LastChar, 'q');
  }
  e.reader.TextPos = 26;
  EXPECT_NE(Report(0, "c").find("\nSomething.\nText line 3.\nProgram can continue."),
            std::string::npos);
}

}  // namespace
}  // namespace vellumor
