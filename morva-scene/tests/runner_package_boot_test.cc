// Precompiled view packages shown in the window: the script runtime a package with script gets (its modules run,
// its storage under its origin, the broker's hand-over), none for one without, and what the scene hears when a
// package is installed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-scene/database/page_database.h"
#include "morva-scene/loader/url_sources.h"
#include "morva-scene/page/navigation/runtime_host.h"
#include "morva-scene/page/navigation/shell_state.h"
#include "morva-scene/page/runtime/broker_callback.h"
#include "morva-scene/page/services/page_storage.h"
#include "morva-scene/tests/runner_fakes.h"
#include "morva-scene/tests/stored_storage_rows.h"

namespace morva::scene {
namespace {

using base::testing::TempDir;
using testing::FakeRunner;

class RunnerPackageBootTest : public ::testing::Test {
 protected:
  // The tests read what a package's boot reports.
  const base::testing::ShownProgress shown_{"web-rendering", "ir"};

  void SetUp() override {
    reset_shell_state_for_testing();
    auto connection = open_page_database_at(dir_.path() / "morva.db");
    ASSERT_TRUE(connection) << connection.error().one_line();
    database_ = std::make_shared<PageDatabase>(std::move(*connection), false);
    keep_web_storage_in_page_database([this]() -> base::Result<PageDatabaseHandle> { return database_; });
  }
  void TearDown() override {
    runner_.state.reset();
    keep_web_storage_in_page_database({});
    reset_shell_state_for_testing();
  }

  // A package folder whose view has one button with `onclick` as its `data-onclick` (none when empty), and whose
  // manifest names `logic` as its entry logic module and `locale_logic` as a locale's (none when empty).
  std::string write_package(const std::string& name, const std::string& onclick, const std::string& logic = "",
                            const std::string& locale_logic = "") {
    std::string entry = R"("id": "main", "data": "d.json", "view": "v.json")";
    if (!logic.empty()) entry += R"(, "logic": ")" + logic + "\"";
    std::string manifest = R"({"schema_version": "1.0.0", "entrypoint": {)" + entry + "}";
    if (!locale_logic.empty()) manifest += R"(, "locales": {"fr": {"logic": ")" + locale_logic + "\"}}";
    dir_.write(name + "/MORVA.MANIFEST.json", manifest + "}");
    dir_.write(name + "/d.json", R"({"document_id": "d", "nodes": []})");
    const std::string click = onclick.empty() ? "" : R"(, "data-onclick": ")" + onclick + "\"";
    dir_.write(name + "/v.json", R"({"view_id": ")" + name + R"(", "root": "root", "nodes": [
        {"id": "root", "type": "flex_container", "children": ["b"]}, {"id": "b", "type": "button")" + click + "}]}");
    return (dir_.path() / name).string();
  }

  // Shows the package at `url` as a finished load of it would; what that printed.
  std::string install(const std::string& folder_url, const std::string& url) {
    std::optional<LoadedIrDocument> document = try_load_ir_from_url(folder_url);
    EXPECT_TRUE(document.has_value()) << folder_url;
    if (!document) return {};
    ::testing::internal::CaptureStderr();
    runner_.state->install_ir_document(std::move(*document), url);
    return ::testing::internal::GetCapturedStderr();
  }

  std::string js(const std::string& script) {
    if (!runner_.state->page_runtime) return "(no runtime)";
    return runner_.state->page_runtime->eval_to_string(script).value_or("(threw)");
  }

  std::vector<std::string> rows(const std::string& origin) { return testing::local_storage_rows(*database_, origin); }

  TempDir dir_;
  PageDatabaseHandle database_;
  FakeRunner runner_;
};

TEST_F(RunnerPackageBootTest, APackageWithAModuleRunsItKeepsStorageUnderItsOriginAndTakesTheBrokersHandOver) {
  const std::string folder = write_package("app", "", "logic/main.js");
  dir_.write("app/logic/main.js",
             "window.seen = localStorage.getItem('k'); localStorage.setItem('w', '2');\n"
             "window.addEventListener('zunobrokercallback', () => { window.broker = (window.broker || 0) + 1; });");
  // A server's view package: rows stored under the page's origin, not under its URL, are found, and written
  // back there.
  const std::string url = "http://127.0.0.1:1/app/index";
  const std::string origin = "http://127.0.0.1:1";
  {
    auto connection = database_->lock();
    ASSERT_TRUE(connection->execute("INSERT INTO web_storage VALUES (?, 'local', 'k', '1')", {origin}));
    ASSERT_TRUE(connection->execute("INSERT INTO web_storage VALUES (?, 'local', 'k', 'by url')", {url}));
  }
  std::optional<LoadedIrDocument> document = try_load_ir_from_url("ir://" + folder);
  ASSERT_TRUE(document.has_value());
  PageLoadResult result;
  result.package = RemotePackagePage{std::move(document->package), std::move(document->entry_data),
                                     std::move(document->entry_view), PackageKind::Remote, url};
  runner_.state->pending_web_url = url;
  ASSERT_TRUE(runner_.state->page_load_sender().send(PageLoadMessage{url, std::move(result)}));
  ::testing::internal::CaptureStderr();
  runner_.state->apply_page_load_result();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_NE(runner_.state->page_runtime, nullptr) << printed;
  for (const std::string& line :
       {std::string("[web-rendering] package_has_js_scripts=true inline_js=false modules=[\"logic/main.js:JavaScript\"]"),
        std::string("[web-rendering] hydrated localStorage (1 keys)"), std::string("[web-rendering] ✓ JS initialized"),
        "[web-rendering] ✓ Background load complete: " + url}) {
    EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
  }
  EXPECT_EQ(printed.find("continuing after page script failures"), std::string::npos) << printed;
  EXPECT_EQ(js("window.seen"), "1");
  EXPECT_EQ(shell_current_url(), url);
  EXPECT_EQ(runner_.state->document_source, std::optional<DocumentSource>(UrlSource{url}));

  // The package's runtime is the window's own: the broker's hand-over reaches it.
  raise_broker_callback();
  runner_.state->awaiting_first_visible_frame = false;
  runner_.state->about_to_wait_js_tick();
  EXPECT_EQ(js("String(window.broker)"), "1");

  // A package without script gets no runtime; the one before is released and its storage written back.
  const std::string plain = "ir://" + write_package("plain", "");
  ::testing::internal::CaptureStderr();
  (void)runner_.state->complete_in_window_login(plain, ShellNavigation{});
  const std::string next = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(next.find("[web-rendering] package_has_js_scripts=false inline_js=false modules=[]"), std::string::npos)
      << next;
  EXPECT_NE(next.find("[web-rendering] ✓ Background load complete: " + plain), std::string::npos);
  EXPECT_EQ(runner_.state->page_runtime, nullptr);
  EXPECT_EQ(rows(origin), (std::vector<std::string>{"k=1", "w=2"}));
  EXPECT_EQ(rows(url), (std::vector<std::string>{"k=by url"}));
}

