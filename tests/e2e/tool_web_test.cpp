// vellumor-tool web: a game folder as a web page. The page's own files come from a kit folder
// (VELLUMOR_WEB_KIT), here a small stand-in, so that the command is tested without Emscripten.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"

namespace vellumor {
namespace {

using testing::RunProgram;
using testing::TempDir;

// Keeps kit, game and output in separate folders, so a file found in the site was put there by the
// command and not by the test's setup.
struct WebFolders {
  TempDir kit;
  TempDir game;
  TempDir out;
  WebFolders() {
    // The page refers to game.js, which the kit doesn't hold: the command has to generate it from
    // the game folder.
    kit.Write("index.html", "<title>@TITLE@</title><script src=\"game.js\"></script>");
    kit.Write("page.js", "// page\n");
    kit.Write("vellumor-engine.js", "// module\n");
  }
  testing::RunResult Web(const std::vector<std::string>& extra) const {
    // The site folder doesn't exist before the first run, so the command must create it. Extra
    // options follow the two folders.
    std::vector<std::string> args{"web", game.path(), out.path() + "/site"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProgram("vellumor-tool", args, game.path(), "", {{"VELLUMOR_WEB_KIT", kit.path()}});
  }
};

TEST(ToolWeb, WritesThePageWithTheGamesFilesButNotItsSaves) {
  WebFolders folders;
  folders.game.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  // The length is given because the text holds a zero byte, at which a plain C string would end
  // after TEXT. The eight bytes also include 0xFF, which is not valid UTF-8.
  folders.game.Write("GAME.TXT", std::string("TEXT\0\xFF<\"", 8));
  folders.game.Write("OLD.TSG", "a saved game");
  folders.game.Write("SAVEGAME.$$$", "a save cut short");
  const auto run = folders.Web({"--title", "Tom & \"Jerry\" <3"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string site = folders.out.path() + "/site/";
  for (const char* file : {"index.html", "page.js", "vellumor-engine.js", "game.js"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(site + file)) << file;
  }
  const auto read = [&](const std::string& name) { return folders.out.Read("site/" + name); };
  EXPECT_EQ(read("index.html"),
            "<title>Tom &amp; &quot;Jerry&quot; &lt;3</title><script src=\"game.js\"></script>");
  EXPECT_EQ(read("vellumor-engine.js"), "// module\n");
  const std::string script = read("game.js");
  // Base64 of the files, byte for byte; the title as a string that cannot end the script.
  EXPECT_NE(script.find("\"SETUP.INI\": \"U0VUVVBJTkkNCkZJTEU9R0FNRS5UWFQNCg==\""),
            std::string::npos)
      << script;
  // Eight bytes make two full groups of three and a rest of two, hence the single = at the end.
  // The group 54 00 FF becomes VAD/, which shows that the zero byte and 0xFF survive.
  EXPECT_NE(script.find("\"GAME.TXT\": \"VEVYVAD/PCI=\""), std::string::npos) << script;
  EXPECT_NE(script.find("title: \"Tom & \\\"Jerry\\\" \\u003c3\""), std::string::npos) << script;
  EXPECT_EQ(script.find("OLD.TSG"), std::string::npos);
  EXPECT_EQ(script.find("SAVEGAME"), std::string::npos);
}

TEST(ToolWeb, TheTitleIsTheFoldersNameAndAFolderWithoutSetupIsRefused) {
  WebFolders folders;
  // A SETUP.INI without a FILE line is enough here, as the command succeeds without a game text.
  folders.game.Write("SETUP.INI", "SETUPINI\r\n");
  ASSERT_EQ(folders.Web({}).exit_code, 0);
  // The name is expected in the page unescaped, so the temporary folder's name must not contain
  // characters that HTML escapes.
  const std::string name = std::filesystem::path(folders.game.path()).filename().string();
  const std::string page = folders.out.Read("site/index.html");
  EXPECT_NE(page.find("<title>" + name + "</title>"), std::string::npos) << page;

  // A second set of folders is needed because the first game folder already has a SETUP.INI. A
  // game text alone doesn't make a folder a game.
  WebFolders empty;
  empty.game.Write("GAME.TXT", "TEXTFILE");
  const auto refused = empty.Web({});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.err, "vellumor-tool: " + empty.game.path() + ": no SETUP.INI, so no game\n");
  EXPECT_EQ(empty.Web({"--title"}).exit_code, 2);
}

}  // namespace
}  // namespace vellumor
