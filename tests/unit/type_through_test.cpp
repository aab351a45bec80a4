// Type-through: a letter or digit that answers the pause is typed again at the next command wait.
#include "platform/keys/type_through.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/dos_keys.h"

namespace vellumor {
namespace {

Key Letter(uint8_t character) {
  return Key{Key::Kind::Pressed, character, 0};
}

// What the command wait gets after `answers` answered waits of kind `wait`, in order.
std::string KeptFor(KeyWait wait, const std::vector<Key>& answers) {
  TypeThrough through;
  for (const Key& key : answers) through.Answered(wait, key);
  std::string kept;
  Key key;
  EXPECT_FALSE(through.Take(KeyWait::Pause, key)) << "a kept key never answers a pause";
  while (through.Take(KeyWait::Command, key)) kept += static_cast<char>(key.character);
  EXPECT_FALSE(through.Holding());
  return kept;
}

TEST(TypeThroughTest, LettersAndDigitsAtAPauseReachTheCommandLine) {
  EXPECT_EQ(KeptFor(KeyWait::Pause, {Letter('s')}), "s");
  EXPECT_EQ(KeptFor(KeyWait::Pause, {Letter('N'), Letter('4'), Letter(0x87)}), "N4\x87");
  // Space, Enter, Esc, Backspace, signs and extended keys only answer the pause.
  EXPECT_EQ(KeptFor(KeyWait::Pause, {Letter(' '), Letter(dos_keys::kCharEnter),
                                     Letter(dos_keys::kCharEsc), Letter(dos_keys::kCharBackspace),
                                     Letter('?'), Key{Key::Kind::Pressed, 0, dos_keys::kF1}}),
            "");
  // The other waits keep nothing.
  for (const KeyWait wait : {KeyWait::Key, KeyWait::More, KeyWait::Command, KeyWait::Choice}) {
    EXPECT_EQ(KeptFor(wait, {Letter('s')}), "") << static_cast<int>(wait);
  }
}

TEST(TypeThroughTest, KeptLettersWaitThroughFurtherPausesAndHoldBackTheKeysBehindThem) {
  TypeThrough through;
  through.Answered(KeyWait::Pause, Letter('l'));
  EXPECT_TRUE(through.Holding());
  Key key;
  EXPECT_FALSE(through.Take(KeyWait::More, key));
  through.Answered(KeyWait::Pause, Letter('o'));  // a second pause before the command
  ASSERT_TRUE(through.Take(KeyWait::Command, key));
  EXPECT_EQ(key.character, 'l');
  EXPECT_TRUE(through.Holding());
  ASSERT_TRUE(through.Take(KeyWait::Command, key));
  EXPECT_EQ(key.character, 'o');
  EXPECT_FALSE(through.Holding());
  EXPECT_FALSE(through.Take(KeyWait::Command, key));
}

}  // namespace
}  // namespace vellumor
