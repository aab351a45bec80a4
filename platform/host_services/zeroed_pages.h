// Zeroed pages: a buffer of zeros that costs memory only where it is written. Its pages come
// straight from the system, so a large buffer of which a run uses only the start (the text
// being built, the blocks of a small game text) keeps the rest out of the process's memory.
#pragma once

#include <cstddef>

namespace vellumor {

// `bytes` of zeros, rounded up to whole pages; throws std::bad_alloc when there is no memory.
void* AllocateZeroedPages(size_t bytes);
void FreeZeroedPages(void* pages, size_t bytes);

// One T (an array of bytes or numbers, nothing with a constructor of its own) on zeroed pages.
template <typename T>
class ZeroedPages {
 public:
  ZeroedPages() : value_(static_cast<T*>(AllocateZeroedPages(sizeof(T)))) {}
  ~ZeroedPages() { FreeZeroedPages(value_, sizeof(T)); }
  ZeroedPages(const ZeroedPages&) = delete;
  ZeroedPages& operator=(const ZeroedPages&) = delete;

  T& operator*() const { return *value_; }

 private:
  T* value_;
};

}  // namespace vellumor
