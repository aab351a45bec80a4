// The programs' own handler of std::terminate (platform/host_services/terminate_handler.cpp): it
// says what an uncaught exception said, and aborts.
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

namespace vellumor {
namespace {

TEST(TerminateHandlerDeathTest, SaysWhatTheExceptionSaidAndAborts) {
  EXPECT_DEATH(
      {
        try {
          throw std::runtime_error("the screen is gone");
        } catch (...) {
          std::terminate();
        }
      },
      "terminate called after throwing an exception: the screen is gone");
  EXPECT_DEATH(std::terminate(), "terminate called without an active exception");
}

}  // namespace
}  // namespace vellumor
