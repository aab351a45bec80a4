#include "platform/background_task.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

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

// A POSIX thread rather than std::thread: the C++ library's thread support would run (and keep in
// memory) code of its own at every start, a thread made or not.
struct BackgroundTask::Thread {
  pthread_t thread{};
};

namespace {
[[maybe_unused]] void* RunRoutine(void* routine) {  // (unused where there are no threads)
  (*static_cast<BackgroundTask::Routine*>(routine))();
  return nullptr;
}
}  // namespace

BackgroundTask::BackgroundTask(Routine routine) : routine_(std::move(routine)) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  return;  // a page without threads
#else
  auto thread = std::make_unique<Thread>();
  // The new thread inherits the signal mask of the one that makes it. Nothing between the two
  // masks may throw: this thread would keep every signal blocked.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  started_ = pthread_create(&thread->thread, nullptr, RunRoutine, &routine_) == 0;
  if (started_) thread_ = std::move(thread);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
#endif
}

BackgroundTask::~BackgroundTask() {
  Wait();
}

struct SharedCount::Lock {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
};

SharedCount::SharedCount() : lock_(std::make_unique<Lock>()) {}

SharedCount::~SharedCount() {
  pthread_cond_destroy(&lock_->changed);
  pthread_mutex_destroy(&lock_->mutex);
}

void SharedCount::Store(uint32_t value) {
  pthread_mutex_lock(&lock_->mutex);
  value_.store(value, std::memory_order_release);
  pthread_mutex_unlock(&lock_->mutex);
  pthread_cond_broadcast(&lock_->changed);
}

void SharedCount::WaitWhile(uint32_t seen) {
  pthread_mutex_lock(&lock_->mutex);
  while (value_.load(std::memory_order_acquire) == seen) {
    pthread_cond_wait(&lock_->changed, &lock_->mutex);
  }
  pthread_mutex_unlock(&lock_->mutex);
}

void BackgroundTask::Wait() {
  if (thread_ == nullptr) return;
  pthread_join(thread_->thread, nullptr);
  thread_.reset();
}

}  // namespace vellumor
