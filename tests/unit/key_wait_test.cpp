// The engine's key-wait routines tell the front end what they wait for; the keys and the screen
// stay as they are.
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"

namespace vellumor {
namespace {

using testing::ExtendedKey;
using testing::FakePc;

struct KeyWaitTest : ::testing::Test {
  FakePc fake;
  Engine e{fake.pc};
};

TEST_F(KeyWaitTest, ThePauseTheMoreArrowTheCommandLineAndTheErrorPrompt) {
  fake.front_end.keys = "x" + ExtendedKey(dos_keys::kUp) + "go\r" + "c";
  e.services.Pause();
  e.services.LinesLeft = 0;
  e.services.CountLine();  // an extended key: one wait
  e.editor.EditLine();
  e.errors.ReportError("void Here()", "Something.", 0);
  const std::vector<KeyWait> expected = {KeyWait::Pause,   KeyWait::More,    KeyWait::Command,
                                         KeyWait::Command, KeyWait::Command, KeyWait::Choice};
  EXPECT_EQ(fake.front_end.waits, expected);
  // The same bytes as without the hint: the pause dot, the arrow, the prompt, the report.
  const std::string out = fake.Output();
  EXPECT_EQ(out.substr(0, 6), ".\bx\b \b");
  EXPECT_NE(out.find(std::string("\x19\b\0\b \bH\b \b", 10)), std::string::npos);
  EXPECT_NE(out.find(">\bgo\r"), std::string::npos);
  EXPECT_NE(out.find("Abort, Continue?c\n"), std::string::npos);
}

TEST_F(KeyWaitTest, TheSecondAnswerOfAFatalReportIsAChoiceToo) {
  fake.front_end.keys = "cy";
  e.errors.ReportError("void Here()", "Something.", 2);
  const std::vector<KeyWait> expected = {KeyWait::Choice, KeyWait::Choice};
  EXPECT_EQ(fake.front_end.waits, expected);
}

}  // namespace
}  // namespace vellumor
