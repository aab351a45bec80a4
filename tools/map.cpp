// map GAME_DIR OUT: the game as a picture. Each place is a node with its name and the first line
// of its description; each GO of a place's scripts an arrow labelled with the commands that take
// it, dashed when a condition decides. Written as DOT text, or drawn by Graphviz's dot program as
// SVG or PNG, by the ending of OUT.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "platform/host_services/environment.h"
#include "platform/host_services/run_and_wait.h"
#include "platform/pc/code_pages.h"
#include "tools/command.h"
#include "tools/game_file.h"
#include "tools/game_outline.h"
#include "tools/game_source.h"

namespace vellumor::tool {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kAnyPlace = UINT32_MAX;  // [FIRSTDO] and [LASTDO]: a GO from every place
// Counted in bytes of the code page, with the "..." of a shortened line included.
constexpr size_t kMostFirstLine = 60;

// What the first walk learns of every place: where it leads and how it can end.
class PlaceFacts : public OutlineVisitor {
 public:
  // This walk only needs targets and endings, so it switches off the work for conditions and
  // variable names.
  PlaceFacts() {
    labels = false;
    variables = false;
  }

  // Sets `current_` for the Description and PatternLine calls that follow, so it has to come
  // before them. Sections that are neither places nor [FIRSTDO] or [LASTDO] set kNone, and Note
  // then ignores their scripts.
  void Section(const OutlineSection& section) override {
    current_ = section.kind == OutlineSection::Kind::Place ? Index(section.name) : kNone;
    if (section.kind == OutlineSection::Kind::FirstDo ||
        section.kind == OutlineSection::Kind::LastDo) {
      current_ = kAnyPlace;
    }
    // The bounds test shuts out kNone and kAnyPlace as well, since both lie far above any real
    // index.
    if (current_ < places.size() && !places[current_].defined) places[current_].defined = true;
  }
  void Description(const OutlineSection&, const OutlineScript& script) override {
    Note(script);
    if (current_ < places.size()) {
      // Kept apart from `dies` and `wins`, which Note also sets from pattern lines: here the
      // player meets the ending just by coming in.
      places[current_].dies_on_arrival = script.dies;
      places[current_].wins_on_arrival = script.wins;
    }
  }
  void PatternLine(const OutlineSection&, const OutlineLine& line) override { Note(line.script); }

  // What is known of one place name. A name that only a GO mentions gets an entry too, with
  // `defined` left false; that is how DotWriter recognises a missing place.
  struct Place {
    const std::string* name = nullptr;
    bool defined = false;
    // False until Reach has run.
    bool reached = false;
    bool way_out = false;  // a GO of its own to another place
    bool dies = false;
    bool wins = false;
    bool dies_on_arrival = false;
    bool wins_on_arrival = false;
  };
  std::vector<Place> places;
  bool any_place_goes = false;  // [FIRSTDO] or [LASTDO] holds a GO

  // Gives kNone for an unknown name, so callers compare the result with places.size() before using
  // it as an index.
  uint32_t Find(const std::string& name) const {
    const auto found = index_.find(name);
    return found == index_.end() ? kNone : found->second;
  }
  // Belongs after the whole first walk, when all edges are known, and before the nodes are drawn.
  // A start name that no section or GO mentions becomes kNone, which reaches nothing, and every
  // place is then marked unreachable.
  void Reach(const std::string& start) {
    const std::vector<bool> reached = ReachedPlaces(places.size(), Find(start), kAnyPlace, edges_);
    for (size_t i = 0; i < places.size(); ++i) places[i].reached = reached[i];
  }

  // One below kAnyPlace, so that "no place" and "any place" stay distinct in `current_`.
  static constexpr uint32_t kNone = UINT32_MAX - 1;

