// Type-through for the front ends a person types in (the terminal, the window, the page): a
// letter or digit that answers the pause dot answers it as always, and is kept and typed again
// into the command line when the program next waits for one, after any further pauses, so that
// a command typed at once loses no letter to the pause. Space, Enter, Esc and every other key
// only answer. The program's own handling of keys is untouched: the front end decides from the
// kind of wait it is told.
#pragma once

#include <deque>

#include "platform/pc/front_end.h"

namespace vellumor {

class TypeThrough {
 public:
  // A kept key to hand over for a wait of kind `wait` instead of one typed now: the oldest kept,
  // at a command wait; false otherwise.
  bool Take(KeyWait wait, Key& key);
  // `key` answered a wait of kind `wait`: kept when the wait is the pause and the key a letter
  // or digit.
  void Answered(KeyWait wait, const Key& key);
  // The key for a wait of kind `wait`: a kept one, else the one `next` waits for (the front
  // end's own WaitKey), which Answered then sees.
  template <typename Next>
  Key Give(KeyWait wait, Next next) {
    Key key;
    if (Take(wait, key)) return key;
    key = next();
    Answered(wait, key);
    return key;
  }
  // Keys are kept: the keys typed after them stay in the front end until the command wait (no
  // PollKey hands them over), so that all reach the command line in the order they were typed.
  bool Holding() const { return !kept_.empty(); }

 private:
  std::deque<Key> kept_;
};

}  // namespace vellumor
