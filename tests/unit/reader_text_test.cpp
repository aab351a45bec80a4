// What reader mode says of the screen's lines: a place described again after a pause only by
// what differs, sentences kept whole, the start-up's trace left out, a restart said.
#include "platform/lines/reader_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumor {
namespace {

// A description of `place` with `lines`, after a pause or after a command.
struct Telling {
  // The reader compares a description with the last one that had this number; another number makes
  // it a new place, said whole even when the text is the same.
  int32_t place;
  // Chooses the kind of wait before the description. After a pause a known place is cut down to
  // its news; after a command it is said in full.
  bool after_pause;
  std::string lines;
};

// Plays one description in the order the screen gives it: the wait, the begin mark, the text, the
// end mark. What all four calls return is joined, because the reader may hold text back and give
// it out at a later call.
std::string Told(ReaderText& reader, const Telling& t) {
  std::string said = reader.AtWait(t.after_pause ? KeyWait::Pause : KeyWait::Command);
  said += reader.Mark(TextMark::DescriptionBegin, t.place);
  said += reader.Said(t.lines);
  said += reader.Mark(TextMark::DescriptionEnd, 0);
  return said;
}

const std::string kHall =
    "HALL\n\nA long hall. A lamp stands on a\ntable. The door is shut.\n\nExits: north.\n";

// Sentences are compared without regard to where their lines break: "The door is\nshut." still
// counts as old. A new sentence inside a partly old paragraph comes out joined on one line, while
// a wholly new paragraph keeps its line breaks.
TEST(ReaderText, APlaceDescribedAgainAfterAPauseSaysOnlyWhatIsNew) {
  struct Case {
    const char* name;
    Telling second;
    std::string said;
  } const cases[] = {
      {"nothing new, nothing said", {1, true, kHall}, ""},
      {"after a command it is said whole", {1, false, kHall}, kHall},
      {"another place is said whole", {2, true, kHall}, kHall},
      {"a sentence gone, nothing said",
       {1, true, "HALL\n\nA long hall. The door is\nshut.\n\nExits: north.\n"},
       ""},
      {"a new sentence, on one line, in a paragraph of old ones",
       {1, true,
        "HALL\n\nA long hall. A lamp stands on a\ntable. The door is open, and a\ncold wind "
        "blows.\n\nExits: north.\n"},
       "The door is open, and a cold wind blows.\n"},
      {"a new paragraph as it stands, after the new sentence of another",
       {1, true, "HALL\n\nA long hall. The lamp is lit.\n\nExits: north.\n\nA cat sleeps\nhere.\n"},
       "The lamp is lit.\n\nA cat sleeps\nhere.\n"},
  };
  for (const Case& c : cases) {
    // A new reader for each case, so that nothing remembered from one case can shorten the next.
    ReaderText reader;
    EXPECT_EQ(Told(reader, {1, false, kHall}), kHall) << c.name;
    EXPECT_EQ(Told(reader, c.second), c.said) << c.name;
  }
}

// The trace is dropped in just one of the four combinations, when both options are off. The line
// end that follows it goes too, so one blank line stands before "The Game" and not two.
TEST(ReaderText, FullSaysEverythingAndTheTraceOnlyWhenAskedFor) {
  const std::string trace = "InitText()\n  text file GAME.TXT\n";
  for (const bool full : {false, true}) {
    for (const bool with_trace : {false, true}) {
      ReaderText reader({full, with_trace});
      std::string said = reader.Said("Vellumor\n\n");
      said += reader.Mark(TextMark::TraceBegin, 0);
      said += reader.Said(trace);
      said += reader.Mark(TextMark::TraceEnd, 0);
      said += reader.Said("\nThe Game\n");
      const std::string expected =
          full || with_trace ? "Vellumor\n\n" + trace + "\nThe Game\n" : "Vellumor\n\nThe Game\n";
      EXPECT_EQ(said, expected) << full << with_trace;
      EXPECT_EQ(Told(reader, {1, false, kHall}), kHall);
      // The option for the full text also turns off the shortening of repeated places; the option
      // for the trace does not.
      EXPECT_EQ(Told(reader, {1, true, kHall}), full ? kHall : "");
    }
  }
}

// Place 1 is already remembered when the restart comes, so without the restart mark the last
// telling after the pause would be empty.
TEST(ReaderText, TheStartPlaceAfterARestartIsSaidWhole) {
  // A listener whose game started again hears where they are, even after a death's pause.
  ReaderText reader;
  Told(reader, {1, false, kHall});
  Told(reader, {2, false, "GARDEN\n"});
  reader.AtWait(KeyWait::Pause);
  EXPECT_EQ(reader.Mark(TextMark::Restart, 0), "");
  EXPECT_EQ(Told(reader, {1, true, kHall}), kHall);
  // Only that first description: the place told again after a pause says only what is new.
  EXPECT_EQ(Told(reader, {1, true, kHall}), "");
}

// Text inside a description is held back, hence the empty answer of Said. A wait before the end
// mark must give out what is new so far, or the player would be asked for a key without having
// heard it; the unfinished line gets a line end.
TEST(ReaderText, AWaitInsideADescriptionSaysWhatStandsBeforeIt) {
  ReaderText reader;
  Told(reader, {1, false, "A dog.\n"});
  reader.AtWait(KeyWait::Pause);
  reader.Mark(TextMark::DescriptionBegin, 1);
  EXPECT_EQ(reader.Said("A dog.\nA cat"), "");
  EXPECT_EQ(reader.AtWait(KeyWait::More), "A cat\n");
}

TEST(ReaderText, WhatItRemembersGoesOnInAnotherReaderAndBrokenBytesAreRefused) {
  ReaderText first;
  Told(first, {1, false, kHall});
  Told(first, {2, false, "YARD\n\nA yard.\n"});
  // The memory travels as bytes: encoded from the first reader, decoded, then given to the second,
  // which must go on as if it had said the hall and the yard itself.
  const std::vector<uint8_t> bytes = ReaderText::Encode(first.Remembered());
  const auto memory = ReaderText::Decode(bytes.data(), bytes.size());
  ASSERT_TRUE(memory.has_value());
  ReaderText second;
  second.Remember(*memory);
  EXPECT_EQ(Told(second, {1, true, kHall}), "") << "the hall was said already";
  EXPECT_EQ(Told(second, {2, true, "YARD\n\nA yard. A dog.\n"}), "A dog.\n");
  // Telling known places again adds no second copy of them. The growth is seven bytes, and the one
  // new sentence, "A dog.", is six characters long.
  EXPECT_EQ(ReaderText::Encode(second.Remembered()).size(), bytes.size() + 7);

  // Starts at 1 because zero bytes are valid and mean an empty memory, as checked below. Every
  // shorter, non-empty piece must be refused, and so must one byte too many.
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    EXPECT_FALSE(ReaderText::Decode(bytes.data(), cut).has_value()) << "cut to " << cut;
  }
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(ReaderText::Decode(longer.data(), longer.size()).has_value());
  ASSERT_TRUE(ReaderText::Decode(nullptr, 0).has_value()) << "nothing said yet";
  EXPECT_TRUE(ReaderText::Decode(nullptr, 0)->tellings.empty());
}

}  // namespace
}  // namespace vellumor
