// Where V8's zones get their memory: the segments its parser and compilers allocate in bulk and free all at once
// when a compile ends.
//
// With plain malloc each of V8's worker threads frees a finished compile's segments into its own malloc arena,
// which keeps them: every worker arena grows to the largest compile it ever ran, and the process holds the sum of
// those high marks. Here the workers' segments come from one pool they share, so a freed segment serves the next
// compile on any worker, and freed segments beyond a small reserve go back to the system at once. A worker's
// segment larger than a slot (an optimising compile's big tables) is mapped on its own and, past a small kept
// amount, unmapped when freed, where malloc would keep it in the worker's arena. What stays resident is the most
// that compiles used at one time, plus the two reserves.
#pragma once

#include <cstddef>

namespace morva::js {

// Segments up to this size come from the pool (V8 grows a zone's segments to 32 KiB); larger ones are mapped on
// their own.
inline constexpr std::size_t kZoneSlotBytes = std::size_t{32} << 10;
// Freed slots kept resident for the next segment; freed slots past these are given back to the system. A few are
// enough for the segments a compile frees and the next one takes at once; each kept slot is 32 KiB that stays.
inline constexpr std::size_t kZoneReserveSlots = 4;
// Freed segments larger than a slot kept mapped for the next compile's, at most this many bytes of them: the next
// compile takes them warm rather than faulting in fresh pages.
inline constexpr std::size_t kKeptMappingBytes = std::size_t{256} << 10;

// The thread that runs a realm's scripts keeps its zones in its malloc arena: there they reuse the memory the page's
// own work freed, warm, where fresh pool pages would fault in on the thread the page waits for. Only V8's worker
// threads, each with an arena of its own, need the pool.
void take_zones_from_malloc_on_this_thread();

void* allocate_zone_segment(std::size_t bytes);
// Takes segments from allocate_zone_segment only (or null).
void free_zone_segment(void* segment);

struct ZoneMemoryStats {
  std::size_t slots_in_use = 0;
  std::size_t reserve_slots = 0;  // freed, still resident
  std::size_t released_slots = 0;  // freed and given back; reused before the pool grows
  std::size_t slots_made = 0;  // the pool's extent
  std::size_t slot_segments = 0;  // segments the pool has given out, ever
  std::size_t malloc_segments = 0;  // segments that came from malloc (the realm's thread, or no space left)
  std::size_t mapped_segments = 0;  // segments larger than a slot mapped on their own, ever
  std::size_t mapped_in_use = 0;  // of those, not yet freed
  std::size_t mapped_kept_bytes = 0;  // freed ones kept mapped for reuse
};
[[nodiscard]] ZoneMemoryStats zone_memory_stats();

}  // namespace morva::js
