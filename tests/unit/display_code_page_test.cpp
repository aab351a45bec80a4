#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"

namespace vellumor {
namespace {

using testing::FakePc;
using testing::TempDir;

// The screen is told the code page the game prints its accented letters in, as the settings
// take it.
TEST(DisplayCodePage, FollowsTheSetting) {
  struct Case {
    const char* line;
    uint16_t dos_code_page;
    uint16_t shown;
  } cases[] = {
      {"CODEPAGE=852", 437, 852},
      {"CODEPAGE=867", 437, 867},
      {"CODEPAGE=DETECT", 852, 852},
      {"CODEPAGE=DETECT", 850, 437},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("SETUP.INI", std::string("SETUPINI\r\nFILE=GAME.TXT\r\n") + c.line + "\r\n");
    FakePc fake;
    fake.pc.SetActiveCodePage(c.dos_code_page);
    Engine e{fake.pc};
    e.settings.InitSetupIni();
    EXPECT_EQ(fake.front_end.display_code_page, c.shown) << c.line << " " << c.dos_code_page;
  }
}

}  // namespace
}  // namespace vellumor
