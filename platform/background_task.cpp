#include "platform/background_task.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <thread>

namespace vellumor {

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
    thread_ = std::make_unique<Thread>(Thread{std::thread([this] { routine_(stop_); })});
    started_ = true;
  } catch (const std::system_error&) {
    started_ = false;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
#endif
}

BackgroundTask::~BackgroundTask() {
  stop_ = true;
  Wait();
}

void BackgroundTask::Wait() {
  if (thread_ != nullptr && thread_->thread.joinable()) thread_->thread.join();
}

}  // namespace vellumor
