// Where a shown URL comes from: web URLs, the internal pages, package folders, the sample and test packages, and the
// shell's own documents (blank, load error, settings).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "morva-base/json/json.h"
#include "morva-base/shell_slots.h"
#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-ir/data_document.h"
#include "morva-ir/schema/document_schemas.h"
#include "morva-ir/view_document.h"
#include "morva-scene/loader/url_sources.h"
#include "morva-scene/page/navigation/shell_state.h"

namespace morva::scene {
namespace {

namespace fs = std::filesystem;
using base::testing::TempDir;

// A package folder with one text node and one button bound to its data.
void write_package(const TempDir& dir, const std::string& folder) {
  // The entrypoint names its two documents by paths relative to the package folder, so
  // `data/d.json` and `v.plov` must match the files written next.
  dir.write(folder + "/MORVA.MANIFEST.json",
            R"({"schema_version": "1.0.0", "entrypoint": {"id": "main", "data": "data/d.json", "view": "v.plov"}})");
  dir.write(folder + "/data/d.json",
            R"({"document_id": "d", "nodes": [{"node_id": "TITLE001", "kind": "text", "text": "Hi"}]})");
  // The view's `t` is bound through `node_id` to TITLE001, the one node of the data document
  // above; an id changed in one place has to change in the other.
  dir.write(folder + "/v.plov", R"({"view_id": "main", "root": "root", "nodes": [
      {"id": "root", "type": "flex_container", "children": ["t"]}, {"id": "t", "type": "text", "node_id": "TITLE001"}]})");
}

// Runs the test in a scratch working folder (the sample and test packages are looked for under it).
class UrlSourcesTest : public ::testing::Test {
 protected:
  // The active package root and the shell state are reached through free functions rather than
  // through the fixture, so what one test leaves behind would show in the next. Both are therefore
  // cleared before and after each test.
  void SetUp() override {
    // Saved before the switch below, since afterwards the old folder could no longer be asked for.
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
    base::set_active_package_root(std::nullopt);
    reset_shell_state_for_testing();
  }
  void TearDown() override {
    // Goes back while `dir_` still exists: members are destroyed only after TearDown, so the
    // process is not left standing in the scratch folder.
    fs::current_path(previous_);
    base::set_active_package_root(std::nullopt);
    reset_shell_state_for_testing();
  }

  // The detail line of a load-error document, or empty for another document.
  static std::string error_detail(const LoadedIrDocument& document) {
    // The bracketed answers further down keep a malformed error page apart from a document that is
    // no error page, so a failed expectation tells which piece was absent.
    if (document.entry_view.view_id != "morva_load_error_view") return {};
    const auto* detail = ir::find_view_node(document.entry_view.nodes, "error_detail");
    if (detail == nullptr) return "(no detail node)";
    const auto text = detail->attrs.find("text");
    return text == detail->attrs.end() ? "(no text)" : std::get<std::string>(text->second);
  }

  TempDir dir_;
  fs::path previous_;
};

TEST_F(UrlSourcesTest, WebUrlsAreNeverPackageUrls) {
  for (const char* url : {"about:blank", "https://example.com/", "http://127.0.0.1:3000/a", "file:///tmp/x.html",
                          "zuno-asset://app/index.html"}) {
    EXPECT_TRUE(is_web_url(url)) << url;
  }
  for (const char* url : {"morva://home", "ir://x", "not a url", "C:\\apps\\pkg", "mailto:a@b"}) {
    EXPECT_FALSE(is_web_url(url)) << url;
  }
  // An empty optional means that the URL names no package, which differs from a package that fails
  // to load. `relative/folder` does not exist in the scratch folder and gives the empty optional,
  // while the missing absolute folder `/srv/no-such-pkg` in a later test gives an error page.
  for (const char* url : {"about:blank", "https://example.com/", "morva://home", "morva://", "morva://lumo",
                          "C:\\apps\\pkg", "relative/folder"}) {
    EXPECT_FALSE(try_load_ir_from_url(url).has_value()) << url;
  }
}

TEST_F(UrlSourcesTest, ServerPackageUrlsAreRejectedWithTheirLine) {
  ::testing::internal::CaptureStderr();
  // This scheme gets neither a package nor the load-error page: the caller sees an empty optional,
  // and the reason goes to stderr only.
  EXPECT_FALSE(try_load_ir_from_url("morvap://x").has_value());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("morvap:// URLs not supported (morva-server removed)"),
            std::string::npos);
}

