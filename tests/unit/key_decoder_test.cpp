#include "platform/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc/dos_keys.h"

namespace vellumor {
namespace {

// The keys as the plain console would take them: an extended key is 0 and its scan code, a
// refused letter is "!".
std::string Decode(KeyDecoder& decoder, std::string_view bytes, bool timeout = true) {
  decoder.Feed(bytes);
  if (timeout && decoder.Pending()) decoder.Timeout();
  std::string keys;
  InputEvent event;
  while (decoder.Next(event)) {
    if (event.kind == InputEvent::Kind::Refused) {
      keys += '!';
      continue;
    }
    keys += static_cast<char>(event.key.character);
    if (event.key.character == 0) keys += static_cast<char>(event.key.scan_code);
  }
  return keys;
}

std::string Extended(int scan_code) {
  return std::string(1, '\0') + static_cast<char>(scan_code);
}

TEST(KeyDecoder, SequencesBecomeDosKeys) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string keys;
  } cases[] = {
      {"xterm Up", "\x1b[A", Extended(dos_keys::kUp)},
      {"xterm Down", "\x1b[B", Extended(dos_keys::kDown)},
      {"xterm Right", "\x1b[C", Extended(dos_keys::kRight)},
      {"xterm Left", "\x1b[D", Extended(dos_keys::kLeft)},
      {"application Up", "\x1bOA", Extended(dos_keys::kUp)},
      {"application Left", "\x1bOD", Extended(dos_keys::kLeft)},
      {"xterm Home", "\x1b[H", Extended(dos_keys::kHome)},
      {"xterm End", "\x1b[F", Extended(dos_keys::kEnd)},
      {"application Home", "\x1bOH", Extended(dos_keys::kHome)},
      {"application End", "\x1bOF", Extended(dos_keys::kEnd)},
      {"VT220 Home", "\x1b[1~", Extended(dos_keys::kHome)},
      {"VT220 Ins", "\x1b[2~", Extended(dos_keys::kIns)},
      {"VT220 Del", "\x1b[3~", Extended(dos_keys::kDel)},
      {"VT220 End", "\x1b[4~", Extended(dos_keys::kEnd)},
      {"PgUp", "\x1b[5~", Extended(dos_keys::kPgUp)},
      {"PgDn", "\x1b[6~", Extended(dos_keys::kPgDn)},
      {"rxvt Home", "\x1b[7~", Extended(dos_keys::kHome)},
      {"rxvt End", "\x1b[8~", Extended(dos_keys::kEnd)},
      {"xterm F1", "\x1bOP", Extended(dos_keys::kF1)},
      {"xterm F4", "\x1bOS", Extended(dos_keys::kF4)},
      {"VT220 F1", "\x1b[11~", Extended(dos_keys::kF1)},
      {"VT220 F3", "\x1b[13~", Extended(dos_keys::kF3)},
      {"F5", "\x1b[15~", Extended(dos_keys::kF5)},
      {"F6", "\x1b[17~", Extended(dos_keys::kF6)},
      {"F10", "\x1b[21~", Extended(dos_keys::kF10)},
      {"F11", "\x1b[23~", Extended(dos_keys::kF11)},
      {"F12", "\x1b[24~", Extended(dos_keys::kF12)},
      {"Linux console F1", "\x1b[[A", Extended(dos_keys::kF1)},
      {"Linux console F5", "\x1b[[E", Extended(dos_keys::kF5)},
      {"Shift F1", "\x1b[1;2P", Extended(84)},
      {"Ctrl F12", "\x1b[24;5~", Extended(138)},
      {"Ctrl Left", "\x1b[1;5D", Extended(115)},
      {"Shift Up is Up", "\x1b[1;2A", Extended(dos_keys::kUp)},
      {"old xterm Shift F2", "\x1bO2Q", Extended(85)},
      {"Shift Tab", "\x1b[Z", Extended(dos_keys::kShiftTab)},
      {"Enter", "\r", "\r"},
      {"Backspace as 127", "\x7f", "\b"},
      {"Backspace as 8", "\b", "\b"},
      {"Tab", "\t", "\t"},
      {"Ctrl A and Ctrl Z", "\x01\x1a", "\x01\x1a"},
      {"Ctrl C", "\x03", "\x03"},
      {"letters", "go n", "go n"},
      {"keypad in application mode", "\x1bOq\x1bOM", "1\r"},
      {"an unknown sequence is no key", "\x1b[99~x", "x"},
      {"a report of the terminal is no key", "\x1b[?1u", ""},
      {"two keys in one read", "\x1b[A\x1b[B", Extended(dos_keys::kUp) + Extended(dos_keys::kDown)},
      {"lone Esc", "\x1b", "\x1b"},
      {"Esc then a letter", "\x1bq", "\x1bq"},
      {"Esc Esc", "\x1b\x1b", "\x1b\x1b"},
      {"kitty a with its text", "\x1b[97;;97u", "a"},
      {"kitty Shift a", "\x1b[97:65;2;65u", "A"},
      {"kitty Shift a, no text", "\x1b[97:65;2u", "A"},
      {"kitty Ctrl C", "\x1b[99;5u", "\x03"},
      {"kitty Esc", "\x1b[27u", "\x1b"},
      {"kitty Enter, Tab, Backspace", "\x1b[13u\x1b[9u\x1b[127u", "\r\t\b"},
      {"kitty release is no key", "\x1b[97;1:3u\x1b[1;1:3A", ""},
      {"kitty repeat is a key", "\x1b[1;1:2A", Extended(dos_keys::kUp)},
      {"kitty keypad Enter", "\x1b[57414u", "\r"},
      {"kitty keypad dot, comma, Left and Del", "\x1b[57409u\x1b[57416u\x1b[57417u\x1b[57426;5u",
       ".," + Extended(dos_keys::kLeft) + Extended(147)},
      {"application Down, Right, F2, F3", "\x1bOB\x1bOC\x1bOQ\x1bOR",
       Extended(dos_keys::kDown) + Extended(dos_keys::kRight) + Extended(dos_keys::kF2) +
           Extended(dos_keys::kF3)},
      {"xterm Ctrl F1, Alt F4", "\x1b[1;5P\x1b[1;3S", Extended(94) + Extended(107)},
      {"kitty Caps Lock alone", "\x1b[57358u", ""},
      {"xterm modifyOtherKeys Ctrl C", "\x1b[27;5;99~", "\x03"},
      {"xterm modifyOtherKeys Shift Enter", "\x1b[27;2;13~", "\r"},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    EXPECT_EQ(Decode(decoder, c.bytes), c.keys) << c.name;
  }
}

