// Key scripts: the keys of an end-to-end run kept in a file of their own, one command a line,
// in the key names that every text front end reads ({F3}, {Enter}, {Esc}, {{ for a brace).
//
//   # a comment
//   take lantern        typed, then Enter, then one more Enter for the pause after a message
//   {F3}                a named key, followed by the same two Enters
//   @ inn               a checkpoint: the keys so far are the way to the screen named "inn"
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellumor::testing {

struct KeyScript {
  struct Checkpoint {
    std::string name;
    size_t keys_before = 0;  // the checkpoint's screen is the one after keys.substr(0, this)
  };
  std::string keys;  // the keys as DOS character input gives them, in `code_page`
  std::vector<Checkpoint> checkpoints;
};

// Reads the script at `path`; a line that cannot be read (an unknown key name, a letter that
// the code page lacks) fails the running test and is left out.
KeyScript ReadKeyScript(const std::string& path, uint16_t code_page);

}  // namespace vellumor::testing
