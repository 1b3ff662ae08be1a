/*
 * Keeps web storage in memory as a vector sorted by key bytes, so lookups are binary searches and
 * a change must keep the order, the running unit count and the change log in step. StorageRegistry
 * hands out shared areas and fills a new local one through the stored reader before it enters the
 * map.
 */
#include "morva-js/dom_shim/storage/storage_area.h"

#include <algorithm>

#include "morva-base/wtf8.h"

namespace morva::js {

namespace {

std::size_t units_of(std::string_view key, std::string_view value) {
  return base::wtf8_utf16_length(key) + base::wtf8_utf16_length(value);
}

bool key_before(const StorageEntry& entry, std::string_view key) { return std::string_view(entry.key) < key; }

}  // namespace

std::vector<StorageEntry>::iterator StorageArea::find(std::string_view key) {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), key, key_before);
  return at != entries_.end() && at->key == key ? at : entries_.end();
}

std::vector<StorageEntry>::const_iterator StorageArea::find(std::string_view key) const {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), key, key_before);
  return at != entries_.end() && at->key == key ? at : entries_.end();
}

std::optional<std::string_view> StorageArea::get(std::string_view key) const {
  const auto at = find(key);
  if (at == entries_.end()) return std::nullopt;
  return std::string_view(at->value);
}

base::Result<void> StorageArea::set(std::string_view key, std::string_view value) {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), key, key_before);
  const bool present = at != entries_.end() && at->key == key;
  // A replaced entry gives its units back first: with 100 units used, turning a 10-unit entry into
  // a 15-unit one is tested as 100 - 10 + 15 = 105. The test comes before any write, so a refused
  // set leaves entries, count and log alone.
  const std::size_t released = present ? units_of(at->key, at->value) : 0;
  const std::size_t added = units_of(key, value);
  if (used_units_ - released + added > kStorageQuotaUnits) return base::fail(std::string(kStorageQuotaError));
  if (present) {
    at->value.assign(value);
  } else {
    entries_.insert(at, StorageEntry{std::string(key), std::string(value)});
  }
  used_units_ = used_units_ - released + added;
  // The key is logged even when the new value equals the old one.
  changes_.keys.emplace(key);
  return {};
}

void StorageArea::remove(std::string_view key) {
  const auto at = find(key);
  if (at == entries_.end()) return;
  // The units are read from the entry before erase invalidates the iterator.
  used_units_ -= units_of(at->key, at->value);
  entries_.erase(at);
  changes_.keys.emplace(key);
}

void StorageArea::clear() {
  entries_.clear();
  used_units_ = 0;
  // The cleared flag covers every earlier key change, so the log starts over; keys set after this
  // are added beside the flag.
  changes_ = StorageChanges{.cleared = true};
}

const std::string* StorageArea::key(std::uint64_t index) const {
  return index < entries_.size() ? &entries_[static_cast<std::size_t>(index)].key : nullptr;
}

void StorageArea::load(std::vector<StorageEntry> stored) {
  // The sort must be stable: rows with the same key keep their stored order, which lets the last
  // one win below.
  std::stable_sort(stored.begin(), stored.end(),
                   [](const StorageEntry& a, const StorageEntry& b) { return a.key < b.key; });
  // A later row of a key replaces an earlier one.
  std::vector<StorageEntry> unique;
  unique.reserve(stored.size());
  for (StorageEntry& entry : stored) {
    if (!unique.empty() && unique.back().key == entry.key) {
      unique.back() = std::move(entry);
    } else {
      unique.push_back(std::move(entry));
    }
  }
  entries_.clear();
  used_units_ = 0;
  for (StorageEntry& entry : unique) {
    const std::size_t units = units_of(entry.key, entry.value);
    // An entry that does not fit is skipped and the loop goes on, so a smaller one later in the
    // order can still be taken.
    if (used_units_ + units > kStorageQuotaUnits) continue;
    used_units_ += units;
    entries_.push_back(std::move(entry));
  }
  changes_ = {};
}

StorageAreaHandle StorageRegistry::area(std::string_view origin, StorageKind kind) {
  StoredStorageReader reader;
  {
    std::lock_guard lock(mutex_);
    const auto at = areas_.find(std::pair(std::string(origin), kind));
    if (at != areas_.end()) return at->second;
    reader = reader_;
  }
  StorageAreaHandle made = StorageAreaHandle::make();
  // The reader runs with the mutex released, so a slow read does not hold up other callers. Two
  // callers may then both read, and the area that comes second is dropped.
  if (kind == StorageKind::Local && reader) made.borrow_mut()->load(reader(origin));
  std::lock_guard lock(mutex_);
  // Another caller may have made it meanwhile; the first one made stays.
  return areas_.try_emplace(std::pair(std::string(origin), kind), std::move(made)).first->second;
}

std::vector<std::pair<std::string, StorageAreaHandle>> StorageRegistry::local_areas() {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, StorageAreaHandle>> found;
  for (const auto& [key, area] : areas_) {
    if (key.second == StorageKind::Local) found.emplace_back(key.first, area);
  }
  return found;
}

void StorageRegistry::set_stored_reader(StoredStorageReader reader) {
  std::lock_guard lock(mutex_);
  reader_ = std::move(reader);
}

StorageRegistry& storage_registry() {
  static StorageRegistry registry;
  return registry;
}

}  // namespace morva::js
