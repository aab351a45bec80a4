#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"
#include "tests/support/open_game.h"

namespace vellumor {
namespace {

using testing::FakePc;
using testing::GameText;
using testing::OpenGameText;
using testing::Report0;
using testing::TempDir;

struct PlacesTest : ::testing::Test {
  FakePc fake;
  Engine e{fake.pc};
  TempDir dir;
  std::string plain;

  void Open(const std::string& sections) {
    plain = GameText(sections);
    OpenGameText(e, plain);
  }
  // The position just behind the header that begins at or after `from`.
  int32_t Behind(const std::string& header, size_t from = 0) const {
    return static_cast<int32_t>(plain.find(header, from) + header.size());
  }
  // Runs GoTo on the name that the `n`th occurrence of `go` (a "G NAME" text) names.
  void GoAt(const std::string& go, int n = 0, const std::string& keys = "") {
    size_t at = plain.find(go);
    for (int i = 0; i < n; ++i) at = plain.find(go, at + 1);
    e.reader.TextPos = static_cast<int32_t>(at + 2);
    e.reader.LastChar = ' ';
    fake.front_end.keys = keys;
    e.places.GoTo();
    EXPECT_TRUE(fake.front_end.keys.empty());
  }
  std::string CachedName(int i) const {
    const GCEntry& entry = e.places.GC[i];
    return std::string(entry.Name.begin(), entry.Name.begin() + std::min<int>(entry.Len, 32));
  }
};

TEST_F(PlacesTest, NamesCompareWithoutCaseAndTheCacheAnswersTheSecondGo) {
  Open("[INFO]\n[Great-Hall2]\nM (h)\n[GOS]\nG great-hall2\nG GREAT-HALL2;M (x)\n");
  GoAt("G great");
  EXPECT_EQ(e.places.PlacePos, Behind("[Great-Hall2]"));
  EXPECT_EQ(CachedName(0), "[GREAT-HALL2]");
  EXPECT_EQ(e.places.GC[0].Len, 13);
  EXPECT_EQ(e.reader.TextPos, static_cast<int32_t>(plain.find("\nG GREAT")));

  // A position that only the cache can know: the second go is answered from it.
  e.places.GC[0].Pos = 12345;
  GoAt("G GREAT");
  EXPECT_EQ(e.places.PlacePos, 12345);
  EXPECT_EQ(e.places.GC[1].Len, 0);
  EXPECT_EQ(e.reader.TextPos, static_cast<int32_t>(plain.find(";M (x)")));  // ";" ends the name
  EXPECT_EQ(fake.Output(), "");
}

TEST_F(PlacesTest, TheCacheKeepsTheLast64Places) {
  std::string sections = "[INFO]\n[X]\n";
  std::string gos = "[GOS]\nG X\n";
  for (int i = 0; i < 64; ++i) {
    sections += "[P" + std::to_string(i) + "]\n";
    gos += "G P" + std::to_string(i) + "\n";
  }
  Open(sections + gos);
  GoAt("G X");
  e.places.GC[0].Pos = 12345;
  for (int i = 0; i < 63; ++i) GoAt("G P" + std::to_string(i) + "\n");
  GoAt("G X");
  EXPECT_EQ(e.places.PlacePos, 12345);  // 63 places behind it: still cached
  EXPECT_EQ(CachedName(63), "[X]");
  GoAt("G P63\n");
  EXPECT_EQ(CachedName(0), "[P63]");
  EXPECT_EQ(CachedName(63), "[P0]");
  GoAt("G X");
  EXPECT_EQ(e.places.PlacePos, Behind("[X]"));  // 64 behind it: searched again
  EXPECT_EQ(CachedName(0), "[X]");
  e.places.ClearGC();
  for (const GCEntry& entry : e.places.GC) EXPECT_EQ(entry.Len, 0);
}

TEST_F(PlacesTest, TheCacheTellsNamesApartThatEndAlike) {
  // One length, the same last eight letters: only the first letters differ.
  Open(
      "[INFO]\n[A-LONG-HALL]\nM (a)\n[B-LONG-HALL]\nM (b)\n[GOS]\nG a-long-hall\nG B-LONG-HALL\n"
      "G A-LONG-HALL\nG b-long-hall\n");
  GoAt("G a-long");
  GoAt("G B-LONG");
  e.places.GC[0].Pos = 222;  // [B-LONG-HALL]
  e.places.GC[1].Pos = 111;  // [A-LONG-HALL]
  GoAt("G A-LONG");
  EXPECT_EQ(e.places.PlacePos, 111);
  GoAt("G b-long");
  EXPECT_EQ(e.places.PlacePos, 222);
  EXPECT_EQ(e.places.GC[2].Len, 0);  // both answered from the cache
}

// The first search starts a twentieth of the file before the go command, the second at 0.
TEST_F(PlacesTest, TheSearchStartsATwentiethOfTheFileBeforeTheGoCommand) {
  const std::string head = "[INFO]\n[EARLY]\nM (e)\n[A]\n";
  const std::string tail = "[GOS]\nG EDGE\nG EARLY\n[EDGE]\nM (2)\n[LATE]\n";
  const auto build = [&](size_t before) {
    return head + std::string(before, 'x') + "[EDGE]\nM (1)\n" + std::string(2000 - before, 'x') +
           tail;
  };
  // The file keeps its length, so the go command and the search start stay where they are.
  const std::string probe = GameText(build(0));
  const int32_t resume = static_cast<int32_t>(probe.find("G EDGE") + 6);
  const int32_t start = resume - static_cast<int32_t>(probe.size()) / 20;
  const size_t filler_at = GameText(head).size();
  for (const int offset : {0, -1}) {
    Open(build(static_cast<size_t>(start + offset) - filler_at));
    e.places.ClearGC();
    GoAt("G EDGE");
    // A header that begins at the start is found; one a byte before it is not.
    EXPECT_EQ(e.places.PlacePos,
              offset == 0 ? start + 6 : Behind("[EDGE]", plain.find("[EDGE]\nM (2)")))
        << offset;
    EXPECT_EQ(e.reader.TextPos, resume);
  }
  GoAt("G EARLY");
  EXPECT_EQ(e.places.PlacePos, Behind("[EARLY]"));
  EXPECT_EQ(CachedName(0), "[EARLY]");
  EXPECT_EQ(e.reader.TextPos, static_cast<int32_t>(plain.find("G EARLY") + 7));
  EXPECT_EQ(fake.Output(), "");
}

TEST_F(PlacesTest, AMissingPlaceKeepsTheCurrentPlaceAndTheCache) {
  Open("[INFO]\n[HALL]\n[GOS]\nG HALL\n\nG NOWHERE X\n");
  GoAt("G HALL");
  const int32_t hall = e.places.PlacePos;
  fake.TakeOutput();
  GoAt("G NOWHERE", 0, "c");
  EXPECT_EQ(fake.TakeOutput(), Report0("void GoTo()", "Position not found.", 7));
  EXPECT_EQ(e.places.PlacePos, hall);
  EXPECT_EQ(CachedName(0), "[HALL]");
  EXPECT_EQ(e.places.GC[1].Len, 0);
  EXPECT_EQ(e.reader.TextPos, static_cast<int32_t>(plain.find(" X\n")));
}

TEST_F(PlacesTest, DryRunNeverMovesAndSearchesOnlyDuringTheSyntaxCheck) {
  Open("[INFO]\n[HALL]\n[GOS]\nG HALL\nG NOWHERE\n");
  e.places.PlacePos = 7;
  e.interpreter.DryRun = 1;
  GoAt("G HALL");
  GoAt("G NOWHERE");
  EXPECT_EQ(e.places.GC[0].Len, 0);
  EXPECT_EQ(fake.TakeOutput(), "");
  e.interpreter.CheckingSyntax = 1;
  GoAt("G HALL");
  EXPECT_EQ(CachedName(0), "[HALL]");
  GoAt("G HALL");  // from the cache
  GoAt("G NOWHERE", 0, "c");
  EXPECT_EQ(fake.TakeOutput(), Report0("void GoTo()", "Position not found.", 6));
  EXPECT_EQ(e.places.PlacePos, 7);
  EXPECT_EQ(e.places.GC[1].Len, 0);
}

TEST_F(PlacesTest, LongNames) {
  const std::string n30(30, 'N'), n31(31, 'O'), n32(32, 'P');
  Open("[INFO]\n[" + n30 + "]\n[" + n31 + "]\n[" + n32 + "]\n[GOS]\nG " + n30 + "\nG " + n31 +
       "\nG " + n32 + "\n");
  GoAt("G " + n30);
  EXPECT_EQ(e.places.PlacePos, Behind("[" + n30 + "]"));
  EXPECT_EQ(fake.TakeOutput(), "");

  // 33 bytes with the brackets: found (by the search from 0, so the report names the line of the
  // go command), but more than an entry holds.
  GoAt("G " + n31, 0, "cy");
  EXPECT_EQ(fake.TakeOutput(),
            "\nvoid AddToGC(long):\nToo long string.\nText line 8.\nFatal error.\n"
            "Continue may hang the machine!\n\nAbort, Continue?c\n"
            "Do you really want to continue? The system may crash!y\n");
  EXPECT_EQ(e.places.PlacePos, Behind("[" + n31 + "]"));
  EXPECT_EQ(e.places.GC[0].Len, 33);
  EXPECT_EQ(CachedName(0), "[" + n31);
  EXPECT_EQ(CachedName(1), "[" + n30 + "]");  // the entry behind it is untouched
  e.places.GC[0].Pos = 12345;
  GoAt("G " + n31);
  EXPECT_EQ(e.places.PlacePos, 12345);
  EXPECT_EQ(fake.TakeOutput(), "");

  // 34 bytes: the search compares at most 33 characters and never finds it.
  GoAt("G " + n32, 0, "c");
  EXPECT_EQ(fake.TakeOutput(), Report0("void GoTo()", "Position not found.", 9));
  EXPECT_EQ(e.places.PlacePos, 12345);
}

TEST_F(PlacesTest, ResetGame) {
  Open("[INFO]\nNAME=(x)\nSTARTPOSITION=Hall\n[VARIABLES]\nA=1\nB=0\n[HALL]\nM (h)\n");
  e.places.GC[5].Len = 3;
  e.variables.VarValue[0] = 0;
  e.variables.VarValue[1] = 1;
  e.interpreter.Dead = 1;
  e.interpreter.Won = 1;
  e.places.ResetGame();
  EXPECT_EQ(e.places.PlacePos, Behind("[HALL]"));
  EXPECT_EQ(CachedName(0), "[HALL]");
  EXPECT_EQ(e.places.GC[5].Len, 0);
  EXPECT_EQ(e.variables.VarCount, 2);
  EXPECT_EQ(e.variables.VarValue[0], 1);
  EXPECT_EQ(e.variables.VarValue[1], 0);
  EXPECT_EQ(e.interpreter.Dead, 0);
  EXPECT_EQ(e.interpreter.Won, 0);
  EXPECT_EQ(fake.Output(), "");
}

TEST_F(PlacesTest, WithoutAStartPositionGoToReadsOnWhereTheKeySearchStopped) {
  Open("[INFO]\nNAME=(x)\n[HALL]\nM (h)\n");
  e.places.PlacePos = 7;
  fake.front_end.keys = "cc";
  e.places.ResetGame();
  EXPECT_EQ(fake.Output(),
            "\nvoid ResetGame():\nNo start position.\nText line 4.\nProgram can't run.\n"
            "Select Abort to terminate it.\n\nAbort, Continue?c\n" +
                Report0("void GoTo()", "Position not found.", 4));
  EXPECT_EQ(e.places.PlacePos, 7);
}

}  // namespace
}  // namespace vellumor