TEST_F(UrlSourcesTest, FailuresUnderPackageUrlsShowTheLoadErrorPage) {
  struct Case {
    const char* url;
    const char* detail_start;
  };
  // Each URL is quoted in the message exactly as it was given, even where its scheme is matched in
  // another case. A test name is tried in one folder (`x` gives `examples/test_x`), a sample name
  // in two, `examples/<name>` and `examples/sample_<name>`; with the empty name these become
  // `examples/` and `examples/sample_`.
  const Case cases[] = {
      {"morva://test/x",
       "Morva can\u2019t open the page \u201cmorva://test/x\u201d because Failed to load test package 'x': unknown "
       "test package 'x': tried examples/test_x."},
      // The scheme matches in any case; the path is compared exactly, so Home is a folder name.
      {"MORVA://Home", "Morva can\u2019t open the page \u201cMORVA://Home\u201d because Failed to load package from path "
                       "'Home': "},
      {"morva://sample/", "Morva can\u2019t open the page \u201cmorva://sample/\u201d because Failed to load sample "
                          "package '': unknown sample package '': tried examples/, examples/sample_"},
      {"/srv/no-such-pkg", "Morva can\u2019t open the page \u201c/srv/no-such-pkg\u201d because Failed to load package: "},
      {"IR://missing", "Morva can\u2019t open the page \u201cIR://missing\u201d because Failed to load package from "
                       "'missing': "},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    // A failed load still returns a document, so callers cannot take a value to mean success. The
    // capture around the call keeps expected messages out of the test's output.
    auto document = try_load_ir_from_url(c.url);
    (void)::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(document.has_value()) << c.url;
    EXPECT_TRUE(std::holds_alternative<BuiltInSource>(document->source)) << c.url;
    // Only the start is compared, so that the text following a listed prefix may vary.
    EXPECT_TRUE(error_detail(*document).starts_with(c.detail_start)) << c.url << "\n" << error_detail(*document);
  }
}

TEST_F(UrlSourcesTest, PackageFoldersLoadAndOnlyTestPackagesLeaveTheRootAlone) {
  write_package(dir_, "examples/test_demo");
  write_package(dir_, "examples/sample_gallery");
  write_package(dir_, "pkgs/plain");

  const base::testing::ShownProgress shown{"ir"};  // a loaded package's line is progress
  ::testing::internal::CaptureStderr();
  // The short names expand to folders under the working folder: `demo` to `examples/test_demo`,
  // `gallery` to `examples/sample_gallery`. The test package is loaded first, so the root checked
  // below is the one the sample set.
  auto test = try_load_ir_from_url("morva://test/demo");
  auto sample = load_sample_package("gallery");
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(test.has_value());
  EXPECT_EQ(test->source, DocumentSource(PathSource{"examples/test_demo"}));
  EXPECT_EQ(test->entry_view.view_id, "main");
  EXPECT_NE(printed.find("✓ Loaded test package: demo from examples/test_demo"), std::string::npos);
  ASSERT_TRUE(sample.has_value());
  EXPECT_EQ(sample->source, DocumentSource(PathSource{"examples/sample_gallery"}));
  EXPECT_EQ(base::current_package_root(), fs::path("examples/sample_gallery"));

  // The sample's root would hide whether a test package sets one, so it is cleared and the test
  // package is loaded again alone.
  base::set_active_package_root(std::nullopt);
  (void)try_load_ir_from_url("morva://test/demo");
  EXPECT_EQ(base::current_package_root(), std::nullopt) << "a test package sets no package root";

  const std::string absolute = (dir_.path() / "pkgs/plain").string();
  auto folder = try_load_ir_from_url("file://" + absolute);
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(folder->source, DocumentSource(PathSource{absolute}));
  EXPECT_EQ(base::current_package_root(), fs::path(absolute));
  // A relative folder that exists loads too, and its source keeps the path as given instead of the
  // absolute one.
  auto by_document = load_document_for_url(*net::page_loader_client(), "pkgs/plain");
  ASSERT_TRUE(by_document.has_value()) << by_document.error().one_line();
  EXPECT_EQ(by_document->source, DocumentSource(PathSource{"pkgs/plain"}));
}

TEST_F(UrlSourcesTest, InternalUrlsThatNameNoPackageFail) {
  // Where `try_load_ir_from_url` answers with an empty optional, this function gives an error that
  // names the URL.
  auto none = load_document_for_url(*net::page_loader_client(), "morva://home");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().message(), "no IR package found for URL 'morva://home'");
  auto missing = load_document_for_url(*net::page_loader_client(), "no/such/folder");
  ASSERT_FALSE(missing.has_value());
}

