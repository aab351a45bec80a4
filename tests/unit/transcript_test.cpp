// The transcript when its file cannot take every write: the lines that did not reach it are
// marked where it can be written again, the player hears of the first failure and of the
// incomplete transcript at the end; and the transcript passes the program's end on.
#include "platform/lines/transcript.h"

#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "platform/pc/text_screen.h"
#include "tests/support/fake_pc.h"

namespace vellumor {
namespace {

constexpr size_t kAll = std::numeric_limits<size_t>::max();
constexpr const char* kFull = "No space left on device";

// A file that takes, at each write, as many bytes as the next allowance says (kAll: all of them;
// once the allowances run out, every write gets through).
class ScriptedSink : public TranscriptSink {
 public:
  ScriptedSink(std::string& file, std::deque<size_t> allowances)
      : file_(file), allowances_(std::move(allowances)) {}

  size_t Write(std::string_view bytes, std::string& reason) override {
    size_t allowed = kAll;
    if (!allowances_.empty()) {
      allowed = allowances_.front();
      allowances_.pop_front();
    }
    const size_t written = std::min(allowed, bytes.size());
    file_.append(bytes.substr(0, written));
    if (written < bytes.size()) reason = kFull;
    return written;
  }

 private:
  std::string& file_;
  std::deque<size_t> allowances_;
};

std::string Mark(int count) {
  return "[" + std::to_string(count) + (count == 1 ? " line" : " lines") +
         " missing here: the transcript could not be written (No space left on device).]\n";
}

struct Append {
  std::string text;
  size_t allowance;
};

struct WriterCase {
  const char* name;
  std::vector<Append> appends;
  std::string file;
  int missing;
};

TEST(TranscriptWriter, MarksWhereLinesAreMissing) {
  const WriterCase cases[] = {
      {"every write gets through", {{"a\n", kAll}, {"b\nc\n", kAll}}, "a\nb\nc\n", 0},
      {"a failed write, then one that gets through",
       {{"a\n", kAll}, {"b\nc\n", 0}, {"d\n", kAll}},
       "a\n" + Mark(2) + "d\n",
       2},
      {"a line cut short is not glued to the mark",
       {{"abc\nhello world\n", 7}, {"d\n", kAll}},
       "abc\nhel\n" + Mark(1) + "d\n",
       1},
      {"failures in a row make one mark",
       {{"a\n", 0}, {"b\n", 0}, {"c\n", kAll}},
       Mark(2) + "c\n",
       2},
      {"a mark cut short is written again whole on a line of its own",
       {{"a\n", 0}, {"b\n", 3}, {"c\n", kAll}},
       "[1 \n" + Mark(2) + "c\n",
       2},
      {"the next gap gets a mark of its own",
       {{"a\n", 0}, {"b\n", kAll}, {"c\n", 0}, {"d\n", kAll}},
       Mark(1) + "b\n" + Mark(1) + "d\n",
       2},
      {"a gap still open at the end", {{"a\n", kAll}, {"b\n", 0}}, "a\n", 1},
  };
  for (const auto& c : cases) {
    std::string file;
    std::deque<size_t> allowances;
    for (const auto& append : c.appends) allowances.push_back(append.allowance);
    TranscriptWriter writer(std::make_unique<ScriptedSink>(file, allowances));
    for (const auto& append : c.appends) {
      EXPECT_EQ(writer.Append(append.text), append.allowance == kAll) << c.name;
    }
    EXPECT_EQ(file, c.file) << c.name;
    EXPECT_EQ(writer.MissingLines(), c.missing) << c.name;
    if (c.missing > 0) {
      EXPECT_EQ(writer.Reason(), kFull) << c.name;
    }
  }
}

// An inner front end that records what the transcript tells the player.
class Listener : public testing::FakeFrontEnd {
 public:
  explicit Listener(bool shows_notes) : shows_notes_(shows_notes) {}
  bool ShowNote(std::string_view line) override {
    if (!shows_notes_) return false;
    notes.emplace_back(line);
    return true;
  }
  bool KeepError(std::string_view text) override {
    errors.emplace_back(text);
    return true;
  }
  int EndAsked() const override { return end_asked; }

  std::vector<std::string> notes;   // lines shown among the text
  std::vector<std::string> errors;  // text for the standard error
  int end_asked = -1;

 private:
  bool shows_notes_;
};

TEST(TranscriptFrontEnd, TellsThePlayerOnceAndAtTheEnd) {
  const std::string told =
      "the transcript /games/t.log cannot be written (No space left on device): the lines it "
      "misses are marked in it once it can be written again";
  const std::string incomplete =
      "vellumor: the transcript /games/t.log is incomplete: 3 lines could not be written to it "
      "(No space left on device)\n";
  for (const bool shows_notes : {true, false}) {
    auto owned = std::make_unique<Listener>(shows_notes);
    Listener& inner = *owned;
    inner.keys = "abc";
    std::string file;
    // The first line and "Hall." fail, "More." fails too, then every write gets through.
    TranscriptFrontEnd transcript(std::move(owned), "/games/t.log", 437,
                                  std::make_unique<ScriptedSink>(file, std::deque<size_t>{0, 0}));
    const TextScreen screen;
    for (const char* text : {"Hall.\n", "More.\n", "Third.\n"}) {
      transcript.ShowOutput(text, screen);
      transcript.WaitKeyFor(KeyWait::Pause);
    }
    transcript.Ended(0);
    transcript.Release();
    EXPECT_EQ(file, Mark(3) + "Third.\n[The game ended with exit code 0.]\n");
    if (shows_notes) {
      EXPECT_EQ(inner.notes, std::vector<std::string>{"[T" + told.substr(1) + ".]"});
      EXPECT_EQ(inner.errors, std::vector<std::string>{incomplete});
    } else {
      EXPECT_EQ(inner.errors, (std::vector<std::string>{"vellumor: " + told + "\n", incomplete}));
    }
    // What the program wrote reaches the player's screen unchanged.
    EXPECT_EQ(inner.output, "Hall.\nMore.\nThird.\n");
  }
}

TEST(TranscriptFrontEnd, AWholeTranscriptIsNotTold) {
  auto owned = std::make_unique<Listener>(true);
  Listener& inner = *owned;
  std::string file;
  TranscriptFrontEnd transcript(std::move(owned), "/games/t.log", 437,
                                std::make_unique<ScriptedSink>(file, std::deque<size_t>{}));
  transcript.ShowOutput("Hall.\n", TextScreen());
  transcript.Ended(0);
  transcript.Release();
  EXPECT_EQ(file.rfind("== Transcript of a game", 0), 0u) << file;
  EXPECT_NE(file.find("\nHall.\n[The game ended with exit code 0.]\n"), std::string::npos);
  EXPECT_TRUE(inner.notes.empty());
  EXPECT_TRUE(inner.errors.empty());
}

TEST(TranscriptFrontEnd, PassesTheEndThatTheInnerFrontEndAsksFor) {
  auto owned = std::make_unique<Listener>(false);
  Listener& inner = *owned;
  std::string file;
  TranscriptFrontEnd transcript(std::move(owned), "/games/t.log", 437,
                                std::make_unique<ScriptedSink>(file, std::deque<size_t>{}));
  EXPECT_EQ(transcript.EndAsked(), -1);
  inner.end_asked = 130;  // the window was closed
  EXPECT_EQ(transcript.EndAsked(), 130);
}

}  // namespace
}  // namespace vellumor
