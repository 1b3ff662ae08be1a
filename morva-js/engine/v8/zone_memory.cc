// The zone segment pool: one address range reserved up front and made usable a step at a time, cut into slots of
// kZoneSlotBytes. Freed slots go on a stack of resident ones (the most recently freed are reused first, while their
// pages are still warm) up to kZoneReserveSlots; past that a freed slot's pages are dropped (MADV_DONTNEED) and the
// slot goes on a second stack, reused before the pool grows. A worker's larger segment is a mapping of its own,
// listed so that a free can tell it from a malloc'd one.
#include "morva-js/engine/v8/zone_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace morva::js {

namespace {

// Address space only: pages are made usable kCommitSlots at a time and become resident when a compile touches them.
constexpr std::size_t kReservedSlots = 32768;  // 1 GiB of address space
constexpr std::size_t kCommitSlots = 32;
constexpr std::size_t kPageBytes = 4096;
// Larger segments mapped on their own and not yet freed, at most; past these they come from malloc. An optimising
// compile holds a handful at a time.
constexpr std::size_t kMaxMappedSegments = 256;
// Freed larger segments kept mapped, warm for the next compile's, up to these; the rest are unmapped.
constexpr std::size_t kMaxKeptMappings = 8;

// Set on the threads that run a realm's scripts (see zone_memory.h).
thread_local bool zones_from_malloc = false;

class ZonePool {
 public:
  void* allocate(std::size_t bytes) {
    if (zones_from_malloc) return from_malloc(bytes);
    if (bytes > kZoneSlotBytes) return mapped(bytes);
    {
      std::lock_guard lock(mutex_);
      ++slot_segments_;
      if (reserve_count_ > 0) return slot(reserve_[--reserve_count_]);
      if (released_count_ > 0) return slot(released_[--released_count_]);
      if (std::uint32_t index = 0; grow(index)) return slot(index);
      --slot_segments_;
    }
    return from_malloc(bytes);
  }

  void free(void* segment) {
    if (segment == nullptr) return;
    auto* bytes = static_cast<char*>(segment);
    // Read without the lock: a large segment may be freed while another thread reserves the range.
    char* const base = base_.load(std::memory_order_acquire);
    if (base == nullptr || bytes < base || bytes >= base + kReservedSlots * kZoneSlotBytes) {
      if (!unmapped(bytes)) std::free(segment);
      return;
    }
    const auto index = static_cast<std::uint32_t>(static_cast<std::size_t>(bytes - base) / kZoneSlotBytes);
    {
      std::lock_guard lock(mutex_);
      if (reserve_count_ < kZoneReserveSlots) {
        reserve_[reserve_count_++] = index;
        return;
      }
    }
    // Outside the lock, so that other threads' segments do not wait on the system call; the slot is nobody's until
    // it is on the stack. The pages stay usable: their next touch maps fresh zeroed ones.
    madvise(bytes, kZoneSlotBytes, MADV_DONTNEED);
    std::lock_guard lock(mutex_);
    released_[released_count_++] = index;
  }

  ZoneMemoryStats stats() {
    std::lock_guard lock(mutex_);
    ZoneMemoryStats s;
    s.reserve_slots = reserve_count_;
    s.released_slots = released_count_;
    s.slots_made = made_;
    s.slots_in_use = made_ - reserve_count_ - released_count_;
    s.malloc_segments = malloc_segments_;
    s.slot_segments = slot_segments_;
    s.mapped_segments = mapped_segments_;
    s.mapped_in_use = mapped_count_;
    s.mapped_kept_bytes = kept_bytes_;
    return s;
  }

 private:
  struct Mapping {
    void* start;
    std::size_t bytes;
  };

  // A larger segment as a mapping of its own (a kept one that fits, or a new one), or from malloc when it cannot be
  // listed or mapped.
  void* mapped(std::size_t bytes) {
    const std::size_t length = (bytes + kPageBytes - 1) / kPageBytes * kPageBytes;
    {
      std::lock_guard lock(mutex_);
      if (mapped_count_ < kMaxMappedSegments) {
        // The smallest kept mapping that holds the segment, up to twice its size.
        Mapping* best = nullptr;
        for (Mapping* m = kept_; m != kept_ + kept_count_; ++m) {
          if (m->bytes >= length && m->bytes <= 2 * length && (best == nullptr || m->bytes < best->bytes)) best = m;
        }
        if (best != nullptr) {
          const Mapping taken = *best;
          *best = kept_[--kept_count_];
          kept_bytes_ -= taken.bytes;
          mappings_[mapped_count_++] = taken;
          mapped_listed_.store(mapped_count_, std::memory_order_release);
          ++mapped_segments_;
          return taken.start;
        }
      }
    }
    void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return from_malloc(bytes);
    {
      std::lock_guard lock(mutex_);
      if (mapped_count_ < kMaxMappedSegments) {
        mappings_[mapped_count_++] = {start, length};
        mapped_listed_.store(mapped_count_, std::memory_order_release);
        ++mapped_segments_;
        return start;
      }
    }
    munmap(start, length);
    return from_malloc(bytes);
  }

