#pragma once

// Replaces the global allocator with one that counts, so a benchmark can report heap allocations per frame.
// Include it in exactly one source file of a benchmark executable.

#include <atomic>
#include <cstdlib>
#include <new>

namespace quillora::bench {
inline std::atomic<long> g_allocs{0};
inline long AllocationCount() { return g_allocs.load(std::memory_order_relaxed); }
}  // namespace quillora::bench

#if defined(__GNUC__) && !defined(__clang__)
// g++ pairs the replaced operators with the built-in ones when it inlines them and warns wrongly.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
  quillora::bench::g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
