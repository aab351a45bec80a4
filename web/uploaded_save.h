// The check of a file that a player uploads as a saved game: what LOAD checks of it before it
// changes anything, without the game (its places and its number of variables are LOAD's own).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellumor {

// Why `bytes` are no saved game, in a few words for the page ("it is empty"); null when they
// are one. Deciphers `bytes` in place.
const char* UploadedSaveProblem(uint8_t* bytes, size_t length);

}  // namespace vellumor
