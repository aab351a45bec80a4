// The effects program as the engine starts it: no VGA on the plain console, and the headless
// VGA writing its frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/headless_vga/png_file.h"
#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"

namespace vellumor {
namespace {

using testing::RunProgram;
using testing::TempDir;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

struct HeadlessRun {
  testing::RunResult result;
  std::string log;
  std::map<std::string, std::string> files;  // name -> bytes
};

HeadlessRun RunHeadless(const TempDir& dir, const std::string& name, const std::string& argument,
                        const std::string& keys, const std::string& frames) {
  const std::string out = dir.path() + "/" + name;
  HeadlessRun run;
  run.result = RunProgram("vellumor-effects", {argument}, dir.path(), "",
                          {{"VELLUMOR_VGA", "dump:" + out},
                           {"VELLUMOR_VGA_KEYS", keys},
                           {"VELLUMOR_VGA_FRAMES", frames}});
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    run.files[entry.path().filename().string()] = ReadFile(entry.path().string());
  }
  run.log = run.files["log.txt"];
  return run;
}

// The frame after which the mode went back to text, from the log.
int FramesBeforeTextMode(const std::string& log) {
  const size_t at = log.find("mode 03h after frame ");
  if (at == std::string::npos) return -1;
  return std::atoi(log.c_str() + at + 21);
}

TEST(Effects, NoVgaOnThePlainConsoleEndsAtOnce) {
  TempDir dir;
  for (const char* argument : {"I", "W"}) {
    const auto run = RunProgram("vellumor-effects", {argument}, dir.path(), "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
  }
}

TEST(Effects, HeadlessTitleIsTheSameFrameForFrameInEveryRun) {
  TempDir dir;
  const char* keys = "0:1e,0:9e,900:1c,901:9c";
  const char* frames = "1,60,400,900";
  const auto first = RunHeadless(dir, "a", "I", keys, frames);
  const auto second = RunHeadless(dir, "b", "I", keys, frames);
  EXPECT_EQ(first.result.exit_code, 0);
  EXPECT_EQ(first.result.err, "");
  for (const char* name : {"frame-00001.png", "frame-00060.png", "frame-00400.png",
                           "frame-00900.png", "before-fade.png"}) {
    ASSERT_TRUE(first.files.count(name)) << name;
    EXPECT_EQ(std::hash<std::string>{}(first.files.at(name)),
              std::hash<std::string>{}(second.files.at(name)))
        << name;
  }
  EXPECT_EQ(first.files.size(), 6u);
  EXPECT_EQ(first.log, second.log);
  EXPECT_EQ(first.log.rfind("mode 13h after frame 0", 0), 0u) << first.log;
  const int end = FramesBeforeTextMode(first.log);
  EXPECT_GT(end, 900 + 11);
  EXPECT_LE(end, 900 + 100 + 11);
  // The frames differ: the stars move and the text grows.
  EXPECT_NE(first.files.at("frame-00060.png"), first.files.at("frame-00400.png"));

  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(ReadPalettedPng(dir.path() + "/a/before-fade.png", pixels, width, height));
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  EXPECT_GT(std::count(pixels.begin(), pixels.end(), 7), 1000);
  ASSERT_TRUE(ReadPalettedPng(dir.path() + "/a/frame-00001.png", pixels, width, height));
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 7), 0);
  EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](uint8_t c) { return c >= 16; }), 100);
}

TEST(Effects, HeadlessFinaleEndsOnlyAfterEsc) {
  TempDir dir;
  const auto run = RunHeadless(dir, "w", "W", "3:1c,4:9c,50:39,51:b9,70:81,120:01", "");
  EXPECT_EQ(run.result.exit_code, 0);
  const int end = FramesBeforeTextMode(run.log);
  EXPECT_GT(end, 120 + 11);
  EXPECT_LT(end, 120 + 11 + 200);
  // Anything else than "W" alone is the title, which a key ends quickly.
  const auto title = RunHeadless(dir, "i", "w", "3:1c,4:9c", "");
  EXPECT_LE(FramesBeforeTextMode(title.log), 3 + 100 + 11);
}

}  // namespace
}  // namespace vellumor
