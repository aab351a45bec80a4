// The paths that the notes on a game's files name: the full path of a DOS name in the current
// directory, and the folder that `vellumor ARG` plays, by the letters as std::filesystem would
// put them.
#include "platform/launch/game_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/pc/dos_names.h"
#include "tests/support/fake_pc.h"

namespace vellumor {
namespace {

using testing::TempDir;

TEST(GameFolderTest, APathInTheCurrentDirectoryIsNormalAsTheFilesystemLibraryMakesIt) {
  TempDir dir;
  std::filesystem::create_directories("sub/deeper");
  dir.Write("game.txt", "");
  dir.Write("sub/deeper/x.txt", "");
  const char* names[] = {"GAME.TXT",
                         "game.txt",
                         "MISSING.TXT",
                         "SUB\\..\\GAME.TXT",
                         "sub/./deeper/X.TXT",
                         "..\\X.TXT",
                         "../../../../up",
                         "/etc/../tmp/x",
                         "SUB\\\\DEEPER",
                         ".\\GAME.TXT",
                         "sub/deeper/../../game.txt"};
  for (const char* name : names) {
    const auto found = FindHostPath(name);
    const std::string expected =
        (std::filesystem::current_path() / (found ? *found : std::string(name)))
            .lexically_normal()
            .string();
    EXPECT_EQ(PathInCurrentDirectory(name), expected) << name;
  }
}

TEST(GameFolderTest, AGameIsTheFolderOrTheFolderOfAGameFileThatHoldsASetupIni) {
  TempDir dir;
  std::filesystem::create_directories("game/inner");
  std::filesystem::create_directories("empty");
  dir.Write("game/setup.ini", "SETUPINI\r\n");
  // A game text's header, plain and enciphered ("TEXTFILE" XOR 01 02 03 04).
  dir.Write("game/GAME.TXT", "TEXTFILE00000000\r\n");
  dir.Write("game/SEALED.TXT", "UG[PGKOA");
  dir.Write("game/README.TXT", "TEXTBOOK and more");
  dir.Write("game/SHORT.TXT", "TEXT");
  dir.Write("lone.txt", "TEXTFILE");
  struct Case {
    const char* argument;
    const char* folder;
    const char* error;
  };
  const Case cases[] = {
      {"game", "game", ""},
      {"GAME/", "game", ""},
      {"game/GAME.TXT", "game", ""},
      {"game//SETUP.INI", "game", ""},
      {"game/sealed.txt", "game", ""},
      {"game/README.TXT", nullptr,
       "game/README.TXT is neither a SETUP.INI nor a game text file, so it names no game"},
      {"game/SHORT.TXT", nullptr, "game/SHORT.TXT is neither a SETUP.INI nor a game text file"},
      {dir.path().c_str(), nullptr, "has no SETUP.INI, so it holds no game"},
      {"lone.txt", nullptr, "the folder . has no SETUP.INI, so it holds no game"},
      {"game/inner", nullptr, "the folder game/inner has no SETUP.INI, so it holds no game"},
      {"nowhere/x", nullptr, "nowhere/x: there is no such file or folder"},
  };
  for (const Case& c : cases) {
    const GameFolder game = FindGameFolder(c.argument);
    if (c.folder != nullptr) {
      EXPECT_EQ(game.folder, c.folder) << c.argument;
      EXPECT_EQ(game.error, "") << c.argument;
    } else {
      EXPECT_EQ(game.folder, "") << c.argument;
      EXPECT_NE(game.error.find(c.error), std::string::npos) << c.argument << ": " << game.error;
    }
  }
}

}  // namespace
}  // namespace vellumor