// A view the window serves from the app's folder (ir://, a plain path, morva://) has an opaque origin of its own;
// its storage is the app's, kept under the app's origin (its scheme and a colon, what purge-app clears): what an
// earlier run stored there is read, and each view's write is written back there.
TEST_F(RunnerPackageBootTest, AViewServedFromTheAppsFolderKeepsItsStorageUnderTheAppsOrigin) {
  const std::string folder = write_package("notes", "", "logic/main.js");
  dir_.write("notes/logic/main.js",
             "window.seen = String(localStorage.getItem('n')); localStorage.setItem('n', String(Number(window.seen) + 1));");
  {
    auto connection = database_->lock();
    ASSERT_TRUE(connection->execute("INSERT INTO web_storage VALUES ('dev.example.notes:', 'local', 'n', '5')", {}));
  }
  runner_.state->app.native_scheme = "dev.example.notes";
  const std::string plain = "ir://" + write_package("plain", "");
  for (const std::string& url : {"ir://" + folder, folder, std::string("morva://notes")}) {
    SCOPED_TRACE(url);
    const std::string printed = install("ir://" + folder, url);
    ASSERT_NE(runner_.state->page_runtime, nullptr) << printed;
    EXPECT_EQ(printed.find("Opaque document storage is denied"), std::string::npos) << printed;
    (void)install(plain, plain);
  }
  EXPECT_EQ(rows("dev.example.notes:"), (std::vector<std::string>{"n=8"}));
}

TEST_F(RunnerPackageBootTest, OnlyALowerCaseJsClickActionGivesAPackageWithoutModulesARuntime) {
  struct Case {
    const char* onclick;
    bool runtime;
  };
  for (const Case& c : {Case{"js:", true}, Case{"js:go", true}, Case{"JS:go", false}, Case{"partial:x", false}}) {
    const std::string folder = write_package("inline", c.onclick);
    ::testing::internal::CaptureStderr();
    (void)runner_.state->complete_in_window_login("ir://" + folder, ShellNavigation{});
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(runner_.state->page_runtime != nullptr, c.runtime) << c.onclick << "\n" << printed;
    EXPECT_NE(printed.find(std::string("inline_js=") + (c.runtime ? "true" : "false")), std::string::npos)
        << c.onclick << "\n" << printed;
    EXPECT_EQ(shell_current_url(), "ir://" + folder);
  }
}

TEST_F(RunnerPackageBootTest, FailedModulesAreSummarisedAndThePackageIsStillShown) {
  const std::string folder = write_package("broken", "", "logic/main.js", "logic/missing.js");
  dir_.write("broken/logic/main.js", "throw new Error('boom');");
  const std::string printed = install("ir://" + folder, "ir://" + folder);
  EXPECT_NE(printed.find("[web-rendering] continuing after page script failures: failed=2 timed_out=false "
                         "first_error="),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("[web-rendering] ✓ Background load complete: ir://" + folder), std::string::npos);
  ASSERT_NE(runner_.state->shown_view, nullptr);
  EXPECT_NE(runner_.state->page_runtime, nullptr);
}

TEST_F(RunnerPackageBootTest, TheSceneHearsOfEachInstalledPackageAndAnEditForTheOldOneFails) {
  const std::string a = "ir://" + write_package("a", "");
  const std::string b = "ir://" + write_package("b", "");
  std::vector<std::string> heard;
  std::vector<std::string> edits;
  runner_.handler->on_event = [&](const SceneEvent& event, RuntimeHost& host) {
    if (event.kind != SceneEvent::Kind::Navigation) return;
    heard.push_back(event.text + (event.installed ? " installed" : ""));
    // An edit prepared for the first package, applied while the scene hears of the second.
    const base::Result<void> edit = host.apply_document_edit(a, ir::IrViewDocument{}, ir::DataDocument{});
    edits.push_back(edit ? "applied" : edit.error().message());
  };
  ::testing::internal::CaptureStderr();
  runner_.state->navigate_to(a);
  runner_.state->navigate_to(b);
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(heard, (std::vector<std::string>{a + " installed", b + " installed"}));
  // While A is shown the key matches, but the window holds no live web documents to replace.
  EXPECT_EQ(edits, (std::vector<std::string>{"This host has no live web document",
                                             "The active document changed before the edit was applied"}));
  EXPECT_EQ(shell_current_url(), b);
}

}  // namespace
}  // namespace morva::scene
