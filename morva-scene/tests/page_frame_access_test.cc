// Script access between a page and its inline frames, with two real runtimes (embedder and frame) joined by the
// list of frame runtimes the embedder reads: messages to a cross-origin frame (asynchronous, from the embedder's origin, without
// a source; a mismatching target origin drops them), the opaque window of such a frame, same-origin proxies and
// their end when the frame navigates; the frame permission helpers; and `elementIdsFromPoint` over a published
// hit geometry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "morva-scene/page/frames/frame_permissions.h"
#include "morva-scene/page/runtime/frame_access.h"
#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/page/transfer/pointer_geometry.h"
#include "page_runtime_fixture.h"

namespace morva::scene {
namespace {

// A page's runtime over its own live document; `inline_frame` for a frame's.
std::unique_ptr<WebPageRuntime> make_runtime(const std::string& url, const std::string& html, bool inline_frame) {
  testing::LivePageRuntime page(html, url, [&](PageRuntimeInputs& inputs) { inputs.inline_frame = inline_frame; });
  // The fixture is a local that dies at the return, so the runtime is moved out of it and
  // ownership passes to the caller.
  return std::move(page.runtime);
}

std::string js(WebPageRuntime& runtime, std::string_view source) {
  // A failed evaluation comes back as text starting with "error: ", so it shows up as a readable
  // mismatch in a comparison. Callers that drop the result, as the setup calls do, will not notice
  // it.
  base::Result<std::string> text = js::eval_to_string(runtime.engine, source);
  return text ? *text : "error: " + text.error().one_line();
}

// An embedder at https://app.test with one iframe, and the frame runtimes it is given, listed as the runner
// lists them: the embedder reads this list.
struct FramedPage {
  FramedPage() {
    parent = make_runtime("https://app.test/index.html", "<body><iframe id=f></iframe></body>", false);
    frame_id = parent->documents->document.borrow()->id_index.at("f");
    // The embedder gets the address of this object's own vector, so later changes to `frames` are
    // seen without another call. A FramedPage must therefore stay where it was built. The list is
    // still empty here, which is why `contentWindow` is null until `attach` runs.
    parent->frame_access.borrow_mut()->frames = &frames;
  }

  // A child runtime at `url` becomes the frame's browsing context; the frame's earlier one is retired.
  WebPageRuntime& attach(const std::string& url) {
    // Earlier records are marked, not erased. Their runtimes stay alive, so a reference returned
    // by a previous `attach` remains usable after the frame has navigated.
    for (FrameRuntime& frame : frames) frame.gone = true;
    std::unique_ptr<WebPageRuntime> child = make_runtime(url, "<body><p id=x>inside</p></body>", true);
    // The recorder is installed before the child is listed, so no message can arrive unrecorded.
    // Each entry joins the data as JSON, the origin and the source.
    js(*child, "globalThis.got = []; window.addEventListener('message', function (e) { "
               "got.push(JSON.stringify(e.data) + ' from ' + e.origin + ' source=' + e.source); });");
    const base::Origin embedder = url_origin(*base::Url::parse("https://app.test/index.html"));
    const base::Origin framed = url_origin(*base::Url::parse(url));
    // Taken before `child` is moved into the record. The runtime itself lives on the heap, so the
    // reference also survives the vector growing.
    WebPageRuntime& made = *child;
    FrameRuntime frame;
    frame.frame_id = frame_id;
    frame.runtime = std::move(child);
    frame.url = url;
    frame.frame_origin = framed.serialize();
    frame.same_origin = origins_equal(embedder, framed);
    // Counts from 1 and is never reused within one FramedPage. The "meta" answer reports it as
    // `generation`, which is how a test tells the second frame from the first.
    frame.registration = ++registrations;
    frames.push_back(std::move(frame));
    return made;
  }

  std::string in_parent(std::string_view source) { return js(*parent, source); }
  // Hands the request text straight to the native function, without the embedder's script objects
  // in between, so malformed requests can be tried too.
  std::string answer(std::string_view request) {
    return answer_iframe_access(parent->frame_access, std::to_string(frame_id), request);
  }