  // Keeps or unmaps a segment that mapped() gave; false for any other.
  bool unmapped(void* segment) {
    // A segment mapped() gave was listed before its zone could hand it to whoever frees it now; with none listed
    // (the realm thread's frees, most of the time) the lock is not taken.
    if (mapped_listed_.load(std::memory_order_acquire) == 0) return false;
    Mapping found{};
    {
      std::lock_guard lock(mutex_);
      Mapping* const end = mappings_ + mapped_count_;
      Mapping* const it = std::find_if(mappings_, end, [&](const Mapping& m) { return m.start == segment; });
      if (it == end) return false;
      found = *it;
      *it = mappings_[--mapped_count_];
      mapped_listed_.store(mapped_count_, std::memory_order_release);
      if (kept_count_ < kMaxKeptMappings && kept_bytes_ + found.bytes <= kKeptMappingBytes) {
        kept_[kept_count_++] = found;
        kept_bytes_ += found.bytes;
        return true;
      }
    }
    munmap(found.start, found.bytes);
    return true;
  }

  void* from_malloc(std::size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      ++malloc_segments_;
    }
    return std::malloc(bytes);
  }

  [[nodiscard]] void* slot(std::uint32_t index) const {
    return base_.load(std::memory_order_relaxed) + std::size_t{index} * kZoneSlotBytes;
  }

  // A slot never used before; false once the reserved range is used up (or could not be reserved).
  bool grow(std::uint32_t& index) {
    char* base = base_.load(std::memory_order_relaxed);
    if (base == nullptr && !reserve_failed_) {
      void* range = mmap(nullptr, kReservedSlots * kZoneSlotBytes, PROT_NONE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (range == MAP_FAILED) {
        reserve_failed_ = true;
        return false;
      }
      base = static_cast<char*>(range);
      // Huge pages would make a whole 2 MiB resident for the first touch of one slot.
      madvise(base, kReservedSlots * kZoneSlotBytes, MADV_NOHUGEPAGE);
      base_.store(base, std::memory_order_release);
    }
    if (base == nullptr || made_ == kReservedSlots) return false;
    if (made_ == committed_) {
      const std::size_t step = std::min(kCommitSlots, kReservedSlots - committed_);
      if (mprotect(base + committed_ * kZoneSlotBytes, step * kZoneSlotBytes, PROT_READ | PROT_WRITE) != 0) {
        return false;
      }
      committed_ += step;
    }
    index = static_cast<std::uint32_t>(made_++);
    return true;
  }

  std::mutex mutex_;
  std::atomic<char*> base_{nullptr};
  bool reserve_failed_ = false;
  std::size_t made_ = 0;
  std::size_t committed_ = 0;
  std::size_t malloc_segments_ = 0;
  std::size_t slot_segments_ = 0;
  std::size_t reserve_count_ = 0;
  std::size_t released_count_ = 0;
  std::size_t mapped_segments_ = 0;
  std::size_t mapped_count_ = 0;
  Mapping kept_[kMaxKeptMappings] = {};
  std::size_t kept_count_ = 0;
  std::size_t kept_bytes_ = 0;
  std::atomic<std::size_t> mapped_listed_{0};
  Mapping mappings_[kMaxMappedSegments] = {};
  std::uint32_t reserve_[kZoneReserveSlots] = {};
  std::uint32_t released_[kReservedSlots] = {};
};

// Constant-initialised and trivially destroyed: usable from the first segment on, and still usable while V8's
// worker threads free segments as the process exits.
constinit ZonePool the_pool;

ZonePool& pool() { return the_pool; }

}  // namespace

void take_zones_from_malloc_on_this_thread() { zones_from_malloc = true; }

void* allocate_zone_segment(std::size_t bytes) { return pool().allocate(bytes); }

void free_zone_segment(void* segment) { pool().free(segment); }

ZoneMemoryStats zone_memory_stats() { return pool().stats(); }

}  // namespace morva::js
