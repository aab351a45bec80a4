// The emulated PC's child programs and file writes under signals: a signal that would end the
// program while it waits for a child is the child's first, and a file-size limit is a failed
// write, whichever front end runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/pc/pc.h"
#include "tests/support/fake_pc.h"

namespace vellumor {
namespace {

using testing::FakeFrontEnd;
using testing::TempDir;

class ChildCountingFrontEnd : public FakeFrontEnd {
 public:
  void BeforeChild() override { ++before_child; }
  void AfterChild() override { ++after_child; }
  int before_child = 0;
  int after_child = 0;
};

constexpr const char* kLongChild = "echo $$ > child.pid; exec sleep 60";

// Waits for the child to write its process id, then sends `signal_number` to this program.
std::thread SignalOnceTheChildRuns(const TempDir& dir, int signal_number, pid_t& child) {
  return std::thread([&dir, signal_number, &child] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      child = std::atoi(dir.Read("child.pid").c_str());
      if (child > 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(getpid(), signal_number);
  });
}

TEST(PcChild, ASignalWhileAChildRunsIsPassedOnAndEndsTheProgramOnceTheChildHasEnded) {
  for (const int signal_number : {SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGPIPE}) {
    SCOPED_TRACE(signal_number);
    TempDir dir;
    ChildCountingFrontEnd front_end;
    Pc pc(front_end);
    pid_t child = -1;
    std::thread sender = SignalOnceTheChildRuns(dir, signal_number, child);
    int ended_by = 0;
    try {
      pc.Exec("sh", {"-c", kLongChild});
    } catch (const ProgramEnd& end) {
      ended_by = end.signal_number;
      EXPECT_EQ(end.exit_code, 128 + signal_number);
    }
    sender.join();
    EXPECT_EQ(ended_by, signal_number);
    ASSERT_GT(child, 0);
    EXPECT_EQ(kill(child, 0), -1);  // waited for: gone
    // The terminal or window was handed over, and is not taken again for a program that ends.
    EXPECT_EQ(front_end.before_child, 1);
    EXPECT_EQ(front_end.after_child, 0);
  }
}

// The terminal sends its break to the child as well: it is the child's, as on DOS.
TEST(PcChild, ABreakWhileAChildRunsIsTheChilds) {
  TempDir dir;
  ChildCountingFrontEnd front_end;
  Pc pc(front_end);
  pid_t child = -1;
  std::thread sender = SignalOnceTheChildRuns(dir, SIGINT, child);
  EXPECT_TRUE(pc.Exec("sh", {"-c", "echo $$ > child.pid; sleep 0.3"}));
  sender.join();
  EXPECT_EQ(front_end.after_child, 1);
}

TEST(PcFiles, AWriteOverTheFileSizeLimitFailsAndTheProgramGoesOn) {
  TempDir dir;
  testing::FakePc fake;
  struct sigaction found {};
  sigaction(SIGXFSZ, nullptr, &found);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const int handle = fake.pc.CreateNew("BIG.$$$");
  ASSERT_GE(handle, 0);
  rlimit limit = before;
  limit.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const std::string bytes(100, 'x');
  const int32_t first = fake.pc.WriteFile(handle, bytes.data(), 100);
  const int32_t second = fake.pc.WriteFile(handle, bytes.data(), 100);
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(first, 10);  // what fits
  EXPECT_EQ(second, -1);
  EXPECT_TRUE(fake.pc.CloseFile(handle));
  struct sigaction now {};
  sigaction(SIGXFSZ, nullptr, &now);
  EXPECT_EQ(now.sa_handler, found.sa_handler);  // as it was
}

}  // namespace
}  // namespace vellumor
