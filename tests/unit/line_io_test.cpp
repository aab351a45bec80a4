// Input lines of reader mode and the JSON protocol: read whole up to the bound, a longer line
// refused whole and passed over to its line feed, and the lines behind it read as they stand.
#include "platform/lines/line_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/fake_pc.h"

namespace vellumor {
namespace {

using testing::TempDir;

struct Read {
  LineRead result;
  std::string line;
  bool operator==(const Read& other) const { return result == other.result && line == other.line; }
};

// Every read of the input `bytes` up to and including the first End.
std::vector<Read> ReadAllLines(const std::string& bytes) {
  TempDir dir;
  dir.Write("input", bytes);
  const int fd = open((dir.path() + "/input").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  std::vector<Read> reads;
  for (;;) {
    Read read{LineRead::End, ""};
    read.result = ReadInputLine(fd, read.line);
    reads.push_back(read);
    if (read.result == LineRead::End || reads.size() > 10) break;
  }
  close(fd);
  return reads;
}

void PrintTo(const Read& read, std::ostream* out) {
  *out << static_cast<int>(read.result) << ": " << read.line.size() << " bytes \""
       << read.line.substr(0, 20) << "\"";
}

TEST(LineIo, ALineIsReadWholeUpToTheBoundAndALongerOneIsPassedOver) {
  const std::string longest(kLongestInputLine, 'a');
  const std::vector<Read> reads =
      ReadAllLines(longest + "\n" + longest + "b{Enter}exit\n" + "look\n\n" + "last");
  const std::vector<Read> expected = {{LineRead::Line, longest}, {LineRead::TooLong, ""},
                                      {LineRead::Line, "look"},  {LineRead::Line, ""},
                                      {LineRead::Line, "last"},  {LineRead::End, ""}};
  EXPECT_EQ(reads, expected);
}

TEST(LineIo, ALastLineTooLongWithoutItsLineFeedIsRefusedToo) {
  const std::vector<Read> expected = {{LineRead::TooLong, ""}, {LineRead::End, ""}};
  EXPECT_EQ(ReadAllLines(std::string(kLongestInputLine + 1, ' ')), expected);
}

TEST(LineIo, TheBoundIsOneMebibyteAndSaidSo) {
  EXPECT_EQ(kLongestInputLine, 1048576u);
  EXPECT_EQ(TooLongLineMessage(), "the line is longer than 1048576 bytes");
}

}  // namespace
}  // namespace vellumor
