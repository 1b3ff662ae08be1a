// The "local" rows a page database holds for an origin, as "key=value" in key order.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "morva-scene/database/page_database.h"

namespace morva::scene::testing {

inline std::vector<std::string> local_storage_rows(PageDatabase& database, const std::string& origin) {
  auto connection = database.lock();
  auto found = connection->query(
      "SELECT key, CAST(value AS TEXT) FROM web_storage WHERE origin = ? AND storage_type = 'local' ORDER BY key",
      {origin});
  std::vector<std::string> out;
  if (!found) return {"error: " + found.error().one_line()};
  for (const SqlRow& row : *found) out.push_back(std::get<std::string>(row[0]) + "=" + std::get<std::string>(row[1]));
  return out;
}

}  // namespace morva::scene::testing
