#include "platform/host_services/zeroed_pages.h"

#include <cstdlib>
#include <new>

#if !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

namespace vellumor {

void* AllocateZeroedPages(size_t bytes) {
#if defined(__EMSCRIPTEN__)
  // The page's memory is one array that only grows: calloc costs the same as anything else.
  void* pages = std::calloc(1, bytes);
  if (pages == nullptr) throw std::bad_alloc();
  return pages;
#else
  // Anonymous pages read as zeros and are given memory at their first write; calloc would clear
  // them, and with that touch every page, whenever they come from memory the heap already holds.
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  return pages;
#endif
}

void FreeZeroedPages(void* pages, size_t bytes) {
#if defined(__EMSCRIPTEN__)
  (void)bytes;
  std::free(pages);
#else
  munmap(pages, bytes);
#endif
}

}  // namespace vellumor
