// Where a page's `localStorage` comes from: the page database. Installed once at start-up, it gives the
// process's storage registry (morva-js/dom_shim/storage/) its reader, so the first runtime of an origin finds the
// origin's stored rows in its new area, and every later runtime of the origin shares that area.
#pragma once

namespace morva::scene {

// The registry reads an origin's "local" rows from the page database under the same origin text the area is
// kept under. A database that cannot be had, or a load that fails, reads as nothing stored, silently; rows that
// are not text are skipped with one warning (load_web_storage).
void keep_web_storage_in_page_database();

}  // namespace morva::scene
