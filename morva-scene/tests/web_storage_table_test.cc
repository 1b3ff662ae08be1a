// The stored localStorage rows of an origin: read under that origin only, and a row that is not text skipped
// with one warning while the rows around it load and stay stored.
#include "morva-scene/database/web_storage_table.h"

#include <gtest/gtest.h>

#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-scene/database/page_database.h"

namespace morva::scene {
namespace {

TEST(WebStorageTable, AnOriginsTextRowsLoadAndOthersAreSkippedOnce) {
  morva::base::testing::TempDir scratch;
  auto opened = open_page_database_at(scratch.path() / "morva.db");
  ASSERT_TRUE(opened) << opened.error().render();
  Connection& c = *opened;
  const char* insert = "INSERT INTO web_storage (origin, storage_type, key, value) VALUES (?, ?, ?, ?)";
  ASSERT_TRUE(c.execute(insert, {std::string("https://a.test"), std::string("local"), std::string("k1"),
                                 std::string("v1")}));
  ASSERT_TRUE(c.execute("INSERT INTO web_storage VALUES ('https://a.test', 'local', 'blob', X'0102')"));
  ASSERT_TRUE(c.execute("INSERT INTO web_storage VALUES ('https://a.test', 'local', CAST(X'FF' AS TEXT), 'v')"));
  ASSERT_TRUE(c.execute(insert, {std::string("https://a.test"), std::string("local"), std::string("k2"),
                                 std::string("")}));
  // A script's lone surrogate, kept as its three WTF-8 bytes, is text; a split pair is not.
  ASSERT_TRUE(c.execute(insert, {std::string("https://a.test"), std::string("local"), std::string("\xED\xA0\x80"),
                                 std::string("a\xED\xBF\xBF")}));
  ASSERT_TRUE(c.execute("INSERT INTO web_storage VALUES ('https://a.test', 'local', 'pair', "
                        "CAST(X'EDA080EDB080' AS TEXT))"));
  ASSERT_TRUE(c.execute(insert, {std::string("https://a.test"), std::string("session"), std::string("s"),
                                 std::string("v")}));
  ASSERT_TRUE(c.execute(insert, {std::string("https://b.test"), std::string("local"), std::string("other"),
                                 std::string("v")}));

  base::testing::LogCapture log("morva_scene::persistence");
  const auto rows = load_web_storage(c, "https://a.test");
  ASSERT_TRUE(rows) << rows.error().render();
  EXPECT_EQ(*rows, (std::vector<StoredStorageRow>{{"k1", "v1"}, {"k2", ""}, {"\xED\xA0\x80", "a\xED\xBF\xBF"}}));
  const std::string text = log.text();
  EXPECT_NE(text.find("skipped 3 stored localStorage rows of https://a.test that are not text"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("skipped", text.find("skipped") + 1), std::string::npos);
  // Nothing is deleted by reading.
  EXPECT_EQ(std::get<std::int64_t>((*c.query_row("SELECT COUNT(*) FROM web_storage"))->at(0)), 8);
  EXPECT_TRUE(load_web_storage(c, "https://none.test")->empty());
}

}  // namespace
}  // namespace morva::scene
