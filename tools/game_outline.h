// The outline of a game text, read beside the engine for the tools: its sections, the
// description script of each place, its pattern lines with their scripts, and in each script the
// places it goes to, the conditions it stands under, the variables it sets and tests. The walk
// follows the engine's syntax check (sections by their "]", patterns up to their ":"), reads the
// scripts as the command interpreter does, and hands what it finds to a visitor as it goes, so
// that a large game is never held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/game_text.h"

namespace vellumor::tool {

struct OutlineGoTo {
  size_t at = 0;          // the G command
  std::string target;     // the place name in upper case, without brackets
  std::string condition;  // the conditions it stands under ("LAMP and not DARK"); empty: none
};

struct OutlineScript {
  size_t at = 0;   // its first character
  size_t end = 0;  // behind it
  std::vector<OutlineGoTo> gotos;
  bool dies = false;      // holds a D
  bool wins = false;      // holds a W
  bool goes_on = false;   // holds a C
  size_t first_text = 0;  // the "(" of its first M's text; 0: none
};

struct OutlinePattern {
  std::string text;  // upper case, blanks folded; a prefix without its "."
  bool prefix = false;
};

struct OutlineLine {
  size_t at = 0;  // its first pattern
  std::vector<OutlinePattern> patterns;
  OutlineScript script;
};

struct OutlineSection {
  enum class Kind { Info, Variables, FirstDo, LastDo, EqualWords, FKeys, Place };
  Kind kind = Kind::Place;
  std::string name;   // upper case, without brackets
  size_t header = 0;  // its "["
  size_t body = 0;    // behind its "]"
};

class OutlineVisitor {
 public:
  virtual ~OutlineVisitor() = default;
  // False: the walk leaves out what only a picture shows (the conditions of the GoTos), and is
  // quicker for it.
  bool labels = true;
  // False: the walk does not name the variables that scripts set and test.
  bool variables = true;
  virtual void Section(const OutlineSection&) {}
  virtual void Description(const OutlineSection&, const OutlineScript&) {}
  virtual void PatternLine(const OutlineSection&, const OutlineLine&) {}
  // Every condition: of an I command or of a conditional passage of a text.
  virtual void Condition(size_t) {}
  virtual void VariableSet(std::string_view, size_t) {}
  virtual void VariableTested(std::string_view, size_t) {}
  // A block whose "}" the section (or the text) ends before.
  virtual void UnclosedBlock(size_t) {}
};

void WalkOutline(const GameText& text, OutlineVisitor& visitor);

// The moves between places, numbered 0 to `places` - 1: (from, to). A move from `anywhere` (the
// GOs of [FIRSTDO] and [LASTDO]) leads from every place.
using PlaceMoves = std::vector<std::pair<uint32_t, uint32_t>>;
// The places that the moves reach from `start` (none for a number of no place). Sorts `moves`.
std::vector<bool> ReachedPlaces(size_t places, uint32_t start, uint32_t anywhere,
                                PlaceMoves& moves);

// The place that "STARTPOSITION=" of [INFO] names, in upper case; empty without.
std::string StartPlace(const GameText& text);

}  // namespace vellumor::tool
