// The JSON of the protocol: strings written with their escapes, flat objects read, and what is
// not a flat object refused with a reason.
#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumor {
namespace {

TEST(Json, StringsAreEscaped) {
  EXPECT_EQ(JsonString("a\"b\\c\nd\x01\x7F"
                       "č"),
            "\"a\\\"b\\\\c\\nd\\u0001\\u007fč\"");
}

TEST(Json, FlatObjectsAreRead) {
  const auto object = ParseJsonObject(R"( {"line": "take \"it\" \u010d\ud83d\ude00", "n": 12,)"
                                      R"( "b":true} )");
  ASSERT_TRUE(object);
  EXPECT_EQ(object->at("line").text, "take \"it\" č\U0001F600");
  EXPECT_TRUE(object->at("line").is_string);
  EXPECT_EQ(object->at("n").text, "12");
  EXPECT_FALSE(object->at("b").is_string);
  for (const char* bad : {"", "[1]", "{\"a\":}", "{\"a\" 1}", "{\"a\":\"x}", "{\"a\":1} x",
                          "{\"a\":{\"b\":1}}", "{\"a\":\"\\q\"}"}) {
    std::string error;
    EXPECT_FALSE(ParseJsonObject(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

}  // namespace
}  // namespace vellumor
