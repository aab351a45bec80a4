// Checks on text written as lines (reader mode, transcripts): the lines, in order, counted.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumor::testing {

// The lines of `text`, without their line feeds.
std::vector<std::string> LinesOf(const std::string& text);

// Each of `expected` is a whole line of `text`, in this order.
::testing::AssertionResult LinesInOrder(const std::string& text,
                                        const std::vector<std::string>& expected);

// How many lines of `text` are `line`.
int CountLines(const std::string& text, const std::string& line);

}  // namespace vellumor::testing
