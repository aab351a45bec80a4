// web GAME_DIR [OUT_DIR] [--title T] [--force] [--zip FILE]: the game as a web page that plays
// in a browser, from a web server or straight from the folder (file://), and as a zip of it.
#include <algorithm>
#include <array>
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
#include "tools/quiet_front_end.h"

namespace vellumor::tool {
namespace {

namespace fs = std::filesystem;

// The page's own files, made by the build: the module holds the engine and the effects program.
constexpr const char* kKitFiles[] = {"index.html", "page.js", "service-worker.js", "icon.svg",
                                     "vellumor-engine.js"};
// The files the tool writes for the game: its files, and the manifest that names it.
constexpr const char* kGameScript = "game.js";
constexpr const char* kManifest = "manifest.webmanifest";
constexpr const char* kScriptMark = "// Written by vellumor-tool web";
constexpr const char* kTitleMark = "@TITLE@";
// Saved games in a game folder are the author's own, and the scratch file of a save that did
// not finish is nobody's: the page leaves them out, and each player's saves stay in their own
// browser.
constexpr const char* kSaveExtension = ".TSG";
constexpr const char* kNoPage = "; no page written";

struct WebOptions {
  std::string title;
  bool force = false;
  std::string zip;
  std::vector<std::string> folders;
};

WebOptions ParseWebOptions(const Arguments& arguments) {
  WebOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "--title" || word == "--zip") {
      if (i + 1 == arguments.size())
        throw ToolError(word + " needs " + (word == "--zip" ? "a file name" : "a title"));
      (word == "--title" ? options.title : options.zip) = arguments[++i];
    } else if (word == "--force") {
      options.force = true;
    } else if (word.rfind("--", 0) == 0) {
      throw ToolError("web: unknown option " + word);
    } else {
      options.folders.push_back(word);
    }
  }
  const size_t wanted = options.zip.empty() ? 2 : options.folders.size() == 1 ? 1 : 2;
  if (options.folders.size() != wanted) {
    throw ToolError(
        "web takes GAME_DIR and OUT_DIR, or GAME_DIR and --zip FILE (try vellumor-tool --help)");
  }
  return options;
}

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

