// localStorage kept in a page database of the test's own: a released runtime writes back exactly what its page
// changed, a clear deletes the origin's rows, a failed write changes nothing and warns once, a database missing at
// boot costs no rows, a row that is not text stays; and the sessionStorage lines of a page left and come back to.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-scene/page/services/page_storage.h"
#include "morva-scene/tests/stored_storage_rows.h"
#include "page_runtime_fixture.h"

namespace morva::scene {
namespace {

using testing::LivePageRuntime;

// Gives each test a database file in a temporary folder of its own and makes it the one page
// runtimes keep localStorage in. Rows are put in before a page is built, because its runtime loads
// them at boot, and are read back after the runtime is released, because that is when changes are
// written.
class PageStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto connection = open_page_database_at(dir_.path() / "morva.db");
    ASSERT_TRUE(connection) << connection.error().one_line();
    database_ = std::make_shared<PageDatabase>(std::move(*connection), false);
    // The lambda reads available_ when it is called, so a test can refuse the database at boot and
    // offer it again at release.
    keep_web_storage_in_page_database([this]() -> base::Result<PageDatabaseHandle> {
      if (!available_) return base::fail("no database");
      return database_;
    });
  }
  // The installed lambda captures this, so it has to be replaced before the fixture is destroyed,
  // or a later page in the process would call into a dead object.
  void TearDown() override { keep_web_storage_in_page_database({}); }

  void sql(const std::string& statement) {
    auto connection = database_->lock();
    ASSERT_TRUE(connection->execute(statement)) << statement;
  }
  // Writes the row directly, past any runtime, as though an earlier page had left it there.
  void store(const std::string& origin, const std::string& key, const std::string& value) {
    auto connection = database_->lock();
    ASSERT_TRUE(connection->execute("INSERT INTO web_storage VALUES (?, 'local', ?, ?)", {origin, key, value}));
  }
  // "key=value" of the origin's local rows, by key.
  std::vector<std::string> rows(const std::string& origin) { return testing::local_storage_rows(*database_, origin); }

  base::testing::TempDir dir_;
  PageDatabaseHandle database_;
  bool available_ = true;
};

TEST_F(PageStorageTest, ReleaseWritesTheKeysThePageChangedAndNothingElse) {
  store("https://one.test", "c", "3");
  store("https://one.test", "d", "4");
  store("https://other.test", "a", "other");
  LivePageRuntime page("<p>x</p>", "https://one.test/page.html");
  ASSERT_EQ(page.js("[localStorage.getItem('c'), localStorage.getItem('d')].join()"), "3,4");
  // One key is added, one is set twice and one is removed. With d untouched, the page then holds
  // a, b and d, hence the length 3.
  ASSERT_EQ(page.js("localStorage.setItem('a', '1'); localStorage.setItem('b', '2'); localStorage.setItem('b', '22');"
                    "localStorage.removeItem('c'); localStorage.length"),
            "3");
  // Destroys only the runtime, which triggers the write. The rows checked next are therefore what
  // the release left behind.
  page.runtime.reset();
  // The key b has one row with its last value, c is gone, and d keeps the row it had before the
  // page.
  EXPECT_EQ(rows("https://one.test"), (std::vector<std::string>{"a=1", "b=22", "d=4"}));
  EXPECT_EQ(rows("https://other.test"), (std::vector<std::string>{"a=other"}));
}

