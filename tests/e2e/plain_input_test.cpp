// Keys from a regular file: the plain console reads them ahead a block at a time, and gives back
// what it has not taken, so a child program and whoever reads the file after it go on from the
// byte where the engine stopped, as with keys read one at a time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"
#include "tests/support/seal.h"

namespace vellumor {
namespace {

using testing::BinDir;
using testing::RunProgram;
using testing::SealGameText;
using testing::TempDir;

struct SmallGame {
  TempDir dir;
  SmallGame() {
    static constexpr uint8_t kKey[4] = {0x21, 0x43, 0x65, 0x87};
    dir.Write("SETUP.INI", "SETUPINI\r\nFILE=GAME.TXT\r\n");
    dir.Write("GAME.TXT",
              SealGameText("TEXTFILE00000000[INFO]\r\nSTARTPOSITION=HALL\r\nEXIT=(Bye.)\r\n"
                           "[HALL]\r\n{ M (A hall.) }\r\nLOOK,L: M (Nothing.)\r\n",
                           kKey));
    // A shell that reads one line of the keys.
    dir.Write("shell.sh", "#!/bin/sh\nread line\necho \"shell read: $line\"\n");
    std::filesystem::permissions(dir.path() + "/shell.sh", std::filesystem::perms::owner_all);
  }
};

TEST(PlainInput, AChildReadsTheKeysBehindTheOnesTheEngineTook) {
  SmallGame game;
  const auto scripted = RunProgram("vellumor", {}, game.dir.path(), "dos\rhello\nlook\r\rexit\r",
                                   {{"COMSPEC", game.dir.path() + "/shell.sh"}});
  EXPECT_EQ(scripted.exit_code, 0) << scripted.out;
  EXPECT_NE(scripted.out.find("shell read: hello\n"), std::string::npos) << scripted.out;
  // Behind the shell, the engine goes on with the keys the shell left: LOOK, then EXIT.
  const size_t shell = scripted.out.find("shell read: hello\n");
  EXPECT_NE(scripted.out.find("Nothing.", shell), std::string::npos) << scripted.out;
  EXPECT_NE(scripted.out.find("Bye.", shell), std::string::npos) << scripted.out;
}

TEST(PlainInput, WhatTheEngineLeavesIsReadByTheNextProgram) {
  SmallGame game;
  const auto run = RunProgram("/bin/sh", {"-c", "\"$0\"; cat", BinDir() + "/vellumor"},
                              game.dir.path(), "look\r\rexit\rThe rest of the file.\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.out.find("Nothing."), std::string::npos) << run.out;
  const std::string rest = "The rest of the file.\n";
  ASSERT_GE(run.out.size(), rest.size());
  EXPECT_EQ(run.out.substr(run.out.size() - rest.size()), rest) << run.out;
}

}  // namespace
}  // namespace vellumor