  std::unique_ptr<WebPageRuntime> parent;
  std::uint32_t frame_id = 0;
  std::vector<FrameRuntime> frames;
  std::uint64_t registrations = 0;
};

TEST(PageFrameAccess, MessagesToACrossOriginFrameArriveLaterFromTheEmbedderWithoutASource) {
  FramedPage page;
  EXPECT_EQ(page.in_parent("String(document.getElementById('f').contentWindow)"), "null") << "no browsing context";
  WebPageRuntime& frame = page.attach("https://other.test/frame.html");
  // The script still ends with 'sent' although the second target origin does not match, so a
  // dropped message raises nothing in the embedder. `w` stays a global there and is used again
  // below.
  EXPECT_EQ(page.in_parent("var w = document.getElementById('f').contentWindow;"
                           "w.postMessage({n: 1}, '*'); w.postMessage('lost', 'https://wrong.test'); 'sent'"),
            "sent");
  EXPECT_EQ(js(frame, "got.join(' | ')"), "") << "delivered in a task of its own";
  (void)frame.tick();
  // Exactly one entry also shows that 'lost' was dropped, since it was posted before this tick.
  EXPECT_EQ(js(frame, "got.join(' | ')"), "{\"n\":1} from https://app.test source=null");
  EXPECT_EQ(page.in_parent("w.postMessage('named', 'https://other.test'); 'ok'"), "ok");
  (void)frame.tick();
  EXPECT_EQ(js(frame, "got.length"), "2") << "a target origin naming the frame delivers";
}

TEST(PageFrameAccess, ACrossOriginFrameShowsOnlyAnOpaqueWindow) {
  FramedPage page;
  (void)page.attach("https://other.test/frame.html");
  page.in_parent("var f = document.getElementById('f'), w = f.contentWindow;");
  // Even reading a property throws, and the error is one the embedder's script can catch by name
  // and message.
  EXPECT_EQ(page.in_parent("try { w.document; 'read' } catch (e) { e.name + ': ' + e.message }"),
            "SecurityError: cross-origin frame access is denied");
  EXPECT_EQ(page.in_parent("try { w.name = 'x'; 'written' } catch (e) { e.name }"), "SecurityError");
  // These four can be read without an error: `self` and `frames` give back the same opaque object,
  // and `top` is the embedder's own window.
  EXPECT_EQ(page.in_parent("[w.self === w, w.frames === w, w.top === window, w.closed].join()"),
            "true,true,true,false");
  EXPECT_EQ(page.in_parent("String(f.contentDocument)"), "null");
}

TEST(PageFrameAccess, SameOriginProxiesReachTheFrameUntilItNavigates) {
  FramedPage page;
  WebPageRuntime& child = page.attach("https://app.test/frame.html");
  // `d` is kept as a global in the embedder on purpose: after the navigation below it is the stale
  // proxy under test.
  EXPECT_EQ(page.in_parent("var f = document.getElementById('f'), d = f.contentDocument;"
                           "d.getElementById('x').textContent"),
            "inside");
  // Asked of the frame itself, so the comparison holds whatever tag the runtime gives its
  // documents.
  const std::string tag = js(child, "Object.prototype.toString.call(document)");
  EXPECT_EQ(page.in_parent("var w = f.contentWindow; w.shared = 41; [w === f.contentWindow, "
                           "Object.prototype.toString.call(d)].join()"),
            "true," + tag)
      << "one proxy per object, tagged as the frame tags it";
  // The embedder stored 41 through the proxy; the frame reads it as its own global and adds 1.
  EXPECT_EQ(js(child, "String(globalThis.shared + 1)"), "42") << "the write reached the frame's window";
  // A function argument is refused with a TypeError that the calling script can catch.
  EXPECT_EQ(page.in_parent("try { d.getElementById(function () {}); 'passed' } catch (e) { e.name + ': ' + e.message }"),
            "TypeError: cannot pass this function across realms");

  (void)page.attach("https://app.test/next.html");
  // `d` belongs to the first frame, whose record `attach` has just marked gone. Using it fails
  // instead of silently reaching the new document.
  EXPECT_EQ(page.in_parent("try { d.title; 'read' } catch (e) { e.name + ': ' + e.message }"),
            "InvalidStateError: iframe browsing context was replaced");
  EXPECT_EQ(page.in_parent("f.contentDocument.getElementById('x').textContent"), "inside")
      << "the new document is reached afresh";
}

TEST(PageFrameAccess, TheNativeAnswersErrorsAsTexts) {
  FramedPage page;
  EXPECT_EQ(page.answer(R"({"op":"meta"})"),
            R"({"kind":"error","message":"iframe browsing context is unavailable","name":"InvalidStateError"})");
  (void)page.attach("https://app.test/frame.html");
  // Just the prefix is checked, because the rest of the text is the detail of what was wrong with
  // the request.
  EXPECT_NE(page.answer("{op").find("invalid request: "), std::string::npos);
  EXPECT_EQ(page.answer(R"({"op":"meta"})"), R"({"generation":1,"kind":"meta","sameOrigin":true})");

  // A record whose runtime runs no scripts has no browsing context to reach.
  std::unique_ptr<PageRuntimeDriver> taken = std::move(page.frames.back().runtime);
  // The record is still listed and not marked gone, but its runtime pointer is now null. That
  // gives a different message from having no live record at all.
  EXPECT_NE(page.answer(R"({"op":"root"})").find("iframe browsing context was retired"), std::string::npos);
  // Put back so that the next `attach` retires an ordinary record with a runtime.
  page.frames.back().runtime = std::move(taken);

  // A retired record is passed over; the newer one in its place answers with its own generation.
  (void)page.attach("https://app.test/next.html");
  EXPECT_EQ(page.answer(R"({"op":"meta"})"), R"({"generation":2,"kind":"meta","sameOrigin":true})");
  page.frames.back().gone = true;
  EXPECT_NE(page.answer(R"({"op":"meta"})").find("iframe browsing context is unavailable"), std::string::npos);
  page.parent->frame_access.borrow_mut()->frames = nullptr;
  // A null list is answered like an empty one, with an error text.
  EXPECT_NE(page.answer(R"({"op":"meta"})").find("unavailable"), std::string::npos) << "no list lent";
}

TEST(FramePermissions, OriginsAndTheWebgpuAllowlist) {
  const base::Origin a = url_origin(*base::Url::parse("https://a.test:8443/x"));
  // Path and query play no part; scheme, host and port 8443 agree. The next line changes the
  // scheme alone and that is enough to differ.
  EXPECT_TRUE(origins_equal(a, url_origin(*base::Url::parse("https://a.test:8443/y?z"))));
  EXPECT_FALSE(origins_equal(a, url_origin(*base::Url::parse("http://a.test:8443/"))));
  const base::Origin file = url_origin(*base::Url::parse("file:///srv/index.html"));
  EXPECT_TRUE(file.opaque);
  EXPECT_TRUE(origins_equal(file, file));
  // An opaque origin equals itself, but parsing the same file URL a second time makes a new one
  // that does not match it.
  EXPECT_FALSE(origins_equal(file, url_origin(*base::Url::parse("file:///srv/index.html"))));
  EXPECT_FALSE(origins_equal(url_origin(*base::Url::parse("ws://a.test/")), url_origin(*base::Url::parse("ws://a.test/"))))
      << "only http and https pages have tuple origins here";

  using List = std::optional<std::vector<std::string>>;
  // The directive before it is skipped, and the values keep their quotes as written.
  EXPECT_EQ(webgpu_allowlist("camera; webgpu 'self' https://a"), List({"'self'", "https://a"}));
  // An empty list means the directive is present without values, which is distinct from nullopt,
  // where there is no such directive.
  EXPECT_EQ(webgpu_allowlist("webgpu"), List(std::vector<std::string>{}));
  EXPECT_EQ(webgpu_allowlist(" webgpu\t'none' ; webgpu *"), List({"'none'"})) << "the first directive holds";
  EXPECT_EQ(webgpu_allowlist("camera 'self'; microphone"), std::nullopt);
  // Here the word is a value of `camera`, not a directive name, so nothing is found.
  EXPECT_EQ(webgpu_allowlist("camera webgpu"), std::nullopt);
}

// ---- Pointer geometry ----

class FixedHits final : public PointerHitSource {
 public:
  explicit FixedHits(std::vector<PointerHit> hits) : hits_(std::move(hits)) {}
  [[nodiscard]] std::vector<PointerHit> hits_at(float x, float y) const override {
    // The point is recorded but does not affect the answer, so a test can check the coordinates
    // separately from the ids. `asked` is mutable because this override is const.
    asked.emplace_back(x, y);
    return hits_;
  }
  mutable std::vector<std::pair<float, float>> asked;