TEST_F(PageStorageTest, AClearDeletesTheOriginsRowsAndAnUnchangedAreaWritesNothing) {
  store("https://two.test", "x", "1");
  {
    LivePageRuntime page("<p>x</p>", "https://two.test/page.html");
    ASSERT_EQ(page.js("localStorage.clear(); localStorage.length"), "0");
  }
  EXPECT_TRUE(rows("https://two.test").empty());

  // Any write now fails: a runtime whose page changed nothing must not try one.
  store("https://two.test", "y", "2");
  sql("CREATE TRIGGER refuse_all BEFORE DELETE ON web_storage BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The capture starts after the setup statements, so the empty text expected below speaks only
  // for the page's boot and release.
  const base::testing::LogCapture log("morva_scene::persistence");
  { LivePageRuntime page("<p>x</p>", "https://two.test/page.html"); }
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(rows("https://two.test"), (std::vector<std::string>{"y=2"}));
}

TEST_F(PageStorageTest, AFailedWriteChangesNoRowAndWarnsOnce) {
  store("https://three.test", "keep", "1");
  // Only the key 'bad' is refused, so the other two changes of the page would succeed if each were
  // written on its own.
  sql("CREATE TRIGGER refuse_bad BEFORE INSERT ON web_storage WHEN NEW.key = 'bad' "
      "BEGIN SELECT RAISE(ABORT, 'bad key refused'); END");
  const base::testing::LogCapture log("morva_scene::persistence");
  {
    LivePageRuntime page("<p>x</p>", "https://three.test/page.html");
    ASSERT_EQ(page.js("localStorage.setItem('aa', 'new'); localStorage.setItem('bad', '1');"
                      "localStorage.removeItem('keep'); 0"),
              "0");
  }
  // Neither the new key aa nor the removal of keep took effect, so the changes of one release are
  // applied together or not at all.
  EXPECT_EQ(rows("https://three.test"), (std::vector<std::string>{"keep=1"}));
  const std::string text = log.text();
  EXPECT_NE(text.find("Failed to persist localStorage for https://three.test: "), std::string::npos) << text;
  EXPECT_NE(text.find("bad key refused"), std::string::npos);
  // The first and the last match are at the same place, so the warning occurs once. The check
  // above has already ruled out that it is absent.
  EXPECT_EQ(text.find("Failed to persist"), text.rfind("Failed to persist"));
}

TEST_F(PageStorageTest, ADatabaseMissingAtBootCostsNoStoredRow) {
  store("https://four.test", "k1", "1");
  store("https://four.test", "k2", "2");
  available_ = false;
  {
    LivePageRuntime page("<p>x</p>", "https://four.test/page.html");
    ASSERT_EQ(page.js("localStorage.length"), "0");
    ASSERT_EQ(page.js("localStorage.setItem('n', '3'); 0"), "0");
    // This has to come before the closing brace, where the runtime is released and asks for the
    // database again.
    available_ = true;
  }
  // The page never saw k1 and k2. A release that replaced the origin's rows with the page's own
  // view would have left only n=3.
  EXPECT_EQ(rows("https://four.test"), (std::vector<std::string>{"k1=1", "k2=2", "n=3"}));
}

TEST_F(PageStorageTest, ARowThatIsNotTextIsSkippedWithOneWarningAndKept) {
  store("https://five.test", "fine", "1");
  // X'00FF' is an SQLite blob literal of two bytes, so this value is stored as a blob and not as
  // text.
  sql("INSERT INTO web_storage VALUES ('https://five.test', 'local', 'blob', X'00FF')");
  const base::testing::LogCapture log("morva_scene::persistence");
  {
    LivePageRuntime page("<p>x</p>", "https://five.test/page.html");
    // The page sees only the text row, so the skipped one does not count in the length either.
    ASSERT_EQ(page.js("[localStorage.length, localStorage.getItem('fine')].join()"), "1,1");
    ASSERT_EQ(page.js("localStorage.setItem('more', '2'); 0"), "0");
  }
  EXPECT_NE(log.text().find("skipped 1 stored localStorage rows of https://five.test that are not text"),
            std::string::npos);
  // The three rows are fine, more and blob. Only the count is compared.
  EXPECT_EQ(rows("https://five.test").size(), 3u) << "the blob row is still there";
}

TEST_F(PageStorageTest, SessionStorageOfAPageLeftAndComeBackTo) {
  const morva::base::testing::ShownProgress shown{"web-rendering"};
  // Runs one step with stderr captured and returns all it wrote, so the comparisons below also
  // fail on an extra line.
  const auto printed = [](auto&& step) {
    ::testing::internal::CaptureStderr();
    step();
    return ::testing::internal::GetCapturedStderr();
  };
  {
    LivePageRuntime a("<p>a</p>", "https://six-a.test/page.html");
    ASSERT_EQ(a.js("sessionStorage.setItem('x', '1'); 0"), "0");
    // Retiring saves the area under its origin, and the block's end then destroys the runtime.
    // What the last page finds must have been kept outside it.
    EXPECT_EQ(printed([&] { a.runtime->retire(); }),
              "[web-rendering] saved sessionStorage (1 keys): https://six-a.test\n");
  }
  {
    LivePageRuntime b("<p>b</p>", "https://six-b.test/page.html");
    // Another origin is visited in between. It must not receive the first one's key, so there is
    // nothing to report as restored.
    EXPECT_EQ(printed([&] { b.runtime->report_session_storage_restored(); }), "");
    EXPECT_EQ(printed([&] { b.runtime->retire(); }), "") << "an empty sessionStorage prints nothing";
  }
  // A new runtime for the first origin, whose script has set nothing. The value read at the end
  // can only come from the saved area.
  LivePageRuntime again("<p>a</p>", "https://six-a.test/page.html");
  EXPECT_EQ(printed([&] { again.runtime->report_session_storage_restored(); }),
            "[web-rendering] hydrated sessionStorage (1 keys)\n");
  EXPECT_EQ(again.js("sessionStorage.getItem('x')"), "1");
}

}  // namespace
}  // namespace morva::scene
