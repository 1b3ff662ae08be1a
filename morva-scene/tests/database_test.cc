/*
 * Tests opening the page database: the schema a new file gets, the migration of older files, the
 * fallback to memory when a file cannot be used, and the same behaviour seen from a separate
 * process. The table list at the top is the expected result for new, migrated and in-memory
 * databases alike. The in-process tests read sqlite_master and schema_version through a
 * connection. The process tests start a probe program with HOME pointing into the test's temporary
 * folder, then judge its output and the file it leaves.
 */
#include "morva-scene/database/page_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "morva-base/testing/child_process.h"

namespace morva::scene {
namespace {

namespace fs = std::filesystem;
using morva::base::testing::run_child;

// Compared element by element with rows sorted by name, so a new table has to go in at its sorted
// place. The order is by byte: session_pages comes before sessions because '_' is less than 's'.
const std::vector<std::string> kTables = {"cookies",       "history",  "pages",          "pinned_apps",
                                          "schema_version", "session_pages", "sessions", "tabs",
                                          "user_preferences", "web_storage", "window_preferences"};
// Only indexes created by name belong here. Those SQLite makes itself for UNIQUE constraints are
// called sqlite_autoindex_..., which names() filters out.
const std::vector<std::string> kIndexes = {
    "idx_cookies_domain",      "idx_history_page_id",       "idx_history_visited_at",
    "idx_pages_bookmarked",    "idx_pages_pinned",          "idx_pages_url",
    "idx_pinned_apps_position", "idx_tabs_active",          "idx_tabs_position",
    "idx_user_preferences_category", "idx_web_storage_origin_type"};

class PageDatabaseTest : public ::testing::Test {
 protected:
  // Takes 'table' or 'index' as the type. The sqlite_ filter also drops sqlite_sequence, the table
  // SQLite adds once a column uses AUTOINCREMENT.
  static std::vector<std::string> names(Connection& c, const char* type) {
    auto rows = c.query(
        "SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY name", {type});
    EXPECT_TRUE(rows.has_value());
    std::vector<std::string> out;
    // After a failed query the loop runs over an empty list, so the test reports the failure above
    // instead of reading a result that is not there.
    for (const auto& row : rows.value_or(std::vector<SqlRow>{})) out.push_back(std::get<std::string>(row[0]));
    return out;
  }
  // Returns every row, so comparing with {4} also proves that a migration leaves one version row
  // and does not add a second.
  static std::vector<std::int64_t> versions(Connection& c) {
    std::vector<std::int64_t> out;
    const auto rows = c.query("SELECT version FROM schema_version").value();
    for (const auto& row : rows) {
      out.push_back(std::get<std::int64_t>(row[0]));
    }
    return out;
  }

