// Work done on a thread of its own while the program goes on, for a result that it waits for
// later. Every signal is blocked on that thread, so that the handlers that hand the terminal back
// run on the main thread only. Where no thread can be made (or the build has none, as on the
// web), the task does not start and the caller does the work itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace vellumor {

// How many processors this program may run on: background work only pays where it gets one of
// its own.
int UsableProcessors();

class BackgroundTask {
 public:
  // Must not throw: nothing on the thread would catch it.
  using Routine = std::function<void()>;

  explicit BackgroundTask(Routine routine);
  // Waits for the routine: tell it to end first, so that a program ending early never waits long.
  ~BackgroundTask();
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;

  // False when the routine never ran (no thread could be made).
  bool Started() const { return started_; }
  // Waits until the routine has ended; at once when it never started.
  void Wait();

 private:
  struct Thread;  // the host's thread, kept out of this header

  Routine routine_;
  bool started_ = false;
  std::unique_ptr<Thread> thread_;
};

// A count that one thread raises and another waits on. (A mutex and a condition variable of the
// host: the C++ library's own waiting would bring start-up code of its error reporting into every
// run of the program, threads or not.)
class SharedCount {
 public:
  SharedCount();
  ~SharedCount();
  SharedCount(const SharedCount&) = delete;
  SharedCount& operator=(const SharedCount&) = delete;

  // What the other thread last stored; what it wrote before is seen as well.
  uint32_t Load() const { return value_.load(std::memory_order_acquire); }
  // Sets the count, so that what this thread wrote before is seen with it, and wakes the waiter.
  void Store(uint32_t value);
  // Waits until the count is no longer `seen`.
  void WaitWhile(uint32_t seen);

 private:
  struct Lock;  // the host's mutex and condition variable

  std::atomic<uint32_t> value_{0};
  std::unique_ptr<Lock> lock_;
};

}  // namespace vellumor
