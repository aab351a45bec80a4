#include <gtest/gtest.h>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"

namespace vellumor {
namespace {

using testing::RunProgram;
using testing::TempDir;

const char* kBanner =
    "\n\nVellumor v1.2\nA text adventure engine for the PC, remade by the Vellumor team\n\n"
    "InitSetupIni()\n";

TEST(Startup, MissingSetupIniReportsUntilAbort) {
  TempDir dir;
  const auto run = RunProgram("vellumor", {}, dir.path(), "cxa");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, std::string(kBanner) +
                         "\nvoid InitSetupIni():\nError opening SETUP.INI.\nProgram can't run.\n"
                         "Select Abort to terminate it.\n\nAbort, Continue?c\n"
                         "\nchar* GetIniLine():\nError reading SETUP.INI.\nProgram can't run.\n"
                         "Select Abort to terminate it.\n\nAbort, Continue?x\nAbort, Continue?a");
}

TEST(Startup, EndOfInputAtThePromptIsABreak) {
  TempDir dir;
  const auto run = RunProgram("vellumor", {}, dir.path(), "c");
  EXPECT_EQ(run.exit_code, 130);
}

}  // namespace
}  // namespace vellumor
