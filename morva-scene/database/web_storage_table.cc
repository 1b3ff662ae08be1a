/*
 * Reads one origin's localStorage rows through a prepared query, keeps those whose key and value
 * are both well-formed text, and counts the rest for a single warning.
 */
#include "morva-scene/database/web_storage_table.h"

#include <spdlog/logger.h>

#include "morva-base/log.h"
#include "morva-base/wtf8.h"

namespace morva::scene {

base::Result<std::vector<StoredStorageRow>> load_web_storage(Connection& connection, std::string_view origin) {
  // The third column is needed because Statement::column returns text and blobs alike as
  // std::string; typeof, evaluated in SQL, is what tells them apart.
  MORVA_TRY_ASSIGN(Statement statement,
                   connection.prepare("SELECT key, value, typeof(key) = 'text' AND typeof(value) = 'text' FROM "
                                      "web_storage WHERE origin = ? AND storage_type = ?"));
  MORVA_TRY(statement.bind({std::string(origin), std::string("local")}));
  std::vector<StoredStorageRow> rows;
  std::size_t skipped = 0;
  while (true) {
    MORVA_TRY_ASSIGN(const bool has_row, statement.step());
    if (!has_row) break;
    const SqlValue key = statement.column(0);
    const SqlValue value = statement.column(1);
    const SqlValue both_text = statement.column(2);
    const auto* key_text = std::get_if<std::string>(&key);
    const auto* value_text = std::get_if<std::string>(&value);
    const auto* flag = std::get_if<std::int64_t>(&both_text);
    // A number or NULL leaves its string pointer null, a blob makes the flag 0, and malformed
    // bytes fail the WTF-8 test. The null tests come first because the later ones dereference.
    if (key_text == nullptr || value_text == nullptr || flag == nullptr || *flag == 0 ||
        !base::is_valid_wtf8(*key_text) || !base::is_valid_wtf8(*value_text)) {
      ++skipped;
      continue;
    }
    rows.push_back(StoredStorageRow{*key_text, *value_text});
  }
  if (skipped > 0) {
    base::logger("morva_scene::persistence")
        .warn("skipped {} stored localStorage rows of {} that are not text", skipped, origin);
  }
  return rows;
}

}  // namespace morva::scene
