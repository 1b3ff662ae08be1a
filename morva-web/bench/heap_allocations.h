// Counting heap allocations in a benchmark: linking heap_allocations.cc replaces the global operator new of
// the benchmark program with one that counts every call, so a benchmark can report allocations per call.
#pragma once

#include <cstddef>

namespace morva::web::bench {

// How many times operator new has run in this process so far.
[[nodiscard]] std::size_t heap_allocations();
// How many bytes operator new has been asked for in this process so far (nothing freed is taken off).
[[nodiscard]] std::size_t heap_allocated_bytes();

// The bytes operator new has handed out and not yet taken back (as the allocator sized the blocks).
[[nodiscard]] std::size_t heap_live_bytes();

// The most bytes held at once since the last `reset_heap_peak` (or the start): the high-water mark of
// `heap_live_bytes`.
[[nodiscard]] std::size_t heap_peak_bytes();
// Starts a new high-water mark at what is held now.
void reset_heap_peak();

}  // namespace morva::web::bench