 private:
  // Numbers names in the order they are first met, as a section or as the target of a GO. The
  // number is the length of `places` before the entry is added, so it is also its index: the third
  // new name gets 2.
  uint32_t Index(const std::string& name) {
    const auto [it, added] = index_.emplace(name, static_cast<uint32_t>(places.size()));
    if (added) {
      places.emplace_back();
      places.back().name = &it->first;
    }
    return it->second;
  }
  void Note(const OutlineScript& script) {
    if (current_ == kNone) return;
    for (const OutlineGoTo& go : script.gotos) {
      // Index may lengthen `places` and move its entries, so places[current_] is looked up afresh
      // below; a reference taken before the loop could dangle.
      const uint32_t to = Index(go.target);
      edges_.emplace_back(current_, to);
      if (current_ == kAnyPlace) {
        any_place_goes = true;
      } else if (to != current_) {
        // A GO back to the same place does not count as a way out. `current_` is a real index
        // here, as kNone returned above and kAnyPlace took the other branch.
        places[current_].way_out = true;
      }
    }
    // An ending in [FIRSTDO] or [LASTDO] belongs to no single place and is not recorded.
    if (current_ < places.size()) {
      places[current_].dies = places[current_].dies || script.dies;
      places[current_].wins = places[current_].wins || script.wins;
    }
  }

  // The index of the place whose section is being walked, or kAnyPlace or kNone.
  uint32_t current_ = kNone;
  std::unordered_map<std::string, uint32_t> index_;
  PlaceMoves edges_;
};

// Makes a DOT string in double quotes. Callers put a real line feed where the label is to break; a
// written backslash and "n" would have its backslash doubled and show as text. A quote inside the
// text is escaped the same way, so a"b becomes "a\"b".
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";  // a line break of the label
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The text at `at` as the engine shows it at the start of the game, up to its first line break,
// in UTF-8.
std::string FirstLine(Engine& e, size_t at) {
  // Position 0 stands for "no text", both in first_text and in the result of FindKey.
  if (at == 0) return "";
  // The engine's own reader and string buffer do the work, so this moves the reader and overwrites
  // what the buffer held. The walk is not disturbed, since it reads through a GameText of its own.
  e.reader.SetTextPos(static_cast<int32_t>(at));
  e.strings.ClearStr();
  e.texts.ReadText();
  std::string bytes;
  for (uint16_t i = 0; i < e.strings.StrLen; ++i) {
    const uint8_t c = e.strings.Str[i];
    // A backslash is the line break in the engine's text, so the first line ends there.
    if (c == kEndOfText || c == '\\') break;
    bytes += static_cast<char>(c);
  }
  while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  // Shortened before the conversion, while each letter is one byte; afterwards a cut could split a
  // UTF-8 sequence. A line of 75 bytes keeps 57 and gets "...", 60 in all.
  if (bytes.size() > kMostFirstLine) bytes = bytes.substr(0, kMostFirstLine - 3) + "...";
  return CodePageToUtf8(bytes, e.settings.CodePage);
}

// The second walk writes the picture as it goes.
class DotWriter : public OutlineVisitor {
 public:
  // Expects facts from a finished first walk with Reach done, because `drawn_` gets its size from
  // them and the nodes show their results. `labels` stays on, as the arrows need the conditions.
  // The file, the facts and the engine are only referred to and must outlive the writer.
  DotWriter(std::FILE* out, const PlaceFacts& facts, Engine& e, std::string start)
      : out_(out),
        facts_(facts),
        e_(e),
        start_(std::move(start)),
        drawn_(facts.places.size(), false) {
    variables = false;
  }

  // Chooses where the arrows of the coming scripts start. An empty `from_` silences Description
  // and PatternLine, which is how sections without moves and repeated places are left out.
  void Section(const OutlineSection& section) override {
    using Kind = OutlineSection::Kind;
    place_.clear();
    if (section.kind == Kind::FirstDo || section.kind == Kind::LastDo) from_ = "(any place)";
    if (section.kind == Kind::Place) {
      // The first section of a name is the place; a later one of the same name is never found.
      place_ = section.name;
      const uint32_t index = facts_.Find(place_);
      const bool first = index < drawn_.size() && !drawn_[index];
      if (first) drawn_[index] = true;
      from_ = first ? place_ : "";
    } else if (section.kind != Kind::FirstDo && section.kind != Kind::LastDo) {
      from_.clear();
    }
  }
  void Description(const OutlineSection&, const OutlineScript& script) override {
    if (from_.empty()) return;
    Node(place_, FirstLine(e_, script.first_text));
    Arrows(script, "(on arrival)");
  }
  // Puts all patterns of the line into one label: the pattern GO NORTH and the prefix N give "GO
  // NORTH, N.". Lines without a GO draw nothing.
  void PatternLine(const OutlineSection&, const OutlineLine& line) override {
    if (from_.empty() || line.script.gotos.empty()) return;
    std::string commands;
    for (const OutlinePattern& pattern : line.patterns) {
      if (!commands.empty()) commands += ", ";
      commands += pattern.prefix ? pattern.text + "." : pattern.text;
    }
    Arrows(line.script, commands.empty() ? "(empty command)" : commands);
  }