 private:
  std::vector<PointerHit> hits_;
};

TEST(PagePointerGeometry, ElementIdsFromPointReadsThePublishedFrame) {
  std::unique_ptr<WebPageRuntime> page = make_runtime("https://app.test/", "<body></body>", false);
  // Three empty outcomes are kept apart in this test: undefined before a geometry is published,
  // null for a point outside it, and an empty string for a point inside that hits nothing.
  EXPECT_EQ(js(*page, "String(__morva_native.elementIdsFromPoint(5, 5))"), "undefined") << "before the first frame";

  // Topmost first: two overlapping boxes, then the document's background entry.
  auto hits = std::make_shared<FixedHits>(std::vector<PointerHit>{{7, 3, false}, {5, 2, false}, {0, 0, false}});
  // Origin (0, 120) and size 300 × 200: the script's point (10, 20) is looked up at (10, 140). The
  // background entry with id 0 is left out of the answer.
  page->publish_pointer_geometry(PointerGeometry{hits, 0, 120, 300, 200});
  EXPECT_EQ(js(*page, "__morva_native.elementIdsFromPoint(10, 20)"), "7,5");
  ASSERT_EQ(hits->asked.size(), 1u);
  EXPECT_EQ(hits->asked[0], std::make_pair(10.0f, 140.0f)) << "the viewport origin is added";

  // In order: negative, not a number, a missing argument, past the width, past the height,
  // infinite.
  const char* outside[] = {"-1, 5", "NaN, 5", "5", "301, 5", "5, 200.5", "Infinity, 0"};
  for (const char* args : outside) {
    EXPECT_EQ(js(*page, std::string("String(__morva_native.elementIdsFromPoint(") + args + "))"), "null") << args;
  }
  EXPECT_EQ(js(*page, "__morva_native.elementIdsFromPoint(-0, 200)"), "7,5") << "edges and negative zero count";
  // One call from (10, 20) and one from the edge point (-0, 200); the six in the loop added none.
  EXPECT_EQ(hits->asked.size(), 2u) << "points outside never reach the geometry";

  // Same id 0 as the background entry above, but with the last flag set, and that keeps it in the
  // list.
  page->publish_pointer_geometry(PointerGeometry{std::make_shared<FixedHits>(std::vector<PointerHit>{{0, 0, true}}),
                                                 0, 0, 300, 200});
  EXPECT_EQ(js(*page, "__morva_native.elementIdsFromPoint(1, 1)"), "0") << "a top-layer entry stays";
  page->publish_pointer_geometry(PointerGeometry{std::make_shared<FixedHits>(std::vector<PointerHit>{}), 0, 0, 300, 200});
  EXPECT_EQ(js(*page, "JSON.stringify(__morva_native.elementIdsFromPoint(1, 1))"), "\"\"");
}

}  // namespace
}  // namespace morva::scene
