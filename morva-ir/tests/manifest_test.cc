// Reading the manifest and the table of contents from their file texts.
#include <gtest/gtest.h>

#include <string>

#include "morva-ir/manifest.h"

namespace morva::ir {
namespace {

// Checks how the manifest and the table of contents are read from raw file text. A valid entry
// point fragment is spliced into a small manifest, so that many cases spell out only the part
// under test. A read gives either a value, compared with a hand-built one, or an error, compared
// by its message. The last test uses the table of contents reader as a way to reach the parser's
// nesting limit.
constexpr const char* kEntry = R"("entrypoint": {"id": "main", "data": "d.json", "view": "v.plov"})";

// Adds no separator of its own, so a non-empty extra has to begin with a comma. An empty one
// leaves just the two required fields.
std::string manifest_with(const std::string& extra) {
  return std::string("{\"schema_version\": \"1.0.0\", ") + kEntry + extra + "}";
}

TEST(Manifest, ReadsTheMinimalFormWithDefaults) {
  auto m = read_manifest(manifest_with(R"(, "extra": {"anything": [1, 2]})"));
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->schema_version, "1.0.0");
  EXPECT_EQ(m->entrypoint, (ManifestEntrypoint{"main", "d.json", "v.plov", std::nullopt, std::nullopt}));
  EXPECT_TRUE(m->locales.empty());
  EXPECT_TRUE(m->capabilities.empty());
  EXPECT_FALSE(m->integrity);

  // The same two fields as an array.
  auto a = read_manifest(R"(["1.0.0", {"id": "main", "data": "d.json", "view": "v.plov"}])");
  ASSERT_TRUE(a) << a.error().message();
  // Fields missing from the end of the array take the same defaults as absent keys, and the
  // unknown key in the first text leaves no trace, so the two compare equal.
  EXPECT_EQ(*a, *m);
}

TEST(Manifest, ReadsLocalesCapabilitiesAndIntegrity) {
  // The key fr appears twice on purpose. Locales form a map, where repetition is allowed, whereas
  // a repeated struct field such as schema_version is refused in the next test.
  auto m = read_manifest(manifest_with(R"(, "locales": {"fr": {}, "de": {"logic": "de.js", "data": null},
      "fr": {"view": "fr.plov"}}, "capabilities": ["auth"], "integrity": {"package_sha256": ""})"));
  ASSERT_TRUE(m) << m.error().message();
  ASSERT_EQ(m->locales.size(), 2u);
  // A repeated locale keeps the later entry.
  EXPECT_EQ(m->locales.at("fr"), (LocaleOverrides{std::nullopt, "fr.plov", std::nullopt}));
  // The explicit null for data reads the same as the view that is not given at all.
  EXPECT_EQ(m->locales.at("de"), (LocaleOverrides{std::nullopt, std::nullopt, "de.js"}));
  EXPECT_EQ(m->capabilities, std::vector<std::string>{"auth"});
  ASSERT_TRUE(m->integrity);
  EXPECT_EQ(m->integrity->at("package_sha256"), "");
}

// Null is refused for locales and capabilities: they are empty when left out, but they are not
// optional values as integrity is. Cases that alter schema_version or the entry point write the
// whole text, because manifest_with fixes both. The array form needs two elements, yet the message
// for one element names all five fields.
TEST(Manifest, RefusesWhatTheRulesRefuse) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {R"({"schema_version": "1"})", "missing field `entrypoint`"},
      {R"({"schema_version": "1", "entrypoint": {"data": "d", "view": "v"}})", "missing field `id`"},
      {manifest_with(R"(, "locales": null)"), "invalid type: unit value, expected a map"},
      {manifest_with(R"(, "capabilities": null)"), "invalid type: unit value, expected a sequence"},
      {R"({"schema_version": "1", "schema_version": "1", )" + std::string(kEntry) + "}",
       "duplicate field `schema_version`"},
      {R"(["1"])", "invalid length 1, expected struct MorvaManifest with 5 elements"},
      {R"(["1", {"id": "a", "data": "d", "view": "v"}, {}, [], null, 6])", "invalid length 6, expected fewer elements in array"},
      {R"({"schema_version": 1, )" + std::string(kEntry) + "}", "invalid type: integer `1`, expected a string"},
      {R"({"schema_version": "1", "entrypoint": 5})", "invalid type: integer `5`, expected struct ManifestEntrypoint"},
  };
  for (const auto& c : cases) {
    auto m = read_manifest(c.text);
    ASSERT_FALSE(m) << c.text;
    EXPECT_EQ(m.error().message(), c.message) << c.text;
  }
  // Text that is not one JSON value fails with the parser's position.
  auto trailing = read_manifest(manifest_with("") + " x");
  ASSERT_FALSE(trailing);
  EXPECT_NE(trailing.error().message().find("line 1"), std::string::npos) << trailing.error().message();
  // White space after the value does not count as trailing content, unlike the x above.
  EXPECT_TRUE(read_manifest(manifest_with("") + " \n\t"));
}

