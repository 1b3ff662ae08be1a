// The zone segment pool: slots reused across allocations, freed slots past the reserve given back to the system
// (their pages no longer resident), large segments mapped on their own and, past a small kept amount, unmapped when
// freed, and V8's worker compiles taking their zones from it.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "morva-js/engine/v8/realm.h"
#include "morva-js/engine/v8/zone_memory.h"

namespace morva::js {
namespace {

std::size_t resident_pages(void* start, std::size_t bytes) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> flags((bytes + page - 1) / page);
  if (mincore(start, bytes, flags.data()) != 0) return static_cast<std::size_t>(-1);
  return static_cast<std::size_t>(std::count_if(flags.begin(), flags.end(), [](unsigned char f) { return f & 1; }));
}

// Runs first in this program, before any V8 thread can take segments at the same time.
TEST(ZoneMemoryTest, FreedSlotsPastTheReserveLeaveMemoryAndAreReusedBeforeThePoolGrows) {
  // More slots than one step of the pool's usable range, so that growing it across steps is covered too.
  constexpr std::size_t kCount = 2 * kZoneReserveSlots + 40;
  std::vector<void*> segments;
  for (std::size_t i = 0; i < kCount; ++i) {
    void* segment = allocate_zone_segment(kZoneSlotBytes);
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(segment) % 16, 0U);
    std::memset(segment, static_cast<int>(i & 0xff), kZoneSlotBytes);
    segments.push_back(segment);
  }
  // Distinct and not overlapping: every segment still holds its own fill.
  EXPECT_EQ(std::set<void*>(segments.begin(), segments.end()).size(), kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    const auto* bytes = static_cast<const unsigned char*>(segments[i]);
    ASSERT_EQ(bytes[0], i & 0xff);
    ASSERT_EQ(bytes[kZoneSlotBytes - 1], i & 0xff);
  }
  const ZoneMemoryStats full = zone_memory_stats();
  EXPECT_EQ(full.slots_in_use, kCount);
  EXPECT_EQ(full.reserve_slots, 0U);

  for (void* segment : segments) free_zone_segment(segment);
  const ZoneMemoryStats freed = zone_memory_stats();
  EXPECT_EQ(freed.slots_in_use, 0U);
  EXPECT_EQ(freed.reserve_slots, kZoneReserveSlots);
  EXPECT_EQ(freed.released_slots, freed.slots_made - kZoneReserveSlots);
  const std::size_t slot_pages = kZoneSlotBytes / static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  for (std::size_t i = 0; i < kCount; ++i) {
    // The first freed fill the reserve and stay resident; the rest went back to the system.
    EXPECT_EQ(resident_pages(segments[i], kZoneSlotBytes), i < kZoneReserveSlots ? slot_pages : 0U) << i;
  }

  // Taken again: the same slots, the most recently freed first, and the pool does not grow; a released slot comes
  // back usable, as zeroed pages.
  void* again = allocate_zone_segment(kZoneSlotBytes);
  EXPECT_EQ(again, segments[kZoneReserveSlots - 1]);
  std::vector<void*> retaken{again};
  for (std::size_t i = 1; i < kCount; ++i) retaken.push_back(allocate_zone_segment(kZoneSlotBytes));
  EXPECT_EQ(std::set<void*>(retaken.begin(), retaken.end()), std::set<void*>(segments.begin(), segments.end()));
  EXPECT_EQ(zone_memory_stats().slots_made, freed.slots_made);
  EXPECT_EQ(static_cast<const unsigned char*>(segments.back())[100], 0U);
  for (void* segment : retaken) free_zone_segment(segment);
}

