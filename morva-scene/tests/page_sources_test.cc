// The page's iframe sources (which src is fetched, where, and which nested frames need a request), the touchpad
// viewport's size rules on a recording backend, and the reading of a file input's chosen files.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "morva-base/testing/temp_dir.h"
#include "morva-scene/page/services/assistant_authorisation.h"
#include "morva-scene/page/services/touchpad_viewport.h"
#include "morva-scene/page/sources/iframe_sources.h"
#include "morva-scene/page/sources/package_boot.h"
#include "morva-scene/page/tick/file_pick.h"
#include "morva-scene/views/widgets.h"
#include "morva-web/dom/build.h"

namespace morva::scene {
namespace {

// ---- Iframe sources ----

TEST(IframeSourcesTest, ASrcResolvesToAnHttpUrlOrSaysWhyNot) {
  // One src resolved against an optional page URL. The expected value is one of three outcomes:
  // nothing to fetch, a URL to fetch, or an error with its reason.
  struct Case {
    std::optional<std::string> page;
    const char* src;
    IframeSrcResolution expected;
  };
  const std::optional<std::string> https_page = "https://app.test/dir/page.html";
  const std::vector<Case> cases = {
      {https_page, "about:blank", IframeSrcSkip{}},
      {https_page, "  https://other.test/x  ", IframeSrcUrl{"https://other.test/x"}},
      {https_page, "frame.html", IframeSrcUrl{"https://app.test/dir/frame.html"}},
      {std::nullopt, "frame.html", IframeSrcError{"relative src with no page URL to resolve against"}},
      {https_page, "ftp://files.test/x", IframeSrcError{"only http(s) iframe documents are fetched"}},
      // An app's page frames its own files; a page from the network never does.
      {"file:///srv/app/page.html", "frame.html", IframeSrcUrl{"file:///srv/app/frame.html"}},
      {"file:///srv/app/page.html", "zuno-asset://app/x.html", IframeSrcUrl{"zuno-asset://app/x.html"}},
      {https_page, "file:///srv/app/frame.html", IframeSrcError{"only http(s) iframe documents are fetched"}},
      {std::nullopt, "file:///srv/app/frame.html", IframeSrcError{"only http(s) iframe documents are fetched"}},
      {"not a url", "frame.html", IframeSrcError{"page URL is not a valid base for relative src"}},
      {https_page, "http://[bad", IframeSrcError{"src does not resolve to a valid URL"}},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_iframe_src(c.page, c.src), c.expected) << c.src;
}

TEST(IframeSourcesTest, RequestKeysAndEquality) {
  EXPECT_EQ(iframe_request_key(TopLevelIframeRequest{"a.html"}), "a.html");
  // A nested key joins the two srcs with a NUL character. The length 13 (6 + 1 + 6) is given
  // because a string built from the literal alone would end at the NUL.
  EXPECT_EQ(iframe_request_key(NestedIframeRequest{"a.html", "b.html", {}}), std::string("a.html\0b.html", 13));
  // Equality also covers the base URLs, so two requests with the same srcs but different bases are
  // not the same request.
  EXPECT_NE(IframeFetchRequest(NestedIframeRequest{"a", "b", {"https://x.test/"}}),
            IframeFetchRequest(NestedIframeRequest{"a", "b", {"https://y.test/"}}));
}

// A parsed page along with the ids of its iframes, so a test can address a frame by its position
// in the html.
struct BuiltPage {
  web::BuiltDocument built;
  std::vector<web::NodeId> iframes;
};

// The ids are copied into a vector of the struct's own and stay usable when the document is moved
// into a parent frame, as the nesting test does.
BuiltPage page(const std::string& html) {
  BuiltPage made{web::build_view_document(html, {}), {}};
  const auto iframes = made.built.document.live_elements(web::TagKind::Iframe);
  made.iframes.assign(iframes.begin(), iframes.end());
  return made;
}

// Answers a reference into the document held by the page, valid as long as that document keeps the
// node. An index past the last iframe throws.
web::ViewNode& node(BuiltPage& page, std::size_t index) { return *page.built.document.node(page.iframes.at(index)); }

// Puts an iframe into the state of a finished fetch without any network. for_src is the src the
// content was fetched for, which may differ from the present one. Without a document the frame
// counts as fetched but offers no nested frames to walk.
void give_fetched(web::ViewNode& iframe, std::string for_src, std::shared_ptr<web::ViewDocument> document = nullptr) {
  web::FetchedFrameSource source;
  source.html = "<p>fetched</p>";
  source.fetched_for = std::move(for_src);
  iframe.fetched_frame = std::move(source);
  if (document) iframe.iframe_document = web::IframeDocument{web::IframeDocument::Static{std::move(document)}};
}

TEST(IframeSourcesTest, EqualSrcsGiveOneRequestAndSrcdocOrBlankSrcsNone) {
  // Of five frames two requests remain: the second a.html repeats the first, srcdoc takes
  // precedence over b.html, and a src of blanks counts as none.
  BuiltPage p = page("<iframe src=a.html></iframe><iframe src=a.html></iframe><iframe srcdoc=x src=b.html></iframe>"
                     "<iframe src='  '></iframe><iframe src=c.html></iframe>");
  const auto requests = collect_iframe_requests(p.built.document, "https://app.test/");
  EXPECT_EQ(requests, (std::vector<IframeFetchRequest>{TopLevelIframeRequest{"a.html"}, TopLevelIframeRequest{"c.html"}}));
  // Two frames wait for a.html, and the first of them is the answer.
  EXPECT_EQ(find_iframe_awaiting_src(p.built.document, "a.html"), p.iframes[0]);
}

TEST(IframeSourcesTest, AChangedSrcMakesTheFetchedDocumentStale) {
  BuiltPage p = page("<iframe src=new.html></iframe>");
  // The content was fetched for old.html while the attribute says new.html; this mismatch is what
  // makes it stale.
  give_fetched(node(p, 0), "old.html");
  EXPECT_FALSE(resolved_src_is_current(node(p, 0)));
  EXPECT_EQ(find_stale_resolved_iframe(p.built.document), (std::pair{p.iframes[0], std::string("new.html")}));
  // A stale frame is requested again under its new src, although it still holds fetched content.
  EXPECT_EQ(collect_iframe_requests(p.built.document, "https://app.test/"),
            std::vector<IframeFetchRequest>{TopLevelIframeRequest{"new.html"}});
  give_fetched(node(p, 0), "new.html");
  EXPECT_TRUE(resolved_src_is_current(node(p, 0)));
  // Once the content matches the src, the frame is found as resolved and is no longer listed as
  // stale.
  EXPECT_EQ(find_resolved_iframe_by_src(p.built.document, "new.html"), p.iframes[0]);
  EXPECT_EQ(find_stale_resolved_iframe(p.built.document), std::nullopt);
}

TEST(IframeSourcesTest, NestedFramesAreRequestedAgainstTheirFramesUrlsDownToThreeLevels) {
  // page > a.html > b.html > c.html > d.html: a, b and c fetched with their documents, d four levels deep.
  auto level3 = std::make_shared<web::ViewDocument>(web::build_view_document("<iframe src=d.html></iframe>", {}).document);
  BuiltPage p2 = page("<iframe src=c.html></iframe>");
  give_fetched(node(p2, 0), "c.html", level3);
  auto level2 = std::make_shared<web::ViewDocument>(std::move(p2.built.document));
  // Two frames at this level: b.html is given its document below, while sub/e.html stays unfetched
  // and is the one expected in the request list.
  BuiltPage p1 = page("<iframe src=b.html></iframe><iframe src=sub/e.html></iframe>");
  give_fetched(node(p1, 0), "b.html", level2);
  auto level1 = std::make_shared<web::ViewDocument>(std::move(p1.built.document));
  BuiltPage top = page("<iframe src=a/a.html></iframe>");
  give_fetched(node(top, 0), "a/a.html", level1);

  // The bases in the expected request run from the innermost frame outwards: a/a.html resolved
  // against the page, then the page itself.
  const auto requests = collect_iframe_requests(top.built.document, "https://app.test/index.html");
  // Only the unfetched sibling of level 1 is requested; the deepest frame is not.
  EXPECT_EQ(requests, (std::vector<IframeFetchRequest>{NestedIframeRequest{
                          "a/a.html", "sub/e.html", {"https://app.test/a/a.html", "https://app.test/index.html"}}}));

  // One level less deep, the frame below c.html would be requested, with the chain of its frames.
  std::vector<IframeFetchRequest> shallower;
  collect_nested_iframe_requests(*level2, "a/a.html", {"https://app.test/a/b.html"}, 1, shallower);
  EXPECT_EQ(shallower, (std::vector<IframeFetchRequest>{NestedIframeRequest{
                           "a/a.html", "d.html", {"https://app.test/a/c.html", "https://app.test/a/b.html"}}}));
}

TEST(IframeSourcesTest, TheRefusalLineNamesTheSrc) {
  EXPECT_EQ(iframe_refusal_line("ftp://x", "only http(s) iframe documents are fetched"),
            "[web-iframe] not fetching <iframe src=\"ftp://x\">: only http(s) iframe documents are fetched");
}

// ---- Touchpad viewport ----

class RecordingTouchpad final : public TouchpadBackend {
 public:
  TouchpadStatus set_viewport_rect(std::int32_t w, std::int32_t h) override { return note("rect", w, h); }
  TouchpadStatus zoom_to_rect(std::int32_t w, std::int32_t h) override { return note("zoom", w, h); }
  TouchpadStatus update() override {
    calls.push_back("update");
    return 0;
  }
  // Answers the configured size without adding to calls, so the recorded list holds just the
  // operations that act on the viewport.
  TouchpadStatus client_size(std::int32_t& right, std::int32_t& bottom) override {
    right = client_right;
    bottom = client_bottom;
    return 0;
  }
  void reset_interaction() override { calls.push_back("reset"); }

