// vellumor-tool map on small games, compared as DOT text: a loop, a place nothing reaches, a
// dead end, a GO that a condition decides, the player's deaths and wins, and a GO of [LASTDO].
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"

namespace vellumor {
namespace {

using testing::RunProgram;
using testing::TempDir;

const std::string kHead = "DOT\r\n";

// Writes a one-file game, runs the tool on it and returns the bytes of the file it wrote. The
// given sections land behind an [INFO] whose STARTPOSITION is HALL, so each game passed in defines
// a [HALL]. The ending of `out` selects the format.
std::string Map(const std::string& game, const std::string& out = "map.dot") {
  TempDir dir;
  dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  dir.Write("GAME.TXT",
            "TEXTFILEFFFFFFFF\r\n[INFO]\r\nNAME=(Map)\r\nSTARTPOSITION=HALL\r\n" + game);
  const auto run = RunProgram("vellumor-tool", {"map", ".", out}, dir.path(), "");
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // A failed exit code above does not stop the helper, so a map that was never written comes back
  // as "" and the caller's comparison fails as well.
  return dir.Exists(out) ? dir.Read(out) : "";
}

// The DOT text that comes before the first node. Both "Map" strings come from NAME=(Map) in the
// game that Map() writes.
constexpr const char* kPreamble =
    "digraph \"Map\" {\n"
    "  graph [label=\"Map\", labelloc=t, fontname=\"Helvetica\"];\n"
    "  node [shape=box, fontname=\"Helvetica\"];\n"
    "  edge [fontname=\"Helvetica\", fontsize=10];\n";

// The whole file is compared, so order counts: each place is followed by its own arrows. A label
// takes the place's text only up to the \0, so "THE HALL\0A bare hall." gives THE HALL. An IF with
// two GOs becomes two dashed arrows, KEY and not (KEY). CHAIR has a command but no GO and is a
// dead end; PIT and VAULT have no GO either, but are marked by their DIE and WIN instead. CELLAR
// has no section, yet is still drawn because HALL leads to it.
TEST(Map, DrawsEachSmallGameAsItsDotText) {
  struct Case {
    const char* what;
    std::string game;
    std::string nodes_and_arrows;
  } cases[] = {
      {"a loop and a place nothing reaches",
       "[HALL]\r\n{ M (THE HALL\\0A bare hall.) }\r\nNORTH,N: G YARD\r\n"
       "[YARD]\r\n{ M (THE YARD) }\r\nSOUTH: G HALL\r\n"
       "[ATTIC]\r\n{ M (THE ATTIC) }\r\nDOWN: G HALL\r\n",
       "  \"HALL\" [label=\"HALL\\nTHE HALL\\n(start)\", style=\"rounded,bold\"];\n"
       "  \"HALL\" -> \"YARD\" [label=\"NORTH, N\"];\n"
       "  \"YARD\" [label=\"YARD\\nTHE YARD\", style=\"rounded\"];\n"
       "  \"YARD\" -> \"HALL\" [label=\"SOUTH\"];\n"
       "  \"ATTIC\" [label=\"ATTIC\\nTHE ATTIC\\n(unreachable)\", style=\"rounded,dashed\", "
       "color=gray50];\n"
       "  \"ATTIC\" -> \"HALL\" [label=\"DOWN\"];\n"},
      {"a dead end, a conditional GO, a death and a win",
       "[VARIABLES]\r\nKEY=0\r\n"
       "[HALL]\r\n{ M (A hall.) }\r\nOPEN .: IF (KEY) G VAULT ELSE G PIT\r\nSIT: G CHAIR\r\n"
       "[CHAIR]\r\n{ M (A chair.) }\r\nSTAND: M (You cannot.)\r\n"
       "[PIT]\r\n{ M (You fall.) DIE }\r\n"
       "[VAULT]\r\n{ M (Gold!) }\r\nTAKE GOLD: { L KEY = 1 M (Yours.) WIN }\r\n",
       "  \"HALL\" [label=\"HALL\\nA hall.\\n(start)\", style=\"rounded,bold\"];\n"
       "  \"HALL\" -> \"VAULT\" [label=\"OPEN .\\nif KEY\", style=dashed, tooltip=\"KEY\"];\n"
       "  \"HALL\" -> \"PIT\" [label=\"OPEN .\\nif not (KEY)\", style=dashed, "
       "tooltip=\"not (KEY)\"];\n"
       "  \"HALL\" -> \"CHAIR\" [label=\"SIT\"];\n"
       "  \"CHAIR\" [label=\"CHAIR\\nA chair.\\n(dead end)\", style=\"rounded\", color=orange];\n"
       "  \"PIT\" [label=\"PIT\\nYou fall.\\n(the player can die)\", style=\"rounded\"];\n"
       "  \"VAULT\" [label=\"VAULT\\nGold!\\n(the player can win)\", style=\"rounded\", "
       "color=darkgreen];\n"},
      {"a GO of [LASTDO] from any place, and a place that is not there",
       "[LASTDO]\r\nHOME: G HALL\r\n"
       "[HALL]\r\n{ M (A hall.) }\r\nIN: G CELLAR\r\n",
       "  \"(any place)\" [shape=plaintext, label=\"[FIRSTDO], [LASTDO]\\nfrom any place\"];\n"
       "  \"(any place)\" -> \"HALL\" [label=\"HOME\"];\n"
       "  \"HALL\" [label=\"HALL\\nA hall.\\n(start)\", style=\"rounded,bold\"];\n"
       "  \"HALL\" -> \"CELLAR\" [label=\"IN\"];\n"
       "  \"CELLAR\" [label=\"CELLAR\\nno such place\", style=dotted, color=red];\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Map(c.game), std::string(kPreamble) + c.nodes_and_arrows + "}\n") << c.what;
  }
}

TEST(Map, GraphvizDrawsItAsSvgOrPng) {
  const std::string game = "[HALL]\r\n{ M (A hall.) }\r\n";
  // Only the opening tag is looked for, which leaves the layout of the drawing open.
  EXPECT_NE(Map(game, "map.svg").find("<svg"), std::string::npos);
  // These are the eight signature bytes that begin every PNG file. An empty result fails the
  // comparison without throwing, since substr(0, 8) accepts an empty string.
  EXPECT_EQ(Map(game, "map.png").substr(0, 8), "\x89PNG\r\n\x1A\n");
  TempDir dir;
  // Run directly because Map() expects exit code 0. The folder holds no game, so the complaint
  // about the file name has to come even with nothing to draw.
  const auto bad = RunProgram("vellumor-tool", {"map", ".", "map.txt"}, dir.path(), "");
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.err.find("map.txt: the map is written as .dot (or .gv), .svg or .png"),
            std::string::npos)
      << bad.err;
}

}  // namespace
}  // namespace vellumor
