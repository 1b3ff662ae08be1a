/*
 * Prepares the SQLite database behind the process-wide handle: it picks a path, opens the file,
 * creates missing tables and indexes, then moves an older schema forward. page_database() runs
 * this chain under a lock and keeps the handle it gets; when the file cannot be located, opened or
 * prepared, an in-memory database goes through the same preparation instead. open_page_database()
 * takes the same path to the file but gives its caller a separate connection and has no fallback.
 * Creation comes before migration, because migration needs the version row that creation records.
 */
#include "morva-scene/database/page_database.h"

#include <fcntl.h>
#include <spdlog/logger.h>
#include <unistd.h>

#include <limits>
#include <system_error>

#include "engine-config/config.h"
#include "morva-base/log.h"

namespace morva::scene {

using base::Result;
using base::fail;

namespace {

// A macro rather than a constant, so that the text can be joined with the neighbouring string
// literals of the full schema and also stand alone as a migration step. One value is kept per
// origin, storage type and key.
#define MORVA_WEB_STORAGE_TABLE                                                                   \
  "CREATE TABLE IF NOT EXISTS web_storage (\n"                                                    \
  "  origin TEXT NOT NULL,\n"                                                                     \
  "  storage_type TEXT NOT NULL CHECK (storage_type IN ('local', 'session')),\n"                  \
  "  key TEXT NOT NULL,\n"                                                                        \
  "  value TEXT NOT NULL,\n"                                                                      \
  "  PRIMARY KEY (origin, storage_type, key)\n"                                                   \
  ");\n"                                                                                          \
  "CREATE INDEX IF NOT EXISTS idx_web_storage_origin_type ON web_storage(origin, storage_type);\n"

// Only expires may be NULL, which CookieTable reads as a cookie without an expiry. IF NOT EXISTS
// leaves an existing table as it is, so a column added here reaches older databases only through a
// migration step of its own.
#define MORVA_COOKIES_TABLE                                              \
  "CREATE TABLE IF NOT EXISTS cookies (\n"                               \
  "  domain TEXT NOT NULL,\n"                                            \
  "  path TEXT NOT NULL DEFAULT '/',\n"                                  \
  "  name TEXT NOT NULL,\n"                                              \
  "  value TEXT NOT NULL,\n"                                             \
  "  expires TEXT,\n"                                                    \
  "  secure INTEGER NOT NULL DEFAULT 0,\n"                               \
  "  http_only INTEGER NOT NULL DEFAULT 0,\n"                            \
  "  same_site TEXT NOT NULL DEFAULT 'Lax',\n"                           \
  "  PRIMARY KEY (domain, path, name)\n"                                 \
  ");\n"                                                                 \
  "CREATE INDEX IF NOT EXISTS idx_cookies_domain ON cookies(domain);\n"

// The whole schema, in order. Every statement only creates what is missing.
constexpr const char* kSchemaScript =
    "CREATE TABLE IF NOT EXISTS schema_version (\n"
    "  version INTEGER PRIMARY KEY\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS pages (\n"
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "  title TEXT NOT NULL,\n"
    "  url TEXT NOT NULL UNIQUE,\n"
    "  created_at TEXT NOT NULL DEFAULT (datetime('now')),\n"
    "  last_visited TEXT,\n"
    "  visit_count INTEGER NOT NULL DEFAULT 0,\n"
    "  is_pinned INTEGER NOT NULL DEFAULT 0,\n"
    "  is_bookmarked INTEGER NOT NULL DEFAULT 0,\n"
    "  folder TEXT,\n"
    "  notes TEXT,\n"
    "  favicon_url TEXT\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS history (\n"
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "  page_id INTEGER NOT NULL,\n"
    "  visited_at TEXT NOT NULL DEFAULT (datetime('now')),\n"
    "  duration_seconds INTEGER,\n"
    "  FOREIGN KEY (page_id) REFERENCES pages(id) ON DELETE CASCADE\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS tabs (\n"
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "  page_id INTEGER NOT NULL,\n"
    "  position INTEGER NOT NULL,\n"
    "  is_active INTEGER NOT NULL DEFAULT 0,\n"
    "  FOREIGN KEY (page_id) REFERENCES pages(id) ON DELETE CASCADE\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS sessions (\n"
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "  name TEXT UNIQUE NOT NULL,\n"
    "  created_at TEXT NOT NULL DEFAULT (datetime('now')),\n"
    "  restored_at TEXT\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS session_pages (\n"
    "  session_id INTEGER NOT NULL,\n"
    "  page_id INTEGER NOT NULL,\n"
    "  position INTEGER NOT NULL,\n"
    "  PRIMARY KEY (session_id, page_id),\n"
    "  FOREIGN KEY (session_id) REFERENCES sessions(id) ON DELETE CASCADE,\n"
    "  FOREIGN KEY (page_id) REFERENCES pages(id) ON DELETE CASCADE\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS window_preferences (\n"
    "  id INTEGER PRIMARY KEY CHECK (id = 1),\n"
    "  width REAL,\n"
    "  height REAL,\n"
    "  x INTEGER,\n"
    "  y INTEGER,\n"
    "  maximized INTEGER,\n"
    "  updated_at TEXT NOT NULL DEFAULT (datetime('now'))\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS pinned_apps (\n"
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "  app_id TEXT UNIQUE NOT NULL,\n"
    "  name TEXT NOT NULL,\n"
    "  url TEXT NOT NULL,\n"
    "  icon TEXT,\n"
    "  pinned INTEGER NOT NULL DEFAULT 1,\n"
    "  position INTEGER NOT NULL DEFAULT 0\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS user_preferences (\n"
    "  key TEXT PRIMARY KEY NOT NULL,\n"
    "  value TEXT NOT NULL,\n"
    "  category TEXT,\n"
    "  updated_at TEXT NOT NULL DEFAULT (datetime('now'))\n"
    ");\n"
    MORVA_WEB_STORAGE_TABLE
    MORVA_COOKIES_TABLE
    "CREATE INDEX IF NOT EXISTS idx_pages_url ON pages(url);\n"
    "CREATE INDEX IF NOT EXISTS idx_pages_bookmarked ON pages(is_bookmarked) WHERE is_bookmarked = 1;\n"
    "CREATE INDEX IF NOT EXISTS idx_pages_pinned ON pages(is_pinned) WHERE is_pinned = 1;\n"
    "CREATE INDEX IF NOT EXISTS idx_history_page_id ON history(page_id);\n"
    "CREATE INDEX IF NOT EXISTS idx_history_visited_at ON history(visited_at DESC);\n"
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_tabs_active ON tabs(is_active) WHERE is_active = 1;\n"
    "CREATE INDEX IF NOT EXISTS idx_tabs_position ON tabs(position);\n"
    "CREATE INDEX IF NOT EXISTS idx_pinned_apps_position ON pinned_apps(position);\n"
    "CREATE INDEX IF NOT EXISTS idx_user_preferences_category ON user_preferences(category);\n";

// Built from the same macros as the full schema, so the tables a migration creates cannot drift
// from those of a new database.
constexpr const char* kWebStorageScript = MORVA_WEB_STORAGE_TABLE;
constexpr const char* kCookiesScript = MORVA_COOKIES_TABLE;

#undef MORVA_WEB_STORAGE_TABLE
#undef MORVA_COOKIES_TABLE

constexpr const char* kLogTarget = "morva_scene::database";

// Has three outcomes: an error when the query fails or the value is unusable, an empty optional
// when the table has no row, and otherwise the version. Callers therefore test the result first
// and the optional inside it second.
Result<std::optional<int>> read_schema_version(Connection& connection) {
  auto row = connection.query_row("SELECT version FROM schema_version LIMIT 1");
  if (!row) return std::unexpected(std::move(row).error());
  if (!*row) return std::optional<int>();
  const auto* version = std::get_if<std::int64_t>(&(**row)[0]);
  // The range is checked before the cast, so a stored 2147483648 is reported as an error instead
  // of being narrowed to some other version.
  if (!version || *version < std::numeric_limits<int>::min() || *version > std::numeric_limits<int>::max()) {
    return fail("stored schema version is not a 32-bit integer");
  }
  return std::optional<int>(static_cast<int>(*version));
}

Result<void> prepare_connection(Connection& connection) {
  // SQLite keeps this setting per connection, so it is repeated for each one opened; without it
  // the ON DELETE CASCADE clauses may have no effect.
  if (auto r = connection.execute_script("PRAGMA foreign_keys = ON;"); !r) return r;
  if (auto r = create_page_schema(connection); !r) return r;
  return migrate_page_schema(connection);
}

// Says on standard error why the file is not used, then opens the in-memory database.
Result<PageDatabaseHandle> fall_back_to_memory(const base::Error& why) {
  base::write_stderr_line("Failed to open file-based database: " + why.message() + ", using in-memory");
  auto connection = Connection::open(":memory:");
  if (!connection) return fail(base::Error("Failed to open in-memory database", std::move(connection).error()));
  // A new in-memory database is empty, so creation records the current version and the migration
  // returns without doing anything.
  if (auto r = prepare_connection(*connection); !r) return std::unexpected(std::move(r).error());
  base::logger(kLogTarget).info("Opened in-memory page database");
  return std::make_shared<PageDatabase>(std::move(*connection), true);
}

}  // namespace

// Safe to repeat on an existing database, as the script adds only missing tables and indexes. The
// version is written only when no row exists, which keeps schema_version at a single row.
Result<void> create_page_schema(Connection& connection) {
  if (auto r = connection.execute_script(kSchemaScript); !r) return r;
  auto version = read_schema_version(connection);
  if (!version) return std::unexpected(std::move(version).error());
  // An older number is left in place here, because migrate_page_schema() chooses its steps by it.
  if (*version) return {};
  if (auto r = connection.execute("INSERT INTO schema_version (version) VALUES (?)", {std::int64_t{kPageSchemaVersion}});
      !r) {
    return std::unexpected(std::move(r).error());
  }
  return {};
}

// Runs the steps that the stored version still lacks and writes the new version last. If a step
// fails, the old number stays and the next open starts again from it, so each step must be able to
// run twice. From version 1 all steps run, from 2 the web storage and cookie scripts, and from 3
// only the cookie script.
Result<void> migrate_page_schema(Connection& connection) {
  auto stored = read_schema_version(connection);
  if (!stored) return std::unexpected(std::move(stored).error());
  if (!*stored) return fail("no schema version is recorded");
  const int from = **stored;
  // Version 4 needs nothing, and a higher number is also left untouched rather than lowered. A new
  // schema version needs this limit raised along with kPageSchemaVersion, or databases at version
  // 4 would skip its step.
  if (from > 3) return {};
  // Drops whatever value a successful execute() carries, so that its result can be returned as
  // Result<void>.
  auto step = [](auto&& result) -> Result<void> {
    if (!result) return std::unexpected(std::move(result).error());
    return {};
  };
  if (from < 2) {
    // Version 2 renamed the workflow editor app to its internal address.
    if (auto r = step(connection.execute("UPDATE pinned_apps SET url = 'morva://workflow-editor' "
                                         "WHERE url LIKE '%workflow_editor%' OR url LIKE '%workflow-editor%'"));
        !r) {
      return r;
    }
  }
  // Versions above 3 have already returned, so this covers version 2 and below.
  if (from != 3) {
    if (auto r = connection.execute_script(kWebStorageScript); !r) return r;
  }
  if (auto r = connection.execute_script(kCookiesScript); !r) return r;
  // No WHERE clause is needed, as the table holds one row.
  if (auto r = step(connection.execute("UPDATE schema_version SET version = ?", {std::int64_t{kPageSchemaVersion}}));
      !r) {
    return r;
  }
  base::logger(kLogTarget).info("Migrated database schema from={} to={}", from, kPageSchemaVersion);
  return {};
}

// Only works out the path and creates nothing; open_page_database_at() makes the ".morva" folder.
// The error-code form of current_path() turns a missing working folder into a returned error
// instead of an exception.
Result<std::filesystem::path> page_database_file() {
  if (auto profile = config::user_profile_folder()) return *profile / ".morva" / "morva.db";
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  if (ec) return fail("Failed to get the working folder: " + ec.message());
  return cwd / "morva.db";
}

// The folder comes first, then the file, then the SQLite connection. The exclusive create fails
// when the file already exists, and that is passed over because the open that follows handles both
// cases: SQLite treats a newly made empty file as a new database.
Result<Connection> open_page_database_at(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return fail("Failed to create folder " + file.parent_path().string() + ": " + ec.message());
  // The database holds cookies and stored page data: a new file is readable by its owner only (SQLite gives
  // its journal files the same mode).
  if (const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); fd >= 0) {
    ::close(fd);
  }
  auto connection = Connection::open(file.string());
  if (!connection) {
    return fail(base::Error("Failed to open database at " + file.string(), std::move(connection).error()));
  }
  // A schema or migration failure fails the whole open, so a caller never receives a connection
  // that is only partly prepared.
  if (auto r = prepare_connection(*connection); !r) return std::unexpected(std::move(r).error());
  base::logger(kLogTarget).info("Opened page database path={}", file.string());
  return connection;
}