  // The places that GOs name but no section holds.
  void Missing() {
    std::sort(missing_.begin(), missing_.end());
    missing_.erase(std::unique(missing_.begin(), missing_.end()), missing_.end());
    for (const std::string& name : missing_) {
      std::fprintf(out_, "  %s [label=%s, style=dotted, color=red];\n", Quoted(name).c_str(),
                   Quoted(name + "\nno such place").c_str());
    }
  }

 private:
  void Node(const std::string& name, const std::string& first_line) {
    const uint32_t index = facts_.Find(name);
    if (index >= facts_.places.size()) return;
    const PlaceFacts::Place& place = facts_.places[index];
    std::vector<std::string> marks;
    std::string style = "rounded";
    std::string color;
    // The marks add up, but the colour is decided by the first that sets it: gray for unreachable,
    // then orange for a dead end, then green for a win.
    if (name == start_) {
      marks.emplace_back("start");
      style += ",bold";
    }
    if (!place.reached) {
      marks.emplace_back("unreachable");
      style += ",dashed";
      color = "gray50";
    }
    // A win anywhere in the place ends the game, but a death counts only on arrival. A place
    // without a GO where one command kills is therefore still marked "dead end, the player can
    // die".
    const bool ends = place.wins || place.dies_on_arrival;
    if (!place.way_out && !facts_.any_place_goes && !ends) {
      marks.emplace_back("dead end");
      if (color.empty()) color = "orange";
    }
    if (place.dies) marks.emplace_back("the player can die");
    if (place.wins) {
      marks.emplace_back("the player can win");
      if (color.empty()) color = "darkgreen";
    }
    // The label is built in up to three parts, such as CAVE, its first line, and "(start, dead
    // end)", each on a line of its own.
    std::string label = name;
    if (!first_line.empty()) label += "\n" + first_line;
    if (!marks.empty()) {
      std::string joined;
      for (const std::string& mark : marks) joined += (joined.empty() ? "" : ", ") + mark;
      label += "\n(" + joined + ")";
    }
    // The style is quoted because it may hold commas, which would otherwise end the attribute; the
    // colours are plain words.
    std::fprintf(out_, "  %s [label=%s, style=%s%s];\n", Quoted(name).c_str(),
                 Quoted(label).c_str(), Quoted(style).c_str(),
                 color.empty() ? "" : (", color=" + color).c_str());
  }
  void Arrows(const OutlineScript& script, const std::string& commands) {
    // The shared source of the [FIRSTDO] and [LASTDO] arrows is declared once, when it is first
    // needed.
    if (from_ == "(any place)" && !any_place_drawn_) {
      any_place_drawn_ = true;
      std::fprintf(out_,
                   "  \"(any place)\" [shape=plaintext, label=\"[FIRSTDO], [LASTDO]\\nfrom "
                   "any place\"];\n");
    }
    for (const OutlineGoTo& go : script.gotos) {
      // The first test guards the second: an unknown name gives kNone, which must not be used as
      // an index. The arrow to a missing place is drawn all the same, and Missing later gives its
      // node the red look.
      if (facts_.Find(go.target) >= facts_.places.size() ||
          !facts_.places[facts_.Find(go.target)].defined) {
        missing_.push_back(go.target);
      }
      std::string attributes = "label=" + Quoted(commands);
      if (!go.condition.empty()) {
        // The condition goes on a second label line, as in "if LAMP and not DARK", and again into
        // the tooltip.
        attributes = "label=" + Quoted(commands + "\nif " + go.condition) +
                     ", style=dashed, tooltip=" + Quoted(go.condition);
      }
      std::fprintf(out_, "  %s -> %s [%s];\n", Quoted(from_).c_str(), Quoted(go.target).c_str(),
                   attributes.c_str());
    }
  }

