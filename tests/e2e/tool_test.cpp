// vellumor-tool's seal, unseal and code commands.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"
#include "tests/support/seal.h"

namespace vellumor {
namespace {

using testing::ComputedCodeOf;
using testing::Encipher;
using testing::RunProgram;
using testing::TempDir;

// The 16-byte header is "TEXTFILE" and then eight digits of stored code, so the code field is
// bytes 8 to 15. The tests swap it with replace(8, 8, ...), which fits only while the replacement
// has eight characters too.
const std::string kPlain =
    "TEXTFILEFFFFFFFF\r\n[INFO]\r\nNAME=(Tool test)\r\nSTARTPOSITION=HALL\r\n[HALL]\r\nM (Hi.)\r\n";

// Renders a code as the tool prints and stores it: eight capital hexadecimal digits, padded with
// zeros, so 0xBEEF gives "0000BEEF". The buffer's ninth byte is for the terminating null.
std::string Hex(uint32_t code) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(code));
  return text;
}

// Runs the tool with the scratch folder as its place and no input, which is why the tests can pass
// bare file names and expect the same bare names back in the messages.
testing::RunResult Tool(const TempDir& dir, const std::vector<std::string>& args) {
  return RunProgram("vellumor-tool", args, dir.path(), "");
}

// The expected file is built here from the plain text, the computed code and the key, and compared
// byte for byte, so a change in the header layout, the cipher or the use of the key shows up.
TEST(Tool, SealWritesTheCodeAndTheKey) {
  TempDir dir;
  dir.Write("PLAIN.TXT", kPlain);
  const auto seal = Tool(dir, {"seal", "PLAIN.TXT", "SEALED.TXT", "--key", "A1b2C3d4"});
  ASSERT_EQ(seal.exit_code, 0) << seal.err;
  const std::string code = Hex(ComputedCodeOf(kPlain));
  EXPECT_EQ(seal.out, code + "\n");
  // The digits of --key pair up from the left, one byte a pair, in either case: "A1b2C3d4" gives
  // A1, B2, C3, D4.
  const uint8_t key[4] = {0xA1, 0xB2, 0xC3, 0xD4};
  std::string expected = kPlain;
  expected.replace(8, 8, code);
  EXPECT_EQ(dir.Read("SEALED.TXT"), Encipher(expected, key));

  // The field now holds the code instead of FFFFFFFF, yet the computed code is the same: the
  // field's own digits don't count towards it.
  const auto check = Tool(dir, {"code", "SEALED.TXT"});
  EXPECT_EQ(check.exit_code, 0);
  EXPECT_EQ(check.out, code + "\nstored code " + code + ": matches\n");
}

// Without --key the bytes of OUT.TXT can't be foretold, so the result is checked by unsealing it
// again. The input is enciphered as well, so seal has to decipher it before it computes the code.
TEST(Tool, SealAnEncipheredFileWithARandomKeyAndUnsealIt) {
  TempDir dir;
  const uint8_t key[4] = {7, 7, 7, 7};
  dir.Write("IN.TXT", Encipher(kPlain, key));
  ASSERT_EQ(Tool(dir, {"seal", "IN.TXT", "OUT.TXT"}).exit_code, 0);
  ASSERT_EQ(Tool(dir, {"unseal", "OUT.TXT", "PLAIN.TXT"}).exit_code, 0);
  std::string expected = kPlain;
  expected.replace(8, 8, Hex(ComputedCodeOf(kPlain)));
  EXPECT_EQ(dir.Read("PLAIN.TXT"), expected);
  // Unsealing keeps the code field as it stands.
  ASSERT_EQ(Tool(dir, {"unseal", "IN.TXT", "BACK.TXT"}).exit_code, 0);
  EXPECT_EQ(dir.Read("BACK.TXT"), kPlain);
}

