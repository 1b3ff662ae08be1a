// Loading package folders: one fixture per failing step, the table of contents, path refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-ir/package.h"

namespace morva::ir {
namespace {

namespace fs = std::filesystem;

// Loads whole package folders from disk and checks either the loaded package or the message of the
// step that failed. Fixture folders in the test data serve the fixed cases, while tests that need
// links or unusual bytes build their folder in a temporary directory. Digests are compared with
// the output of the sha256sum program, so the loader is not checked against its own code. Problems
// that do not fail a load are observed through a log capture, which has to exist before the load
// starts.
fs::path fixture(const std::string& name) { return fs::path(MORVA_TEST_DATA_DIR) / "packages" / name; }

// The digest `sha256sum` gives for a file.
std::string sha256sum(const fs::path& file) {
  // The quotes keep a path with spaces together as one argument for the shell that popen starts.
  const std::string command = "sha256sum '" + file.string() + "'";
  // With pclose as the deleter, the pipe is closed on the early return below as well.
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
  if (!pipe) return "";
  // The program prints the 64 hex digits first and the file name after them, so reading stops at
  // 64. A shorter output, as when the file cannot be read, gives an empty string instead of part
  // of a digest.
  char digest[65] = {};
  if (std::fread(digest, 1, 64, pipe.get()) != 64) return "";
  return std::string(digest, 64);
}

TEST(LoadPackage, LoadsAValidPackageAndComputesItsTableOfContents) {
  const fs::path root = fixture("valid");
  auto package = load_package(root);
  ASSERT_TRUE(package) << package.error().render();

  EXPECT_EQ(package->root, root);
  EXPECT_EQ(package->manifest.entrypoint.id, "main");
  ASSERT_EQ(package->data_documents.count("data/config.json"), 1u);
  ASSERT_EQ(package->view_documents.count("views/main.plov"), 1u);

  // Ids are canonical after loading, and view nodes follow their data nodes.
  const DataDocument& data = package->data_documents.at("data/config.json");
  // The node, the binding that targets it and the view node that refers to it are all compared
  // with this one derived id. They have to be rewritten together, or a reference would still hold
  // the old name.
  const std::string save_id = derived_id("save_button");
  EXPECT_EQ(data.nodes[1].node_id, save_id);
  EXPECT_EQ(data.bindings[0].target, save_id);
  const IrViewDocument& view = package->view_documents.at("views/main.plov");
  // The view node is still found under its own name, save; it is its link to the data node,
  // together with the widget id, that loading fills in.
  EXPECT_EQ(find_view_node(view.nodes, "save")->node_id, save_id);
  EXPECT_EQ(find_view_node(view.nodes, "save")->widget_id, data.nodes[1].widget_id);
  EXPECT_EQ(find_view_node(view.nodes, "title")->computed_style.opacity, 0.5f);

  // Without MORVA.TOC.json the table is computed from the documents as read.
  ASSERT_EQ(package->toc.entries.size(), 2u);
  // The keys are paths relative to the package folder, so root / key is the file whose bytes were
  // hashed and measured.
  for (const char* key : {"data/config.json", "views/main.plov"}) {
    const TocEntry& entry = package->toc.entries.at(key);
    EXPECT_EQ(entry.sha256, sha256sum(root / key)) << key;
    EXPECT_EQ(entry.size, fs::file_size(root / key)) << key;
    EXPECT_EQ(entry.offset, 0u);
  }

  // Logic modules: the entry point's, then each locale's new path, once each.
  ASSERT_EQ(package->logic_modules.size(), 2u);
  EXPECT_EQ(package->logic_modules.at("logic/a.js"), (LogicModule{"logic/a.js", {}, false}));
  EXPECT_EQ(package->logic_modules.at("logic/b.js"), (LogicModule{"logic/b.js", {}, false}));
}

// The message names the step that failed, and the first cause carries the detail from below it,
// such as the system's error text or a reader's message. Where the cause is left empty, the
// message already names the offending id and the causes are not checked.
TEST(LoadPackage, FailsAtEachStepWithItsMessage) {
  struct Case {
    const char* package;
    std::string message;
    std::string cause;  // a fragment of the first cause
  } cases[] = {
      {"no-manifest", "failed to read " + (fixture("no-manifest") / "MORVA.MANIFEST.json").string(),
       "No such file or directory"},
      {"manifest-without-entrypoint", "failed to parse MORVA.MANIFEST.json", "missing field `entrypoint`"},
      {"data-missing", "failed to read " + (fixture("data-missing") / "data/config.json").string(),
       "No such file or directory"},
      {"data-not-json", "failed to parse data document as JSON", "line"},
      {"data-schema", "data document failed schema validation", "/nodes/0/node_id"},
      {"view-missing", "failed to read " + (fixture("view-missing") / "views/main.plov").string(),
       "No such file or directory"},
      {"view-not-json", "failed to parse view document as JSON", "line 1"},
      {"view-schema", "view document failed schema validation", "'nodes'"},
      {"view-unreadable", "failed to deserialize view document", "expected f32"},
      {"binding-unknown", "binding references unknown data node 'nobody_here'", ""},
      {"view-reference-unknown", "view node 'save' references unknown data node 'nobody_here'", ""},
      {"duplicate-node", "duplicate data node id 'CFGTITLE'", ""},
      {"toc-not-utf8", "failed to read " + (fixture("toc-not-utf8") / "MORVA.TOC.json").string(),
       "stream did not contain valid UTF-8"},
  };
  // The last case marks a boundary: a table of contents that is not UTF-8 fails the load, whereas
  // one that is readable text but malformed is logged and replaced, as a later test shows.
  for (const auto& c : cases) {
    auto package = load_package(fixture(c.package));
    ASSERT_FALSE(package) << c.package;
    EXPECT_EQ(package.error().message(), c.message) << c.package;
    if (!c.cause.empty()) {
      // Calling front() on an empty list is undefined, so this check has to end the test first.
      ASSERT_FALSE(package.error().causes().empty()) << c.package;
      EXPECT_NE(package.error().causes().front().find(c.cause), std::string::npos)
          << c.package << ": " << package.error().render();
    }
  }
}

TEST(LoadPackage, RefusesPathsThatLeaveThePackageFolder) {
  // The refusal quotes the path as the package writes it, not the place it resolves to.
  auto parent = load_package(fixture("escape-parent"));
  ASSERT_FALSE(parent);
  EXPECT_EQ(parent.error().message(), "refused package path '../../etc/passwd'");
  auto absolute = load_package(fixture("escape-absolute"));
  ASSERT_FALSE(absolute);
  EXPECT_EQ(absolute.error().message(), "refused package path '/etc/passwd'");

  // A link inside the folder that leads out of it is refused as well.
  const base::testing::TempDir scratch_dir;
  const fs::path& scratch = scratch_dir.path();
  fs::copy(fixture("valid"), scratch / "package", fs::copy_options::recursive);
  // The file outside is a valid data document, so the load can fail only because of where the link
  // leads, not because of a missing or unreadable target.
  fs::copy_file(fixture("valid") / "data/config.json", scratch / "outside.json");
  // The file has to go first, since a link cannot be created under a name that exists.
  fs::remove(scratch / "package/data/config.json");
  fs::create_symlink(scratch / "outside.json", scratch / "package/data/config.json");
  auto linked = load_package(scratch / "package");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().message(), "refused package path 'data/config.json'");
  EXPECT_EQ(linked.error().causes().front(), "the path resolves outside the package folder");