TEST(Manifest, NullsInOptionalPlacesReadAsAbsent) {
  auto m = read_manifest(R"({"schema_version": "1", "integrity": null,
      "entrypoint": {"id": "a", "data": "d", "view": "v", "page_title": null, "logic": null}})");
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_FALSE(m->integrity);
  EXPECT_FALSE(m->entrypoint.page_title);
  EXPECT_FALSE(m->entrypoint.logic);
}

TEST(TableOfContents, ReadsEntriesAndRefusesBadSizes) {
  // The size of a is 2^64 - 1, the largest u64. A double cannot hold it exactly, so the comparison
  // shows that it never passes through one. Entry b is given twice, and the later one, written as
  // an array of sha256, size and offset, wins.
  auto toc = read_table_of_contents(R"({"entries": {
      "a": {"sha256": "", "size": 18446744073709551615, "offset": 0},
      "b": {"sha256": "x", "size": 1, "offset": 2},
      "b": ["y", 3, 4]}})");
  ASSERT_TRUE(toc) << toc.error().message();
  EXPECT_EQ(toc->entries.at("a").size, 18446744073709551615ULL);
  EXPECT_EQ(toc->entries.at("b"), (TocEntry{"y", 3, 4}));
  EXPECT_TRUE(read_table_of_contents(R"({"entries": {}})")->entries.empty());

  // Whether a number is an integer depends on its spelling, not its value: 1e2 is whole, but it is
  // read as the floating point 100.0 and refused. Repeating an entry's key is allowed above, while
  // repeating a field inside an entry is not.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {R"({})", "missing field `entries`"},
      {R"({"entries": {"a": {"sha256": "", "size": -1, "offset": 0}}})", "invalid value: integer `-1`, expected u64"},
      {R"({"entries": {"a": {"sha256": "", "size": 1.5, "offset": 0}}})",
       "invalid type: floating point `1.5`, expected u64"},
      {R"({"entries": {"a": {"sha256": "", "size": 1e2, "offset": 0}}})",
       "invalid type: floating point `100.0`, expected u64"},
      {R"({"entries": {"a": {"sha256": "", "sha256": "", "size": 1, "offset": 0}}})", "duplicate field `sha256`"},
      {R"({"entries": {"a": ["", 1]}})", "invalid length 2, expected struct TocEntry with 3 elements"},
  };
  for (const auto& c : cases) {
    auto t = read_table_of_contents(c.text);
    ASSERT_FALSE(t) << c.text;
    EXPECT_EQ(t.error().message(), c.message) << c.text;
  }
}

TEST(JsonText, RefusesNestingDeeperThan128Levels) {
  // Gives depth opening brackets followed by as many closing ones, so nested(2) is [[]].
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The outer object is one level, so 127 arrays make 128 levels and pass, while 128 arrays make
  // 129 and fail. The key x is unknown to the reader, which shows that the limit also covers
  // content that is not used.
  auto deep = read_table_of_contents(R"({"entries": {}, "x": )" + nested(127) + "}");
  EXPECT_TRUE(deep) << deep.error().message();
  auto too_deep = read_table_of_contents(R"({"entries": {}, "x": )" + nested(128) + "}");
  ASSERT_FALSE(too_deep);
  EXPECT_NE(too_deep.error().message().find("recursion limit"), std::string::npos);
}

}  // namespace
}  // namespace morva::ir