// A file whose field does not match ends with exit code 1, apart from the 2 that bad input gets.
// The computed code is printed first in each case.
TEST(Tool, CodeTellsAStaleOrSpecialField) {
  struct Case {
    std::string field;
    std::string verdict;
    int exit_code;
  } cases[] = {
      {"00000000", "stored code 00000000: differs", 1},
      {"FFFFFFFF", "stored code FFFFFFFF: the engine shows the computed code and waits for a key",
       1},
      {"12x45678", "stored code \"12x45678\" is not hexadecimal: the engine reads it as 00000000",
       1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string plain = kPlain;
    // Only the field changes, so the first line of output stays the code of kPlain in each case.
    plain.replace(8, 8, c.field);
    dir.Write("G.TXT", plain);
    const auto run = Tool(dir, {"code", "G.TXT"});
    EXPECT_EQ(run.out, Hex(ComputedCodeOf(kPlain)) + "\n" + c.verdict + "\n") << c.field;
    EXPECT_EQ(run.exit_code, c.exit_code) << c.field;
  }
}

// Each refusal is one line on the error output with exit code 2 and nothing on the standard
// output, so a script reading the code can't take a message for it.
TEST(Tool, BadInputGetsOneLineAndAnExitCode) {
  TempDir dir;
  dir.Write("GOOD.TXT", kPlain);
  dir.Write("SHORT.TXT", "TEXTFILE0000");
  dir.Write("EMPTY.TXT", "");
  dir.Write("BAD.TXT", "TEXTFILe00000000\r\n[INFO]\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"code", "NONE.TXT"}, "NONE.TXT: no such file"},
      {{"code", "."}, ".: not a file"},
      {{"code", "SHORT.TXT"},
       "SHORT.TXT: too short for a game text file (12 bytes, the header "
       "alone takes 16)"},
      {{"unseal", "EMPTY.TXT", "X.TXT"},
       "EMPTY.TXT: too short for a game text file (0 bytes, "
       "the header alone takes 16)"},
      {{"seal", "BAD.TXT", "X.TXT"},
       "BAD.TXT: not a game text file (no \"TEXTFILE\" header after deciphering)"},
      {{"seal", "GOOD.TXT", "X.TXT", "--key", "1234567"},
       "bad key \"1234567\": it takes eight hexadecimal digits"},
      {{"seal", "GOOD.TXT", "X.TXT", "--key", "1234567G"},
       "bad key \"1234567G\": it takes eight hexadecimal digits"},
      {{"seal", "GOOD.TXT", "X.TXT", "--key"}, "seal: --key needs eight hexadecimal digits"},
      {{"unseal", "GOOD.TXT", "NO/DIR/X.TXT"},
       "NO/DIR/X.TXT: cannot write: No such file or directory"},
      {{"seal", "GOOD.TXT", "GOOD.TXT/X.TXT"},
       "GOOD.TXT/X.TXT: cannot make its folder: Not a directory"},
      {{"seal", "GOOD.TXT"}, "seal takes IN and OUT (try vellumor-tool --help)"},
      {{"code"}, "code takes one FILE (try vellumor-tool --help)"},
      {{"frob"}, "unknown command \"frob\" (try vellumor-tool --help)"},
      // The first word of "save show" alone names the command it begins.
      {{"save", "GAME.TSG"}, "\"save\" is save show FILE (try vellumor-tool --help)"},
  };
  for (const Case& c : cases) {
    const auto run = Tool(dir, c.args);
    EXPECT_EQ(run.exit_code, 2) << c.message;
    EXPECT_EQ(run.err, "vellumor-tool: " + c.message + "\n");
    EXPECT_EQ(run.out, "") << c.message;
  }
  // Several cases name X.TXT as their output; a refused command must not leave even an empty file
  // there.
  EXPECT_FALSE(dir.Exists("X.TXT"));
}

TEST(Tool, SealMakesTheFolderOfItsOutputAndMayBeQuiet) {
  TempDir dir;
  dir.Write("PLAIN.TXT", kPlain);
  const auto seal = Tool(dir, {"seal", "PLAIN.TXT", "sealed/for/players/GAME.TXT", "--quiet"});
  // Three nested folders are made on the way, and --quiet drops the line with the code. Running
  // the code command afterwards shows that the quiet file was sealed all the same.
  EXPECT_EQ(seal.exit_code, 0) << seal.err;
  EXPECT_EQ(seal.out, "");
  ASSERT_TRUE(dir.Exists("sealed/for/players/GAME.TXT"));
  const auto code = Tool(dir, {"code", "sealed/for/players/GAME.TXT"});
  EXPECT_EQ(code.exit_code, 0) << code.out;
}

TEST(Tool, VersionAndTheStarterGameInTheHelp) {
  TempDir dir;
  const auto version = Tool(dir, {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "vellumor-tool " VELLUMOR_VERSION "\n");
  // The starter game's command heads the help, once.
  const std::string help = Tool(dir, {"--help"}).out;
  const std::string line = "\n  new DIR [--title T]\n";
  // The first line indented by two spaces must be the one for new; the search after it starts one
  // character further on, so it finds only a second copy.
  EXPECT_EQ(help.find(line), help.find("\n  ")) << help;
  EXPECT_EQ(help.find(line, help.find(line) + 1), std::string::npos);
}

TEST(Tool, Help) {
  TempDir dir;
  const auto help = Tool(dir, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* line : {"  seal IN OUT [--key HEX8] [--quiet] [--encoding E] [--code-page N]\n",
                           "  unseal IN OUT [--utf8] [--code-page N]\n", "  code FILE\n"}) {
    EXPECT_NE(help.out.find(line), std::string::npos) << line;
  }
  // Without arguments the same help goes to the error output with exit code 2, as a call that
  // asked for nothing counts as a mistake.
  const auto bare = Tool(dir, {});
  EXPECT_EQ(bare.exit_code, 2);
  EXPECT_EQ(bare.err, help.out);
}

}  // namespace
}  // namespace vellumor