  std::FILE* out_;
  const PlaceFacts& facts_;
  Engine& e_;
  std::string start_;
  std::string place_;
  std::string from_;         // the node the arrows of the section start from; empty: none
  std::vector<bool> drawn_;  // by the index of PlaceFacts
  std::vector<std::string> missing_;
  bool any_place_drawn_ = false;
};

// The game's name from "NAME=", as the engine shows it, in UTF-8.
std::string GameName(Engine& e) {
  if (e.layout.InfoPos == 0) return "";
  // Sets the reader to [INFO] first, so that the key is looked for there and not where the last
  // read ended.
  e.reader.SetTextPos(e.layout.InfoPos);
  const int32_t at = e.layout.FindKey("NAME=");
  return at == 0 ? "" : FirstLine(e, static_cast<size_t>(at));
}

struct MapOptions {
  std::string game_dir;
  std::string out;
  SourceEncoding encoding = SourceEncoding::Auto;
};

enum class Format { Dot, Svg, Png };

// Judges by the ending alone, in lower case only: "map.SVG" is refused. RunMap calls it before it
// reads the game, so a wrong ending fails early.
Format FormatOf(const std::string& out) {
  const std::string ending = fs::path(out).extension().string();
  if (ending == ".dot" || ending == ".gv") return Format::Dot;
  if (ending == ".svg") return Format::Svg;
  if (ending == ".png") return Format::Png;
  throw ToolError(out + ": the map is written as .dot (or .gv), .svg or .png");
}

// Writes the DOT text of the game in `folder` (the current directory) to `dot_path`.
void WriteDot(const GameSetup& setup, const std::string& dot_path) {
  const fs::path text_path = FindInFolder(".", setup.text_file);
  if (setup.text_file.empty() || text_path.empty()) {
    throw ToolError("SETUP.INI: FILE=" + setup.text_file + " names no file of the game folder");
  }
  QuietFrontEnd front_end;
  Pc pc(front_end);
  NoReports reports;
  Engine e(pc, &reports);
  // The order matters: the settings name the text file and its code page, InitText loads that
  // file, and the variables are reset last so that conditional passages read as they do at the
  // start of a game.
  e.settings.InitSetupIni();
  e.loader.InitText();
  if (e.reader.TextFile < 0 || e.layout.InfoPos == 0) {
    throw ToolError(setup.text_file + ": not a game text file the engine can load");
  }
  e.variables.ResetVariables();

  const GameText text = GameText::OfFile(text_path.string());
  const std::string start = StartPlace(text);
  // Two walks, because a node's marks depend on sections that may come later in the text: whether
  // a GO reaches it, and whether [LASTDO] holds a GO.
  PlaceFacts facts;
  WalkOutline(text, facts);
  facts.Reach(start);

  // The pointer closes the file on every way out, also when a walk throws.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(dot_path.c_str(), "wb"),
                                                      std::fclose);
  if (!out) throw ToolError(dot_path + ": cannot be written");
  const std::string name = GameName(e);
  std::fprintf(out.get(), "digraph %s {\n", Quoted(name.empty() ? setup.text_file : name).c_str());
  std::fprintf(out.get(),
               "  graph [label=%s, labelloc=t, fontname=\"Helvetica\"];\n"
               "  node [shape=box, fontname=\"Helvetica\"];\n"
               "  edge [fontname=\"Helvetica\", fontsize=10];\n",
               Quoted(name).c_str());
  DotWriter writer(out.get(), facts, e, start);
  WalkOutline(text, writer);
  writer.Missing();
  std::fprintf(out.get(), "}\n");
  // Output is buffered, so a full disk may show only at the flush; the result of the closing
  // fclose is not seen.
  if (std::fflush(out.get()) != 0 || std::ferror(out.get())) {
    throw ToolError(dot_path + ": cannot be written");
  }
}

