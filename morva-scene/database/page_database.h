// The per-user page database "morva.db": window and user preferences, web storage, cookies and pinned apps,
// with tables for pages, history, tabs and sessions kept for later use. One process-wide handle serialises
// every statement behind its own lock; when the file cannot be opened the process runs on an in-memory
// database with the same schema.
#pragma once

#include <filesystem>
#include <memory>

#include "morva-base/error.h"
#include "morva-base/locked.h"
#include "morva-scene/database/sqlite.h"

namespace morva::scene {

// The schema version that a new database gets and older ones are upgraded to.
inline constexpr int kPageSchemaVersion = 4;

class PageDatabase {
 public:
  // The connection, held under the database lock for as long as this guard lives.
  using Guard = base::Locked<Connection>::Handle;

  PageDatabase(Connection connection, bool in_memory)
      : connection_(std::move(connection)), in_memory_(in_memory) {}

  // Every statement runs while its caller holds this guard. The lock is not re-entrant.
  [[nodiscard]] Guard lock() { return connection_.lock(); }
  [[nodiscard]] bool in_memory() const { return in_memory_; }

 private:
  base::Locked<Connection> connection_;
  bool in_memory_;
};

using PageDatabaseHandle = std::shared_ptr<PageDatabase>;

// The process-wide handle: opened on first use (file, else in memory) and kept until the process ends.
// Fails only when not even the in-memory database can be prepared; a later call then tries again.
[[nodiscard]] base::Result<PageDatabaseHandle> page_database();

// Where the file lives: "morva.db" in ".morva" of the user's profile folder, or in the working folder when
// there is no profile folder.
[[nodiscard]] base::Result<std::filesystem::path> page_database_file();

// A new connection of the caller's own to the file at its usual place, with the schema created and migrated.
[[nodiscard]] base::Result<Connection> open_page_database();
// The same for an explicit file; missing parent folders are created.
[[nodiscard]] base::Result<Connection> open_page_database_at(const std::filesystem::path& file);

// Opens `file` as open_page_database_at does; when that fails, writes "Failed to open file-based database:
// ..., using in-memory" to standard error and returns an in-memory database with the full schema.
[[nodiscard]] base::Result<PageDatabaseHandle> connect_page_database(const std::filesystem::path& file);

// Creates every table and index that is missing and records the version of a new database.
[[nodiscard]] base::Result<void> create_page_schema(Connection& connection);
// Moves an older database forward to kPageSchemaVersion.
[[nodiscard]] base::Result<void> migrate_page_schema(Connection& connection);

}  // namespace morva::scene
