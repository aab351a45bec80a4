// The index of bracketed names against the character scan that defines a search: for every
// search both give the same position, leave the same TextPos and LastChar, and make the same
// reports. The engine with its index switched off is the scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"
#include "tests/support/game_text.h"
#include "tests/support/open_game.h"

namespace vellumor {
namespace {

using testing::Encipher;
using testing::FakePc;
using testing::RecordedReports;
using testing::TempDir;
using testing::UseGameText;

struct Outcome {
  int32_t found = 0;
  int32_t text_pos = 0;
  uint8_t last_char = 0;
  std::vector<std::string> reports;

  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << "found " << o.found << ", TextPos " << o.text_pos << ", LastChar "
      << static_cast<int>(o.last_char) << ", " << o.reports.size() << " reports";
  return out;
}

// One engine on the game text; `indexed` says whether its searches may use the index.
struct Side {
  FakePc fake;
  RecordedReports reports;
  Engine e{fake.pc, &reports};

  Side(const std::string& stored, bool indexed) {
    UseGameText(e, stored);
    e.layout.Index.Enabled = indexed;
  }
  Outcome Find(const std::string& text, int32_t from, uint8_t last_char) {
    e.reader.TextPos = from;
    e.reader.LastChar = last_char;
    reports.messages.clear();
    Outcome o;
    o.found = e.layout.FindSection(text);
    o.text_pos = e.reader.TextPos;
    o.last_char = e.reader.LastChar;
    o.reports = reports.messages;
    return o;
  }
};

struct Twins {
  TempDir dir;
  Side scan;
  Side index;
  explicit Twins(const std::string& plain)
      : scan(Stored(plain), false), index(Stored(plain), true) {}

