// What a zone segment costs from the shared pool against malloc: a segment taken and given back within the
// reserve (the common case: a compile's zone freed and the next one made), and a burst of 64 segments, most of
// them given back to the system past the reserve and taken again as fresh pages; and a segment larger than a slot
// (an optimising compile's big tables), which the pool maps on its own and unmaps when freed.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "morva-js/engine/v8/zone_memory.h"

namespace morva::js {
namespace {

constexpr std::size_t kBurst = 64;

template <void* (*Allocate)(std::size_t), void (*Free)(void*)>
void BM_ZoneSegment(benchmark::State& state) {
  for (auto _ : state) {
    void* segment = Allocate(kZoneSlotBytes);
    static_cast<char*>(segment)[0] = 1;
    benchmark::DoNotOptimize(segment);
    Free(segment);
  }
}

// A compile's worth of segments, each written through, then all freed.
template <void* (*Allocate)(std::size_t), void (*Free)(void*)>
void BM_ZoneBurst(benchmark::State& state) {
  std::array<void*, kBurst> segments{};
  for (auto _ : state) {
    for (void*& segment : segments) {
      segment = Allocate(kZoneSlotBytes);
      std::memset(segment, 1, kZoneSlotBytes);
    }
    benchmark::ClobberMemory();
    for (void* segment : segments) Free(segment);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBurst));
}

// A 96 KiB segment, written through.
template <void* (*Allocate)(std::size_t), void (*Free)(void*)>
void BM_ZoneLargeSegment(benchmark::State& state) {
  constexpr std::size_t kBytes = 3 * kZoneSlotBytes;
  for (auto _ : state) {
    void* segment = Allocate(kBytes);
    std::memset(segment, 1, kBytes);
    benchmark::ClobberMemory();
    Free(segment);
  }
}

void* from_malloc(std::size_t bytes) { return std::malloc(bytes); }
void to_malloc(void* segment) { std::free(segment); }

BENCHMARK(BM_ZoneSegment<allocate_zone_segment, free_zone_segment>)->Name("BM_ZoneSegment/pool");
BENCHMARK(BM_ZoneSegment<from_malloc, to_malloc>)->Name("BM_ZoneSegment/malloc");
BENCHMARK(BM_ZoneBurst<allocate_zone_segment, free_zone_segment>)->Name("BM_ZoneBurst/pool");
BENCHMARK(BM_ZoneBurst<from_malloc, to_malloc>)->Name("BM_ZoneBurst/malloc");
BENCHMARK(BM_ZoneLargeSegment<allocate_zone_segment, free_zone_segment>)->Name("BM_ZoneLargeSegment/pool");
BENCHMARK(BM_ZoneLargeSegment<from_malloc, to_malloc>)->Name("BM_ZoneLargeSegment/malloc");

}  // namespace
}  // namespace morva::js