// The game text file as SETUP.INI names it (the engine's TextFileName); the current directory
// is the game folder.
std::string TextFileName() {
  QuietFrontEnd front_end{Key{Key::Kind::EndOfInput}};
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

// The page as files: names and bytes, index.html first.
using PageFiles = std::vector<std::pair<std::string, std::string>>;

std::string Manifest(const std::string& title) {
  return "{\n  \"name\": " + JsonString(title) + ",\n  \"short_name\": " + JsonString(title) +
         ",\n  \"start_url\": \"index.html\",\n  \"scope\": \"./\",\n"
         "  \"display\": \"standalone\",\n  \"background_color\": \"#000000\",\n"
         "  \"theme_color\": \"#000000\",\n"
         "  \"icons\": [{\"src\": \"icon.svg\", \"sizes\": \"any\", \"type\": "
         "\"image/svg+xml\"}]\n}\n";
}

// The game's files as the page holds them; the game text in its code page, as the engine reads
// it (tools/source_text.h).
std::vector<std::string> GameFileContents(const fs::path& root,
                                          const std::vector<std::string>& game_files) {
  std::vector<std::string> contents;
  for (size_t i = 0; i < game_files.size(); ++i) {
    const std::string& name = game_files[i];
    std::string bytes = ReadBytes(root / name);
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
  return contents;
}

// The page keeps the game's saves under its own address, the text file's name and the title;
// `folder` names the store of the pages that kept them by the folder's name alone, which the
// page may take over once.
std::string GameScript(const fs::path& root, const std::vector<std::string>& game_files,
                       const std::string& title, const std::string& folder_name) {
  const std::vector<std::string> contents = GameFileContents(root, game_files);
  std::string script = std::string(kScriptMark) + ": the game's files.\nwindow.VELLUMOR_GAME = {\n";
  script += "  textFile: " + ScriptString(game_files[1]) + ",\n";
  script += "  title: " + ScriptString(title) + ",\n";
  script += "  folder: " + ScriptString(folder_name) + ",\n  files: {\n";
  for (size_t i = 0; i < game_files.size(); ++i) {
    script += "    " + ScriptString(game_files[i]) + ": \"" + Base64(contents[i]) + "\",\n";
  }
  script += "  },\n};\n";
  return script;
}

PageFiles MakePage(const fs::path& kit, const fs::path& root,
                   const std::vector<std::string>& game_files, const std::string& title,
                   const std::string& folder_name) {
  PageFiles page;
  std::string html = ReadBytes(kit / "index.html");
  const size_t mark = html.find(kTitleMark);
  if (mark != std::string::npos)
    html.replace(mark, std::string(kTitleMark).size(), HtmlText(title));
  page.emplace_back("index.html", html);
  for (const char* file : kKitFiles) {
    if (std::string_view(file) != "index.html") page.emplace_back(file, ReadBytes(kit / file));
  }
  page.emplace_back(kManifest, Manifest(title));
  page.emplace_back(kGameScript, GameScript(root, game_files, title, folder_name));
  return page;
}

// What of `out_dir` is not a page that this tool wrote, which a new page replaces: a folder
// that holds the page's files alone, its game.js the tool's.
std::vector<std::string> OthersIn(const fs::path& out_dir, const PageFiles& page) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(out_dir, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::ifstream script(out_dir / kGameScript, std::ios::binary);
  std::string opening(std::string_view(kScriptMark).size(), '\0');
  const bool ours = script &&
                    script.read(opening.data(), static_cast<std::streamsize>(opening.size())) &&
                    opening == kScriptMark;
  std::vector<std::string> others;
  for (const std::string& name : names) {
    const bool page_file =
        std::any_of(page.begin(), page.end(), [&](const auto& file) { return file.first == name; });
    if (!ours || !page_file) others.push_back(name);
  }
  return others;
}

// CRC-32 (the polynomial of zip and PNG), for the zip's entries.
uint32_t Crc32(const std::string& bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) crc = table[(crc ^ static_cast<uint8_t>(c)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void Put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8 & 0xFF);
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// The page as a zip (stored, each file at its root), as game hosts take a web game; the files'
// time is 1 January 1980, so that the same page makes the same zip.
std::string Zip(const PageFiles& page) {
  constexpr uint32_t kDosDate = (0 << 9) | (1 << 5) | 1;
  std::string out;
  std::string directory;
  for (const auto& [name, bytes] : page) {
    if (bytes.size() >= 0xFFFFFFFFu || out.size() >= 0xFFFFFFFFu) {
      throw ToolError(name + ": too large for a zip" + kNoPage);
    }
    const uint32_t crc = Crc32(bytes);
    const auto size = static_cast<uint32_t>(bytes.size());
    const auto offset = static_cast<uint32_t>(out.size());
    const auto name_length = static_cast<uint32_t>(name.size());
    Put32(out, 0x04034B50);  // local file header
    Put16(out, 20);          // version needed: 2.0
    Put16(out, 1 << 11);     // the name in UTF-8
    Put16(out, 0);           // stored
    Put16(out, 0);
    Put16(out, kDosDate);
    Put32(out, crc);
    Put32(out, size);
    Put32(out, size);
    Put16(out, name_length);
    Put16(out, 0);
    out += name;
    out += bytes;
    Put32(directory, 0x02014B50);  // central directory header
    Put16(directory, 20);
    Put16(directory, 20);
    Put16(directory, 1 << 11);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, kDosDate);
    Put32(directory, crc);
    Put32(directory, size);
    Put32(directory, size);
    Put16(directory, name_length);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0);
    Put32(directory, 0);
    Put32(directory, offset);
    directory += name;
  }
  const auto directory_offset = static_cast<uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054B50);  // end of central directory
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(page.size()));
  Put16(out, static_cast<uint32_t>(page.size()));
  Put32(out, static_cast<uint32_t>(directory.size()));
  Put32(out, directory_offset);
  Put16(out, 0);
  return out;
}

// A game text file that is not sealed plays, but not as players should get it.
void TellIfNotSealed(const fs::path& root, const std::string& text_file) {
  GameFile file;
  try {
    file = ReadGameFile((root / text_file).string());
  } catch (const ToolError& error) {
    std::printf("note: %s is no sealed game text file (%s)\n", text_file.c_str(), error.what());
    return;
  }
  std::vector<std::string> reasons;
  if (file.key == GameKey{}) reasons.emplace_back("it is plain text that players can read");
  if (file.stored_code == 0xFFFFFFFFu) {
    reasons.emplace_back(
        "its integrity code is FFFFFFFF, so the game shows the code and waits for a key at every "
        "start");
  } else if (file.stored_code != file.computed_code) {
    reasons.emplace_back(
        "its integrity code does not fit its text, so the game warns that it was modified");
  }
  if (reasons.empty()) return;
  std::printf("note: %s is not sealed: %s (vellumor-tool seal seals it)\n", text_file.c_str(),
              Listed(reasons, " and ").c_str());
}

