// Any game text: every search for a bracketed name gives with the index what the character scan
// gives (position, TextPos, LastChar and reports), conditions give the same with the variables'
// lookups remembered as by the scan, text lines of reports are looked up as they are counted, and
// the integrity code in bulk is the code read byte by byte. Any difference aborts.
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fuzz/fuzz_game.h"

namespace {

using namespace vellumor;

// Keeps every report and goes on.
class KeptReports : public ReportPolicy {
 public:
  void Report(Engine&, const char* where, const char* what, uint16_t, ReportCause) override {
    kept.append(where).append(": ").append(what).append("\n");
  }
  std::string kept;
};

struct Side {
  fuzzing::SilentFrontEnd front_end;
  Pc pc{front_end};
  KeptReports reports;
  Engine e{pc, &reports};

  Side(uint32_t length, bool indexed) {
    e.reader.TextFile = static_cast<int16_t>(pc.OpenRead("GAME.TXT"));
    e.reader.TextLength = length;
    e.reader.Key = {0x5A, 0x13, 0xC7, 0x81};
    e.reader.ClearCache();
    e.layout.Index.Enabled = indexed;
  }
  std::string Find(const std::string& text, int32_t from, uint8_t last_char) {
    e.reader.TextPos = from;
    e.reader.LastChar = last_char;
    reports.kept.clear();
    const int32_t found = e.layout.FindSection(text);
    return std::to_string(found) + " " + std::to_string(e.reader.TextPos) + " " +
           std::to_string(e.reader.LastChar) + "\n" + reports.kept;
  }
};

void Check(bool same) {
  if (!same) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // an empty file ends the program at the first read, both ways
  const std::string plain(reinterpret_cast<const char*>(data), size);
  std::string stored = plain;
  static constexpr uint8_t kKey[4] = {0x5A, 0x13, 0xC7, 0x81};
  for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<char>(stored[i] ^ kKey[i % 4]);
  fuzzing::WriteScratchFile("GAME.TXT", reinterpret_cast<const uint8_t*>(stored.data()),
                            stored.size());
  const uint32_t length = static_cast<uint32_t>(size);
  Side scan(length, false);
  Side index(length, true);

  // The names that stand in the text (from each "[" to a "]"), some that do not, and searches
  // from before, at and behind where they stand.
  std::vector<std::string> texts = {"[INFO]", "[]", "[X]", "[x]]"};
  std::vector<int32_t> starts = {0, -1, static_cast<int32_t>(length) - 1};
  for (size_t q = plain.find('['); q != std::string::npos && texts.size() < 8;
       q = plain.find('[', q + 1)) {
    const size_t close = plain.find(']', q + 1);
    if (close == std::string::npos) break;
    if (close - q < 40) texts.push_back(plain.substr(q, close - q + 1));
    if (starts.size() < 10) {
      starts.push_back(static_cast<int32_t>(q));
      starts.push_back(static_cast<int32_t>(q + 1));
    }
  }
  for (const std::string& text : texts) {
    for (const int32_t from : starts) {
      for (const uint8_t last : {uint8_t{0}, uint8_t{' '}}) {
        try {
          Check(scan.Find(text, from, last) == index.Find(text, from, last));
        } catch (const ProgramEnd&) {
          std::abort();  // no search ends the program on a file that is not empty
        }
      }
    }
  }

  // Conditions wherever a "(" stands: the variables looked up the second time from what the
  // first lookup found, on one side, and by the scan on the other.
  try {
    for (Side* side : {&scan, &index}) {
      side->e.reader.TextPos = 0;
      side->e.layout.VariablesPos = side->e.layout.FindSection("[VARIABLES]");
      side->e.variables.ResetVariables();
    }
    int conditions = 0;
    for (size_t at = plain.find('('); at != std::string::npos && conditions < 16;
         at = plain.find('(', at + 1), ++conditions) {
      for (int twice = 0; twice < 2; ++twice) {
        std::string outcome[2];
        int i = 0;
        for (Side* side : {&scan, &index}) {
          side->e.reader.TextPos = static_cast<int32_t>(at);
          side->reports.kept.clear();
          const int value = side->e.variables.Evaluate();
          outcome[i++] = std::to_string(value) + " " + std::to_string(side->e.reader.TextPos) +
                         " " + std::to_string(side->e.reader.LastChar) + side->reports.kept;
        }
        Check(outcome[0] == outcome[1]);
      }
    }
  } catch (const ProgramEnd&) {
    std::abort();
  }

  // The text line of a report, counted and looked up, from everywhere the searches started.
  for (const int32_t from : starts) {
    for (const int32_t at : {from, from + 7, static_cast<int32_t>(length) + 1}) {
      scan.e.reader.TextPos = index.e.reader.TextPos = at;
      Check(scan.e.errors.GetTextLine() == index.e.errors.GetTextLine());
      Check(scan.e.reader.TextPos == index.e.reader.TextPos);
    }
  }

  scan.e.integrity.ComputeCodeByteByByte();
  index.e.integrity.ComputeCode();
  Check(scan.e.integrity.ComputedCode == index.e.integrity.ComputedCode);
  Check(scan.e.reader.TextPos == index.e.reader.TextPos);
  return 0;
}
