// A stack of its own for code that waits in the middle (the engine at a key wait): Resume runs
// it until it calls Yield or returns, and the next Resume goes on behind the Yield. One thread,
// no locks: the caller and the fiber take turns.
#pragma once

#include <ucontext.h>

#include <cstddef>
#include <exception>
#include <functional>

namespace vellumor {

class Fiber {
 public:
  // `body` runs on a stack of `stack_size` bytes (pages taken as they are touched).
  explicit Fiber(std::function<void()> body, size_t stack_size = 8u << 20);
  ~Fiber();
  Fiber(const Fiber&) = delete;
  Fiber& operator=(const Fiber&) = delete;

  // Runs the body until it yields or ends. An exception that left the body is thrown here.
  void Resume();
  // Inside the body: back to the caller of Resume.
  void Yield();
  bool Done() const { return done_; }
  bool Running() const { return running_; }

 private:
  static void Entry(unsigned high, unsigned low);
  // Switches from `from` to `to`, telling AddressSanitizer of the stacks.
  void SwitchToFiber();
  void SwitchToCaller(bool ending);

  std::function<void()> body_;
  void* memory_ = nullptr;
  size_t memory_size_ = 0;
  void* stack_ = nullptr;
  size_t stack_size_ = 0;
  ucontext_t caller_{};
  ucontext_t own_{};
  bool started_ = false;
  bool running_ = false;
  bool done_ = false;
  std::exception_ptr error_;
  // AddressSanitizer's bookkeeping of the stack being left (in a sanitizer build only).
  [[maybe_unused]] void* fake_stack_ = nullptr;
  [[maybe_unused]] const void* caller_bottom_ = nullptr;
  [[maybe_unused]] size_t caller_size_ = 0;
};

}  // namespace vellumor
