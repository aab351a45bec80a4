// web GAME_DIR OUT_DIR [--title T]: the game as a web page that plays in a browser, from a web
// server or straight from the folder (file://).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/engine.h"
#include "platform/json/json.h"
#include "platform/pc/dos_names.h"
#include "tools/command.h"
#include "tools/game_file.h"
#include "tools/game_source.h"

namespace vellumor::tool {
namespace {

namespace fs = std::filesystem;

// The page's own files, made by the build: the module holds the engine and the effects program.
constexpr const char* kKitFiles[] = {"index.html", "page.js", "vellumor-engine.js"};
constexpr const char* kTitleMark = "@TITLE@";
// Saved games in a game folder are the author's own, and the scratch file of a save that did
// not finish is nobody's: the page leaves them out, and each player's saves stay in their own
// browser.
constexpr const char* kSaveExtension = ".TSG";
constexpr const char* kNoPage = "; no page written";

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

// The engine's reading of SETUP.INI, on a PC that shows nothing: a report that stops the game
// stops the page too; the others leave the game playable and are `check`'s business.
class SetupReports : public ReportPolicy {
 public:
  void Report(Engine&, const char*, const char* what, uint16_t severity, ReportCause) override {
    if (severity == 0) return;
    const std::string said = "the engine says \"" + std::string(what) + "\"";
    if (std::string_view(what) == "No file specification in SETUP.INI.") {
      throw ToolError("SETUP.INI names no game text file (" + said + ")" + kNoPage);
    }
    throw ToolError("SETUP.INI: " + said + kNoPage);
  }
};

class SilentFrontEnd : public FrontEnd {
 public:
  void ShowOutput(std::string_view, const TextScreen&) override {}
  Key WaitKey() override { return Key{Key::Kind::EndOfInput}; }
  void Tone(int, int) override {}
  void Delay(int) override {}
};

// The game text file as SETUP.INI names it (the engine's TextFileName); the current directory
// is the game folder.
std::string TextFileName() {
  SilentFrontEnd front_end;
  Pc pc(front_end);
  SetupReports reports;
  Engine e(pc, &reports);
  e.settings.InitSetupIni();
  const auto& name = e.settings.TextFileName;
  return {reinterpret_cast<const char*>(name.data()),
          strnlen(reinterpret_cast<const char*>(name.data()), name.size())};
}

bool Inside(const fs::path& folder, const fs::path& path) {
  const fs::path relative = path.lexically_relative(folder);
  return !relative.empty() && relative != "." && *relative.begin() != "..";
}

// A link of the folder `root` that leads out of it, or nothing. `entry` is a path in the folder.
std::optional<std::string> LinkOut(const fs::path& root, const fs::path& entry) {
  std::error_code error;
  if (!fs::is_symlink(entry, error)) return std::nullopt;
  const fs::path target = fs::weakly_canonical(entry, error);
  if (!error && Inside(root, target)) return std::nullopt;
  return fs::read_symlink(entry, error).string();
}

// The game file at the host path `host` (relative to the game folder `root`, the current
// directory): its name in the page, once it is sure to be a regular file inside the folder,
// also where links lead.
std::string GameFileName(const fs::path& root, const std::string& host) {
  const fs::path relative = fs::path(host).lexically_normal();
  fs::path walked;
  for (const auto& part : relative) {
    walked /= part;
    if (const auto target = LinkOut(root, root / walked)) {
      throw ToolError(walked.string() + ": a link leading out of the game folder (to " + *target +
                      ")" + kNoPage);
    }
  }
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(root / relative, error);
  if (error || !Inside(root, resolved)) {
    throw ToolError(relative.string() + ": outside the game folder" + kNoPage);
  }
  if (!fs::is_regular_file(resolved, error)) {
    throw ToolError(relative.string() + ": not a file" + kNoPage);
  }
  return relative.generic_string();
}

// What the page puts in: SETUP.INI and the game text file that it names, by their names in the
// folder. The program that "EXTEXE=" names stays out: the page runs its own title and finale and
// can start no other program.
std::vector<std::string> GameFiles(const fs::path& root, const std::string& game_dir) {
  const auto setup = FindHostPath("SETUP.INI");
  if (!setup) throw ToolError(game_dir + ": no SETUP.INI, so no game");
  std::vector<std::string> names{GameFileName(root, *setup)};
  const std::string text_file = TextFileName();
  const auto text = FindHostPath(text_file);
  if (!text) {
    throw ToolError("SETUP.INI: FILE=" + text_file +
                    " names a file that is not in the game folder" + kNoPage);
  }
  const fs::path named = fs::path(*text).lexically_normal();
  if (named.is_absolute() || named.empty() || *named.begin() == "..") {
    throw ToolError("SETUP.INI: FILE=" + text_file + " names a file outside the game folder" +
                    kNoPage);
  }
  names.push_back(GameFileName(root, *text));
  return names;
}

bool IsSaveFile(const std::string& name) {
  const std::string upper = Upper(name);
  return (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, kSaveExtension) == 0) ||
         upper == "SAVEGAME.$$$" || upper == "TSGSAVE.$$$";
}

std::string Listed(const std::vector<std::string>& names, const char* between) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? between : ", ";
    text += names[i];
  }
  return text;
}