TEST_F(UrlSourcesTest, TheBlankDocumentIsOneWhiteRoot) {
  auto blank = blank_document();
  ASSERT_TRUE(blank.has_value()) << blank.error().one_line();
  EXPECT_EQ(blank->source, DocumentSource(BuiltInSource{}));
  EXPECT_EQ(blank->entry_view.root, "blank-root");
  ASSERT_EQ(blank->entry_view.nodes.size(), 1u);
  EXPECT_EQ(blank->entry_data.document_id, "blank");
  // Although the source is built in, the package's maps hold both documents under file-like keys,
  // as they would for a package with files.
  EXPECT_TRUE(blank->package.view_documents.contains("view.json"));
  EXPECT_TRUE(blank->package.data_documents.contains("data.json"));
}

TEST_F(UrlSourcesTest, LoadErrorReasonsShowOnOneLineAndAreCutAt700Characters) {
  // Each run of spaces, tabs and line breaks becomes one space, and those at either end are
  // dropped.
  EXPECT_EQ(clean_load_error_reason("  first line\r\nsecond\t\tline \n"), "first line second line");
  EXPECT_EQ(clean_load_error_reason(""), "");
  // 700 characters pass unchanged; with one more, the first 700 are kept and three dots are added,
  // 703 in all.
  const std::string exact(700, 'a');
  EXPECT_EQ(clean_load_error_reason(exact), exact);
  EXPECT_EQ(clean_load_error_reason(exact + "b"), exact + "...");
  // Characters, not bytes: 701 two-byte letters keep 700 of them.
  std::string wide;
  for (int i = 0; i < 701; ++i) wide += "\u00e9";
  // Each letter takes two bytes in UTF-8, so the 700 kept are 1400 bytes; a cut counted in bytes
  // would keep only 350.
  EXPECT_EQ(clean_load_error_reason(wide), wide.substr(0, 1400) + "...");

  // A root is planted here so that the check below can show that building the error page clears
  // it.
  base::set_active_package_root("/some/root");
  const LoadedIrDocument page = load_error_document("morva://x", "");
  // An empty reason is put in as it is, which leaves the space and the full stop after "because".
  EXPECT_EQ(error_detail(page), "Morva can\u2019t open the page \u201cmorva://x\u201d because .");
  EXPECT_EQ(page.package.manifest.entrypoint.page_title, "Load Error");
  ASSERT_EQ(page.entry_view.nodes.size(), 3u);
  const auto* title = ir::find_view_node(page.entry_view.nodes, "error_title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->attrs.at("text"), ir::AttrValue(std::string("Morva Can\u2019t Open the Page")));
  EXPECT_EQ(title->computed_style.font.size, 24.0f) << "the page is drawn as it is described";
  EXPECT_EQ(base::current_package_root(), std::nullopt);
  EXPECT_EQ(shell_state_snapshot().title, "Load Error");
}

TEST_F(UrlSourcesTest, TheSettingsPagePassesThePackageChecksBeforeAndAfterItsRoundTrip) {
  const base::testing::ShownProgress shown{"ir"};
  ::testing::internal::CaptureStderr();
  auto settings = try_load_ir_from_url("morva://settings");
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(settings.has_value());
  // A value alone proves little, since a failed load also returns a document with a built-in
  // source; the empty detail shows that this is the settings page.
  EXPECT_EQ(error_detail(*settings), "") << error_detail(*settings);
  // The counts belong to the page's content: adding or removing a node changes them here, and the
  // view count again at the end of this test.
  EXPECT_NE(printed.find("[DEBUG] Config entrypoint documents loaded, 23 data nodes, 56 view nodes"),
            std::string::npos)
      << printed;
  EXPECT_EQ(settings->source, DocumentSource(BuiltInSource{}));
  EXPECT_EQ(settings->package.manifest.entrypoint.page_title, "Settings");
  // Unlike the load-error page, which clears the root, the settings page leaves one set even
  // though its source is built in.
  EXPECT_TRUE(base::current_package_root().has_value());
  // The documents as shown, written back, still pass the schemas, and the bound nodes kept their data.
  EXPECT_TRUE(ir::validate_data_document(ir::data_document_to_value(settings->entry_data)).has_value());
  EXPECT_TRUE(ir::validate_view_document(ir::view_document_to_value(settings->entry_view)).has_value());
  // Follows the binding from the view's button through its `node_id` to the data node whose action
  // carries the intent. `std::get` throws if that node is of another kind.
  const auto* save = ir::find_view_node(settings->entry_view.nodes, "btn_save");
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(save->node_id.has_value());
  const auto* action = ir::find_data_node(settings->entry_data.nodes, *save->node_id);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(std::get<ir::data_kind::Action>(action->kind).intent, "config:save");
  const auto* toggle = ir::find_view_node(settings->entry_view.nodes, "clear_control");
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->attrs.at("default_on"), ir::AttrValue(false));
  // "config" names the same page.
  ::testing::internal::CaptureStderr();
  auto config = try_load_ir_from_url("morva://config");
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->entry_view.nodes.size(), 56u);
}

}  // namespace
}  // namespace morva::scene