TEST(KeyDecoder, LettersTypedAsUtf8BecomeBytesOfTheCodePage) {
  struct Case {
    uint16_t code_page;
    std::string typed;
    std::string keys;
  } cases[] = {
      {852, "š", "\xE7"},
      {867, "š", "\xA8"},
      {437, "é", "\x82"},
      {852, "ŘÍZEK", "\xFC\xD6ZEK"},
      {437, "š", "!"},                  // 437 has no s with caron
      {852, "♥", "!"},                  // a control glyph is not a letter to type
      {852, "\x1b[115;;353u", "\xE7"},  // kitty's text
      {867, "\xC5", "!"},               // half a letter, and nothing follows
      {867, "\xFF", "!"},               // not UTF-8
  };
  for (const auto& c : cases) {
    KeyDecoder decoder(c.code_page);
    EXPECT_EQ(Decode(decoder, c.typed), c.keys) << c.code_page << " " << c.typed;
  }
}

TEST(KeyDecoder, ASequenceSplitAcrossReadsWaits) {
  KeyDecoder decoder;
  EXPECT_EQ(Decode(decoder, "\x1b", false), "");
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(Decode(decoder, "[2", false), "");
  EXPECT_EQ(Decode(decoder, "4~", false), Extended(dos_keys::kF12));
  EXPECT_EQ(Decode(decoder, "\xC5", false), "");
  EXPECT_EQ(Decode(decoder, "\xA1", false), "!");  // š, which 437 lacks
  decoder.SetCodePage(852);
  EXPECT_EQ(Decode(decoder, "\xC5\xA1", false), "\xE7");
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoder, KittyReportsShift) {
  KeyDecoder decoder;
  Decode(decoder, "\x1b[57441;2u");
  EXPECT_FALSE(decoder.KittyActive());
  EXPECT_EQ(decoder.ShiftFlags(), 2);  // the key itself is Shift, whatever the terminal
  Decode(decoder, "\x1b[57441;1:3u");
  EXPECT_EQ(decoder.ShiftFlags(), 0);
  Decode(decoder, "\x1b[?0u");  // known, but not switched on
  EXPECT_FALSE(decoder.KittyActive());
  Decode(decoder, "\x1b[?31u");  // the answer to the query: the protocol is on
  EXPECT_TRUE(decoder.KittyActive());
  Decode(decoder, "\x1b[57447;2u");
  EXPECT_EQ(decoder.ShiftFlags(), 1);
  Decode(decoder, "\x1b[57441;2u");
  EXPECT_EQ(decoder.ShiftFlags(), 3);
  // Any key that comes without Shift says that neither is held (a release lost in a focus
  // change must not leave Shift down for ever).
  EXPECT_EQ(Decode(decoder, "\x1b[120;;120u"), "x");
  EXPECT_EQ(decoder.ShiftFlags(), 0);
  EXPECT_EQ(Decode(decoder, "\x1b[88:88;2;88u"), "X");
  EXPECT_EQ(decoder.ShiftFlags(), 2);
}

}  // namespace
}  // namespace vellumor