  morva::base::testing::TempDir scratch_;
  // Refers into scratch_, which must stay declared first because members are initialised in
  // declaration order.
  const fs::path& root_ = scratch_.path();
};

TEST_F(PageDatabaseTest, NewDatabaseHasTheWholeSchema) {
  // Neither "profile" nor ".morva" exists yet, so opening has to create both folders.
  const fs::path file = root_ / "profile" / ".morva" / "morva.db";
  auto opened = open_page_database_at(file);
  ASSERT_TRUE(opened.has_value()) << opened.error().render();
  Connection& c = *opened;
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(names(c, "table"), kTables);
  EXPECT_EQ(names(c, "index"), kIndexes);
  EXPECT_EQ(versions(c), std::vector<std::int64_t>{4});
  // SQLite keeps this setting per connection, not in the file, so it has to be turned on at each
  // open.
  EXPECT_EQ(std::get<std::int64_t>((*c.query_row("PRAGMA foreign_keys"))->at(0)), 1);

  // The constraints and defaults that later users rely on.
  ASSERT_TRUE(c.execute("INSERT INTO cookies (domain, name, value) VALUES ('a.test', 'n', 'v')"));
  const auto cookie = c.query_row("SELECT path, secure, http_only, same_site, expires FROM cookies").value();
  EXPECT_EQ(*cookie, (SqlRow{std::string("/"), std::int64_t{0}, std::int64_t{0}, std::string("Lax"),
                             std::monostate{}}));
  EXPECT_FALSE(c.execute("INSERT INTO window_preferences (id) VALUES (2)"));
  EXPECT_FALSE(c.execute("INSERT INTO web_storage VALUES ('o', 'forever', 'k', 'v')"));
  // The first row of a new table gets id 1, which the tabs and history inserts below name
  // literally.
  ASSERT_TRUE(c.execute("INSERT INTO pages (title, url) VALUES ('t', 'https://a.test/')"));
  ASSERT_TRUE(c.execute("INSERT INTO tabs (page_id, position, is_active) VALUES (1, 0, 1)"));
  EXPECT_FALSE(c.execute("INSERT INTO tabs (page_id, position, is_active) VALUES (1, 1, 1)"));
  EXPECT_FALSE(c.execute("INSERT INTO history (page_id) VALUES (99)"));  // foreign keys are enforced
  ASSERT_TRUE(c.execute("INSERT INTO history (page_id) VALUES (1)"));
  // The delete must succeed although a tab and a history row still name the page, and the history
  // row must go with it.
  ASSERT_TRUE(c.execute("DELETE FROM pages"));
  EXPECT_TRUE(c.query("SELECT * FROM history").value().empty());

  // Opening again keeps the data and the version.
  ASSERT_TRUE(migrate_page_schema(c));
  EXPECT_EQ(versions(c), std::vector<std::int64_t>{4});
  // The first connection is still open, so this is a second one on the same file.
  auto again = open_page_database_at(file);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->query("SELECT * FROM cookies").value().size(), 1u);
}

TEST_F(PageDatabaseTest, OlderVersionsAreMigrated) {
  struct Case {
    int version;
    bool urls_rewritten;
    std::int64_t final_version;
  };
  // URLs are rewritten only below version 2. Versions up to 4 end at 4, while 9, newer than the
  // current schema, is kept and not lowered.
  const Case cases[] = {{0, true, 4}, {1, true, 4}, {2, false, 4}, {3, false, 4}, {4, false, 4}, {9, false, 9}};
  const std::vector<std::string> original = {"https://apps.test/Workflow_Editor/", "app://workflow.editor",
                                             "https://apps.test/workflow-editor", "https://apps.test/other"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const fs::path file = root_ / ("v" + std::to_string(c.version) + ".db");
    {
      // An old database: the tables of its time, no cookies table.
      auto old = Connection::open(file.string()).value();
      ASSERT_TRUE(old.execute_script(
          "CREATE TABLE schema_version (version INTEGER PRIMARY KEY);"
          "CREATE TABLE pinned_apps (id INTEGER PRIMARY KEY AUTOINCREMENT, app_id TEXT UNIQUE NOT NULL,"
          " name TEXT NOT NULL, url TEXT NOT NULL, icon TEXT, pinned INTEGER NOT NULL DEFAULT 1,"
          " position INTEGER NOT NULL DEFAULT 0);"));
      ASSERT_TRUE(old.execute("INSERT INTO schema_version (version) VALUES (?)", {std::int64_t{c.version}}));
      for (std::size_t i = 0; i < original.size(); ++i) {
        ASSERT_TRUE(old.execute("INSERT INTO pinned_apps (app_id, name, url, position) VALUES (?, 'n', ?, ?)",
                                {std::to_string(i), original[i], static_cast<std::int64_t>(i)}));
      }
    }
    // The old connection was closed at the end of the block above, so the migration has the file
    // to itself.
    auto opened = open_page_database_at(file);
    ASSERT_TRUE(opened.has_value()) << opened.error().render();
    EXPECT_EQ(versions(*opened), std::vector<std::int64_t>{c.final_version});
    // Holds for version 9 too: missing tables are created even where the stored version is left
    // alone.
    EXPECT_EQ(names(*opened, "table"), kTables);
    std::vector<std::string> urls;
    const auto rows = opened->query("SELECT url FROM pinned_apps ORDER BY position").value();
    for (const auto& row : rows) {
      urls.push_back(std::get<std::string>(row[0]));
    }
    const std::vector<std::string> rewritten = {"morva://workflow-editor", "morva://workflow-editor",
                                                "morva://workflow-editor", "https://apps.test/other"};
    EXPECT_EQ(urls, c.urls_rewritten ? rewritten : original);
  }
}

TEST_F(PageDatabaseTest, UnusableFileFallsBackToMemory) {
  // ".morva" is a plain file, so its folder cannot be made.
  std::ofstream(root_ / ".morva") << "not a folder";
  ::testing::internal::CaptureStderr();
  auto handle = connect_page_database(root_ / ".morva" / "morva.db");
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(handle.has_value()) << handle.error().render();
  EXPECT_TRUE((*handle)->in_memory());
  // Only the two ends are compared, since the error text between them depends on the cause.
  EXPECT_TRUE(err.starts_with("Failed to open file-based database: ")) << err;
  EXPECT_TRUE(err.ends_with(", using in-memory\n")) << err;
  auto connection = (*handle)->lock();
  EXPECT_EQ(names(*connection, "table"), kTables);
  EXPECT_EQ(versions(*connection), std::vector<std::int64_t>{4});

  // A stored version that is not a 32-bit integer fails the open as well.
  const fs::path odd = root_ / "odd.db";
  {
    auto c = Connection::open(odd.string()).value();
    // 5000000000 does not fit in 32 bits. Cut down to them it would read as 705032704, which would
    // pass for a newer version, like 9 above.
    ASSERT_TRUE(c.execute_script("CREATE TABLE schema_version (version INTEGER PRIMARY KEY);"
                                 "INSERT INTO schema_version VALUES (5000000000);"));
  }
  auto failed = open_page_database_at(odd);
  ASSERT_FALSE(failed.has_value());
  ::testing::internal::CaptureStderr();
  auto fallback = connect_page_database(odd);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(fallback.has_value());
  EXPECT_TRUE((*fallback)->in_memory());
}

// The process-wide handle, in fresh processes with a home folder of their own.
TEST_F(PageDatabaseTest, ProgramCreatesTheDatabaseInAFreshHome) {
  const fs::path home = root_ / "home";
  fs::create_directories(home);
  const auto run = run_child(MORVA_SCENE_PROBE, {"open"}, {{"HOME", home.string()}});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "file\n");
  const fs::path file = home / ".morva" / "morva.db";
  ASSERT_TRUE(fs::is_regular_file(file));

  // Reads the file with the sqlite3 command-line tool, independently of Connection, so that tool
  // must be installed where the test runs.
  const auto tables = run_child("sqlite3", {file.string(),
                                 "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                 "ORDER BY name; SELECT 'version=' || version FROM schema_version;"});
  ASSERT_EQ(tables.exit_code, 0) << tables.err;
  std::string expected;
  for (const auto& t : kTables) expected += t + "\n";
  expected += "version=4\n";
  EXPECT_EQ(tables.out, expected);
}

TEST_F(PageDatabaseTest, ProgramGoesOnInMemoryWhenTheFolderIsAFile) {
  const fs::path home = root_ / "home";
  fs::create_directories(home);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // child starts.
  std::ofstream(home / ".morva") << "x";
  const auto run = run_child(MORVA_SCENE_PROBE, {"open"}, {{"HOME", home.string()}});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "in-memory\n");
  EXPECT_NE(run.err.find("Failed to open file-based database: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(", using in-memory\n"), std::string::npos) << run.err;
  // The fallback must leave the user's file in place, not replace it with a folder.
  EXPECT_TRUE(fs::is_regular_file(home / ".morva"));
}

}  // namespace
}  // namespace morva::scene
