/*
 * Replaces the global operator new and delete with malloc and free, keeping process-wide counters
 * on the way. Each successful allocation raises the live bytes and then offers the new total to
 * the peak; each release lowers the live bytes. The counters are relaxed atomics: no update is
 * lost between threads, but separate counters may be read at slightly different moments.
 */
#include "heap_allocations.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::size_t> g_allocations{0};
std::atomic<std::size_t> g_live_bytes{0};
std::atomic<std::size_t> g_allocated_bytes{0};
std::atomic<std::size_t> g_peak_bytes{0};

void raise_peak(std::size_t live) {
  std::size_t peak = g_peak_bytes.load(std::memory_order_relaxed);
  // A failed exchange reloads `peak`, so the loop ends once `live` is stored or another thread has
  // recorded at least as much.
  while (live > peak && !g_peak_bytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  // The size must be read before the block is freed, and by the same measure operator new added.
  g_live_bytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

// The replacements pair malloc with free, which GCC cannot see through the replaced operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  g_allocated_bytes.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    const std::size_t size_held = malloc_usable_size(p);
    // `fetch_add` returns the old total, so the block is added again: 100 held plus 24 offers 124.
    raise_peak(g_live_bytes.fetch_add(size_held, std::memory_order_relaxed) + size_held);
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }

namespace morva::web::bench {

std::size_t heap_allocations() { return g_allocations.load(std::memory_order_relaxed); }
std::size_t heap_live_bytes() { return g_live_bytes.load(std::memory_order_relaxed); }
std::size_t heap_allocated_bytes() { return g_allocated_bytes.load(std::memory_order_relaxed); }
std::size_t heap_peak_bytes() { return g_peak_bytes.load(std::memory_order_relaxed); }
void reset_heap_peak() { g_peak_bytes.store(g_live_bytes.load(std::memory_order_relaxed), std::memory_order_relaxed); }

}  // namespace morva::web::bench