int RunWeb(const Arguments& arguments) {
  const WebOptions options = ParseWebOptions(arguments);
  const std::string& game_dir = options.folders[0];
  if (!fs::is_directory(game_dir)) throw ToolError(game_dir + ": not a folder");
  const fs::path root = fs::canonical(game_dir);
  const std::optional<fs::path> out_dir =
      options.folders.size() == 2 ? std::optional(fs::absolute(options.folders[1])) : std::nullopt;
  const std::optional<fs::path> zip =
      options.zip.empty() ? std::nullopt : std::optional(fs::absolute(options.zip));
  const fs::path kit = KitDirectory();

  // The game's files are found as the engine finds them, from inside the game folder.
  std::error_code error;
  fs::current_path(root, error);
  if (error) throw ToolError(game_dir + ": cannot change into it: " + error.message());
  const std::vector<std::string> game_files = GameFiles(root, game_dir);

  const std::string folder_name = root.filename().string();
  const std::string title = !options.title.empty() ? options.title
                            : folder_name.empty()  ? "Vellumor"
                                                   : folder_name;
  const PageFiles page = MakePage(kit, root, game_files, title, folder_name);

  // Nothing of the author's is written over without --force.
  if (out_dir && fs::exists(*out_dir, error)) {
    if (!fs::is_directory(*out_dir, error))
      throw ToolError(options.folders[1] + ": not a folder" + kNoPage);
    const std::vector<std::string> others = OthersIn(*out_dir, page);
    if (!others.empty() && !options.force) {
      throw ToolError(options.folders[1] + " holds files of its own (" + Listed(others, ", ") +
                      "); --force writes the page among them" + kNoPage);
    }
  }
  if (zip && fs::exists(*zip, error) && !options.force) {
    throw ToolError(options.zip + ": is there already; --force writes over it" + kNoPage);
  }

  TellLeftOut(root, game_files);
  TellIfNotSealed(root, game_files[1]);
  if (out_dir) {
    fs::create_directories(*out_dir, error);
    if (!fs::is_directory(*out_dir)) throw ToolError(options.folders[1] + ": cannot be made");
    for (const auto& [name, bytes] : page) WriteHostFile((*out_dir / name).string(), bytes);
    std::printf("%s: %s put in; open %s in a browser\n", out_dir->string().c_str(),
                Listed(game_files, " and ").c_str(), (*out_dir / "index.html").string().c_str());
  }
  if (zip) {
    if (zip->has_parent_path()) fs::create_directories(zip->parent_path(), error);
    WriteHostFile(zip->string(), Zip(page));
    std::printf("%s: %s put in; the page as a zip with index.html at its root, for game hosts\n",
                zip->string().c_str(), Listed(game_files, " and ").c_str());
  }
  return kExitOk;
}

}  // namespace

const Command& WebCommand() {
  static const Command command{
      "web", "GAME_DIR OUT_DIR [--title T] [--force] [--zip FILE]",
      "Writes the game of GAME_DIR into OUT_DIR as a web page (index.html, its script, the\n"
      "engine's module, game.js with the game's files, and for web servers a manifest and a\n"
      "service worker that make it installable and playable offline) that plays from any web\n"
      "server or straight from the folder. The title is the game folder's name unless --title\n"
      "gives one. The page holds SETUP.INI and the game text file it names, each a regular file\n"
      "inside GAME_DIR (a link leading out of it is refused), and lists them; everything else\n"
      "stays out and is named, saved games (.TSG) too: each player keeps their own in the\n"
      "browser. A game text file that is not sealed is named. OUT_DIR that holds other files\n"
      "than an earlier page is refused unless --force. --zip FILE writes the page as a zip\n"
      "with index.html at its root (for itch.io and like hosts); OUT_DIR may then be left out.\n",
      RunWeb};
  return command;
}

}  // namespace vellumor::tool