Result<Connection> open_page_database() {
  auto file = page_database_file();
  if (!file) return std::unexpected(std::move(file).error());
  return open_page_database_at(*file);
}

// The fallback covers every error from the open, including a failed migration, not just a file
// that cannot be opened. The flag passed to PageDatabase records which of the two kinds the caller
// got.
Result<PageDatabaseHandle> connect_page_database(const std::filesystem::path& file) {
  auto connection = open_page_database_at(file);
  if (connection) return std::make_shared<PageDatabase>(std::move(*connection), false);
  return fall_back_to_memory(connection.error());
}

Result<PageDatabaseHandle> page_database() {
  // The cell is never destroyed: worker threads may still use the handle while the process exits.
  static auto* cell = new base::Locked<PageDatabaseHandle>();
  // The lock is held while the database is opened, so threads that arrive together on first use
  // wait and then share one handle instead of each opening the file.
  const auto held = cell->lock();
  if (*held) return *held;
  auto file = page_database_file();
  Result<PageDatabaseHandle> handle = file ? connect_page_database(*file) : fall_back_to_memory(file.error());
  // An in-memory fallback is kept as well, so the process stays on it even if the file becomes
  // usable later. An error is not kept, which leaves the cell empty for the next call to try
  // again.
  if (handle) *held = *handle;
  return handle;
}

}  // namespace morva::scene