  std::vector<std::string> calls;
  std::int32_t client_right = 0;
  std::int32_t client_bottom = 0;
  // The status given back for a rectangle call; a test sets it to a nonzero value to make that one
  // step fail.
  TouchpadStatus rect_status = 0;

 private:
  // Records the call first and then picks its status, so a failing call still appears in the list.
  TouchpadStatus note(const char* what, std::int32_t w, std::int32_t h) {
    calls.push_back(std::string(what) + " " + std::to_string(w) + "x" + std::to_string(h));
    // The text is compared as a std::string because comparing the two pointers would not compare
    // their characters.
    return what == std::string("rect") ? rect_status : 0;
  }
};

TEST(TouchpadViewportTest, TheFirstSizeSetsTheRectangleAndLaterOnesResetAndZoom) {
  RecordingTouchpad backend;
  TouchpadState state{.backend = &backend};
  // Four calls, two of them without effect: repeating 800x600 changes nothing, and a width of 0 is
  // ignored, yet both return 0. The change to 1024x768 resets the interaction, sets the rectangle
  // and zooms, in that order.
  EXPECT_EQ(touchpad_set_viewport_size(state, 800, 600), 0);
  EXPECT_EQ(touchpad_set_viewport_size(state, 800, 600), 0);
  EXPECT_EQ(touchpad_set_viewport_size(state, 0, 600), 0);
  EXPECT_EQ(touchpad_set_viewport_size(state, 1024, 768), 0);
  EXPECT_EQ(backend.calls, (std::vector<std::string>{"rect 800x600", "reset", "rect 1024x768", "zoom 1024x768"}));
  EXPECT_EQ(state.applied_width, 1024u);

  // A nonzero status is handed back unchanged and ends the sequence, so the rectangle is the last
  // call recorded.
  backend.rect_status = -5;
  EXPECT_EQ(touchpad_set_viewport_size(state, 640, 480), -5);
  EXPECT_EQ(backend.calls.back(), "rect 640x480") << "a failed rectangle is not zoomed to";
}

TEST(TouchpadViewportTest, APendingResizeZoomsToTheClientAreaAtLeastOnePixelEachWay) {
  RecordingTouchpad backend;
  TouchpadState state{.backend = &backend};
  // Without a pending resize the call succeeds and doesn't touch the backend.
  EXPECT_EQ(touchpad_apply_pending_resize(state), 0);
  EXPECT_TRUE(backend.calls.empty());
  // A client area of 1 by 0 pixels is raised to 1x1, because a zoom to an empty rectangle has no
  // meaning.
  backend.client_right = 1;
  backend.client_bottom = 0;
  state.shared.resize_pending = true;
  EXPECT_EQ(touchpad_apply_pending_resize(state), 0);
  EXPECT_EQ(backend.calls, (std::vector<std::string>{"zoom 1x1", "update"}));
  // The flag is cleared once the resize has been applied, so the same resize isn't carried out
  // again.
  EXPECT_FALSE(state.shared.resize_pending);
}

TEST(TouchpadViewportTest, GesturesPrintByName) {
  EXPECT_EQ(touchpad_gesture_text(touchpad_gesture::Begin{}), "Begin");
  // Whole numbers keep one decimal in the text, so 1 prints as 1.0. The value -2.5 is exact as a
  // float and prints without a rounding tail.
  EXPECT_EQ(touchpad_gesture_text(touchpad_gesture::Pan{1, -2.5f, true}), "Pan { x: 1.0, y: -2.5, inertia: true }");
  EXPECT_EQ(touchpad_gesture_text(touchpad_gesture::Pinch{1.5}), "Pinch(1.5)");
  EXPECT_EQ(touchpad_gesture_text(touchpad_gesture::End{}), "End");
}

// ---- File input pick ----

TEST(FilePickTest, AcceptKeepsExtensionsAndDropsMediaTypesAndEmptyPieces) {
  // Pieces are trimmed and lose their leading dot, so ".png" and " jpg" give png and jpg. The
  // piece with a slash is a media type and is dropped, and a blank piece or a lone dot leaves
  // nothing to keep.
  EXPECT_EQ(accept_extensions(".png, image/*, jpg, ,."), (std::vector<std::string>{"png", "jpg"}));
  EXPECT_TRUE(accept_extensions("image/*,video/mp4").empty());
}

// Writes a file of exactly size bytes, each an x. The stream closes when the function returns, so
// the content is on disk before a test reads it.
void write_file(const std::filesystem::path& path, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  const std::string bytes(size, 'x');
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(FilePickTest, UnreadableAndOversizedFilesAreLeftOutWithAWarningEach) {
  base::testing::TempDir dir;
  write_file(dir.path() / "a.txt", 2);
  write_file(dir.path() / "empty.bin", 0);
  // One byte over the per-file limit of 10 used below.
  write_file(dir.path() / "big.bin", 11);
  const PickedFiles picked = read_picked_files(
      {dir.path() / "a.txt", dir.path() / "missing.txt", dir.path() / "big.bin", dir.path() / "empty.bin"},
      FilePickLimits{.per_file = 10, .per_pick = 100});
  // The accepted files keep the order of the paths, and an empty file is a valid pick with no
  // bytes.
  ASSERT_EQ(picked.files.size(), 2u);
  EXPECT_EQ(picked.files[0].name, "a.txt");
  EXPECT_EQ(picked.files[0].bytes, (std::vector<std::uint8_t>{'x', 'x'}));
  EXPECT_GT(picked.files[0].last_modified, 0u);
  EXPECT_EQ(picked.files[1].name, "empty.bin");
  EXPECT_TRUE(picked.files[1].bytes.empty());
  // The warnings follow the order of the paths as well: the missing file comes before the
  // oversized one.
  ASSERT_EQ(picked.warnings.size(), 2u);
  EXPECT_TRUE(picked.warnings[0].starts_with("failed to read selected web file input path")) << picked.warnings[0];
  EXPECT_TRUE(picked.warnings[1].starts_with("skipped selected web file input path over the size limit"));
}

TEST(FilePickTest, APickStopsTakingFilesAtItsTotal) {
  base::testing::TempDir dir;
  for (const char* name : {"1", "2", "3"}) write_file(dir.path() / name, 6);
  // The total may be reached but not passed: the first two files make 6 + 6 = 12, exactly the
  // limit, and a third would bring it to 18. It is left out with a warning, though it is within
  // the per-file limit.
  const PickedFiles picked = read_picked_files({dir.path() / "1", dir.path() / "2", dir.path() / "3"},
                                               FilePickLimits{.per_file = 10, .per_pick = 12});
  EXPECT_EQ(picked.files.size(), 2u);
  EXPECT_EQ(picked.warnings.size(), 1u);
}

TEST(FilePickTest, TheDefaultLimitSkipsA65MebibyteFile) {
  base::testing::TempDir dir;
  const std::filesystem::path big = dir.path() / "big.bin";
  { std::ofstream out(big, std::ios::binary); }
  // resize_file needs an existing file, so an empty one is created and closed first. The new size
  // is 65 * 1048576 = 68157440 bytes.
  std::filesystem::resize_file(big, 65ull << 20);  // sparse: nothing is written
  // No limits are passed, so the defaults decide.
  const PickedFiles picked = read_picked_files({big});
  EXPECT_TRUE(picked.files.empty());
  EXPECT_EQ(picked.warnings.size(), 1u);
}

// ---- Assistant API authorisation ----

TEST(AssistantAuthorisationTest, TheBrokersTokenIsARuleForTheAppsOwnPagesToTheApisOrigin) {
  std::vector<std::string> audiences;
  // Records each audience it is asked for. The result has two layers: an error if asking failed,
  // and an empty optional if there is no token.
  const BrokerBearer broker = [&](std::string_view audience) -> base::Result<std::optional<std::string>> {
    audiences.emplace_back(audience);
    return std::optional<std::string>("token");
  };
  const auto rules = assistant_fetch_rules("zuno-asset://app", "http://127.0.0.1:8787/api", broker);
  ASSERT_TRUE(rules.has_value());
  EXPECT_EQ(rules->app_origin, "zuno-asset://app");
  // The rule is keyed by the API's origin, so the path /api is dropped while scheme, host and port
  // stay.
  EXPECT_EQ(rules->origins, (std::vector<std::pair<std::string, std::string>>{{"http://127.0.0.1:8787", "lumo-api"}}));
  ASSERT_TRUE(rules->bearer_for_audience);
  EXPECT_EQ(rules->bearer_for_audience("lumo-api").value(), "token");
  // One entry after one call of bearer_for_audience: building the rules didn't ask the broker, and
  // the token is fetched when it is needed.
  EXPECT_EQ(audiences, std::vector<std::string>{"lumo-api"});

  // No rules are made for an API address that can't be parsed, for a data: URL, which has no
  // origin to match, for an app whose own origin is "null", or without a broker.
  EXPECT_FALSE(assistant_fetch_rules("zuno-asset://app", "not a url", broker).has_value());
  EXPECT_FALSE(assistant_fetch_rules("zuno-asset://app", "data:text/plain,x", broker).has_value());
  EXPECT_FALSE(assistant_fetch_rules("null", "https://api.test/", broker).has_value());
  EXPECT_FALSE(assistant_fetch_rules("zuno-asset://app", "https://api.test/", {}).has_value());
}

// ---- Package boot ----

TEST(PackageBootTest, InlineScriptIsAnHtmlOnclickOrACaseSensitiveJsPrefix) {
  // A null intent leaves on_click_intent unset, so the last two rows differ just in the
  // html_onclick attribute.
  struct Case {
    const char* intent;
    bool html_onclick;
    bool inline_js;
  };
  // A bare "js:" already counts as inline script, since the prefix alone decides here and no
  // function name is checked. The prefix is matched by case, so "JS:go" doesn't count.
  const std::vector<Case> cases = {
      {"js:", false, true}, {"js:go", false, true}, {"JS:go", false, false}, {"partial:mount", false, false},
      {nullptr, true, true}, {nullptr, false, false},
  };
  // The package has no modules, so package_has_js_scripts stays false whatever the node says.
  const ir::IrPackage package;
  for (const Case& c : cases) {
    ir::IrViewNode node;
    if (c.intent != nullptr) node.on_click_intent = c.intent;
    if (c.html_onclick) node.attrs.emplace("html_onclick", std::string("go()"));
    const PackageScripts scripts = detect_package_scripts(package, std::span(&node, 1));
    EXPECT_EQ(scripts.inline_js, c.inline_js) << (c.intent ? c.intent : "html_onclick");
    EXPECT_FALSE(scripts.package_has_js_scripts);
  }
}

TEST(PackageBootTest, JavaScriptModulesAreDetectedAndListed) {
  ir::IrPackage package;
  package.logic_modules.emplace("main", ir::LogicModule{.path = "logic/main.js"});
  package.logic_modules.emplace("rules", ir::LogicModule{.path = "logic/rules.json"});
  // No view nodes are passed, so inline_js stays false and the result rests on the modules alone:
  // the .js path sets the flag, the .json path doesn't.
  const PackageScripts scripts = detect_package_scripts(package, {});
  EXPECT_TRUE(scripts.package_has_js_scripts);
  // Every module is listed by its key with its kind, including the one that isn't JavaScript.
  EXPECT_EQ(package_scripts_line(package, scripts),
            "[web-rendering] package_has_js_scripts=true inline_js=false "
            "modules=[\"main:JavaScript\", \"rules:Other\"]");
  EXPECT_EQ(package_scripts_line(ir::IrPackage{}, PackageScripts{}),
            "[web-rendering] package_has_js_scripts=false inline_js=false modules=[]");
}

TEST(PackageBootTest, FailedFirstScriptsAreSummarisedInOneLine) {
  // Two failures without a recorded message: the line falls back to a fixed text, so first_error
  // is never left blank.
  EXPECT_EQ(script_failure_line(PageScriptRunReport{.total = 2, .failed = 2}),
            "[web-rendering] continuing after page script failures: failed=2 timed_out=false "
            "first_error=page scripts failed without exposing a concrete error message");
  // A timeout is enough to produce the line, even with a failed count of 0.
  EXPECT_EQ(script_failure_line(PageScriptRunReport{.first_error = "ReferenceError: x", .timed_out = true}),
            "[web-rendering] continuing after page script failures: failed=0 timed_out=true "
            "first_error=ReferenceError: x");
  // A run without failure or timeout gives an empty string, meaning there is nothing to print.
  EXPECT_EQ(script_failure_line(PageScriptRunReport{.total = 3, .succeeded = 3}), "");
}

}  // namespace
}  // namespace morva::scene
