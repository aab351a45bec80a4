// Words, synonyms and the matching of commands against pattern lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vellumor {

class Engine;

class Matcher {
 public:
  static constexpr int kCmdSize = 255;

  explicit Matcher(Engine& engine) : e(engine) {}

  // Joins the words of the entered line into Cmd.
  void MakeCmd();
  // Rewrites Cmd through [EQUALWORDS]; keeps TextPos.
  void EqualWords();
  // Matches Cmd against the pattern lines from TextPos; 0 when a line handled it, 1 otherwise.
  uint16_t CompCmd();

  // One pattern of a pattern line: a whole command (without its end mark) or a prefix (without
  // its dot).
  struct Pattern {
    std::string text;
    bool prefix = false;
  };
  // Reads the pattern lines from TextPos as CompCmd reads them, matching nothing: each line's
  // patterns in order, every script passed over dry.
  void ReadPatternLines(std::vector<std::vector<Pattern>>& lines);

  std::array<uint8_t, kCmdSize> Cmd{};
  uint16_t CmdLength = 0;  // the end mark 26 included
  // Set: a prefix pattern (the catch-all "." among them) does not match, so that only a pattern
  // equal to the whole command answers it. The play loop asks so for UNDO and REDO, which the
  // game answers only when it has a pattern of its own for them.
  uint16_t WholePatternsOnly = 0;

 private:
  // The synonym scan itself, without what EqualWords remembers.
  void RewriteThroughSynonyms();
  // What the synonym scan left for a command: it depends on the command and the game text
  // alone, and every turn scans the whole section again.
  struct KnownRewrite {
    std::array<uint8_t, kCmdSize> cmd{};
    uint16_t cmd_length = 0;
    uint8_t last_char = 0;  // the reader's LastChar as the scan left it
    std::vector<uint8_t> str;
    std::vector<uint8_t> str2;
  };
  std::unordered_map<std::string, KnownRewrite> known_rewrites_;
  // The synonym lines as the scan read them (each replacement and its alternatives, as the
  // scan's Str2 and Str held them), once a scan has read the section without a report.
  struct SynonymLine {
    std::vector<uint8_t> replacement;
    std::vector<std::vector<uint8_t>> alternatives;
  };
  std::vector<SynonymLine> synonyms_;
  bool synonyms_known_ = false;
  uint8_t synonyms_last_char_ = 0;
  uint32_t known_generation_ = 0;
  uint32_t known_length_ = 0;

  // False once Cmd is SAVE, LOAD or DEL with a name behind it.
  bool SubstitutionAllowed() const;
  // Reads one item of a synonym line into Str2 (the replacement) or Str (an alternative);
  // returns the character that ended it.
  uint8_t ReadItem(bool into_str2, bool alternative);
  // Replaces every occurrence of the alternative in Str by the replacement in Str2.
  void Substitute(bool& allowed);
  // Reads one pattern into Str: a whole command ends with the end mark, a prefix does not.
  // Returns its separator (",", ":", or the character behind a prefix's dot).
  uint8_t ReadPattern();
  bool pattern_is_prefix_ = false;  // the pattern ReadPattern read last ended with "."

  Engine& e;
};

}  // namespace vellumor
