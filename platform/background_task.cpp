#include "platform/background_task.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <system_error>
#include <thread>

namespace vellumor {

int UsableProcessors() {
#if defined(__EMSCRIPTEN__) || !defined(__linux__)
  return 1;
#else
  cpu_set_t usable;
  CPU_ZERO(&usable);
  if (sched_getaffinity(0, sizeof usable, &usable) != 0) return 1;
  return CPU_COUNT(&usable);
#endif
}

struct BackgroundTask::Thread {
  std::thread thread;
};

BackgroundTask::BackgroundTask(Routine routine) : routine_(std::move(routine)) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  return;  // a page without threads
#else
  // The new thread inherits the signal mask of the one that makes it.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  try {
    thread_ = std::make_unique<Thread>(Thread{std::thread([this] { routine_(); })});
    started_ = true;
  } catch (const std::system_error&) {
    started_ = false;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
#endif
}

BackgroundTask::~BackgroundTask() {
  Wait();
}

void BackgroundTask::Wait() {
  if (thread_ != nullptr && thread_->thread.joinable()) thread_->thread.join();
}

}  // namespace vellumor
