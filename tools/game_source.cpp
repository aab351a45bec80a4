/*
 * Reads game folders and turns UTF-8 game texts into the code page of the game, leaning on the
 * engine's own routines. ReadGameSetup lets the engine read SETUP.INI, and the file name and code
 * page it finds steer CopyGameFolder and CodePageFor. Both conversions go through ToCodePage and
 * hand its problems back as lines, leaving it to the caller whether they are fatal. ReadGameSetup
 * changes the current directory of the whole process while it runs, so no other thread may resolve
 * relative paths meanwhile.
 */
#include "tools/game_source.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "engine/engine.h"
#include "platform/host_services/environment.h"
#include "tools/game_file.h"
#include "tools/game_text.h"

namespace vellumor::tool {
namespace {

namespace fs = std::filesystem;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A plain game text begins with "TEXT" (behind a byte order mark, which the conversion drops);
// a sealed one is enciphered.
bool StartsPlain(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Three bytes for the mark and four for the word. A shorter file lowers gcount, and one that
  // cannot be opened leaves it 0, so the answer is then false.
  char head[7] = {};
  in.read(head, sizeof head);
  std::string_view bytes(head, static_cast<size_t>(in.gcount()));
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return bytes.substr(0, 4) == "TEXT";
}

}  // namespace

GameFile ReadGameSource(const std::string& path, uint16_t code_page, SourceEncoding encoding,
                        const std::string& shown_name, std::vector<std::string>& problems) {
  GameFile file = ReadGameFile(path);
  CodePageText converted = ToCodePage(file.plain, code_page, encoding);
  // Without a conversion the file as first read is the answer, and `problems` stays as it was.
  if (!converted.from_utf8) return file;
  for (const SourceProblem& problem : converted.problems) {
    problems.push_back(ProblemLine(shown_name, problem));
  }
  // The code of the converted text, computed by the engine's routine from a file of it.
  const auto folder = MakeScratchFolder("/tmp/vellumor-source-");
  if (!folder) throw ToolError("cannot make a scratch directory");
  const fs::path scratch = fs::path(*folder) / "GAME.TXT";
  std::error_code error;
  try {
    WriteHostFile(scratch.string(), converted.bytes);
    file = ReadGameFile(scratch.string());
  } catch (...) {
    // The error code form does not replace the exception in flight with a file system error of its
    // own.
    fs::remove_all(*folder, error);
    throw;
  }
  fs::remove_all(*folder, error);
  return file;
}

GameSetup ReadGameSetup(const fs::path& folder) {
  GameSetup setup;
  if (FindInFolder(folder, "SETUP.INI").empty()) return setup;
  std::error_code error;
  const fs::path previous = fs::current_path(error);
  // The engine is run from inside the folder; when the process cannot enter it, the defaults go
  // back.
  fs::current_path(folder, error);
  if (error) return setup;
  {
    // The inner block ends the engine before the directory is changed back. Declared last, it goes
    // first, while the Pc and the reports it was given still exist.
    QuietFrontEnd front_end;
    Pc pc(front_end);
    NoReports reports;
    Engine e(pc, &reports);
    e.settings.InitSetupIni();
    setup.text_file = reinterpret_cast<const char*>(e.settings.TextFileName.data());
    setup.code_page = e.settings.CodePage;
  }
  fs::current_path(previous, error);
  return setup;
}

std::string ReadHostBytes(const fs::path& path) {
  // Read at once into a string of the file's size: a game text may be large, and is held once.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw ToolError(path.string() + ": cannot be read");
  const std::streamoff size = in.tellg();
  // The stream was opened at its end, so tellg gives the size. A failed tellg gives -1, which the
  // clamp keeps from becoming a huge length.
  std::string bytes(static_cast<size_t>(std::max<std::streamoff>(size, 0)), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!in) throw ToolError(path.string() + ": cannot be read");
  return bytes;
}

fs::path FindInFolder(const fs::path& folder, const std::string& dos_name) {
  std::error_code error;
  const std::string wanted = Upper(dos_name);
  fs::path found;
  // An exact spelling wins at once; otherwise the first entry that matches in upper case is kept.
  // A folder that cannot be opened yields no entries and so an empty path.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name == dos_name) return entry.path();
    if (found.empty() && Upper(name) == wanted) found = entry.path();
  }
  return found;
}

FolderCopy CopyGameFolder(const fs::path& from, const fs::path& to, SourceEncoding encoding) {
  FolderCopy copy;
  const GameSetup setup = ReadGameSetup(from);
  // Found by iterating the same `from` as the loop below, so its path can be compared directly
  // with each entry's.
  const fs::path text = setup.text_file.empty() ? fs::path() : FindInFolder(from, setup.text_file);
  for (const auto& entry : fs::directory_iterator(from)) {
    if (!entry.is_regular_file()) continue;
    const fs::path target = to / entry.path().filename();
    // Copied as it stands: every file but the game text; a sealed game text, which is in its
    // code page already; and one of ASCII alone, the same in every encoding.
    if (text.empty() || entry.path() != text || !StartsPlain(entry.path()) ||
        !GameText::OfFile(entry.path().string()).HasHighBytes()) {
      // Throws when the target exists already, so `to` has to be a fresh folder.
      fs::copy_file(entry.path(), target);
      continue;
    }
    CodePageText converted = ToCodePage(ReadHostBytes(entry.path()), setup.code_page, encoding);
    for (const SourceProblem& problem : converted.problems) {
      copy.problems.push_back(ProblemLine(entry.path().filename().string(), problem));
    }
    copy.converted = converted.from_utf8;
    WriteHostFile(target.string(), converted.bytes);
  }
  return copy;
}

bool TakeSourceOption(const std::vector<std::string>& arguments, size_t& i,
                      SourceOptions& options) {
  // Bound before `i` moves, so it still names the option, not its value, in the loop's second
  // round.
  const std::string& argument = arguments[i];
  std::string value;
  std::string name;
  for (const char* option : {"--encoding", "--code-page"}) {
    if (argument == option) {
      if (i + 1 == arguments.size()) throw ToolError(argument + " needs a value");
      name = option;
      value = arguments[++i];
    } else if (argument.rfind(std::string(option) + "=", 0) == 0) {
      name = option;
      // For "--code-page=852" the name has 11 characters, and the value starts at 12, behind the
      // "=".
      value = argument.substr(name.size() + 1);
    }
  }
  if (name.empty()) return false;
  if (name == "--encoding") {
    options.encoding = ParseEncoding(value);
  } else if (value == "437" || value == "852" || value == "867") {
    options.code_page = static_cast<uint16_t>(std::stoi(value));
  } else {
    throw ToolError("--code-page takes 437, 852 or 867, not \"" + value + "\"");
  }
  return true;
}

uint16_t CodePageFor(const std::string& path, const SourceOptions& options) {
  if (options.code_page != 0) return options.code_page;
  fs::path folder = fs::path(path).parent_path();
  // A bare file name has no parent path; its SETUP.INI is then looked for in the current
  // directory.
  if (folder.empty()) folder = ".";
  return ReadGameSetup(folder).code_page;
}

}  // namespace vellumor::tool
