// The window and PNG writing live in modules that only the runs using them open: a run on the
// plain console loads no display, image or sound library, and a program whose module is missing
// says so and goes on as without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "platform/window/window_choice.h"
#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"

namespace vellumor {
namespace {

using testing::BinDir;
using testing::ReadAll;
using testing::RunProgram;
using testing::TempDir;

// A copy of a built program in a folder of its own, without the modules beside it or in the
// lib/vellumor that belongs to it.
std::string LoneCopy(const TempDir& dir, const std::string& program) {
  const std::string folder = dir.path() + "/lone/bin";
  std::filesystem::create_directories(folder);
  const std::string copy = folder + "/" + program;
  std::filesystem::copy_file(BinDir() + "/" + program, copy);
  return copy;
}

// What the dynamic loader reports loading (LD_DEBUG=files), one file a line.
std::vector<std::string> LoadedFiles(const std::string& err) {
  static const std::regex loaded(R"(file=(\S+) +\[)");
  std::vector<std::string> files;
  for (std::sregex_iterator it(err.begin(), err.end(), loaded), end; it != end; ++it) {
    files.push_back((*it)[1]);
  }
  return files;
}

TEST(Modules, APlainConsoleRunLoadsNoDisplayImageOrSoundLibrary) {
  TempDir dir;
  dir.Write("SETUP.INI", ReadAll(VELLUMOR_DEMO_DIR "/SETUP.INI"));
  dir.Write("DEMO.TXT", ReadAll(VELLUMOR_DEMO_DIR "/DEMO.TXT"));
  // The demo starts the effects program for its title, which finds no VGA here; children
  // inherit LD_DEBUG, so its loads are reported too.
  const auto run = RunProgram("vellumor", {}, dir.path(), "\r\rexit\r", {{"LD_DEBUG", "files"}});
  ASSERT_EQ(run.exit_code, 0) << run.out;
  EXPECT_NE(run.out.find("Good night"), std::string::npos) << run.out;
  const auto files = LoadedFiles(run.err);
  ASSERT_FALSE(files.empty()) << run.err;
  EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const std::string& f) {
    return f.find("libc.so") != f.npos;
  })) << run.err;
  static const std::regex display(
      R"(SDL|png|libz\.|X11|xcb|wayland|asound|pulse|sndfile|drm|gbm|vellumor-)");
  for (const std::string& file : files) {
    EXPECT_FALSE(std::regex_search(file, display)) << file;
  }
}

TEST(Modules, WithoutTheWindowModuleThePlainConsolePlaysAndSaysWhy) {
  TempDir dir;
  const std::string engine = LoneCopy(dir, "vellumor");
  // A SETUP.INI that cannot be read (a folder): the first report of the start, answered with
  // Abort.
  std::filesystem::create_directory(dir.path() + "/SETUP.INI");
  const auto plain = RunProgram(engine, {}, dir.path(), "a");
  const auto asked = RunProgram(engine, {}, dir.path(), "a", {{"VELLUMOR_DISPLAY", "window"}});
  EXPECT_EQ(asked.exit_code, 1);
  EXPECT_EQ(asked.exit_code, plain.exit_code);
  EXPECT_EQ(asked.out, plain.out);
  // The reason comes first, before what the plain run says as well.
  if (WindowFrontEndBuiltIn()) {
    EXPECT_EQ(asked.err, "vellumor: no window: " + dir.path() +
                             "/lone/bin/" VELLUMOR_MODULE_FOLDER
                             "/vellumor-window.so is missing\n" +
                             plain.err);
  } else {
    EXPECT_EQ(asked.err,
              "vellumor: this build has no window (it was built without SDL2)\n" + plain.err);
  }
}

TEST(Modules, WithoutThePngModuleTheHeadlessVgaKeepsItsLogAndSaysWhy) {
  TempDir dir;
  const std::string effects = LoneCopy(dir, "vellumor-effects");
  const std::string out = dir.path() + "/vga";
  const auto run =
      RunProgram(effects, {"I"}, dir.path(), "",
                 {{"VELLUMOR_VGA", "dump:" + out}, {"VELLUMOR_VGA_KEYS", "3:1c,4:9c"}});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "headless VGA: cannot write PNG files: " + dir.path() +
                         "/lone/bin/" VELLUMOR_MODULE_FOLDER "/vellumor-png.so is missing\n");
  const std::string log = ReadAll(out + "/log.txt");
  EXPECT_EQ(log.rfind("no PNG files: ", 0), 0u) << log;
  EXPECT_NE(log.find("mode 13h after frame 0"), std::string::npos) << log;
  EXPECT_NE(log.find("mode 03h after frame "), std::string::npos) << log;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    EXPECT_NE(entry.path().extension(), ".png") << entry.path();
  }
}

}  // namespace
}  // namespace vellumor
