// Web storage: the storage areas, localStorage and sessionStorage, and the Storage interface.
// Web storage areas: the key/value maps behind `localStorage` and `sessionStorage`, and the process's registry
// that gives every runtime of one origin the same area of each kind, so a page and its same-origin iframes see
// each other's writes at once.
//
// Keys and values are WTF-8 text (morva-base/wtf8.h): script strings kept exactly, lone surrogates too.
// An area keeps its entries sorted by the keys' bytes: `key(i)` answers in constant time and its order stays
// put while other keys change. It is bounded, as the Web Storage standard allows: keys and values together
// hold at most 5 MiB counted in UTF-16 units (what scripts count), and a write past that fails with
// "QuotaExceededError: storage quota exceeded", changing nothing. It logs which keys changed since its stored
// copy was read (and whether it was cleared), so that writing it back rewrites exactly those: an emptied
// `localStorage` is written back empty, and a key nobody touched keeps its stored value.
//
// Areas and the registry live on the UI thread; the registry's map alone is guarded, for the headless modes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"

namespace morva::js {

enum class StorageKind : std::uint8_t { Local, Session };

// 5 MiB of UTF-16 code units per area.
inline constexpr std::size_t kStorageQuotaUnits = 5u * 1024u * 1024u;
inline constexpr std::string_view kStorageQuotaError = "QuotaExceededError: storage quota exceeded";

struct StorageEntry {
  std::string key;
  std::string value;
  friend bool operator==(const StorageEntry&, const StorageEntry&) = default;
};

// What changed since the stored copy was read: `cleared` when a clear came (every stored row goes), and the
// keys set or removed (the area holds each one's value now, or no longer holds the key).
struct StorageChanges {
  bool cleared = false;
  std::set<std::string, std::less<>> keys;

  [[nodiscard]] bool empty() const { return !cleared && keys.empty(); }
  friend bool operator==(const StorageChanges&, const StorageChanges&) = default;
};

class StorageArea {
 public:
  [[nodiscard]] std::optional<std::string_view> get(std::string_view key) const;
  // Inserts or replaces; fails with the quota text, changing nothing, when the area would grow past the quota.
  [[nodiscard]] base::Result<void> set(std::string_view key, std::string_view value);
  void remove(std::string_view key);
  void clear();

  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  // The key at `index` of the byte order; none past the end.
  [[nodiscard]] const std::string* key(std::uint64_t index) const;
  [[nodiscard]] const std::vector<StorageEntry>& entries() const { return entries_; }
  // UTF-16 units of every key and value.
  [[nodiscard]] std::size_t used_units() const { return used_units_; }

  // The stored copy, read at boot: replaces the entries without logging a change. Entries past the quota are
  // left out (the first in byte order kept).
  void load(std::vector<StorageEntry> stored);

  [[nodiscard]] const StorageChanges& changes() const { return changes_; }
  // The change log, handed to the writer, which then owns it; the area starts a new one.
  [[nodiscard]] StorageChanges take_changes() { return std::exchange(changes_, {}); }
  // A log handed back unwritten (the write failed): it is the area's log again.
  void restore_changes(StorageChanges changes) { changes_ = std::move(changes); }

 private:
  [[nodiscard]] std::vector<StorageEntry>::iterator find(std::string_view key);
  [[nodiscard]] std::vector<StorageEntry>::const_iterator find(std::string_view key) const;

  std::vector<StorageEntry> entries_;  // sorted by key bytes, keys unique
  std::size_t used_units_ = 0;
  StorageChanges changes_;
};

using StorageAreaHandle = base::SharedCell<StorageArea>;

// Reads the stored `localStorage` of an origin (the page database's rows), for a new local area.
using StoredStorageReader = std::function<std::vector<StorageEntry>(std::string_view origin)>;

// One area per (origin, kind), made on first request and kept for the process, so every runtime of the origin,
// at the same time or later, shares it. A new local area is filled by the reader, when one is installed.
class StorageRegistry {
 public:
  [[nodiscard]] StorageAreaHandle area(std::string_view origin, StorageKind kind);
  void set_stored_reader(StoredStorageReader reader);
  // Every local area made so far, with its origin.
  [[nodiscard]] std::vector<std::pair<std::string, StorageAreaHandle>> local_areas();

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, StorageKind>, StorageAreaHandle, std::less<>> areas_;
  StoredStorageReader reader_;
};

// The process's registry.
[[nodiscard]] StorageRegistry& storage_registry();

}  // namespace morva::js
