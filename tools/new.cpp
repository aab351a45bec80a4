// new DIR [--title T]: a starter game that checks clean and plays, for an author to change.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/command.h"
#include "tools/game_file.h"
#include "tools/source_text.h"

namespace vellumor::tool {
namespace {

// The game text, one line a string; "$TITLE" stands for the title. Written with CR LF, as DOS
// wrote text files.
constexpr const char* kStarterGame[] = {
    "TEXTFILEFFFFFFFF",
    "$TITLE: a starter game made by vellumor-tool new. Change everything.",
    "Notes may stand here, above the first section, as long as they hold no square brackets.",
    "",
    "[INFO]",
    "NAME=($TITLE)",
    "STARTPOSITION=GARDEN",
    "DIR=(Your saved games:)",
    "DIRNO=(There are no saved games yet.)",
    "DELOK=(The saved game is deleted.)",
    "DELMISS=(There is no saved game of that name.)",
    "DELBAD=(The saved game could not be deleted.)",
    "SAVEOK=(The game is saved.)",
    "SAVENENC=(The game is saved as plain text.)",
    "SAVEBAD=(The game could not be saved.)",
    "LOADOK=(The saved game is loaded.)",
    "LOADMISS=(There is no saved game of that name.)",
    "LOADBAD=(That saved game does not belong to this game.)",
    "QSMISS=(Save the game with SAVE and a name first. QUICKSAVE then saves it again.)",
    "DOSMSG=(Type EXIT to come back to the game.)",
    "DOSBAD=(The command shell could not be started.)",
    "UNDOOK=(Your last move is taken back.)",
    "UNDOMISS=(There is nothing to take back.)",
    "REDOOK=(The move is made again.)",
    "REDOMISS=(There is nothing to make again.)",
    "RESUMED=(You are back where you left off. Type RESTART to begin again.)",
    "EXIT=(Thank you for playing $TITLE.)",
    "EXITWIN=(You have won $TITLE. Thank you for playing.)",
    "",
    "[VARIABLES]",
    "HAVE_KEY=0",
    "DOOR_OPEN=0",
    "",
    "[EQUALWORDS]",
    "NORTH=N=GO NORTH;",
    "SOUTH=S=GO SOUTH;",
    "EAST=E=GO EAST;",
    "WEST=W=GO WEST;",
    "TAKE=GET=PICK UP;",
    "EXAMINE=X=LOOK AT;",
    "INVENTORY=I=INV;",
    "KEY=THE KEY=THE IRON KEY=IRON KEY;",
    "DOOR=THE DOOR;",
    "",
    "[FKEYS]",
    "F1=HELP!",
    "F2=LOOK!",
    "F3=INVENTORY!",
    "F5=TAKE ;",
    "",
    "[FIRSTDO]",
    "HELP: M (Type what you want to do: NORTH or N, TAKE KEY, OPEN DOOR. F1 shows this help, F2 "
    "looks around, F3 lists what you carry. UNDO takes a move back, REDO makes it again. SAVE, "
    "LOAD and EXIT "
    "work as everywhere.)",
    "INVENTORY: M (You carry\\?(HAVE_KEY)( an iron key)\\?(!HAVE_KEY)( nothing).)",
    "LOOK,L: ;",
    "",
    "[LASTDO]",
    "NORTH,SOUTH,EAST,WEST,UP,DOWN: M (You cannot go that way.)",
    "TAKE .: M (You cannot take that.)",
    ": ;",
    ".: M (Nothing happens. F1 shows what you can do.)",
    "",
    "[GARDEN]",
    "{ M (THE GARDEN\\0\\0An overgrown garden behind a locked house. A shed stands to the east, "
    "and the house door is to the north.) }",
    "EAST: GO SHED",
    "NORTH: IF (DOOR_OPEN) GO HOUSE ELSE M (The door is shut.)",
    "OPEN DOOR: IF (DOOR_OPEN) M (It is open.) ELSE IF (HAVE_KEY) { LET DOOR_OPEN = 1 M (The "
    "iron key turns, and the door swings open.) } ELSE M (The door is locked.)",
    "EXAMINE DOOR: M (A heavy oak door with an iron lock.)",
    "",
    "[SHED]",
    "{ M (THE SHED\\0\\0Tools, sacks and spiders.\\?(!HAVE_KEY)( An iron key hangs on a nail.) "
    "The garden is to the west.) }",
    "WEST: GO GARDEN",
    "TAKE KEY: IF (HAVE_KEY) M (You have it already.) ELSE { LET HAVE_KEY = 1 M (Taken.) }",
    "EXAMINE KEY: M (A large iron key, cold and rusty.)",
    "",
    "[HOUSE]",
    "{ M (THE HOUSE\\0\\0Home at last, warm and dry.) WIN }",
};

std::string WithTitle(std::string line, const std::string& title) {
  for (size_t at = line.find("$TITLE"); at != std::string::npos; at = line.find("$TITLE", at)) {
    line.replace(at, 6, title);
    at += title.size();
  }
  return line;
}

// The characters that a text in parentheses takes as they are.
void CheckTitle(const std::string& title) {
  if (title.empty()) throw ToolError("new: the title is empty");
  for (const char c : title) {
    if (std::string("()[]{}\\`~").find(c) != std::string::npos ||
        static_cast<unsigned char>(c) < 32) {
      throw ToolError("new: the title may not hold the character '" + std::string(1, c) +
                      "', which texts use for their markup");
    }
  }
}

// The accent marks of texts: the letter they make, the plain letter and the mark, and whether
// code page 437 has it (852 and 867 have them all).
struct Marked {
  const char* letter;  // UTF-8
  const char* markup;
  bool in_437;
};
constexpr Marked kMarked[] = {
    {"\u00E1", "a`", true},  {"\u00E9", "e`", true},  {"\u00ED", "i`", true},
    {"\u00F3", "o`", true},  {"\u00FA", "u`", true},  {"\u00C9", "E`", true},
    {"\u00FD", "y`", false}, {"\u00C1", "A`", false}, {"\u00CD", "I`", false},
    {"\u00D3", "O`", false}, {"\u00DA", "U`", false}, {"\u00DD", "Y`", false},
    {"\u010D", "c~", false}, {"\u010F", "d~", false}, {"\u011B", "e~", false},
    {"\u0148", "n~", false}, {"\u0159", "r~", false}, {"\u0161", "s~", false},
    {"\u0165", "t~", false}, {"\u016F", "u~", false}, {"\u017E", "z~", false},
    {"\u010C", "C~", false}, {"\u010E", "D~", false}, {"\u011A", "E~", false},
    {"\u0147", "N~", false}, {"\u0158", "R~", false}, {"\u0160", "S~", false},
    {"\u0164", "T~", false}, {"\u016E", "U~", false}, {"\u017D", "Z~", false},
};

// The title as a text of `code_page`: accented letters as their marks where the page has them,
// other letters of the page as its bytes. Nothing when a letter is missing.
std::optional<std::string> TitleIn(const std::string& title, uint16_t code_page) {
  const CodePageText bytes = ToCodePage(title, code_page, SourceEncoding::Auto);
  std::string out;
  for (size_t at = 0; at < title.size();) {
    const auto byte = static_cast<unsigned char>(title[at]);
    if (byte < 0x80) {
      out += title[at++];
      continue;
    }
    bool marked = false;
    for (const Marked& m : kMarked) {
      const std::string letter = m.letter;
      if (title.compare(at, letter.size(), letter) == 0 && (m.in_437 || code_page != 437)) {
        out += m.markup;
        at += letter.size();
        marked = true;
        break;
      }
    }
    if (marked) continue;
    size_t length = 1;
    while (at + length < title.size() &&
           (static_cast<unsigned char>(title[at + length]) & 0xC0) == 0x80) {
      ++length;
    }
    const CodePageText letter =
        ToCodePage(title.substr(at, length), code_page, SourceEncoding::Utf8);
    if (!letter.problems.empty() || !bytes.from_utf8) return std::nullopt;
    out += letter.bytes;
    at += length;
  }
  return out;
}

int RunNew(const Arguments& arguments) {
  std::string folder;
  std::string title = "My Adventure";
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--title") {
      if (i + 1 == arguments.size()) throw ToolError("new: --title needs a text");
      title = arguments[++i];
    } else if (arguments[i].rfind("--", 0) == 0) {
      throw ToolError("new: unknown option " + arguments[i]);
    } else if (folder.empty()) {
      folder = arguments[i];
    } else {
      throw ToolError("new takes one DIR (try vellumor-tool --help)");
    }
  }
  if (folder.empty()) throw ToolError("new takes DIR (try vellumor-tool --help)");
  CheckTitle(title);
  // The first code page that shows every letter of the title; 437 needs no line in SETUP.INI.
  uint16_t code_page = 0;
  std::string text_title = title;
  if (LooksLikeUtf8(title)) {
    for (const uint16_t page : {uint16_t{437}, uint16_t{852}, uint16_t{867}}) {
      if (const auto in_page = TitleIn(title, page)) {
        code_page = page;
        text_title = *in_page;
        break;
      }
    }
    if (code_page == 0) {
      const CodePageText text = ToCodePage(title, 852, SourceEncoding::Utf8);
      throw ToolError("new: the title holds a letter that no code page of the engine has (" +
                      (text.problems.empty() ? std::string("?") : text.problems[0].text) + ")");
    }
  }
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::exists(fs::path(folder) / "SETUP.INI", error) ||
      fs::exists(fs::path(folder) / "GAME.TXT", error)) {
    throw ToolError(folder + ": holds a game already (SETUP.INI or GAME.TXT); nothing written");
  }
  fs::create_directories(folder, error);
  if (error) throw ToolError(folder + ": cannot make the folder: " + error.message());

  std::string text;
  for (const char* line : kStarterGame) text += WithTitle(line, text_title) + "\r\n";
  WriteHostFile((fs::path(folder) / "GAME.TXT").string(), text);
  std::string setup = "SETUPINI\r\nFILE=GAME.TXT\r\n";
  if (code_page > 437) setup += "CODEPAGE=" + std::to_string(code_page) + "\r\n";
  WriteHostFile((fs::path(folder) / "SETUP.INI").string(), setup);
  std::printf("%s/SETUP.INI and %s/GAME.TXT written: play it with vellumor %s\n", folder.c_str(),
              folder.c_str(), folder.c_str());
  return kExitOk;
}

}  // namespace

const Command& NewCommand() {
  static const Command command{
      "new", "DIR [--title T]",
      "Writes a starter game into the folder DIR (made when missing): SETUP.INI and GAME.TXT\n"
      "with every [INFO] message, three places, synonyms and function keys. It checks clean\n"
      "and plays; change it into your own game. The title T is \"My Adventure\" by default.\n"
      "A title in UTF-8 is written with the accent marks of texts, in the first code page\n"
      "(437, 852, 867) that has its letters; SETUP.INI then names that page.\n",
      RunNew};
  return command;
}

}  // namespace vellumor::tool
