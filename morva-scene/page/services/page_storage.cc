/*
 * Moves localStorage between the in-memory areas and the web_storage table, through one database
 * source that the whole process shares. Reading happens in the callback given to the storage
 * registry. Writing starts in persist_local_storage, which takes an area's change log and passes
 * it to write_local_storage_changes; the log names the keys, and their values are looked up in the
 * area at write time. When a write fails, keep_changes puts the log back.
 */
#include "morva-scene/page/services/page_storage.h"

#include <spdlog/logger.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/log.h"
#include "morva-scene/database/web_storage_table.h"

namespace morva::scene {

namespace {

struct InstalledSource {
  std::mutex mutex;
  PageDatabaseSource source;
};

InstalledSource& installed() {
  static InstalledSource slot;
  return slot;
}

// Returns a copy, so the caller runs the source without holding the mutex.
PageDatabaseSource current_source() {
  std::lock_guard lock(installed().mutex);
  return installed().source;
}

// Changes that could not be written join the area's new log, so a later write carries them too.
void keep_changes(js::StorageArea& area, js::StorageChanges unwritten) {
  js::StorageChanges newer = area.take_changes();
  // A newer clear makes the unwritten log pointless: if "a" was unwritten and the area was then
  // cleared, the next write deletes all the origin's local rows and needs only the keys changed
  // after that.
  if (newer.cleared) {
    area.restore_changes(std::move(newer));
    return;
  }
  // The unwritten log is the base of the merge because its own cleared flag must survive.
  unwritten.keys.merge(newer.keys);
  area.restore_changes(std::move(unwritten));
}

}  // namespace

void keep_web_storage_in_page_database(PageDatabaseSource source) {
  {
    std::lock_guard lock(installed().mutex);
    installed().source = source;
  }
  js::storage_registry().set_stored_reader([source = std::move(source)](std::string_view origin) {
    std::vector<js::StorageEntry> entries;
    if (!source) return entries;
    base::Result<PageDatabaseHandle> database = source();
    if (!database || !*database) return entries;
    base::Result<std::vector<StoredStorageRow>> rows;
    {
      auto connection = (*database)->lock();
      rows = load_web_storage(*connection, origin);
    }
    if (!rows) return entries;
    entries.reserve(rows->size());
    for (StoredStorageRow& row : *rows) entries.push_back(js::StorageEntry{std::move(row.key), std::move(row.value)});
    return entries;
  });
}

base::Result<void> write_local_storage_changes(Connection& connection, std::string_view origin,
                                               const js::StorageArea& area, const js::StorageChanges& changes) {
  MORVA_TRY(connection.execute("BEGIN DEFERRED"));
  const auto write = [&]() -> base::Result<void> {
    const std::string origin_text(origin);
    // The clear must come before the inserts, or it would delete the rows just written.
    if (changes.cleared) {
      MORVA_TRY(connection.execute("DELETE FROM web_storage WHERE origin = ? AND storage_type = ?",
                                   {origin_text, std::string("local")}));
    }
    MORVA_TRY_ASSIGN(Statement insert, connection.prepare("INSERT OR REPLACE INTO web_storage (origin, storage_type, "
                                                          "key, value) VALUES (?, ?, ?, ?)"));
    MORVA_TRY_ASSIGN(Statement remove,
                     connection.prepare("DELETE FROM web_storage WHERE origin = ? AND storage_type = ? AND key = ?"));
    // The area's present value decides, not the history: "a" set to 1 and then to 2 writes 2, and
    // "a" set and then removed deletes its row.
    for (const std::string& key : changes.keys) {
      if (const std::optional<std::string_view> value = area.get(key)) {
        // SQLite refuses new bindings on a statement that has been stepped until it is reset, and
        // both statements are reused for many keys.
        insert.reset();
        MORVA_TRY(insert.bind({origin_text, std::string("local"), key, std::string(*value)}));
        MORVA_TRY(insert.step());
      } else {
        remove.reset();
        MORVA_TRY(remove.bind({origin_text, std::string("local"), key}));
        MORVA_TRY(remove.step());
      }
    }
    return {};
  };
  if (base::Result<void> written = write(); !written) {
    (void)connection.execute("ROLLBACK");
    return written;
  }
  // A failed COMMIT, for example on a busy database, can leave SQLite's transaction open, so it
  // needs a rollback of its own.
  if (base::Result<std::int64_t> committed = connection.execute("COMMIT"); !committed) {
    (void)connection.execute("ROLLBACK");
    return std::unexpected(std::move(committed).error());
  }
  return {};
}

void persist_every_local_storage() {
  for (const auto& [origin, area] : js::storage_registry().local_areas()) persist_local_storage(area, origin);
}

void persist_local_storage(const js::StorageAreaHandle& area, std::string_view origin) {
  const PageDatabaseSource source = current_source();
  if (!source || area.borrow()->changes().empty()) return;
  base::Result<PageDatabaseHandle> database = source();
  if (!database || !*database) return;
  // Taken only once a database is at hand, so the early returns above leave the log in the area.
  js::StorageChanges changes = area.borrow_mut()->take_changes();
  base::Result<void> written;
  {
    auto connection = (*database)->lock();
    written = write_local_storage_changes(*connection, origin, *area.borrow(), changes);
  }
  if (!written) {
    base::logger("morva_scene::persistence")
        .warn("Failed to persist localStorage for {}: {}", origin, written.error().one_line());
    keep_changes(*area.borrow_mut(), std::move(changes));
  }
}

}  // namespace morva::scene
