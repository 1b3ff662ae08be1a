/*
 * Installs the reader that turns an origin's rows in the page database into storage entries,
 * opening the database only when the registry asks for an origin.
 */
#include "morva-scene/page/page_storage.h"

#include <string>
#include <vector>

#include "morva-js/dom_shim/storage/storage_area.h"
#include "morva-scene/database/page_database.h"
#include "morva-scene/database/web_storage_table.h"

namespace morva::scene {

void keep_web_storage_in_page_database() {
  js::storage_registry().set_stored_reader([](std::string_view origin) {
    std::vector<js::StorageEntry> entries;
    base::Result<PageDatabaseHandle> database = page_database();
    if (!database) return entries;
    base::Result<std::vector<StoredStorageRow>> rows;
    {
      // The connection is locked for the load alone; the rows are converted after the lock is
      // released.
      auto connection = (*database)->lock();
      rows = load_web_storage(*connection, origin);
    }
    if (!rows) return entries;
    entries.reserve(rows->size());
    for (StoredStorageRow& row : *rows) entries.push_back(js::StorageEntry{std::move(row.key), std::move(row.value)});
    return entries;
  });
}

}  // namespace morva::scene
