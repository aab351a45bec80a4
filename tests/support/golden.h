// Golden files under tests/golden/: what a player sees (screens at checkpoints, frames of the
// effects) kept in the repository, so that a change to it shows in review. The tests compare
// against them; with VELLUMOR_UPDATE_GOLDEN=1 in the environment they write them anew instead.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace vellumor::testing {

// tests/golden/`name` in the source tree.
std::string GoldenPath(const std::string& name);

// True when VELLUMOR_UPDATE_GOLDEN=1: goldens are written, not compared.
bool UpdatingGoldens();

// `actual` equals the golden text file `name`; the failure names the first line that differs.
::testing::AssertionResult MatchesGoldenText(const std::string& name, const std::string& actual);

// The paletted PNG at `png_path` shows the same pixels as the golden PNG `name`. Pixels, not
// bytes, are compared, so another version of the PNG library does not count as a change.
::testing::AssertionResult MatchesGoldenFrame(const std::string& name, const std::string& png_path);

}  // namespace vellumor::testing
