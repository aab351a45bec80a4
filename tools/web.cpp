// web GAME_DIR OUT_DIR [--title T]: the game as a web page that plays in a browser, from a web
// server or straight from the folder (file://).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/json/json.h"
#include "tools/command.h"
#include "tools/game_file.h"

namespace vellumor::tool {
namespace {

namespace fs = std::filesystem;

// The page's own files, made by the build: the module holds the engine and the effects program.
constexpr const char* kKitFiles[] = {"index.html", "page.js", "vellumor-engine.js"};
constexpr const char* kTitleMark = "@TITLE@";
// Files of a game folder that are no part of the game: its saved games and the scratch file of
// a save that did not finish stay with the player who made them.
constexpr const char* kSaveExtension = ".TSG";

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError(path.string() + ": cannot be read");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

// The folder with the page's files: beside the tool as installed (share/vellumor/web), which
// the build tree mirrors, or where VELLUMOR_WEB_KIT says.
fs::path KitDirectory() {
  std::vector<fs::path> candidates;
  if (const char* kit = std::getenv("VELLUMOR_WEB_KIT"); kit != nullptr && *kit != '\0') {
    candidates.emplace_back(kit);
  }
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (!error) candidates.push_back(exe.parent_path().parent_path() / "share" / "vellumor" / "web");
  for (const auto& folder : candidates) {
    bool complete = true;
    for (const char* file : kKitFiles) complete = complete && fs::is_regular_file(folder / file);
    if (complete) return folder;
  }
  throw ToolError(
      "the web page's files are missing (share/vellumor/web beside the tool; a build with "
      "Emscripten makes them, or set VELLUMOR_WEB_KIT)");
}

std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) {
      group = group << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0);
    }
    for (size_t k = 0; k < 4; ++k) {
      text += k <= n ? kDigits[group >> (18 - 6 * k) & 0x3F] : '=';
    }
  }
  return text;
}

// A JavaScript string literal that is safe inside a page's script: the JSON string, with '<'
// escaped too, so that no "</script>" can end the script early.
std::string ScriptString(const std::string& text) {
  std::string out;
  for (const char c : JsonString(text)) {
    if (c == '<') {
      out += "\\u003c";
    } else {
      out += c;
    }
  }
  return out;
}

std::string HtmlText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

int RunWeb(const Arguments& arguments) {
  std::string title;
  std::vector<std::string> folders;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--title") {
      if (i + 1 == arguments.size()) throw ToolError("--title needs a title");
      title = arguments[++i];
    } else {
      folders.push_back(arguments[i]);
    }
  }
  if (folders.size() != 2) {
    throw ToolError("web takes GAME_DIR and OUT_DIR (try vellumor-tool --help)");
  }
  const fs::path game_dir = folders[0];
  const fs::path out_dir = folders[1];
  if (!fs::is_directory(game_dir)) throw ToolError(game_dir.string() + ": not a folder");

  // The game's files by their DOS names; a folder without SETUP.INI is no game.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(game_dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = Upper(entry.path().filename().string());
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, kSaveExtension) == 0) continue;
    if (name == "SAVEGAME.$$$") continue;
    files[entry.path().filename().string()] = ReadBytes(entry.path());
  }
  bool has_setup = false;
  for (const auto& [name, bytes] : files) has_setup = has_setup || Upper(name) == "SETUP.INI";
  if (!has_setup) throw ToolError(game_dir.string() + ": no SETUP.INI, so no game");

  std::error_code error;
  const fs::path canonical = fs::weakly_canonical(game_dir, error);
  const std::string folder_name = (error ? game_dir : canonical).filename().string();
  if (title.empty()) title = folder_name.empty() ? "Vellumor" : folder_name;
  const fs::path kit = KitDirectory();

  fs::create_directories(out_dir, error);
  if (!fs::is_directory(out_dir)) throw ToolError(out_dir.string() + ": cannot be made");
  std::string page = ReadBytes(kit / "index.html");
  const size_t mark = page.find(kTitleMark);
  if (mark != std::string::npos)
    page.replace(mark, std::string(kTitleMark).size(), HtmlText(title));
  WriteHostFile((out_dir / "index.html").string(), page);
  for (const char* file : {"page.js", "vellumor-engine.js"}) {
    WriteHostFile((out_dir / file).string(), ReadBytes(kit / file));
  }

  // The saved games of the page are kept per game folder name, so that two games on one site
  // keep theirs apart.
  std::string script =
      "// Written by vellumor-tool web: the game's files.\nwindow.VELLUMOR_GAME = {\n";
  script += "  id: " + ScriptString(folder_name) + ",\n";
  script += "  title: " + ScriptString(title) + ",\n  files: {\n";
  for (const auto& [name, bytes] : files) {
    script += "    " + ScriptString(name) + ": \"" + Base64(bytes) + "\",\n";
  }
  script += "  },\n};\n";
  WriteHostFile((out_dir / "game.js").string(), script);
  std::printf("%s: %zu game files; open %s in a browser\n", out_dir.string().c_str(), files.size(),
              (out_dir / "index.html").string().c_str());
  return kExitOk;
}

}  // namespace

const Command& WebCommand() {
  static const Command command{
      "web", "GAME_DIR OUT_DIR [--title T]",
      "Writes the game of GAME_DIR into OUT_DIR as a web page (index.html, its script, the\n"
      "engine's module and game.js with the game's files) that plays from any web server or\n"
      "straight from the folder. The title is the game folder's name unless --title gives one.\n"
      "Saved games (.TSG) stay out; the page keeps its own in the browser.\n",
      RunWeb};
  return command;
}

}  // namespace vellumor::tool
