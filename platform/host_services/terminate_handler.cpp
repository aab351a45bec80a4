// What std::terminate does in the programs and modules that carry the C++ runtime inside them.
// The runtime's own handler names the type of an uncaught exception through the demangler,
// which would be the largest piece of code in a program that never needs it, and every start
// would map its pages. This one says what the exception said, and aborts as that handler does.
// It is linked into each program and module itself (an archive member would come too late to
// stand in for the runtime's).
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler();

void __verbose_terminate_handler() {
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& failure) {
      std::fprintf(stderr, "terminate called after throwing an exception: %s\n", failure.what());
    } catch (...) {
      std::fputs("terminate called after throwing an exception\n", stderr);
    }
  } else {
    std::fputs("terminate called without an active exception\n", stderr);
  }
  std::abort();
}

}  // namespace __gnu_cxx