  // A link that stays inside is followed.
  fs::remove(scratch / "package/data/config.json");
  fs::copy_file(scratch / "outside.json", scratch / "package/data/real.json");
  // A relative link target is resolved from the folder that holds the link, so this one leads to
  // data/real.json.
  fs::create_symlink("real.json", scratch / "package/data/config.json");
  EXPECT_TRUE(load_package(scratch / "package"));
}

TEST(LoadPackage, KeepsADeclaredTableOfContentsAndWarnsWhereItDisagrees) {
  const base::testing::LogCapture log("morva_ir");
  auto package = load_package(fixture("toc-declared"));
  ASSERT_TRUE(package) << package.error().render();
  // The declared table is kept as it stands, including a digest and a size that do not match the
  // files and the entry for missing.bin. The disagreements only produce the warnings checked
  // below.
  ASSERT_EQ(package->toc.entries.size(), 3u);
  EXPECT_EQ(package->toc.entries.at("data/config.json").sha256, std::string(64, '0'));
  EXPECT_EQ(package->toc.entries.at("missing.bin"), (TocEntry{"ab", 9, 7}));
  const std::string text = log.text();
  EXPECT_NE(text.find("lists sha256 " + std::string(64, '0') + " for 'data/config.json'"), std::string::npos) << text;
  EXPECT_NE(text.find("lists size 3 for 'views/main.plov'"), std::string::npos) << text;
}

TEST(LoadPackage, LogsAndReplacesAMalformedTableOfContents) {
  const base::testing::LogCapture log("morva_ir");
  auto package = load_package(fixture("toc-malformed"));
  ASSERT_TRUE(package) << package.error().render();
  // Two entries with a matching digest show that the table was computed from the documents, as it
  // is when no such file exists.
  ASSERT_EQ(package->toc.entries.size(), 2u);
  EXPECT_EQ(package->toc.entries.at("views/main.plov").sha256,
            sha256sum(fixture("toc-malformed") / "views/main.plov"));
  EXPECT_NE(log.text().find("ignoring malformed"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("missing field `entries`"), std::string::npos) << log.text();
}

TEST(LoadPackage, ReadsFilesAsStrictUtf8) {
  const base::testing::TempDir scratch_dir;
  const fs::path& scratch = scratch_dir.path();
  // The refused sequences each break one rule. C0 80 spells code point 0 in two bytes where one is
  // enough, ED A0 80 would decode to U+D800, and F4 90 80 80 would decode to U+110000, one above
  // the last code point.
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"\xC3\xA9", true},                // two bytes
      {"\xE2\x82\xAC", true},            // three bytes
      {"\xF0\x9F\x98\x80", true},        // four bytes
      {"\xFF", false},                    // never a UTF-8 byte
      {"\xC0\x80", false},                // overlong
      {"\xE0\x80\x80", false},            // overlong
      {"\xED\xA0\x80", false},            // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", false},        // beyond U+10FFFF
      {"\xC3\"", false},                  // a lead byte without its continuation
      {"\x80", false},                    // a lone continuation byte
  };
  for (const auto& c : cases) {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is loaded. Opening it truncates what the previous case wrote.
    std::ofstream(scratch / "MORVA.MANIFEST.json", std::ios::binary) << "{\"note\": \"" << c.bytes << "\"}";
    auto package = load_package(scratch);
    ASSERT_FALSE(package);
    // Valid text gets as far as the manifest reader, which misses its fields.
    EXPECT_EQ(package.error().message(),
              c.valid ? "failed to parse MORVA.MANIFEST.json" : "failed to read " + (scratch / "MORVA.MANIFEST.json").string())
        << testing::PrintToString(c.bytes);
  }
  // A text cut inside a character at its very end.
  std::ofstream(scratch / "MORVA.MANIFEST.json", std::ios::binary) << "{}\xE2\x82";
  // E2 announces three bytes and only two are there, so the check has to notice the end of the
  // text and not just a wrong byte. The JSON before it is complete.
  EXPECT_EQ(load_package(scratch).error().causes().front(), "stream did not contain valid UTF-8");
}

// The entry point names data.json and view.json while both document maps are empty, so code given
// this package cannot assume that a lookup of its entry documents succeeds.
TEST(EmptyPackage, NamesTwoDocumentsItDoesNotHold) {
  const IrPackage empty = empty_package();
  EXPECT_EQ(empty.manifest.schema_version, "1.0.0");
  EXPECT_EQ(empty.manifest.entrypoint, (ManifestEntrypoint{"empty", "data.json", "view.json", std::nullopt, std::nullopt}));
  EXPECT_TRUE(empty.manifest.locales.empty());
  EXPECT_TRUE(empty.root.empty());
  EXPECT_TRUE(empty.toc.entries.empty());
  EXPECT_TRUE(empty.data_documents.empty());
  EXPECT_TRUE(empty.view_documents.empty());
  EXPECT_TRUE(empty.logic_modules.empty());
}

}  // namespace
}  // namespace morva::ir