// A larger segment on a worker thread is a mapping of its own: once freed, a small one stays mapped for the next
// that fits it, and one past what is kept is gone; on the realm's thread it is malloc's.
TEST(ZoneMemoryTest, SegmentsLargerThanASlotAreMappedKeptWithinABoundAndUnmappedPastIt) {
  constexpr std::size_t kSmall = 3 * kZoneSlotBytes + 8;
  constexpr std::size_t kHuge = 2 * kKeptMappingBytes;
  const ZoneMemoryStats before = zone_memory_stats();
  void* small = allocate_zone_segment(kSmall);
  void* huge = allocate_zone_segment(kHuge);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small) % 16, 0U);
  std::memset(small, 7, kSmall);
  std::memset(huge, 9, kHuge);
  const ZoneMemoryStats during = zone_memory_stats();
  EXPECT_EQ(during.mapped_segments, before.mapped_segments + 2);
  EXPECT_EQ(during.mapped_in_use, before.mapped_in_use + 2);
  EXPECT_EQ(during.malloc_segments, before.malloc_segments);
  EXPECT_EQ(during.slots_in_use, before.slots_in_use);

  free_zone_segment(small);
  free_zone_segment(huge);
  free_zone_segment(nullptr);
  const ZoneMemoryStats after = zone_memory_stats();
  EXPECT_EQ(after.mapped_in_use, before.mapped_in_use);
  EXPECT_EQ(after.slots_in_use, before.slots_in_use);
  EXPECT_GT(after.mapped_kept_bytes, before.mapped_kept_bytes);
  EXPECT_LE(after.mapped_kept_bytes, kKeptMappingBytes);
  // Past what is kept: unmapped, the range no longer belongs to the process.
  EXPECT_EQ(resident_pages(huge, kHuge), static_cast<std::size_t>(-1));

  // The kept one serves the next segment it holds, warm, with its old contents (a zone writes before it reads).
  void* again = allocate_zone_segment(kSmall - 64);
  EXPECT_EQ(again, small);
  EXPECT_EQ(static_cast<const unsigned char*>(again)[kSmall - 100], 7U);
  EXPECT_EQ(zone_memory_stats().mapped_kept_bytes, before.mapped_kept_bytes);
  free_zone_segment(again);
}

// V8 compiles, optimises and parses in zones. Those of its worker threads must come from the pool and go back to
// it, or each worker's malloc arena keeps the largest compile it ran; the realm's own thread keeps malloc's.
TEST(ZoneMemoryTest, WorkerCompilesTakeTheirZonesFromThePoolAndGiveThemBack) {
  const ZoneMemoryStats before = zone_memory_stats();
  {
    EngineRealm realm{RealmOptions{}};
    const ZoneMemoryStats made = zone_memory_stats();
    void* own = allocate_zone_segment(kZoneSlotBytes);
    void* own_large = allocate_zone_segment(4 * kZoneSlotBytes);
    EXPECT_EQ(zone_memory_stats().malloc_segments, made.malloc_segments + 2);
    EXPECT_EQ(zone_memory_stats().mapped_segments, made.mapped_segments);
    free_zone_segment(own);
    free_zone_segment(own_large);
    // Hot enough to be optimised on a worker thread.
    auto result = eval_script(realm,
                              "function step(a, i) { return (a * 31 + i * 7) % 1000003; }"
                              "let a = 1; for (let i = 0; i < 3e6; i++) a = step(a, i); String(a > 0)");
    ASSERT_TRUE(result.has_value()) << result.error().message();
    auto text = value_to_string(realm, *result);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "true");
    release_realm_handles(realm);
  }
  const ZoneMemoryStats after = zone_memory_stats();
  EXPECT_GT(after.slot_segments, before.slot_segments + 10);
  // The realm is gone and its compiles have ended; none of their slots is still taken, no more than the reserve
  // stays resident, and none of their larger segments is still mapped.
  EXPECT_LE(after.slots_in_use, before.slots_in_use + 1);
  EXPECT_LE(after.reserve_slots, kZoneReserveSlots);
  EXPECT_EQ(after.mapped_in_use, before.mapped_in_use);
}

}  // namespace
}  // namespace morva::js
