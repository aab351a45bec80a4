// The player's own folder for the saved games of a game whose folder cannot be written.
#include "platform/pc/save_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "tests/support/fake_pc.h"

namespace vellumor {
namespace {

using testing::TempDir;

// The hash covers the whole path, so two folders called demo get different saves. In the readable
// part a blank or an exclamation mark becomes an underscore; the root has no name and gives
// "game", which also goes before a leading dot.
TEST(SaveFolderTest, AGameIsNamedByItsFolderAndAHashOfItsPath) {
  struct Case {
    const char* folder;
    const char* identity;
  } cases[] = {
      {"/usr/share/vellumor/demo", "demo-8221bcf3"},
      {"/media/cdrom/demo", "demo-ff27dd50"},  // one name, another game
      {"/games/My Game!", "My_Game_-0fae91c9"},
      {"/", "game-2a0c975e"},
      {"/srv/.hidden", "game.hidden-a731040e"},
  };
  for (const Case& c : cases) EXPECT_EQ(GameIdentity(c.folder), c.identity) << c.folder;
}

// A relative XDG_DATA_HOME counts as not set, and HOME is used instead. With neither there is no
// folder, and the result is empty.
TEST(SaveFolderTest, TheDataFolderComesFromXdgDataHomeOrHome) {
  struct Case {
    const char* data_home;  // nullptr: not set
    const char* home;
    const char* folder;
  } cases[] = {
      {"/data", "/home/p", "/data/vellumor/saves/demo-8221bcf3"},
      {nullptr, "/home/p", "/home/p/.local/share/vellumor/saves/demo-8221bcf3"},
      {"relative", "/home/p", "/home/p/.local/share/vellumor/saves/demo-8221bcf3"},
      {nullptr, nullptr, ""},
  };
  // The environment belongs to the whole process, so HOME is kept here and put back after the loop
  // for the tests that follow.
  const std::string kept_home = getenv("HOME") ? getenv("HOME") : "";
  for (const Case& c : cases) {
    if (c.data_home != nullptr) {
      setenv("XDG_DATA_HOME", c.data_home, 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    if (c.home != nullptr) {
      setenv("HOME", c.home, 1);
    } else {
      unsetenv("HOME");
    }
    EXPECT_EQ(PlayerSaveFolder("/usr/share/vellumor/demo"), c.folder);
  }
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", kept_home.c_str(), 1);
}

TEST(SaveFolderTest, MakeFoldersMakesWhatIsMissingForItsOwnerAlone) {
  TempDir dir;
  const std::string deep = dir.path() + "/a/b/c";
  EXPECT_TRUE(MakeFolders(deep));
  EXPECT_TRUE(MakeFolders(deep));  // there already
  // Looks at a folder in the middle of the path: those made on the way must be closed to others as
  // well, not just the last.
  EXPECT_EQ(std::filesystem::status(dir.path() + "/a/b").permissions(),
            std::filesystem::perms::owner_all);
  // A plain file stands where a folder is needed. The caller learns the reason from errno.
  dir.Write("file", "");
  EXPECT_FALSE(MakeFolders(dir.path() + "/file/x"));
  EXPECT_EQ(errno, ENOTDIR);
}

}  // namespace
}  // namespace vellumor