// A scratch folder, removed with everything in it when it goes.
class Scratch {
 public:
  Scratch() {
    const auto folder = MakeScratchFolder("/tmp/vellumor-map-");
    if (!folder) throw ToolError("cannot make a scratch directory");
    path_ = *folder;
  }
  // Takes the error code form because an exception leaving a destructor would end the program.
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

int RunMap(const Arguments& arguments) {
  MapOptions options;
  std::vector<std::string> operands;
  for (size_t i = 0; i < arguments.size(); ++i) {
    // Made anew for each argument, so a code page other than 0 can only come from this one. What
    // gets past the check is --encoding.
    SourceOptions source;
    if (TakeSourceOption(arguments, i, source)) {
      if (source.code_page != 0) throw ToolError("map: the code page is SETUP.INI's to say");
      options.encoding = source.encoding;
    } else if (arguments[i].rfind("--", 0) == 0) {
      throw ToolError("map: unknown option " + arguments[i] + " (try vellumor-tool --help)");
    } else {
      operands.push_back(arguments[i]);
    }
  }
  if (operands.size() != 2)
    throw ToolError("map takes GAME_DIR and OUT (try vellumor-tool --help)");
  // Both paths are made absolute before the directory changes below; a relative OUT would
  // otherwise land in the game folder or its copy.
  const fs::path game_dir = fs::absolute(operands[0]);
  const fs::path out = fs::absolute(operands[1]);
  const Format format = FormatOf(out.string());
  std::error_code error;
  if (!fs::is_directory(game_dir, error)) throw ToolError(operands[0] + ": not a game folder");
  if (FindInFolder(game_dir, "SETUP.INI").empty()) {
    throw ToolError(operands[0] + ": no SETUP.INI in the game folder");
  }

  // A game text in UTF-8 is drawn from its copy in the code page.
  Scratch scratch;
  fs::path folder = game_dir;
  const GameSetup setup = ReadGameSetup(game_dir);
  const fs::path text_path = FindInFolder(game_dir, setup.text_file);
  // A text of ASCII alone is the same in either encoding, so the game folder is then used directly
  // and nothing is copied.
  if (!text_path.empty() && GameText::OfFile(text_path.string()).HasHighBytes()) {
    const fs::path copy = scratch.path() / "game";
    fs::create_directory(copy);
    const FolderCopy copied = CopyGameFolder(game_dir, copy, options.encoding);
    // Any problem stops the map, after all of them have been printed, so that the author can mend
    // them in one go.
    if (!copied.problems.empty()) {
      for (const std::string& problem : copied.problems) {
        std::fprintf(stderr, "%s\n", problem.c_str());
      }
      throw ToolError(operands[0] + ": the game text holds letters that its code page lacks");
    }
    folder = copy;
  }
  const fs::path previous = fs::current_path();
  // WriteDot works in the current directory, so the process moves there and goes back whether it
  // succeeds or throws.
  fs::current_path(folder);
  // For .dot the text goes straight to OUT; for a picture it is a scratch file that must last
  // until dot has run, which it does because `scratch` lives to the end of the function.
  const std::string dot_path =
      format == Format::Dot ? out.string() : (scratch.path() / "map.dot").string();
  try {
    WriteDot(setup, dot_path);
  } catch (...) {
    fs::current_path(previous, error);
    throw;
  }
  fs::current_path(previous, error);
  if (format == Format::Dot) return kExitOk;

  const ProgramRun run =
      RunAndWait({"dot", format == Format::Svg ? "-Tsvg" : "-Tpng", "-o", out.string(), dot_path});
  // A program that could not be started is told apart from one that ran and failed, since only the
  // first is cured by installing it.
  if (!run.started) {
    throw ToolError("cannot start Graphviz's dot (" + run.error +
                    "): install the graphviz package, or write the map as .dot");
  }
  if (run.exit_code != 0) {
    throw ToolError("Graphviz's dot could not draw the map (exit code " +
                    std::to_string(run.exit_code) + ")");
  }
  return kExitOk;
}

}  // namespace

const Command& MapCommand() {
  // Static, because the command table in main.cpp keeps a pointer to it for the life of the
  // program.
  static const Command command{
      "map", "GAME_DIR OUT [--encoding E]",
      "Draws the game of GAME_DIR: each place a node with its name and the first line of its\n"
      "description, each GO of its scripts an arrow labelled with the commands that take it\n"
      "(dashed, with the condition, where a condition decides; \"(on arrival)\" for a GO of the\n"
      "description). The start place is marked, and the places that no GO reaches from it, the\n"
      "dead ends (no way out), and where the player can die or win. OUT ending in .dot or .gv is\n"
      "written as DOT text; .svg and .png are drawn by Graphviz's dot program.\n",
      RunMap};
  return command;
}

}  // namespace vellumor::tool