// Says what of the folder stays out of the page: a link leading out of it by name on the
// error output, the rest in two lists.
void TellLeftOut(const fs::path& root, const std::vector<std::string>& game_files) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(root, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> others;
  std::vector<std::string> saves;
  for (const std::string& name : names) {
    // A folder that holds a game file is the game's.
    const bool game_file =
        std::any_of(game_files.begin(), game_files.end(),
                    [&](const std::string& file) { return *fs::path(file).begin() == name; });
    if (game_file) continue;
    if (const auto target = LinkOut(root, root / name)) {
      std::fprintf(stderr,
                   "vellumor-tool: %s: a link leading out of the game folder (to %s), left out\n",
                   name.c_str(), target->c_str());
    } else if (IsSaveFile(name)) {
      saves.push_back(name);
    } else {
      others.push_back(fs::is_directory(root / name, error) ? name + "/" : name);
    }
  }
  if (!others.empty()) {
    std::printf("left out, as the game does not read them: %s\n", Listed(others, ", ").c_str());
  }
  if (!saves.empty()) {
    std::printf("saved games left out (each player keeps their own in the browser): %s\n",
                Listed(saves, ", ").c_str());
  }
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
  if (!fs::is_directory(folders[0])) throw ToolError(folders[0] + ": not a folder");
  const fs::path root = fs::canonical(folders[0]);
  const fs::path out_dir = fs::absolute(folders[1]);
  const fs::path kit = KitDirectory();

  // The game's files are found as the engine finds them, from inside the game folder.
  std::error_code error;
  fs::current_path(root, error);
  if (error) throw ToolError(folders[0] + ": cannot change into it: " + error.message());
  const std::vector<std::string> game_files = GameFiles(root, folders[0]);
  TellLeftOut(root, game_files);

  const std::string folder_name = root.filename().string();
  if (title.empty()) title = folder_name.empty() ? "Vellumor" : folder_name;

  std::vector<std::string> contents;
  for (size_t i = 0; i < game_files.size(); ++i) {
    const std::string& name = game_files[i];
    std::string bytes = ReadBytes(root / name);
    // The game text goes in in its code page, as the engine reads it (tools/source_text.h).
    const bool plain = bytes.compare(0, 4, "TEXT") == 0 || bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    if (i == 1 && plain) {
      CodePageText text =
          ToCodePage(std::move(bytes), ReadGameSetup(root).code_page, SourceEncoding::Auto);
      if (!text.problems.empty()) {
        for (const SourceProblem& problem : text.problems) {
          std::fprintf(stderr, "%s\n", ProblemLine(name, problem).c_str());
        }
        throw ToolError(name + ": letters that the game's code page lacks (above)" + kNoPage);
      }
      bytes = std::move(text.bytes);
    }
    contents.push_back(std::move(bytes));
  }

  fs::create_directories(out_dir, error);
  if (!fs::is_directory(out_dir)) throw ToolError(folders[1] + ": cannot be made");
  std::string page = ReadBytes(kit / "index.html");
  const size_t mark = page.find(kTitleMark);
  if (mark != std::string::npos)
    page.replace(mark, std::string(kTitleMark).size(), HtmlText(title));
  WriteHostFile((out_dir / "index.html").string(), page);
  for (const char* file : {"page.js", "vellumor-engine.js"}) {
    WriteHostFile((out_dir / file).string(), ReadBytes(kit / file));
  }

  // The page keeps the game's saves under its own address, the text file's name and the
  // title; `folder` names the store of the pages that kept them by the folder's name alone,
  // which the page may take over once.
  std::string script =
      "// Written by vellumor-tool web: the game's files.\nwindow.VELLUMOR_GAME = {\n";
  script += "  textFile: " + ScriptString(game_files[1]) + ",\n";
  script += "  title: " + ScriptString(title) + ",\n";
  script += "  folder: " + ScriptString(folder_name) + ",\n  files: {\n";
  for (size_t i = 0; i < game_files.size(); ++i) {
    script += "    " + ScriptString(game_files[i]) + ": \"" + Base64(contents[i]) + "\",\n";
  }
  script += "  },\n};\n";
  WriteHostFile((out_dir / "game.js").string(), script);
  std::printf("%s: %s put in; open %s in a browser\n", out_dir.string().c_str(),
              Listed(game_files, " and ").c_str(), (out_dir / "index.html").string().c_str());
  return kExitOk;
}

}  // namespace

const Command& WebCommand() {
  static const Command command{
      "web", "GAME_DIR OUT_DIR [--title T]",
      "Writes the game of GAME_DIR into OUT_DIR as a web page (index.html, its script, the\n"
      "engine's module and game.js with the game's files) that plays from any web server or\n"
      "straight from the folder. The title is the game folder's name unless --title gives one.\n"
      "The page holds SETUP.INI and the game text file it names, each a regular file inside\n"
      "GAME_DIR (a link leading out of it is refused), and lists them; everything else stays\n"
      "out and is named, saved games (.TSG) too: each player keeps their own in the browser.\n",
      RunWeb};
  return command;
}

}  // namespace vellumor::tool
