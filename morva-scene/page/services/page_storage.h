// Where a page's `localStorage` is kept between runs: the page database's `web_storage` rows of its origin.
// Installed once at start-up, it gives the process's storage registry (morva-js/dom_shim/storage/) its reader,
// so the first runtime of an origin finds the origin's stored rows in its new area, and every later runtime of
// the origin shares that area; and it gives the release of a runtime its writer, which writes back what changed.
//
// The write-back writes the area's change log, never the whole map: after a `clear` the origin's "local" rows
// are deleted, then each key changed since is inserted (or replaced) with its value, or deleted when the area no
// longer holds it; rows of keys nobody touched keep their stored value, and an unchanged area writes nothing.
// All of it is one transaction: a failure rolls it back, leaves every row as it was, logs one warning ("Failed
// to persist localStorage for <origin>: <error>") and keeps the change log for a later write.
#pragma once

#include <functional>
#include <string_view>

#include "morva-base/error.h"
#include "morva-js/dom_shim/storage/storage_area.h"
#include "morva-scene/database/page_database.h"

namespace morva::scene {

// The page database as storage finds it: `page_database` in the program.
using PageDatabaseSource = std::function<base::Result<PageDatabaseHandle>()>;

// The registry reads an origin's "local" rows from the database under the same origin text the area is kept
// under, and the release writes them back there. A database that cannot be had, or a load that fails, reads as
// nothing stored, silently; rows that are not text are skipped with one warning (load_web_storage).
void keep_web_storage_in_page_database(PageDatabaseSource source = page_database);

// The changes in one transaction on an open connection.
[[nodiscard]] base::Result<void> write_local_storage_changes(Connection& connection, std::string_view origin,
                                                             const js::StorageArea& area,
                                                             const js::StorageChanges& changes);

// The release's step: the area's change log written for `origin` through the installed source. Nothing without
// one (a process that keeps no storage), without changes, or when the database cannot be had (the changes then
// wait for a later write).
void persist_local_storage(const js::StorageAreaHandle& area, std::string_view origin);

// The same for every local area of the process: what a process that ends without releasing its runtimes (the
// exit after a snapshot) does first, so that no page's writes are lost on any way out.
void persist_every_local_storage();

}  // namespace morva::scene
