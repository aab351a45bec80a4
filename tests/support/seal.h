// Sealing game texts for tests: a fixture is written plain and readable, and sealed here with
// the project's own code, as vellumor-tool seals it.
#pragma once

#include <cstdint>
#include <string>

namespace vellumor::testing {

// `plain` (at least 16 bytes: "TEXTFILE", a code field, the game text) with the integrity code
// that the engine computes for it in its code field, enciphered with `key`.
std::string SealGameText(const std::string& plain, const uint8_t key[4]);

// The code that the engine computes for `plain`.
uint32_t ComputedCodeOf(const std::string& plain);

}  // namespace vellumor::testing
