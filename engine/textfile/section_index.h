// Where the bracketed names of the game text stand, found in one pass over the file, so that the
// search for a section header (a place above all) is a lookup instead of a scan of the file.
//
// The character scan of Layout stays what a search means. The index answers only where its
// answer is the scan's own: the same position, and TextPos and LastChar as the scan leaves them.
// Everything else goes to the scan: a text that is not a bracketed name without blanks, a control
// character on the way (the scan reports each one it reads), a file that could not be read whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellumor {

class Engine;

class SectionIndex {
 public:
  // What a search from a position gives, as the scan would leave it.
  struct Answer {
    int32_t found = 0;      // just behind the match; 0 when the end of the text came first
    int32_t text_pos = 0;   // TextPos afterwards
    uint8_t last_char = 0;  // LastChar afterwards
  };

  explicit SectionIndex(Engine& engine) : e(engine) {}

  // The answer of a search for `text` from `from`; false when only the scan can tell.
  bool Find(const uint8_t* text, uint16_t length, int32_t from, Answer& answer);

  // Whether the scan reads nothing that it reports from `from` up to `to` (exclusive), so that
  // reading there again gives the same result; false also when the index cannot tell.
  bool ReadsCleanly(int32_t from, int32_t to);

  // The number of the text line at `position` as GetTextLine counts it (1 and a line for every
  // line feed before it, up to the first end mark); false when only counting can tell.
  bool LineAt(int32_t position, int32_t& line);

  // Off: every search scans (tests compare both ways).
  bool Enabled = true;

 private:
  struct Name {
    uint64_t hash = 0;     // of the name with a to z as capitals, brackets included
    int32_t pos = 0;       // where its "[" stands
    uint32_t text_at = 0;  // where texts_ holds the name with a to z as capitals
    uint8_t length = 0;
  };

  // One pass over the file; leaves the index unusable when the file cannot be read whole or
  // holds more names or special bytes than are worth keeping.
  void Build();
  // The pass itself; false when the index cannot be used.
  bool Scan();
  // Builds the index for the open file unless it is there; whether it can be used.
  bool Ready();
  // The file the index was built for: the reader's FileGeneration, key and handle then.
  uint32_t built_generation_ = 0;
  std::array<uint8_t, 4> built_key_{};
  int16_t built_file_ = -1;
  bool usable_ = false;
  uint32_t text_length_ = 0;
  std::vector<Name> names_;  // by hash, length, then position
  std::vector<uint8_t> texts_;
  // buckets_[b] is the first name whose hash has its top bucket_bits_ bits at b or above.
  std::vector<uint32_t> buckets_;
  int bucket_bits_ = 4;
  size_t Bucket(uint64_t hash) const { return static_cast<size_t>(hash >> (64 - bucket_bits_)); }
  std::vector<int32_t> end_marks_;      // positions of byte 26, ascending
  std::vector<int32_t> control_bytes_;  // positions of the bytes GetChar reports, ascending
  std::vector<int32_t> line_feeds_;     // positions of byte 10, ascending
  bool lines_known_ = false;            // line_feeds_ holds every one of them
  Engine& e;
};

}  // namespace vellumor
