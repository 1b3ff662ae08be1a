// The `web_storage` table of the page database as `localStorage` reads it: an origin's "local" rows.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "morva-scene/database/sqlite.h"

namespace morva::scene {

struct StoredStorageRow {
  std::string key;
  std::string value;
  friend bool operator==(const StoredStorageRow&, const StoredStorageRow&) = default;
};

// The origin's "local" rows in the table's order. Keys and values are WTF-8 text (UTF-8, with a script string's
// lone surrogates kept as their three bytes), so rows written as plain UTF-8 read unchanged. A row whose key or
// value is not such text (a blob, or bytes stored as text that are not WTF-8) is skipped, never
// deleted, and the load warns once for all it skipped ("skipped N stored localStorage rows of <origin> that
// are not text"); the rows around it still load. Preparing or stepping the query fails the load.
[[nodiscard]] base::Result<std::vector<StoredStorageRow>> load_web_storage(Connection& connection,
                                                                            std::string_view origin);

}  // namespace morva::scene
