// The built programs in a window on an X server of their own (Xvfb): the window module opens,
// and a break (SDL takes SIGINT as a quit) ends each program with exit code 130, from the
// engine's key wait and from the effects program's waits inside the module.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/window_choice.h"
#include "tests/support/fake_pc.h"
#include "tests/support/run_program.h"

namespace vellumor {
namespace {

using namespace std::chrono_literals;
using testing::BinDir;
using testing::ReadAll;
using testing::TempDir;

// A child process with standard output and error in files of `folder`; `pass_fd`, when not
// -1, becomes its descriptor 3.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
        const std::string& folder, int pass_fd = -1)
      : out_(folder + "/out"), err_(folder + "/err") {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(folder.c_str()) != 0) _exit(127);
      if (pass_fd >= 0 && dup2(pass_fd, 3) != 3) _exit(127);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      if (!freopen("/dev/null", "r", stdin) || !freopen(out_.c_str(), "w", stdout) ||
          !freopen(err_.c_str(), "w", stderr)) {
        _exit(127);
      }
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void Signal(int signal) const { kill(pid_, signal); }
  // The exit code once the child has ended within `limit`; -1 when it has not (or was killed).
  int Wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }
  std::string Err() const { return ReadAll(err_); }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string out_;
  std::string err_;
};

// An X server of the test's own: Xvfb picks a free display and writes its number to the pipe.
class XServer {
 public:
  explicit XServer(const TempDir& dir) {
    std::filesystem::create_directories(dir.path() + "/x");
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return;
    server_ = std::make_unique<Child>(
        std::vector<std::string>{kXvfb, "-displayfd", "3", "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp", "-noreset"},
        std::map<std::string, std::string>{}, dir.path() + "/x", pipe_fds[1]);
    close(pipe_fds[1]);
    std::string number;
    pollfd ready{pipe_fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 10000) > 0 && read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipe_fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (!server_) return;
    server_->Signal(SIGTERM);
    server_->Wait(5000ms);
  }

  static constexpr const char* kXvfb = "/usr/bin/Xvfb";
  bool ready() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  std::string display_;
  std::unique_ptr<Child> server_;
};

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!WindowFrontEndBuiltIn()) GTEST_SKIP() << "built without SDL2: no window";
    if (access(XServer::kXvfb, X_OK) != 0) GTEST_SKIP() << "no Xvfb: run scripts/deps.sh";
    x_ = std::make_unique<XServer>(dir_);
    ASSERT_TRUE(x_->ready()) << "Xvfb did not start: " << ReadAll(dir_.path() + "/x/err");
  }
  std::map<std::string, std::string> Env() const {
    // In the sanitizer build the leak check stays off here: the libraries under SDL (D-Bus, X11)
    // keep allocations until the process ends, and the check's tracer trips over their threads.
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {{"DISPLAY", x_->display()},
            {"VELLUMOR_DISPLAY", "window"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"VELLUMOR_CONSOLE", "plain"},
            {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}};
  }

  TempDir dir_;
  std::unique_ptr<XServer> x_;
};

TEST_F(Window, ABreakEndsTheEffectsProgramDuringItsWaitsInTheModule) {
  Child effects({BinDir() + "/vellumor-effects", "I"}, Env(), dir_.path());
  // The title runs for good until a key or a break; it is still running after a while.
  EXPECT_EQ(effects.Wait(1500ms), -1) << effects.Err();
  effects.Signal(SIGINT);
  EXPECT_EQ(effects.Wait(10000ms), 130) << effects.Err();
  EXPECT_EQ(effects.Err(), "");
}

TEST_F(Window, ABreakEndsTheEngineAtItsKeyWait) {
  // A SETUP.INI that cannot be read (a folder): the first report of the start waits for Abort
  // or Continue in the window.
  std::filesystem::create_directory(dir_.path() + "/SETUP.INI");
  Child engine({BinDir() + "/vellumor", "--window"}, Env(), dir_.path());
  EXPECT_EQ(engine.Wait(1500ms), -1) << engine.Err();
  engine.Signal(SIGINT);
  EXPECT_EQ(engine.Wait(10000ms), 130) << engine.Err();
  EXPECT_EQ(engine.Err().find("no window"), std::string::npos) << engine.Err();
}

}  // namespace
}  // namespace vellumor
