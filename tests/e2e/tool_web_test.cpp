// vellumor-tool web: a game folder as a web page. The page's own files come from a kit folder
// (VELLUMOR_WEB_KIT), here a small stand-in, so that the command is tested without Emscripten.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"

namespace vellumor {
namespace {

namespace fs = std::filesystem;
using testing::RunProgram;
using testing::TempDir;

// The names of the files that game.js holds, as its lines `    "NAME": "BASE64",` give them.
std::set<std::string> PageFiles(const std::string& script) {
  // The script is read as text, line by line, so this depends on the exact indentation the tool
  // writes. A script without the files section gives an empty set.
  std::set<std::string> names;
  const std::string opening = "  files: {\n";
  const size_t files = script.find(opening);
  if (files == std::string::npos) return names;
  // Entries are indented by four spaces; the first line indented by less ends the list. In `
  // "GAME.TXT": "...` the name starts at column 5, behind the opening quote, and the next quote
  // stands at column 13, which leaves the eight characters of the name.
  for (size_t at = files + opening.size(); script.compare(at, 4, "    ") == 0;) {
    const size_t end = script.find('\n', at);
    const size_t quote = script.find('"', at + 5);
    names.insert(script.substr(at + 5, quote - at - 5));
    at = end + 1;
  }
  return names;
}

// Three scratch folders for one run: the kit the page is copied from, the game, and a place for
// the output. The kit has no game.js, because the tool makes that one from the game's files.
// Keeping the output apart from the game means a second run doesn't find the first page among the
// game's files.
struct WebFolders {
  TempDir kit;
  TempDir game;
  TempDir out;
  WebFolders() {
    kit.Write("index.html", "<title>@TITLE@</title><script src=\"game.js\"></script>");
    kit.Write("page.js", "// page\n");
    kit.Write("service-worker.js", "// worker\n");
    kit.Write("icon.svg", "<svg/>");
    kit.Write("vellumor-engine.js", "// module\n");
  }
  // Runs the tool on the whole game folder with the page going to "site" in the output folder.
  // That subfolder doesn't exist before the first run, so the tool has to make it; later runs of
  // the same fixture meet the earlier page there. Extra arguments follow the two folders.
  testing::RunResult Web(const std::vector<std::string>& extra) const {
    std::vector<std::string> args{"web", game.path(), out.path() + "/site"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProgram("vellumor-tool", args, game.path(), "", {{"VELLUMOR_WEB_KIT", kit.path()}});
  }
};

TEST(ToolWeb, WritesThePageWithTheGamesFilesButNotItsSaves) {
  WebFolders folders;
  folders.game.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  // The length is given because the text has a null byte in the middle; without it the string
  // would end after "TEXT". The null, the byte FFh and the quote also show that the contents go in
  // as bytes and not as text.
  folders.game.Write("GAME.TXT", std::string("TEXT\0\xFF<\"", 8));
  folders.game.Write("OLD.TSG", "a saved game");
  folders.game.Write("SAVEGAME.$$$", "a save cut short");
  // The title has characters that need different treatment in the two files it goes into: HTML
  // entities in index.html, a quoted script string in game.js.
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
  EXPECT_NE(script.find("\"GAME.TXT\": \"VEVYVAD/PCI=\""), std::string::npos) << script;
  EXPECT_NE(script.find("title: \"Tom & \\\"Jerry\\\" \\u003c3\""), std::string::npos) << script;
  EXPECT_EQ(script.find("OLD.TSG"), std::string::npos);
  EXPECT_EQ(script.find("SAVEGAME"), std::string::npos);
}

// A game text in UTF-8 goes into the page in its code page, as the engine reads it; a letter the
// code page lacks writes no page.
TEST(ToolWeb, AGameTextInUtf8GoesInInItsCodePage) {
  WebFolders folders;
  folders.game.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  // The two UTF-8 bytes of the last letter become one in the page, so 11 bytes on disk are 10 in
  // game.js.
  folders.game.Write("GAME.TXT", "TEXT(caf\xC3\xA9)");
  const auto run = folders.Web({});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // "TEXT(caf" and the 82h of code page 437's é.
  EXPECT_NE(folders.out.Read("site/game.js").find("\"GAME.TXT\": \"VEVYVChjYWaCKQ==\""),
            std::string::npos);
  // The message counts columns from 1 in letters: "TEXT(" takes the first five, so the odd one is
  // at 1:6.
  folders.game.Write("GAME.TXT", "TEXT(\xC5\x99)");  // ř: not in code page 437
  const auto refused = folders.Web({});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(
      refused.err.find("GAME.TXT:1:6: the letter '\xC5\x99' (U+0159) is not in code page 437"),
      std::string::npos)
      << refused.err;
}

TEST(ToolWeb, TheTitleIsTheFoldersNameAndAFolderWithoutSetupIsRefused) {
  WebFolders folders;
  folders.game.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  folders.game.Write("GAME.TXT", "TEXTFILE");
  ASSERT_EQ(folders.Web({}).exit_code, 0);
  // With no --title the last part of the folder's path is the title. The scratch folder's name is
  // made up at run time, so the test takes it from the path.
  const std::string name = std::filesystem::path(folders.game.path()).filename().string();
  const std::string page = folders.out.Read("site/index.html");
  EXPECT_NE(page.find("<title>" + name + "</title>"), std::string::npos) << page;

  // A game text alone doesn't make a game folder: it is SETUP.INI that names the text file, so its
  // absence is reported before anything else.
  WebFolders empty;
  empty.game.Write("GAME.TXT", "TEXTFILE");
  const auto refused = empty.Web({});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.err, "vellumor-tool: " + empty.game.path() + ": no SETUP.INI, so no game\n");
  EXPECT_EQ(empty.Web({"--title"}).exit_code, 2);
}

// A game folder among other files: the folder `tinygame` in a scratch folder that also holds
// files the page must never see.
struct GameAmongOthers {
  WebFolders folders;
  std::string place = folders.game.path();
  std::string game = place + "/tinygame";
  GameAmongOthers() { fs::create_directory(game); }
  void Write(const std::string& name, const std::string& bytes) const {
    folders.game.Write("tinygame/" + name, bytes);
  }
  // Passes the subfolder as the game and runs from the folder above it, so WebFolders::Web, which
  // takes the whole scratch folder as the game, can't be used here.
  testing::RunResult Web() const {
    return RunProgram("vellumor-tool", {"web", game, folders.out.path() + "/site"}, place, "",
                      {{"VELLUMOR_WEB_KIT", folders.kit.path()}});
  }
  std::string Site(const std::string& name) const { return folders.out.Read("site/" + name); }
};

TEST(ToolWeb, ThePageHoldsOnlyTheGamesFilesAndNamesTheLinksLeadingOut) {
  GameAmongOthers g;
  // The setting and the name on disk differ in case. The tool has to match them regardless of case
  // as the engine does, and the page then keeps the name as it is on disk, Game.Txt.
  g.Write("SETUP.INI", "SETUPINI\r\nfile=game.txt\r\n");  // the engine reads it as GAME.TXT
  g.Write("Game.Txt", "TEXTFILE the game");
  g.folders.game.Write("secret.txt", "OUTSIDE-RELATIVE");
  g.folders.game.Write("shadow", "OUTSIDE-ABSOLUTE");
  // One link is relative and one absolute, since both forms can lead out. A relative target counts
  // from the folder of the link, so "../secret.txt" is the file beside tinygame.
  fs::create_symlink("../secret.txt", g.game + "/notes.txt");
  fs::create_symlink(g.place + "/shadow", g.game + "/SHADOW");
  g.Write("draft-notes.txt", "STRAY-FILE");
  g.Write("OLD.TSG", "a saved game of the author's");

  const auto run = g.Web();
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string script = g.Site("game.js");
  EXPECT_EQ(PageFiles(script), (std::set<std::string>{"SETUP.INI", "Game.Txt"})) << script;
  for (const char* file : {"index.html", "page.js", "vellumor-engine.js", "game.js"}) {
    const std::string bytes = g.Site(file);
    // The files stand in game.js as Base64, where a plain search would miss them, so the list has
    // encoded beginnings next to the plain words. The plain ones cover names and text copied as
    // they are.
    for (const char* secret : {"OUTSIDE", "T1VUU0lER", "STRAY", "U1RSQVk", "author"}) {
      EXPECT_EQ(bytes.find(secret), std::string::npos) << file << " holds " << secret;
    }
  }
  // Links that the game doesn't need are only reported, and the run still succeeds. Each target is
  // shown as the link holds it, absolute or relative, and SHADOW comes before notes.txt because
  // capitals sort before small letters in byte order.
  EXPECT_EQ(run.err, "vellumor-tool: SHADOW: a link leading out of the game folder (to " + g.place +
                         "/shadow), left out\n"
                         "vellumor-tool: notes.txt: a link leading out of the game folder (to "
                         "../secret.txt), left out\n");
  const std::string site = g.folders.out.path() + "/site";
  EXPECT_EQ(run.out,
            "left out, as the game does not read them: draft-notes.txt\n"
            "saved games left out (each player keeps their own in the browser): "
            "OLD.TSG\n"
            "note: Game.Txt is not sealed: it is plain text that players can read and its "
            "integrity code does not fit its text, so the game warns that it was modified "
            "(vellumor-tool seal seals it)\n" +
                site + ": SETUP.INI and Game.Txt put in; open " + site +
                "/index.html in a browser\n");
}

// A game file that leads out of the folder, or that is not there, is no page.
TEST(ToolWeb, AGameFileOutsideTheFolderOrMissingWritesNoPage) {
  // One way for a game to be unusable. An error may hold "@" for the scratch folder, whose path
  // isn't known when the table is built.
  struct Case {
    const char* what;
    const char* setup;                                 // SETUP.INI; none: a link (below)
    std::function<void(const GameAmongOthers&)> make;  // the rest of the folder
    std::string error;                                 // behind "vellumor-tool: "
  };
  const std::vector<Case> cases = {
      {"SETUP.INI is a link leading out", nullptr,
       [](const GameAmongOthers& g) {
         // The file outside is a good SETUP.INI and the game text is in place, so the link itself
         // is the only ground for refusing.
         g.folders.game.Write("setup.ini", "SETUPINI\r\nFILE=GAME.TXT\r\n");
         fs::create_symlink("../setup.ini", g.game + "/SETUP.INI");
         g.Write("GAME.TXT", "TEXTFILE");
       },
       "SETUP.INI: a link leading out of the game folder (to ../setup.ini); no page written"},
      {"the text file is a link leading out", "SETUPINI\r\nFILE=GAME.TXT\r\n",
       [](const GameAmongOthers& g) {
         // OUTSIDE.TXT and its like do exist beside the folder in these cases, which tells a
         // refusal for leading out from one for a file that isn't there.
         g.folders.game.Write("outside.txt", "TEXTFILE");
         fs::create_symlink(g.place + "/outside.txt", g.game + "/GAME.TXT");
       },
       "GAME.TXT: a link leading out of the game folder (to @/outside.txt); no page written"},
      {"FILE= names a file beside the folder", "SETUPINI\r\nFILE=..\\OUTSIDE.TXT\r\n",
       [](const GameAmongOthers& g) { g.folders.game.Write("OUTSIDE.TXT", "TEXTFILE"); },
       "SETUP.INI: FILE=..\\OUTSIDE.TXT names a file outside the game folder; no page written"},
      {"FILE= names a missing file", "SETUPINI\r\nFILE=GAME.TXT\r\n", [](const GameAmongOthers&) {},
       "SETUP.INI: FILE=GAME.TXT names a file that is not in the game folder; no page written"},
      {"FILE= names a folder", "SETUPINI\r\nFILE=GAME.TXT\r\n",
       [](const GameAmongOthers& g) { fs::create_directory(g.game + "/GAME.TXT"); },
       "GAME.TXT: not a file; no page written"},
      {"no FILE=", "SETUPINI\r\nSOUND=ON\r\n", [](const GameAmongOthers&) {},
       "SETUP.INI names no game text file (the engine says \"No file specification in "
       "SETUP.INI.\"); no page written"},
  };
  for (const Case& c : cases) {
    GameAmongOthers g;
    // SETUP.INI is written before `make` runs; the first case leaves it out so that `make` can put
    // a link under that name instead.
    if (c.setup != nullptr) g.Write("SETUP.INI", c.setup);
    c.make(g);
    const auto run = g.Web();
    std::string error = c.error;
    if (const size_t at = error.find('@'); at != std::string::npos) error.replace(at, 1, g.place);
    EXPECT_EQ(run.exit_code, 2) << c.what;
    EXPECT_EQ(run.err, "vellumor-tool: " + error + "\n") << c.what;
    // game.js is what carries the game's files, so its absence shows that the run stopped before
    // any of them reached the page.
    EXPECT_FALSE(fs::exists(g.folders.out.path() + "/site/game.js")) << c.what;
  }
}

// Links that stay inside the folder are followed, and a text file may stand in a subfolder;
// game.js names the text file and the folder, by which the page keeps the game's saves.
TEST(ToolWeb, LinksInsideTheFolderAndATextFileInASubfolderAreTaken) {
  GameAmongOthers g;
  // FILE= uses a DOS path with a backslash and capitals, while the folder on disk is "data". The
  // page names the file with a forward slash and the case found on disk: "data/GAME.TXT".
  g.Write("SETUP.INI", "SETUPINI\r\nFILE=DATA\\GAME.TXT\r\n");
  fs::create_directory(g.game + "/data");
  g.Write("data/version-2.txt", "TEXTFILE two");
  // The target is relative to the link's own folder, so it stays within the game. The page holds
  // the target's bytes under the name of the link, and version-2.txt doesn't appear as a file of
  // its own. Unlike a link leading out, this one gives no message.
  fs::create_symlink("version-2.txt", g.game + "/data/GAME.TXT");
  const auto run = g.Web();
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string script = g.Site("game.js");
  EXPECT_EQ(PageFiles(script), (std::set<std::string>{"SETUP.INI", "data/GAME.TXT"})) << script;
  EXPECT_NE(script.find("\"data/GAME.TXT\": \"VEVYVEZJTEUgdHdv\""), std::string::npos) << script;
  EXPECT_NE(script.find("  textFile: \"data/GAME.TXT\",\n"), std::string::npos) << script;
  EXPECT_NE(script.find("  title: \"tinygame\",\n"), std::string::npos) << script;
  EXPECT_NE(script.find("  folder: \"tinygame\",\n"), std::string::npos) << script;
  EXPECT_EQ(run.err, "");
}

// A starter game of `vellumor-tool new` in `parent`/tiny, sealed when `sealed`.
void StarterGame(const std::string& parent, bool sealed) {
  // An ASSERT here leaves only this helper, not the test that called it, and it needs a function
  // returning void. A caller therefore goes on after a failed set-up, and its own checks then fail
  // as well.
  const std::string folder = parent + "/tiny";
  ASSERT_EQ(RunProgram("vellumor-tool", {"new", folder, "--title", "Tiny"}, parent, "").exit_code,
            0);
  if (!sealed) return;
  // The new game's text is moved aside so that the sealed one can take the name SETUP.INI points
  // to. The plain copy is removed at the end, which leaves the folder with the same file names as
  // an unsealed starter game.
  fs::rename(folder + "/GAME.TXT", folder + "/PLAIN.TXT");
  ASSERT_EQ(RunProgram("vellumor-tool",
                       {"seal", folder + "/PLAIN.TXT", folder + "/GAME.TXT", "--quiet"}, folder, "")
                .exit_code,
            0);
  fs::remove(folder + "/PLAIN.TXT");
}

TEST(ToolWeb, AGameThatIsNotSealedIsNamed) {
  // The same game is tried both ways, so that sealing is the only difference between a run with
  // the note and one without.
  for (const bool sealed : {false, true}) {
    WebFolders folders;
    StarterGame(folders.game.path(), sealed);
    const auto run = RunProgram(
        "vellumor-tool", {"web", folders.game.path() + "/tiny", folders.out.path() + "/site"},
        folders.game.path(), "", {{"VELLUMOR_WEB_KIT", folders.kit.path()}});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string note =
        "note: GAME.TXT is not sealed: it is plain text that players can read and its integrity "
        "code is FFFFFFFF, so the game shows the code and waits for a key at every start "
        "(vellumor-tool seal seals it)\n";
    // Comparing with !sealed checks both directions in one line: the note must be there for the
    // plain game and absent for the sealed one. The next check looks for "note:" alone, so that a
    // sealed game gets no other note either.
    EXPECT_EQ(run.out.find(note) != std::string::npos, !sealed) << run.out;
    EXPECT_EQ(run.out.find("note:") != std::string::npos, !sealed) << run.out;
  }
}

// OUT_DIR: empty, or an earlier page, is written; one that holds files of its own only with
// --force, which leaves them there.
TEST(ToolWeb, AnOutDirWithFilesOfItsOwnIsRefusedUnlessForced) {
  WebFolders folders;
  folders.game.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  folders.game.Write("GAME.TXT", "TEXTFILEFFFFFFFF");
  // The first run fills the folder and the second finds only files of a page there, so it may
  // replace them without --force.
  ASSERT_EQ(folders.Web({}).exit_code, 0);
  EXPECT_EQ(folders.Web({"--title", "Again"}).exit_code, 0) << "an earlier page is replaced";
  EXPECT_NE(folders.out.Read("site/index.html").find("Again"), std::string::npos);

  folders.out.Write("site/style.css", "body {}");
  folders.out.Write("site/about.html", "mine");
  const auto refused = folders.Web({"--title", "Third"});
  EXPECT_EQ(refused.exit_code, 2);
  // The files that stand in the way are named in order of name, not in the order they were
  // written, and the page's own files aren't among them.
  EXPECT_EQ(refused.err, "vellumor-tool: " + folders.out.path() +
                             "/site holds files of its own (about.html, style.css); --force "
                             "writes the page among them; no page written\n");
  // The refusal comes before any writing: the index.html of the second run is still there with its
  // title.
  EXPECT_EQ(folders.out.Read("site/index.html").find("Third"), std::string::npos);

  const auto forced = folders.Web({"--title", "Third", "--force"});
  ASSERT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_NE(folders.out.Read("site/index.html").find("Third"), std::string::npos);
  EXPECT_EQ(folders.out.Read("site/about.html"), "mine");

  // Someone's own index.html, without the tool's game.js, is theirs too.
  WebFolders site;
  site.game.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  site.game.Write("GAME.TXT", "TEXTFILEFFFFFFFF");
  // The folder is made by hand here, as no run of the tool comes before it.
  fs::create_directory(site.out.path() + "/site");
  site.out.Write("site/index.html", "my home page");
  EXPECT_EQ(site.Web({}).exit_code, 2);
  EXPECT_EQ(site.out.Read("site/index.html"), "my home page");
}

// Zip files store numbers with the lowest byte first, so the bytes 50 4B 03 04 read as 0x04034B50.
// The cast to uint8_t matters where char is signed: without it a byte of 80h or more would be
// extended with ones and spoil the higher bytes.
uint32_t Read32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
  return value;
}

// Two zero bytes behind the two that are read make the upper half zero, so Read32 can do the work:
// 07 00 becomes 07 00 00 00, which is 7.
uint32_t Read16(const std::string& bytes, size_t at) {
  return Read32(bytes.substr(at, 2) + std::string(2, '\0'), 0);
}

// Reads the zip by hand at the fixed offsets of the format, with no zip library. The zip and the
// folder come from two separate runs and are compared byte for byte, so the page must not depend
// on when or how it is written.
TEST(ToolWeb, TheZipHoldsThePageWithIndexHtmlAtItsRoot) {
  WebFolders folders;
  folders.game.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
  folders.game.Write("GAME.TXT", "TEXTFILEFFFFFFFF");
  const std::string zip_path = folders.out.path() + "/game.zip";
  const auto run = RunProgram("vellumor-tool", {"web", folders.game.path(), "--zip", zip_path},
                              folders.game.path(), "", {{"VELLUMOR_WEB_KIT", folders.kit.path()}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The folder's page, to compare the zip's files with.
  ASSERT_EQ(folders.Web({}).exit_code, 0);
  const std::string zip = folders.out.Read("game.zip");
  // Each local entry: stored, its CRC-32 that of its bytes, its bytes the page's file.
  std::vector<std::string> names;
  size_t at = 0;
  // Each local entry begins with this signature; the first other value ends the walk, and `at` is
  // then where the central directory should start.
  while (Read32(zip, at) == 0x04034B50) {
    // Method 0 means stored without compression, so the size field is also the number of bytes to
    // compare, and they can be taken from the zip as they are.
    EXPECT_EQ(Read16(zip, at + 8), 0u) << "stored";
    const uint32_t crc = Read32(zip, at + 14);
    const uint32_t size = Read32(zip, at + 18);
    const uint32_t name_length = Read16(zip, at + 26);
    // The fixed part of a local header takes 30 bytes, followed by the name and then the data. The
    // walk counts on entries without an extra field: "page.js" with its 8 bytes of content takes
    // 30 + 7 + 8 = 45.
    const std::string name = zip.substr(at + 30, name_length);
    const std::string bytes = zip.substr(at + 30 + name_length, size);
    // CRC-32 worked out bit by bit, lowest bit first: it starts with all ones and is inverted at
    // the end. 0u - (check & 1) is all ones when the lowest bit is set and zero otherwise, so the
    // polynomial is applied only in the first case.
    uint32_t check = 0xFFFFFFFFu;
    for (const char c : bytes) {
      check ^= static_cast<uint8_t>(c);
      for (int k = 0; k < 8; ++k) check = (check >> 1) ^ (0xEDB88320u & (0u - (check & 1)));
    }
    EXPECT_EQ(crc, ~check) << name;
    EXPECT_EQ(bytes, folders.out.Read("site/" + name)) << name;
    names.push_back(name);
    at += 30 + name_length + size;
  }
  // The order counts as well as the names. The manifest and game.js are not in the kit; the tool
  // makes them itself.
  EXPECT_EQ(names,
            (std::vector<std::string>{"index.html", "page.js", "service-worker.js", "icon.svg",
                                      "vellumor-engine.js", "manifest.webmanifest", "game.js"}));
  // The central directory and its end close the file.
  ASSERT_EQ(Read32(zip, at), 0x02014B50u);
  // The closing record takes 22 bytes when the zip has no comment, so it is found by counting back
  // from the end. It must give the number of entries and the place of the central directory, which
  // is where the walk stopped.
  const size_t end = zip.size() - 22;
  EXPECT_EQ(Read32(zip, end), 0x06054B50u);
  EXPECT_EQ(Read16(zip, end + 10), names.size());
  EXPECT_EQ(Read32(zip, end + 16), at);
  // A zip that is there already is the author's.
  EXPECT_EQ(RunProgram("vellumor-tool", {"web", folders.game.path(), "--zip", zip_path},
                       folders.game.path(), "", {{"VELLUMOR_WEB_KIT", folders.kit.path()}})
                .exit_code,
            2);
  const std::string manifest = folders.out.Read("site/manifest.webmanifest");
  // The start address is relative, so it holds wherever the page's folder is put on a server.
  EXPECT_NE(manifest.find("\"start_url\": \"index.html\""), std::string::npos) << manifest;
}

}  // namespace
}  // namespace vellumor
