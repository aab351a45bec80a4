#include "library/fiber.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define VELLUMOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLUMOR_ASAN 1
#endif
#endif

#if defined(VELLUMOR_ASAN)
#include <sanitizer/common_interface_defs.h>
#endif

namespace vellumor {

Fiber::Fiber(std::function<void()> body, size_t stack_size) : body_(std::move(body)) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  stack_size_ = (stack_size + page - 1) / page * page;
  memory_size_ = stack_size_ + page;
  memory_ = mmap(nullptr, memory_size_, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (memory_ == MAP_FAILED) {
    memory_ = nullptr;
    throw std::bad_alloc();
  }
  // The lowest page is a guard: a stack that runs over faults instead of writing elsewhere.
  mprotect(memory_, page, PROT_NONE);
  stack_ = static_cast<char*>(memory_) + page;
}

Fiber::~Fiber() {
  if (memory_ != nullptr) munmap(memory_, memory_size_);
}

void Fiber::Entry(unsigned high, unsigned low) {
  auto* fiber =
      reinterpret_cast<Fiber*>(static_cast<uintptr_t>(high) << 32 | static_cast<uintptr_t>(low));
#if defined(VELLUMOR_ASAN)
  __sanitizer_finish_switch_fiber(nullptr, &fiber->caller_bottom_, &fiber->caller_size_);
#endif
  try {
    fiber->body_();
  } catch (...) {
    fiber->error_ = std::current_exception();
  }
  fiber->done_ = true;
  fiber->SwitchToCaller(true);
}

void Fiber::SwitchToFiber() {
#if defined(VELLUMOR_ASAN)
  void* fake = nullptr;
  __sanitizer_start_switch_fiber(&fake, stack_, stack_size_);
#endif
  swapcontext(&caller_, &own_);
#if defined(VELLUMOR_ASAN)
  __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
}

void Fiber::SwitchToCaller(bool ending) {
#if defined(VELLUMOR_ASAN)
  __sanitizer_start_switch_fiber(ending ? nullptr : &fake_stack_, caller_bottom_, caller_size_);
#endif
  if (ending) {
    setcontext(&caller_);
    return;
  }
  swapcontext(&own_, &caller_);
#if defined(VELLUMOR_ASAN)
  __sanitizer_finish_switch_fiber(fake_stack_, &caller_bottom_, &caller_size_);
#endif
}

void Fiber::Resume() {
  if (done_ || running_) return;
  if (!started_) {
    started_ = true;
    getcontext(&own_);
    own_.uc_stack.ss_sp = stack_;
    own_.uc_stack.ss_size = stack_size_;
    own_.uc_link = nullptr;
    const auto self = reinterpret_cast<uintptr_t>(this);
    makecontext(&own_, reinterpret_cast<void (*)()>(&Fiber::Entry), 2,
                static_cast<unsigned>(self >> 32), static_cast<unsigned>(self & 0xFFFFFFFFu));
  }
  running_ = true;
  SwitchToFiber();
  running_ = false;
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void Fiber::Yield() {
  SwitchToCaller(false);
}

}  // namespace vellumor