  static std::string Stored(const std::string& plain) {
    static constexpr uint8_t kKey[4] = {0x3C, 0xA5, 0x0F, 0x96};
    return Encipher(plain, kKey);
  }
  // Compares one search both ways; the scan's outcome.
  Outcome Expect(const std::string& text, int32_t from, uint8_t last_char = 0) {
    const Outcome expected = scan.Find(text, from, last_char);
    EXPECT_EQ(index.Find(text, from, last_char), expected) << "\"" << text << "\" from " << from;
    return expected;
  }
};

const std::string kHead = "TEXTFILE00000000\r\n[INFO]\r\nSTARTPOSITION=HALL\r\n";

struct Case {
  const char* what;
  std::string body;  // behind kHead
  std::string text;
  int32_t from;
  int32_t found;  // what the scan gives; -1: behind the first "found=" mark of the body
};

TEST(SectionIndex, GivesTheScansAnswerOnTheEdgeCases) {
  const std::string long_name(31, 'N');  // 33 with the brackets: the longest found
  const Case cases[] = {
      {"a header", "[HALL]\r\n{ M (h) }\r\n", "[HALL]", 0, -1},
      {"written in another case", "[hAlL]\r\n", "[HALL]", 0, -1},
      {"inside a text before the header", "[X]\r\nM (see [hall] here)\r\n[HALL]\r\n", "[HALL]", 0,
       -1},
      {"the first of two sections", "[HALL]\r\n[HALL]\r\n", "[HALL]", 0, -1},
      {"the second, from behind the first", "[HALL]\r\n[HALL]\r\n", "[HALL]", 47, -1},
      {"from inside a header", "[HALL]\r\n", "[HALL]", 48, 0},
      {"a name with a bracket inside", "[A]B]\r\n", "[A]B]", 0, -1},
      {"the short name within it", "[A]B]\r\n", "[A]", 0, -1},
      {"a name behind a second bracket", "[[HALL]\r\n", "[HALL]", 0, -1},
      {"the empty name", "[]\r\n", "[]", 0, -1},
      {"a blank in the brackets", "[IN FO]\r\n", "[IN FO]", 0, -1},
      {"a line end in the brackets", "[IN\r\nFO]\r\n", "[IN FO]", 0, -1},
      {"a tab against a blank", "[IN\tFO]\r\n", "[IN FO]", 0, -1},
      {"two blanks against one", "[IN  FO]\r\n", "[IN FO]", 0, -1},
      {"missing", "[HALL]\r\n", "[CELLAR]", 0, 0},
      {"cut by the end of the file", "[HAL", "[HALL]", 0, 0},
      {"at the very end", "[X]\r\n[HALL]", "[HALL]", 0, -1},
      {"behind an end mark", "[X]\r\n\x1a[HALL]\r\n", "[HALL]", 0, 0},
      {"from behind the end mark", "[X]\r\n\x1a[HALL]\r\n", "[HALL]", 52, -1},
      {"an end mark inside the name", "[HA\x1aLL]\r\n[HALL]", "[HALL]", 0, 0},
      {"a control character before it", "[X]\r\n\x07[HALL]\r\n", "[HALL]", 0, -1},
      {"a control character behind it", "[HALL]\r\n\x07", "[HALL]", 0, -1},
      {"a control character, and missing", "[X]\x01\r\n", "[HALL]", 0, 0},
      {"a control character in the name", "[HA\x07LL]\r\n", "[HA\x07LL]", 0, -1},
      {"bytes over 127 in the name", "[H\x84LL]\r\n", "[H\x84LL]", 0, -1},
      {"accented letters keep their case", "[H\x84LL]\r\n", "[H\x8ELL]", 0, 0},
      {"the longest name", "[" + long_name + "]\r\n", "[" + long_name + "]", 0, -1},
      {"one longer is never found", "[" + long_name + "N]\r\n", "[" + long_name + "N]", 0, 0},
      {"from a negative position", "[HALL]\r\n", "[HALL]", -3, 0},
      {"from behind the end", "[HALL]\r\n", "[HALL]", 5000, 0},
      {"a header of the file's own", "[VARIABLES]\r\nA=1\r\n", "[VARIABLES]", 0, -1},
      {"a single bracket", "[HALL]\r\n", "]", 0, -1},
      {"a key", "[HALL]\r\n", "STARTPOSITION=", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Twins twins(kHead + c.body);
    for (const uint8_t last : {uint8_t{0}, uint8_t{' '}}) {
      const Outcome o = twins.Expect(c.text, c.from, last);
      if (c.found == -1) {
        EXPECT_NE(o.found, 0);
      } else {
        EXPECT_EQ(o.found, c.found);
      }
    }
  }
}

TEST(SectionIndex, NamesAcrossTheReadsOfTheIndexAreFound) {
  // The index reads the file in pieces of 60 KB: headers that stand across a boundary, at each
  // shift of it, are found all the same.
  std::string body;
  while (kHead.size() + body.size() < 61440 - 20) body += "M (filler text ...)\r\n";
  for (int i = 0; i < 40; ++i) body += "[P" + std::to_string(i) + "]";
  Twins twins(kHead + body);
  for (int i = 0; i < 40; ++i) {
    EXPECT_NE(twins.Expect("[P" + std::to_string(i) + "]", 0).found, 0);
    twins.Expect("[P" + std::to_string(i) + "]", 61440);
  }
}

TEST(SectionIndex, AFileOfManyControlCharactersIsLeftToTheScan) {
  // More control characters than the index keeps: every search scans, with every report.
  Twins twins(kHead + "[X]" + std::string(5000, '\x01') + "[HALL]\r\n[Y]");
  EXPECT_EQ(twins.Expect("[HALL]", 0).reports.size(), 5000u);
  EXPECT_EQ(twins.Expect("[Y]", 5050).reports.size(), 0u);
  EXPECT_EQ(twins.Expect("[X]", 0).found, 49);
}

TEST(SectionIndex, TextLinesOfReportsAreCountedAsByTheScan) {
  const std::string bodies[] = {
      "[HALL]\r\nM (a)\r\n\r\nN: G X\nS: G Y\r\n",
      "[HALL]\r\nM (a)\r\n\x1a\r\n[X]\r\n\r\n",  // no line counts behind an end mark
      "[HALL]\rM (a)\rN: G X\r",                 // carriage returns alone end no line
      std::string(3000, '\n'),                   // nothing but line feeds
  };
  for (const std::string& body : bodies) {
    const std::string plain = kHead + body;
    Twins twins(plain);
    for (int32_t at = -2; at < static_cast<int32_t>(plain.size()) + 3; ++at) {
      std::string outcome[2];
      int i = 0;
      for (Side* side : {&twins.scan, &twins.index}) {
        side->e.reader.TextPos = at;
        side->e.reader.LastChar = 'x';
        const int32_t line = side->e.errors.GetTextLine();
        outcome[i++] = std::to_string(line) + " " + std::to_string(side->e.reader.TextPos) + " " +
                       std::to_string(side->e.reader.LastChar);
      }
      EXPECT_EQ(outcome[1], outcome[0]) << at;
    }
  }
}

TEST(SectionIndex, AnIndexBuiltBeforeTheKeyIsBuiltAgain) {
  // The loading may report an error (and count text lines) before it has derived the key. A
  // plain file read with the key 01 01 01 01 shows no bracket and no control character, so an
  // index kept from that reading would answer "not found" where the scan finds the place.
  TempDir dir;
  const std::string plain = "TEXTFILE00000000[INFO] [HALL] [CELLAR] ";
  Side scan(plain, false);
  Side index(plain, true);
  index.e.reader.Key = {1, 1, 1, 1};
  index.e.reader.TextPos = 30;
  index.e.errors.GetTextLine();
  index.e.reader.Key = {0, 0, 0, 0};
  const Outcome expected = scan.Find("[CELLAR]", 0, 0);
  EXPECT_NE(expected.found, 0);
  EXPECT_EQ(index.Find("[CELLAR]", 0, 0), expected);
}

TEST(SectionIndex, GivesTheScansAnswerOnGeneratedTexts) {
  // Bytes that matter to a search, and searches for names that are there and near them.
  std::mt19937 random(20261222);
  const std::string alphabet = "[[]]]ABab1 ;\r\n\t\x1a\x07\x84(";
  for (int round = 0; round < 150; ++round) {
    std::string body;
    const int length = static_cast<int>(random() % 400);
    for (int i = 0; i < length; ++i) {
      body += random() % 3 == 0 ? "[" + std::string(1, "ABab"[random() % 4]) + "]"
                                : std::string(1, alphabet[random() % alphabet.size()]);
    }
    const std::string plain = kHead + body;
    Twins twins(plain);
    for (int query = 0; query < 12; ++query) {
      std::string text = "[";
      const int name = static_cast<int>(random() % 4);
      for (int i = 0; i < name; ++i) text += "ABab]"[random() % 5];
      text += "]";
      const int32_t from = static_cast<int32_t>(random() % (plain.size() + 4)) - 2;
      twins.Expect(text, from, random() % 2 ? ' ' : 0);
    }
  }
}

// A ring of places with jumps across the file, a missing place and places named twice.
std::string RingGame(int places) {
  std::string text =
      kHead.substr(0, kHead.size() - 20) + "STARTPOSITION=P0\r\n[VARIABLES]\r\nV=0\r\n";
  text += "[FIRSTDO]\r\nLOOK,L: ;\r\n[LASTDO]\r\n.: M (You can't.)\r\n";
  for (int i = 0; i < places; ++i) {
    const int far = (i + places / 2 + 1) % places;
    text += "[P" + std::to_string(i) + "]\r\n{ L V = 1 M (Place " + std::to_string(i) + ", not P" +
            std::to_string(far) + ") }\r\n";
    text +=
        "N: G P" + std::to_string((i + 1) % places) + "\r\nF: G p" + std::to_string(far) + "\r\n";
    if (i % 50 == 7) text += "X: G NOWHERE\r\n[P" + std::to_string(i / 2) + "]\r\nM (twice)\r\n";
  }
  return text;
}

TEST(SectionIndex, TheSyntaxCheckAndTheWalkGoAsWithTheScan) {
  TempDir dir;
  dir.Write("GAME.TXT", Twins::Stored(RingGame(300)));
  struct Run {
    FakePc fake;
    RecordedReports reports;
    Engine e{fake.pc, &reports};
    std::vector<int32_t> places;
    std::vector<std::string> cached;

    explicit Run(bool indexed) {
      e.layout.Index.Enabled = indexed;
      std::snprintf(reinterpret_cast<char*>(e.settings.TextFileName.data()),
                    e.settings.TextFileName.size(), "GAME.TXT");
      e.loader.InitText();
      e.integrity.CheckIntegrity();
      e.places.ResetGame();
      e.syntax.CheckSyntax();
      // A walk of jumps: each go command from where the current place's own one stands.
      for (int turn = 0; turn < 400; ++turn) {
        e.reader.TextPos = e.places.PlacePos;
        e.layout.FindSection(turn % 3 ? "F: G " : "N: G ");
        e.places.GoTo();
        places.push_back(e.places.PlacePos);
      }
      for (const GCEntry& entry : e.places.GC)
        cached.emplace_back(entry.Name.begin(), entry.Name.begin() + entry.Len);
    }
  };
  Run scan(false);
  Run index(true);
  EXPECT_EQ(index.fake.Output(), scan.fake.Output());
  EXPECT_EQ(index.reports.messages, scan.reports.messages);
  EXPECT_EQ(index.places, scan.places);
  EXPECT_EQ(index.cached, scan.cached);
  EXPECT_EQ(index.e.reader.TextPos, scan.e.reader.TextPos);
  EXPECT_EQ(index.e.layout.VariablesPos, scan.e.layout.VariablesPos);
  EXPECT_EQ(index.e.layout.LastDoPos, scan.e.layout.LastDoPos);
  // The walk went round: the jumps were answered, not all refused.
  EXPECT_GT(std::set<int32_t>(scan.places.begin(), scan.places.end()).size(), 100u);
  // The missing place was reported by the check.
  EXPECT_NE(
      std::find(scan.reports.messages.begin(), scan.reports.messages.end(), "Position not found."),
      scan.reports.messages.end());
}

TEST(SectionIndex, VariablesAreLookedUpAsWithTheScan) {
  // Each condition twice: the second lookup of a name is answered from what the first found.
  const std::string conditions = "(A) (b) (AB) (A_B) (NOPE) (a) (AB|NOPE) (B&&A) (A-B) (b)";
  const std::string sections[] = {
      "[VARIABLES]\r\nA=1\r\nAB=0\r\nB=1\r\nA_B=1\r\nA-B=0\r\n",
      "[VARIABLES]\r\nXA=1 A=0\r\n  B=1\tAB=1\r\n",
      "[VARIABLES]\r\nA=1\r\n\x07B=1\r\nAB=1\r\n",  // a report on the way to B
      "[VARIABLES]\r\nA=1\r\n[X]\r\nB=1\r\n",       // B stands behind the section's end
      "[VARIABLES] A=1 B=0",                        // the end of the file ends the section
  };
  for (const std::string& section : sections) {
    SCOPED_TRACE(section);
    const std::string plain = kHead + "[C]\r\n" + conditions + "\r\n" + section;
    Twins twins(plain);
    for (Side* side : {&twins.scan, &twins.index}) {
      side->e.layout.VariablesPos = side->e.layout.FindSection("[VARIABLES]");
      side->e.variables.ResetVariables();
    }
    const auto evaluate = [&](Side& side, size_t at) {
      side.e.reader.TextPos = static_cast<int32_t>(at);
      side.reports.messages.clear();
      const int value = side.e.variables.Evaluate();
      return std::to_string(value) + " " + std::to_string(side.e.reader.TextPos) + " " +
             std::to_string(side.e.reader.LastChar) + " " +
             std::to_string(side.reports.messages.size());
    };
    for (int round = 0; round < 2; ++round) {
      for (size_t at = plain.find('('); at < plain.find("\r\n[V"); at = plain.find('(', at + 1)) {
        EXPECT_EQ(evaluate(twins.index, at), evaluate(twins.scan, at)) << at;
      }
    }
  }
}

}  // namespace
}  // namespace vellumor
