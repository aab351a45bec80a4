// Version 2 of the JSON protocol: the place, the turn and what happened at every object, a won
// game at the end, and the requests for the state, the variables and the actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"
#include "tests/support/seal.h"
#include "tests/support/text_lines.h"

namespace vellumor {
namespace {

using testing::LinesOf;
using testing::RunProgram;
using testing::TempDir;

// A hall with a key, a pit to the south and a door to the north that the key opens, behind it
// the end.
std::string Game() {
  // KEY starts at 0, so N says "Locked." until TAKE KEY sets it to 1. BAD goes to a place that has
  // no section, which is how a test gets the report "Position not found." The tests below rely on
  // these words and on the order of the hall's commands.
  return "TEXTFILE00000000\r\n[INFO]\r\nSTARTPOSITION=Hall\r\nEXIT=(Bye.)\r\nEXITWIN=(Well "
         "done.)\r\n"
         "[VARIABLES]\r\nKEY=0\r\n"
         "[Hall]\r\n{ M (A hall.) }\r\n"
         "TAKE KEY: I (KEY) M (You have it.) E { L KEY = 1 M (Taken.) }\r\n"
         "S: G Pit\r\nN: I (KEY) G End E M (Locked.)\r\nBAD: G Nowhere\r\n"
         "[Pit]\r\n{ M (You fall.) D }\r\n"
         "[End]\r\n{ M (Outside.) W }\r\n";
}

// The value of a string member, without its quotes.
std::string StringMember(const std::string& object, const std::string& name) {
  const std::string key = "\"" + name + "\":\"";
  const size_t at = object.find(key);
  if (at == std::string::npos) return "";
  // The value ends at the next quote and its escapes stay undecoded: a line break is still a
  // backslash and an n, so the expected texts write it that way.
  return object.substr(at + key.size(), object.find('"', at + key.size()) - at - key.size());
}

struct Played {
  std::vector<std::string> objects;
  int exit_code = 0;
};

// Each call has its own directory and process, so nothing passes from one call to the next but
// what a test puts into the input. --json without a number speaks version 2.
Played Play(const std::string& input) {
  TempDir dir;
  static constexpr uint8_t kKey[4] = {0x10, 0x20, 0x30, 0x40};
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  dir.Write("GAME.TXT", testing::SealGameText(Game(), kKey));
  const auto run = RunProgram("vellumor", {"--json", "--no-effects"}, dir.path(), input);
  return {LinesOf(run.out), run.exit_code};
}

TEST(JsonVersion2, TellsThePlaceTheTurnWhatHappenedAndAWin) {
  // The two settings get no object of their own: the start is o[0] and the five commands give o[1]
  // to o[5]. The second TAKE KEY makes sure that KEY is 1 for N, whatever RESTART did to it.
  const Played played = Play(
      "{\"pauses\":false}\n{\"tones\":false}\n{\"line\":\"s\"}\n{\"line\":\"take key\"}\n"
      "{\"line\":\"restart\"}\n{\"line\":\"take key\"}\n{\"line\":\"n\"}\n");
  EXPECT_EQ(played.exit_code, 0);
  const auto& o = played.objects;
  ASSERT_EQ(o.size(), 6u) << played.objects.back();
  // rfind with position 0 matches only at the start of the object, so the order of these members
  // is fixed too.
  EXPECT_EQ(o[0].rfind("{\"version\":2,\"event\":\"wait\",\"wait\":\"command\",\"place\":\"Hall\","
                       "\"turn\":0,\"events\":[],\"text\":",
                       0),
            0u)
      << o[0];
  // The start comes before the request to leave out the tones takes effect, so only later objects
  // lack them.
  EXPECT_NE(o[0].find("\"tones\":["), std::string::npos);
  EXPECT_NE(o[1].find("\"place\":\"Hall\",\"turn\":1,\"events\":[\"died\",\"restarted\"]"),
            std::string::npos)
      << o[1];
  EXPECT_NE(o[1].find("You fall."), std::string::npos) << "the pause's text comes with it";
  EXPECT_EQ(o[1].find("\"tones\""), std::string::npos);
  EXPECT_NE(o[2].find("\"turn\":2,\"events\":[]"), std::string::npos) << o[2];
  EXPECT_NE(o[3].find("\"turn\":3,\"events\":[\"restarted\"]"), std::string::npos) << o[3];
  // Turns count on through a death and a RESTART: S, TAKE KEY, RESTART, TAKE KEY and N make 5.
  EXPECT_EQ(o[5].rfind("{\"version\":2,\"event\":\"end\",\"exit_code\":0,\"won\":true,"
                       "\"place\":\"End\",\"turn\":5,\"events\":[\"won\"]",
                       0),
            0u)
      << o[5];
}

TEST(JsonVersion2, TheTextSaysOnlyWhatIsNewAndVersion1EveryLine) {
  const Played latest =
      Play("{\"pauses\":false}\n{\"line\":\"take key\"}\n{\"line\":\"s\"}\n{\"line\":\"exit\"}\n");
  ASSERT_EQ(latest.objects.size(), 4u) << latest.objects.back();
  const std::string start = StringMember(latest.objects[0], "text");
  EXPECT_NE(start.find("A hall."), std::string::npos) << start;
  EXPECT_EQ(start.find("InitText()"), std::string::npos) << "a quiet start: " << start;
  EXPECT_EQ(StringMember(latest.objects[1], "text"), "Taken.\\n\\n")
      << "the hall again after the message's pause: nothing new in it";
  const std::string died = StringMember(latest.objects[2], "text");
  EXPECT_NE(died.find("You fall.\\n[The game starts again.]\\n"), std::string::npos) << died;
  EXPECT_NE(died.find("A hall."), std::string::npos) << "said whole after a restart: " << died;

  // Version 1 keeps its pauses here, so the empty line is the key for the pause after "Taken." and
  // objects[2] is the command line behind it.
  TempDir dir;
  static constexpr uint8_t kKey[4] = {0x10, 0x20, 0x30, 0x40};
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  dir.Write("GAME.TXT", testing::SealGameText(Game(), kKey));
  const auto first = RunProgram("vellumor", {"--json=1", "--no-effects"}, dir.path(),
                                "{\"line\":\"take key\"}\n{\"line\":\"\"}\n");
  const auto objects = LinesOf(first.out);
  ASSERT_GE(objects.size(), 3u) << first.out;
  EXPECT_NE(StringMember(objects[0], "text").find("InitText()"), std::string::npos);
  EXPECT_NE(StringMember(objects[2], "text").find("A hall."), std::string::npos)
      << "every line of the screen: " << objects[2];
}

TEST(JsonVersion2, AStateTakenIsPutBackAndAStrangeOneIsRefused) {
  // The state after TAKE KEY, first without anything put back.
  const Played first = Play(
      "{\"pauses\":false}\n{\"line\":\"take key\"}\n{\"get\":\"state\"}\n"
      "{\"get\":\"variables\"}\n");
  // The start, TAKE KEY, the state, the variables, and the end that the end of the input brings.
  ASSERT_EQ(first.objects.size(), 5u);
  EXPECT_EQ(first.objects[2].rfind("{\"version\":2,\"event\":\"state\",\"state\":\"", 0), 0u);
  EXPECT_EQ(first.objects[3], "{\"version\":2,\"event\":\"variables\",\"variables\":{\"KEY\":1}}");
  const std::string state = StringMember(first.objects[2], "state");
  ASSERT_FALSE(state.empty());
  // A fresh engine takes it, refuses the broken ones and changes nothing then, and the key opens
  // the door.
  const Played second = Play(
      "{\"pauses\":false}\n{\"set\":\"state\",\"value\":\"AAAA\"}\n"
      "{\"set\":\"state\",\"value\":\"not base64!\"}\n"
      "{\"get\":\"variables\"}\n{\"set\":\"state\",\"value\":\"" +
      state + "\"}\n{\"line\":\"n\"}\n");
  // The start, two refusals, the variables, the wait that answers the accepted state, and the end
  // of the won game. N wins only because the state brings KEY=1 with it; a fresh game would say
  // "Locked."
  ASSERT_EQ(second.objects.size(), 6u) << second.objects.back();
  EXPECT_NE(second.objects[1].find("\"event\":\"error\",\"message\":\"the value is no state of "
                                   "this game; nothing was changed\""),
            std::string::npos)
      << second.objects[1];
  EXPECT_NE(second.objects[2].find("\"event\":\"error\""), std::string::npos);
  EXPECT_EQ(second.objects[3], "{\"version\":2,\"event\":\"variables\",\"variables\":{\"KEY\":0}}");
  EXPECT_NE(second.objects[4].find("\"place\":\"Hall\",\"turn\":1,"), std::string::npos)
      << second.objects[4];
  EXPECT_NE(second.objects[4].find("A hall."), std::string::npos) << "the place described again";
  EXPECT_NE(second.objects[5].find("\"won\":true"), std::string::npos) << second.objects[5];
}

TEST(JsonVersion2, AStatePutInAtAnErrorReportLeavesLaterReportsShown) {
  const Played first = Play("{\"get\":\"state\"}\n");
  ASSERT_GE(first.objects.size(), 2u);
  const std::string state = StringMember(first.objects[1], "state");
  // The state is that of the start, spliced in as it was read, still escaped. It arrives while the
  // engine waits for the answer to the error report, so the second BAD shows whether that
  // unanswered report has left anything behind.
  const Played played = Play("{\"line\":\"bad\"}\n{\"set\":\"state\",\"value\":\"" + state +
                             "\"}\n{\"line\":\"bad\"}\n");
  ASSERT_EQ(played.objects.size(), 5u) << played.objects.back();
  EXPECT_NE(played.objects[1].find("\"wait\":\"choice\""), std::string::npos) << played.objects[1];
  EXPECT_NE(played.objects[1].find("Position not found."), std::string::npos);
  EXPECT_NE(played.objects[2].find("\"wait\":\"command\""), std::string::npos) << played.objects[2];
  EXPECT_NE(played.objects[3].find("\"wait\":\"choice\""), std::string::npos) << played.objects[3];
  EXPECT_NE(played.objects[3].find("Position not found."), std::string::npos);
}

TEST(JsonVersion2, OnlyVersionsOneAndTwoAreSpoken) {
  TempDir dir;
  // The directory is empty: the version is refused without a game being needed, and nothing
  // reaches the standard output.
  const auto run = RunProgram("vellumor", {"--json=3"}, dir.path(), "");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find("--json takes 1 or 2, not 3"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST(JsonVersion2, AnswersTheValidActions) {
  // KEY is 0 at the start, so N is listed for its "Locked." although it leads nowhere yet.
  const Played played = Play("{\"get\":\"actions\"}\n{\"get\":\"actions\",\"changes\":true}\n");
  ASSERT_GE(played.objects.size(), 3u);
  const std::string expected =
      "{\"version\":2,\"event\":\"actions\",\"actions\":[\"TAKE KEY\",\"S\",\"N\",\"BAD\"],"
      "\"builtins\":[\"DIR\",\"EXIT\",\"RESTART\"],\"prefixes\":[\"SAVE \",\"LOAD \",\"DEL \"]}";
  EXPECT_EQ(played.objects[1], expected);
  EXPECT_EQ(played.objects[2], expected) << "every one of them says something of its own";
}

}  // namespace
}  // namespace vellumor
