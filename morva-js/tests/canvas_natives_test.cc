// The canvas natives over a live page: which elements are canvases and their sizes, context modes and their
// diagnostics, 2D surfaces within their budgets, the rectangle fast path (also past the queue's cap), and the
// path native's lost, SVG, hit and draw actions.
#include <gtest/gtest.h>

#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-js/dom_shim/canvas/canvas_context_natives.h"
#include "morva-js/dom_shim/canvas/canvas_paths_native.h"
#include "morva-js/dom_shim/canvas/canvas_rect_request.h"
#include "morva-js/dom_shim/canvas/canvas_repaint_hook.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "morva-js/tests/live_page_fixture.h"

namespace morva::js {
namespace {

using testing::LiveDomPage;
using testing::WithShim;

// Each id stands for one size rule. A leading blank, a plus sign and trailing letters are passed
// over, so '  +42px' reads as 42, and -0 reads as 0. 2147483647 is the largest width taken; one
// more, like -5 or abc, falls back to 300 × 150. The canvases wide and wider differ by one row of
// 4096 pixels, enough to tell a surface that fits from one that is refused.
constexpr std::string_view kPage =
    "<body><canvas id=plain></canvas><canvas id=spaced width='  +42px' height=-0></canvas>"
    "<canvas id=negative width=-5></canvas><canvas id=letters width=abc></canvas>"
    "<canvas id=big width=2147483648></canvas><canvas id=max width=2147483647 height=1></canvas>"
    "<canvas id=small width=100 height=50></canvas><canvas id=tiny width=4 height=4></canvas>"
    "<canvas id=wide width=4096 height=2730></canvas><canvas id=wider width=4096 height=2731></canvas>"
    "<div id=box></div></body>";

// Wraps the natives in short calls that run real script, then reads the realm's C++ state directly
// to check what the script could not see. The change hook captures this, so a page must stay where
// it was built for as long as its canvases can report changes.
struct CanvasPage : LiveDomPage {
  CanvasPage() : LiveDomPage(kPage, WithShim::Yes) {
    attach_canvas_document(*shim_handles.canvas_realm.borrow_mut(), document);
    // The hook is handed a view, so the node id is copied into a string that outlasts the call.
    attach_canvas_change_hook(*shim_handles.canvas_realm.borrow_mut(),
                              [this](std::string_view node) { changes.emplace_back(node); });
  }
  // Answers the text the native returned: a JSON record for a canvas, "null" for anything else, a
  // bare number for 'serial'. Action and mode are pasted between single quotes without escaping,
  // so neither may hold a quote or a backslash.
  std::string state(const std::string& html_id, std::string_view action = "snapshot",
                    std::string_view mode = "") {
    return call("__morva_canvasState(" + arg(html_id) + ", '" + std::string(action) + "', '" + std::string(mode) +
                "')");
  }
  // Runs the action first and then reads one property of its answer, so member(id, "revision",
  // "resize") really resizes. The mode passed is empty, which makes a 'select' through here a
  // select without an id. A number comes back as its text, 300 as "300"; an element that is no
  // canvas has no record to read a property from.
  std::string member(const std::string& html_id, std::string_view key, std::string_view action = "snapshot") {
    return call("JSON.parse(__morva_canvasState(" + arg(html_id) + ", '" + std::string(action) + "', ''))." +
                std::string(key));
  }
  // The JSON is pasted into a single-quoted script string, so it may hold double quotes but no
  // single quote or backslash. An empty answer means success; otherwise the answer is kCrowded or
  // the name of an error.
  std::string two_d(const std::string& html_id, std::string_view action, std::string_view json = "{}") {
    return call("__morva_canvas2d(" + arg(html_id) + ", '" + std::string(action) + "', '" + std::string(json) +
                "')");
  }
  // Selects and initialises a 2D context.
  void context(const std::string& html_id) {
    // The mode has to be 2d before init is asked for. A failed ASSERT here only leaves this
    // helper: the calling test is marked failed but runs on.
    ASSERT_NE(state(html_id, "select", "2d").find("\"selected\":true"), std::string::npos);
    const std::string made = two_d(html_id, "init");
    // A crowded answer is still a success: the surface was made, and the text only tells that room
    // is getting short.
    ASSERT_TRUE(made.empty() || made == kCrowded) << made;
  }
  // Answers are mostly JSON records with either a "value" or an "error" member. The JSON text is
  // under the same quoting limits as in two_d.
  std::string paths(std::string_view action, std::string_view json) {
    return call("__morva_canvasPaths('" + std::string(action) + "', '" + std::string(json) + "')");
  }
  // Goes from the html id to the node id, from its text to the entry, and from the entry's canvas
  // id to the surface. Both lookups use at, which throws when the canvas was never asked about or
  // has no surface. The reference points into the realm's own map, so read it before a call that
  // may drop the surface.
  const CanvasSurface& surface(const std::string& html_id) {
    const CanvasRealm& realm = *shim_handles.canvas_realm.borrow();
    const CanvasEntry& entry = realm.state->entries.at(std::to_string(id(html_id)));
    return realm.state->surfaces.at(entry.canvas_id);
  }
  // The premultiplied bytes of one pixel of the canvas's bitmap.
  std::vector<int> pixel(const std::string& html_id, std::uint32_t x, std::uint32_t y) {
    const CanvasSurface& s = surface(html_id);
    // Without a bitmap the answer is an empty list, which is not equal to {0, 0, 0, 0}. A missing
    // bitmap therefore cannot pass for a transparent pixel.
    if (!s.bitmap) return {};
    // Rows follow each other with four bytes a pixel: on the 100 wide canvas, (5, 5) starts at (5
    // × 100 + 5) × 4 = 2020. The widening comes before the multiplication so that it is done in
    // size_t. An x equal to the width would land on the next row, so callers must stay inside the
    // canvas.
    const std::size_t at = (static_cast<std::size_t>(y) * s.width + x) * 4;
    return {s.bitmap->pixels[at], s.bitmap->pixels[at + 1], s.bitmap->pixels[at + 2], s.bitmap->pixels[at + 3]};
  }

  // Node ids as text, in the order the hook was called. Setting up a context may add to it, so a
  // test clears it just before the step it counts.
  std::vector<std::string> changes;
};

// Red at half alpha over columns and rows 0 to 9. Stored premultiplied, 0.5 × 255 = 127.5 is
// rounded to 128, which is why the bitmap checks expect {128, 0, 0, 128}.
constexpr std::string_view kRedHalf =
    R"({"rect":[0,0,10,10],"transform":[1,0,0,1,0,0],"color":[1,0,0,0.5],"stroke":0})";

// Only snapshots are taken here, so even a width of 2147483647 is reported without a surface of
// that size being needed.
TEST(CanvasStateNative, AttributeSizesFollowTheNonNegativeIntegerRules) {
  CanvasPage page;
  struct Case {
    std::string id;
    std::string width, height;
  };
  const Case cases[] = {{"plain", "300", "150"},    {"spaced", "42", "0"}, {"negative", "300", "150"},
                        {"letters", "300", "150"},  {"big", "300", "150"}, {"max", "2147483647", "1"}};
  for (const Case& c : cases) {
    EXPECT_EQ(page.member(c.id, "width"), c.width) << c.id;
    EXPECT_EQ(page.member(c.id, "height"), c.height) << c.id;
  }
  // An element of another kind and an id that is no number both give JSON null, not an error, so
  // script can tell a canvas by this answer alone.
  EXPECT_EQ(page.state("box"), "null");
  EXPECT_EQ(page.call("__morva_canvasState('nope', 'snapshot', '')"), "null");
}

// Ids are given when a canvas is first asked about, not in document order: small gets the number
// right after plain, although five other canvases stand between them in the markup.
TEST(CanvasStateNative, CanvasIdsAreCountedForTheWholeProcess) {
  std::uint64_t first = 0;
  {
    CanvasPage page;
    // Tests that ran earlier in the same process may have taken numbers already, so only distances
    // from this first id are checked, never a fixed value.
    first = std::stoull(page.member("plain", "id"));
    EXPECT_EQ(page.member("plain", "id"), std::to_string(first)) << "asked again, the same canvas";
    EXPECT_EQ(page.member("small", "id"), std::to_string(first + 1));
  }
  // The first page is destroyed by now, and still the count goes on: two ids were handed out, so
  // the next is first + 2. A counter kept in the page's own state would start over here.
  CanvasPage second;
  EXPECT_EQ(second.member("plain", "id"), std::to_string(first + 2));
}

// Follows three canvases: small takes 2d and keeps it, tiny is refused twice for different ids,
// and plain is used for the empty id and for the policy.
TEST(CanvasStateNative, ModesAreChosenOnceAndRefusedIdsReportOnce) {
  CanvasPage page;
  EXPECT_EQ(page.member("plain", "selected", "select"), "false") << "a select without an id selects nothing";
  EXPECT_EQ(page.call("JSON.parse(__morva_canvasState(" + page.arg("small") + ", 'select', '2d')).selected"),
            "true");
  // Selecting 2d again on a canvas that already has it succeeds and leaves the mode alone.
  EXPECT_EQ(page.call("JSON.parse(__morva_canvasState(" + page.arg("small") + ", 'select', '2d')).mode"), "2d");
  // small is already in 2d mode, so another id is refused with a null diagnostic, and the count
  // further down shows that nothing was recorded for it.
  const std::string webgpu = page.state("small", "select", "webgpu");
  EXPECT_NE(webgpu.find("\"selected\":false,\"diagnostic\":null"), std::string::npos) << webgpu;

  const std::string webgl = page.state("tiny", "select", "webgl");
  EXPECT_NE(webgl.find("\"diagnostic\":\"canvas-webgl-unsupported\""), std::string::npos) << webgl;
  // The same refused id is reported once; the repeat is still refused but carries null. The
  // refusal also leaves the canvas open, since bitmaprenderer then gets a diagnostic of its own.
  EXPECT_NE(page.state("tiny", "select", "webgl").find("\"diagnostic\":null"), std::string::npos);
  EXPECT_NE(page.state("tiny", "select", "bitmaprenderer").find("canvas-bitmaprenderer-unsupported"),
            std::string::npos);
  // The select without an id at the start counts as a refused id too.
  EXPECT_EQ(page.shim_handles.canvas_realm.borrow()->state->diagnostics.size(), 3u);

  // The policy is consulted with the context id: a text refuses it with that message, and no value
  // lets it through. It is installed last, so the selects above ran without one.
  page.shim_handles.canvas_realm.borrow_mut()->state->context_policy = [](std::string_view id) {
    return id == "webgl2" ? std::optional<std::string>("no \"webgl2\" here") : std::nullopt;
  };
  // A refusal by policy replaces the whole record with a single member, and the quotes inside the
  // message come out escaped, so the answer remains valid JSON.
  EXPECT_EQ(page.state("plain", "select", "webgl2"), R"({"policyError":"no \"webgl2\" here"})");
}

// There are two ways to a new revision: script writing a size, which goes through 'resize', and a
// changed attribute, which is noticed the next time the canvas is looked at.
TEST(CanvasStateNative, ResizeMovesTheRevisionAndClearsTheSurface) {
  CanvasPage page;
  page.context("small");
  ASSERT_EQ(page.two_d("small", "draw", kRedHalf), "");
  EXPECT_EQ(page.member("small", "revision"), "0");
  // Width and height did not change, yet the revision goes from 0 to 1, and the bitmap and the
  // queued rectangles are dropped. An implementation that skipped equal sizes would leave the old
  // drawing in place.
  EXPECT_EQ(page.member("small", "revision", "resize"), "1") << "a write of the same size still clears";
  EXPECT_FALSE(page.surface("small").bitmap.has_value());
  EXPECT_TRUE(page.surface("small").commands.empty());
  EXPECT_TRUE(page.surface("small").clear_pending);

  const web::NodeId small = page.id("small");
  // Taken before the next draw so that the two can be compared. Callers can use the serial to
  // learn whether a snapshot would differ without having one built, so drawing must not move it,
  // while a new size must.
  const std::string serial = page.state("small", "serial");
  ASSERT_EQ(page.two_d("small", "draw", kRedHalf), "");
  EXPECT_EQ(page.state("small", "serial"), serial) << "drawing leaves the snapshot as it was";
  // The attribute is written straight into the document, with no 'resize' call. The natives have
  // to find the new width by themselves.
  page.document.borrow_mut()->set_attribute(small, "width", "60");
  EXPECT_NE(page.state("small", "serial"), serial) << "the serial sees the new size as the snapshot does";
  EXPECT_EQ(page.member("small", "revision"), "2") << "a snapshot that sees a new size moves it too";
  EXPECT_EQ(page.surface("small").width, 60u);
  // Looking again finds nothing new, so the revision stays at 2: one change of size counts once,
  // however many serials and snapshots see it.
  EXPECT_EQ(page.member("small", "revision"), "2");
  EXPECT_EQ(page.state("box", "serial"), "-1") << "not a canvas";
}

// Each native is asked once the realm is shut down. They answer in their own ways: null for the
// state, a bare error name for a 2D call, and an error record for the path native.
TEST(CanvasStateNative, AfterTheShutdownEveryCanvasIsGone) {
  CanvasPage page;
  page.context("small");
  // 'lost' takes the node id as a JSON string, hence the double quotes inside the script's single
  // ones. It is asked before the shutdown as well, to show that the answer changes from false to
  // true.
  EXPECT_EQ(page.paths("lost", "\"" + std::to_string(page.id("small")) + "\""), R"({"value":false})");
  (void)page.call("__morva_canvasShutdown()");
  EXPECT_EQ(page.state("small"), "null");
  EXPECT_EQ(page.two_d("small", "draw", kRedHalf), "InvalidStateError");
  // Script asks this to find out that a context is dead, so it has to answer true here and not
  // fail as the other actions do.
  EXPECT_EQ(page.paths("lost", "\"" + std::to_string(page.id("small")) + "\""), R"({"value":true})");
  // Parsing path data names no canvas at all, and is refused after the shutdown all the same.
  EXPECT_EQ(page.paths("svg", "\"M0 0\""), R"({"error":"InvalidStateError"})");
}

// wide is given its surface first and is held throughout, so the refusal of wider is met with that
// memory already in use.
TEST(Canvas2dNative, InitIsRefusedPastTheSurfaceBudgets) {
  CanvasPage page;
  page.context("wide");
  // An empty id selects nothing, so the mode is still "none" before the real select on the next
  // line.
  ASSERT_EQ(page.member("wider", "mode", "select"), "none");
  ASSERT_EQ(page.state("wider", "select", "2d").find("\"selected\":true") != std::string::npos, true);
  EXPECT_EQ(page.two_d("wider", "init"), "QuotaExceededError");
  EXPECT_EQ(page.member("wider", "mode"), "none") << "a failed init lets getContext try again";
  // The failed init took the 2d mode away again, so a second init without a new select is refused
  // for its state and no longer for its size.
  EXPECT_EQ(page.two_d("wider", "init"), "InvalidStateError");
  EXPECT_EQ(page.paths("lost", "\"" + std::to_string(page.id("wider")) + "\""), R"({"value":true})");
  EXPECT_EQ(page.two_d("box", "init"), "InvalidStateError");
}

// 1 × 1 canvases: the count of surfaces binds long before the budget.
struct ManyCanvasesPage : LiveDomPage {
  // No change hook is attached here: these tests look at surfaces, entries and counters, not at
  // repaints.
  ManyCanvasesPage() : LiveDomPage("<body><canvas id=shown width=1 height=1></canvas></body>", WithShim::Yes) {
    attach_canvas_document(*shim_handles.canvas_realm.borrow_mut(), document);
  }
  // A new canvas element out of the document, which script was never handed.
  web::NodeId detached_canvas() {
    // The mutable borrow ends when this function returns, before the caller runs script that needs
    // the document as well.
    auto doc = document.borrow_mut();
    const web::NodeId made = doc->create_element("canvas");
    doc->set_attribute(made, "width", "1");
    doc->set_attribute(made, "height", "1");
    return made;
  }
  // Takes a node id because detached canvases have no html id to look up. The select's answer is
  // dropped; if it failed, init would answer with an error.
  std::string init(web::NodeId node) {
    const std::string text = "'" + std::to_string(node) + "'";
    (void)call("__morva_canvasState(" + text + ", 'select', '2d')");
    return call("__morva_canvas2d(" + text + ", 'init', '{}')");
  }
  std::string draw(web::NodeId node) {
    return call("__morva_canvas2d('" + std::to_string(node) + "', 'draw', '" + std::string(kRedHalf) + "')");
  }
  const CanvasRealmState& state() { return *shim_handles.canvas_realm.borrow()->state; }
  // Uses find for the entry where surface() uses at: a swept canvas has lost its entry too, and
  // that has to read as false and not throw.
  bool has_surface(web::NodeId node) {
    const auto entry = state().entries.find(std::to_string(node));
    return entry != state().entries.end() && state().surfaces.contains(entry->second.canvas_id);
  }
};

// The limit is 128 surfaces. shown takes the first, and the loop adds 127 more, so the last round
// fills the last place.
TEST(Canvas2dNative, TheCountOfSurfacesIsCrowdedFromHalfAndRefusesPastTheLast) {
  ManyCanvasesPage page;
  ASSERT_EQ(page.init(page.id("shown")), "");
  std::vector<int> crowded;
  for (int i = 1; i < 128; ++i) {
    // i surfaces exist before this init and i + 1 after it.
    const std::string made = page.init(page.detached_canvas());
    ASSERT_TRUE(made.empty() || made == kCrowded) << i << ": " << made;
    if (made == kCrowded) crowded.push_back(i);
  }
  // Told from half the count on, a few times rather than on every call, and before the room runs out.
  ASSERT_FALSE(crowded.empty());
  // At i = 63 the new surface is the 64th, half of 128, so that is the earliest round in which the
  // crowded answer may come.
  EXPECT_GE(crowded.front(), 63);
  EXPECT_LE(crowded.size(), 8u);
  // Every canvas is still held (in the document, or detached and known to it): nothing can go.
  EXPECT_EQ(page.init(page.detached_canvas()), "QuotaExceededError");
  // The refused canvas left nothing behind, so the count is still exactly at the limit.
  EXPECT_EQ(page.state().surfaces.size(), 128u);
}

// When room is short, the canvases whose nodes were freed give their surfaces back; the canvas in the document and
// the detached ones still known to the document keep their pixels, and the gauge and the queue count follow.
TEST(Canvas2dNative, FreedCanvasesGiveTheirSurfacesBackWhenRoomIsShort) {
  ManyCanvasesPage page;
  const web::NodeId shown = page.id("shown");
  ASSERT_EQ(page.init(shown), "");
  std::vector<web::NodeId> held;
  std::vector<web::NodeId> freed;
  // shown and these 127 canvases fill all 128 places. i % 3 == 0 puts 42 of them in held and the
  // other 85 in freed, mixed together so that the sweep cannot just drop the oldest or the newest.
  for (int i = 1; i < 128; ++i) {
    const web::NodeId node = page.detached_canvas();
    // An empty answer cannot be asked for here, since from half the limit on init may also answer
    // crowded.
    ASSERT_NE(page.init(node), "QuotaExceededError") << i;
    ASSERT_EQ(page.draw(node), "") << i;
    (i % 3 == 0 ? held : freed).push_back(node);
  }
  ASSERT_EQ(page.draw(shown), "");
  // Without queued rectangles the comparison of counters at the end would hold for zeros and show
  // nothing.
  ASSERT_GT(page.state().queued_rects, 0u);
  for (const web::NodeId node : freed) ASSERT_EQ(page.document.borrow_mut()->release_from_script(node), 1u);
  // Nothing is swept while there is room: the surfaces are only looked over when a new one would not fit.
  EXPECT_EQ(page.state().surfaces.size(), 128u);

  const web::NodeId late = page.detached_canvas();
  // This would be the 129th surface. It fits only because the shortage sets off the sweep, which
  // removes the 85 freed canvases.
  ASSERT_NE(page.init(late), "QuotaExceededError");
  const CanvasRealmState& state = page.state();
  // What is left is the 42 held canvases, shown, and the new one: 44. Entries must shrink together
  // with surfaces, or lookups would lead to canvas ids that have no surface.
  EXPECT_EQ(state.surfaces.size(), held.size() + 2);
  EXPECT_EQ(state.entries.size(), held.size() + 2);
  for (const web::NodeId node : freed) EXPECT_FALSE(page.has_surface(node)) << node;
  for (const web::NodeId node : held) EXPECT_TRUE(page.has_surface(node)) << node;
  EXPECT_TRUE(page.has_surface(late));
  // Checks the red and the alpha byte of pixel (0, 0), both 128 for a half-transparent red. It
  // shows that a surviving surface kept its pixels and was not emptied or made anew.
  const auto red_at_origin = [&](web::NodeId node) {
    const CanvasSurface& surface = state.surfaces.at(state.entries.at(std::to_string(node)).canvas_id);
    return surface.bitmap && surface.bitmap->pixels[0] == 128 && surface.bitmap->pixels[3] == 128;
  };
  EXPECT_TRUE(red_at_origin(shown));
  EXPECT_TRUE(red_at_origin(held.front()));
  // Both totals are added up again from the surviving surfaces and compared with the running ones.
  // Had the sweep erased surfaces without taking their share off, the totals would be too high and
  // later canvases refused too early.
  std::uint64_t bytes = 0;
  std::size_t queued = 0;
  for (const auto& [id, surface] : state.surfaces) {
    // The width is widened to 64 bits first, so the product cannot overflow in 32.
    bytes += std::uint64_t{surface.width} * surface.height * kSurfaceBytesPerPixel;
    queued += surface.commands.size();
  }
  EXPECT_EQ(state.retained_bytes, bytes);
  EXPECT_EQ(state.queued_rects, queued);
  EXPECT_EQ(page.draw(held.back()), "") << "a kept canvas still draws";
}

TEST(Canvas2dNative, RectanglesAreDrawnAndQueued) {
  CanvasPage page;
  page.context("small");
  // Whatever the setup of the context reported is dropped, so the check below sees the one draw
  // alone.
  page.changes.clear();
  ASSERT_EQ(page.two_d("small", "draw", kRedHalf), "");
  EXPECT_EQ(page.pixel("small", 5, 5), (std::vector<int>{128, 0, 0, 128}));
  // x = 10 is the first column outside a rectangle 10 wide that starts at 0, so the edge is
  // neither blurred nor one pixel too far.
  EXPECT_EQ(page.pixel("small", 10, 5), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(page.surface("small").commands.size(), 1u);
  EXPECT_TRUE(page.surface("small").upload_pending);
  EXPECT_EQ(page.changes, std::vector<std::string>{std::to_string(page.id("small"))});

  // A whole-canvas clear empties the bitmap and is queued too; a translated one erases through the rasteriser.
  ASSERT_EQ(page.two_d("small", "draw",
                       R"({"rect":[0,0,100,50],"transform":[1,0,0,1,0,0],"color":[0,0,0,0],"stroke":0,"clear":true})"),
            "");
  EXPECT_EQ(page.pixel("small", 5, 5), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(page.surface("small").commands.size(), 2u);
  // A clear travels in the same queue as the rectangles, after the one it wipes out, and carries a
  // clip where a plain fill needs none.
  EXPECT_TRUE(page.surface("small").commands.back().clip);

  // In order: a corner too few, a colour above 1, a negative stroke width, a null among the
  // numbers, and a text that is not JSON. Each is refused as a whole.
  const char* refused[] = {
      R"({"rect":[0,0,10],"transform":[1,0,0,1,0,0],"color":[1,0,0,1],"stroke":0})",
      R"({"rect":[0,0,10,10],"transform":[1,0,0,1,0,0],"color":[1.5,0,0,1],"stroke":0})",
      R"({"rect":[0,0,10,10],"transform":[1,0,0,1,0,0],"color":[1,0,0,1],"stroke":-1})",
      R"({"rect":[0,0,null,10],"transform":[1,0,0,1,0,0],"color":[1,0,0,1],"stroke":0})",
      "not json",
  };
  for (const char* json : refused) EXPECT_EQ(page.two_d("small", "draw", json), "TypeError") << json;
  EXPECT_EQ(page.two_d("plain", "draw", kRedHalf), "InvalidStateError") << "no 2D context";

  // The rectangle as sixteen numbers: drawn; one number fewer or more is refused.
  const auto numbers = [&page](const std::string& list) {
    return page.call("__morva_canvas2d(" + page.arg("small") + ", 'draw', '', new Float64Array([" + list + "]))");
  };
  // Fifteen of the sixteen numbers: four for the rectangle, six for the transform, four for the
  // colour and one for the stroke. The clear flag is what the next line appends. The rectangle
  // covers columns 1 to 2 and rows 20 to 21, so pixel (2, 21) is its last one.
  const std::string green = "1, 20, 2, 2, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0";
  EXPECT_EQ(numbers(green + ", 0"), "");
  EXPECT_EQ(page.pixel("small", 2, 21), (std::vector<int>{0, 255, 0, 255}));
  EXPECT_EQ(numbers(green), "TypeError");
  EXPECT_EQ(numbers(green + ", 0, 0"), "TypeError");
}

TEST(Canvas2dNative, PastTheQueueCapTheBitmapTakesOver) {
  CanvasPage page;
  page.context("small");
  // The loop runs inside a single script call and stops at the first refusal with its index and
  // answer, so a failure reads like "123 TypeError" and not just as a wrong pixel. i % 100 moves a
  // 1 × 1 rectangle over every column of the top row again and again.
  const std::string loop = "(function () { var n = " + page.arg("small") +
                           "; for (var i = 0; i < 70000; ++i) { var r = __morva_canvas2d(n, 'draw', "
                           "'{\"rect\":[' + (i % 100) + ',0,1,1],\"transform\":[1,0,0,1,0,0],"
                           "\"color\":[0,0,1,1],\"stroke\":0}'); if (r !== '') return i + ' ' + r; } return 'ok'; })()";
  EXPECT_EQ(page.call(loop), "ok");
  // Once the queue overflows, it is emptied and the surface is marked as living in its bitmap. No
  // draw is lost: pixel 99 is blue, and the green one drawn afterwards lands in the bitmap too.
  EXPECT_TRUE(page.surface("small").bitmap_backed);
  EXPECT_TRUE(page.surface("small").commands.empty());
  EXPECT_EQ(page.pixel("small", 99, 0), (std::vector<int>{0, 0, 255, 255}));
  ASSERT_EQ(page.two_d("small", "draw",
                       R"({"rect":[0,10,1,1],"transform":[1,0,0,1,0,0],"color":[0,1,0,1],"stroke":0})"),
            "");
  EXPECT_EQ(page.pixel("small", 0, 10), (std::vector<int>{0, 255, 0, 255}));
}

TEST(CanvasRectRequest, TheShapeReaderAndTheGeneralReaderAgree) {
  struct Case {
    std::string_view json;
    bool reads;
    double stroke;
    bool clear;
  };
  // The accepted ones vary the spelling: an exponent, blanks and another order of members, an
  // unknown member with nested values, and a null clear that counts as false. The refused ones
  // lack the stroke, have five numbers in the transform, overflow to infinity with 1e999, or go on
  // after the closing brace.
  const Case cases[] = {
      {R"({"rect":[1,2,3,4],"transform":[1,0,0,1,0.5,-2e1],"color":[1,0,0,0.25],"stroke":0})", true, 0, false},
      {R"({ "stroke" : 2 , "clear" : true, "color":[0,0,0,1],"rect":[0,0,1,1],"transform":[1,0,0,1,0,0] })", true,
       2, true},
      {R"({"rect":[0,0,1,1],"transform":[1,0,0,1,0,0],"color":[0,0,0,1],"stroke":-0,"extra":{"a":[1]}})", true, 0,
       false},
      {R"({"rect":[0,0,1,1],"transform":[1,0,0,1,0,0],"color":[0,0,0,1],"stroke":0,"clear":null})", true, 0,
       false},
      {R"({"rect":[0,0,1,1],"transform":[1,0,0,1,0,0],"color":[0,0,0,1]})", false, 0, false},
      {R"({"rect":[0,0,1,1],"transform":[1,0,0,1,0],"color":[0,0,0,1],"stroke":0})", false, 0, false},
      {R"({"rect":[0,0,1,1],"transform":[1,0,0,1,0,1e999],"color":[0,0,0,1],"stroke":0})", false, 0, false},
      {R"({"rect":[0,0,1,1],"transform":[1,0,0,1,0,0],"color":[0,0,0,1],"stroke":0} x)", false, 0, false},
  };
  for (const Case& c : cases) {
    const std::optional<CanvasRectRequest> read = read_canvas_rect_request(c.json);
    ASSERT_EQ(read.has_value(), c.reads) << c.json;
    // For a refused text the stroke and clear of the case are only fillers and are not looked at.
    if (!read) continue;
    // -0 equals 0 in this comparison, so the third case passes whichever sign the reader keeps.
    EXPECT_EQ(read->stroke, c.stroke) << c.json;
    EXPECT_EQ(read->clear, c.clear) << c.json;
  }
  const std::optional<CanvasRectRequest> first = read_canvas_rect_request(cases[0].json);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->rect, (std::array<double, 4>{1, 2, 3, 4}));
  // The -2e1 of the text arrives as -20. The other fractions are exact in binary, so comparing for
  // equality is sound.
  EXPECT_EQ(first->transform, (std::array<double, 6>{1, 0, 0, 1, 0.5, -20}));
  EXPECT_EQ(first->color, (std::array<double, 4>{1, 0, 0, 0.25}));
}

TEST(CanvasPathsNative, SvgPathData) {
  CanvasPage page;
  struct Case {
    std::string_view data;
    std::string_view path;
  };
  // A path is a list of steps: 0 moves, 1 draws a line, 4 closes. Bad data keeps what came before
  // it, so the X ends the first path after its line. H and V fill in the other coordinate, and the
  // relative l2 0 from (1, 1) ends at (3, 1).
  const Case cases[] = {
      {"M0 0 L10 0 X 5 5", "[[0,0.0,0.0],[1,10.0,0.0]]"},
      {"M0 0 H10 V10 Z", "[[0,0.0,0.0],[1,10.0,0.0],[1,10.0,10.0],[4]]"},
      {"m1 1 l2 0", "[[0,1.0,1.0],[1,3.0,1.0]]"},
      {"", "[]"},
  };
  for (const Case& c : cases) {
    // Both sides go through the script's own JSON.stringify, so 10.0 and 10 come out as the same
    // text and only the values are compared.
    EXPECT_EQ(page.call("JSON.stringify(JSON.parse(__morva_canvasPaths('svg', JSON.stringify('" +
                        std::string(c.data) + "'))).value)"),
              page.call("JSON.stringify(" + std::string(c.path) + ")"))
        << c.data;
  }
  // 5 is valid JSON but no string, and 'nope' is no action; both give the same error.
  EXPECT_EQ(page.paths("svg", "5"), R"({"error":"TypeError"})");
  EXPECT_EQ(page.paths("nope", "5"), R"({"error":"TypeError"})");
}

TEST(CanvasPathsNative, HitTestsOfFillsAndStrokes) {
  CanvasPage page;
  // A square from 0 to 40. A stroke 10 wide reaches 5 to either side of its outline, so around the
  // right edge it covers x from 35 to 45.
  const std::string square = R"("path":[[0,0,0],[1,40,0],[1,40,40],[1,0,40],[4]])";
  const std::string stroke = R"("stroke":{"width":10,"cap":"butt","join":"miter","miter":10,"dash":[],"offset":0})";
  struct Case {
    std::string json;
    std::string answer;
  };
  // For the fill, the edge at x = 40 counts as inside and 40.5 does not. For the stroke, x = 44
  // hits, while 20 lies in the hollow middle and 46 past the outer edge. A stroke needs a
  // transform, a fill here does not, and a coordinate given as a string is refused, not converted.
  const Case cases[] = {
      {"{" + square + R"(,"rule":"nonzero","x":40,"y":5})", R"({"value":true})"},
      {"{" + square + R"(,"x":40.5,"y":5})", R"({"value":false})"},
      {"{" + square + "," + stroke + R"(,"transform":[1,0,0,1,0,0],"x":44,"y":20})", R"({"value":true})"},
      {"{" + square + "," + stroke + R"(,"transform":[1,0,0,1,0,0],"x":20,"y":20})", R"({"value":false})"},
      {"{" + square + "," + stroke + R"(,"transform":[1,0,0,1,0,0],"x":46,"y":20})", R"({"value":false})"},
      {"{" + square + "," + stroke + R"(,"x":44,"y":20})", R"({"error":"TypeError"})"},
      {R"({"path":[],"x":0,"y":0})", R"({"value":false})"},
      {"{" + square + R"(,"x":"1","y":5})", R"({"error":"TypeError"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(page.paths("hit", c.json), c.answer) << c.json;
}

TEST(CanvasRectRequest, TheNumbersFormIsAdmittedAsTheJsonIs) {
  // Sixteen slots in a fixed order: rectangle at 0, transform at 4, colour at 10, stroke at 14,
  // clear at 15. The values mostly differ, so a shifted read would show.
  const std::array<double, 16> good{1, 2, 3, 4, 1, 0, 0, 1, 5, 6, 1, 0, 0, 0.5, 2, 1};
  const std::optional<CanvasRectRequest> read = read_canvas_rect_numbers(good);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->rect, (std::array<double, 4>{1, 2, 3, 4}));
  EXPECT_EQ(read->transform, (std::array<double, 6>{1, 0, 0, 1, 5, 6}));
  EXPECT_EQ(read->color, (std::array<double, 4>{1, 0, 0, 0.5}));
  EXPECT_EQ(read->stroke, 2);
  EXPECT_TRUE(read->clear);
  // One number changed at a time: a colour past 1, a negative stroke, a clear flag of 2, a non-finite corner.
  for (const auto& [at, value] : std::vector<std::pair<std::size_t, double>>{
           {10, 1.5}, {14, -1}, {15, 2}, {0, std::numeric_limits<double>::infinity()}}) {
    // A fresh copy each time, so that one changed slot alone decides the refusal.
    std::array<double, 16> bad = good;
    bad[at] = value;
    EXPECT_FALSE(read_canvas_rect_numbers(bad)) << at;
  }
  // All fifteen numbers present are good ones; only the length is wrong.
  EXPECT_FALSE(read_canvas_rect_numbers(std::span(good).first(15)));
}

TEST(CanvasPathsNative, APathComesAsNumbersBesideItsDraw) {
  CanvasPage page;
  page.context("small");
  const std::string node = std::to_string(page.id("small"));
  // The path may come in the JSON or as flat numbers in the third argument, not both. With
  // numbers, the JSON path has to be an empty list.
  const auto draw = [&](std::string_view path, std::string_view numbers) {
    return page.call("__morva_canvasPaths('draw', '{\"node\":\"" + node + "\",\"draw\":{\"path\":" +
                     std::string(path) +
                     R"(,"rule":"nonzero","transform":[1,0,0,1,0,0],"clips":[],)"
                     R"("paint":{"kind":"solid","color":[0,1,0,1]},"alpha":1,"clear":false}}', )" +
                     std::string(numbers) + ")");
  };
  // Flat, each step is its opcode followed by its coordinates: 0 and 1 take two numbers, 4 takes
  // none. This is the rectangle from (20, 0) to (30, 10).
  EXPECT_EQ(draw("[]", "new Float64Array([0, 20, 0, 1, 30, 0, 1, 30, 10, 1, 20, 10, 4])"), R"({"value":null})");
  EXPECT_EQ(page.pixel("small", 25, 5), (std::vector<int>{0, 255, 0, 255}));
  EXPECT_EQ(draw("[]", "new Float64Array([0, 20, 0, 9, 30, 0])"), R"({"error":"TypeError"})") << "no opcode 9";
  EXPECT_EQ(draw("[[0,1,1]]", "new Float64Array([0, 20, 0])"), R"({"error":"TypeError"})") << "two paths";
  EXPECT_EQ(draw("[[0,40,0],[1,50,0],[1,50,10],[4]]", "undefined"), R"({"value":null})") << "the path in the JSON";
  EXPECT_EQ(page.pixel("small", 48, 2), (std::vector<int>{0, 255, 0, 255}));

  // The whole draw as numbers: a head of twenty (here an even-odd fill in blue), then the path. Text takes the
  // same head, with no path, in place of its draw's record, and refuses both or neither.
  const std::string head = "1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0";
  const auto numbers = [&](std::string_view action, std::string_view json, std::string_view rest) {
    return page.call("__morva_canvasPaths('" + std::string(action) + "', '" + std::string(json) +
                     "', new Float64Array([" + head + std::string(rest) + "]))");
  };
  EXPECT_EQ(numbers("drawNumbers", node, ", 0, 20, 20, 1, 30, 20, 1, 30, 30, 4"), R"({"value":null})");
  EXPECT_EQ(page.pixel("small", 28, 22), (std::vector<int>{0, 0, 255, 255})) << "inside the triangle";
  EXPECT_EQ(numbers("drawNumbers", node, ", 7"), R"({"error":"TypeError"})") << "no opcode 7";
  EXPECT_EQ(numbers("drawNumbers", "nowhere", ""), R"({"error":"InvalidStateError"})");
  // The numbers may be the start of a longer buffer, their count fourth: what lies past the count (here opcode 7)
  // is not read, and a drawn fill answers undefined.
  const auto counted = [&](std::string_view count) {
    // The head's 20 numbers and the triangle's 10 make 30, and two stray 7s bring the buffer to
    // 32. So 30 ends just after the path, 31 takes in the first stray, and 33 is past the end.
    return page.call("__morva_canvasPaths('drawNumbers', '" + node + "', new Float64Array([" + head +
                     ", 0, 40, 20, 1, 50, 20, 1, 50, 30, 4, 7, 7]), " + std::string(count) + ")");
  };
  EXPECT_EQ(counted("30"), "undefined");
  EXPECT_EQ(page.pixel("small", 48, 22), (std::vector<int>{0, 0, 255, 255})) << "inside the counted triangle";
  EXPECT_EQ(counted("31"), R"({"error":"TypeError"})") << "the count takes in opcode 7";
  EXPECT_EQ(counted("33"), R"({"error":"TypeError"})") << "more than the buffer holds";
  EXPECT_EQ(counted("'30'"), R"({"error":"TypeError"})") << "a count that is not a number";
  // The record is left without its closing brace, so that each call below can either close it or
  // first add a "draw" member.
  const std::string text = R"({"text":"Ag","style":{"families":["sans-serif"],"size":20,"weight":400,)"
                           R"("italic":false,"direction":"ltr","align":"start","baseline":"alphabetic",)"
                           R"("kerning":"auto","stretch":"normal","caps":"normal","rendering":"auto","letter":0,)"
                           R"("word":0,"lang":"en"},"node":")" + node +
                           R"(","x":0,"y":40,"maxWidth":null,"stroking":false)";
  EXPECT_EQ(numbers("textDraw", text + "}", ""), R"({"value":null})");
  EXPECT_EQ(numbers("textDraw", text + "}", ", 0, 1, 1"), R"({"error":"TypeError"})") << "a path beside text";
  EXPECT_EQ(numbers("textDraw", text + R"(,"draw":{}})", ""), R"({"error":"TypeError"})") << "two draws";
  EXPECT_EQ(page.call("__morva_canvasPaths('textDraw', '" + text + "}')"), R"({"error":"TypeError"})")
      << "no draw";
}

// Text with kept settings: the settings read once for an index, then the text itself and numbers (index, x, y,
// maximum width, stroking, then a draw's head). It inks as the same text sent as JSON does.
TEST(CanvasPathsNative, TextDrawsByItsKeptSettings) {
  CanvasPage page;
  page.context("small");
  page.context("plain");
  const std::string small = std::to_string(page.id("small")), plain = std::to_string(page.id("plain"));
  // The settings and the text are the same for both canvases; only the way they are sent differs,
  // so the pixels can be compared one for one.
  const std::string style = R"({"families":["sans-serif"],"size":20,"weight":400,"italic":false,"direction":"ltr",)"
                            R"("align":"start","baseline":"alphabetic","kerning":"auto","stretch":"normal",)"
                            R"("caps":"normal","rendering":"auto","letter":0,"word":0,"lang":"en"})";
  EXPECT_EQ(page.paths("textStyle", style), R"({"value":0})");
  EXPECT_EQ(page.paths("textStyle", style), R"({"value":1})") << "the script keeps the index, not the natives";
  // Refused settings take up no index: further down, index 2 is still unknown.
  EXPECT_EQ(page.paths("textStyle", R"({"size":"big"})"), R"({"error":"TypeError"})");
  const std::string head = "0, 0, 1, 0, 0, 1, 0, 0, 0.2, 0.4, 0.6, 1, 1, 0, 0, 0, 0, 0, 0, 0";
  // Builds the buffer from the five numbers in front, the twenty of the head, and whatever a case
  // adds. The text is the second argument, and the canvas comes last.
  const auto numbers = [&](std::string_view node, std::string_view text, std::string_view front,
                           std::string_view rest = "") {
    return page.call("__morva_canvasPaths('textNumbers', '" + std::string(text) + "', new Float64Array([" +
                     std::string(front) + ", " + head + std::string(rest) + "]), '" + std::string(node) + "')");
  };
  // Uses index 1, the second copy of the settings. The x of 3.25 is fractional, so both ways must
  // also agree on how glyphs fall between pixels.
  EXPECT_EQ(numbers(small, "Ag Wg", "1, 3.25, 35, 40, 0"), R"({"value":null})");
  const std::string json = R"({"text":"Ag Wg","style":)" + style + R"(,"node":")" + plain +
                           R"(","x":3.25,"y":35,"maxWidth":40,"stroking":false})";
  EXPECT_EQ(page.call("__morva_canvasPaths('textDraw', '" + json + "', new Float64Array([" + head + "]))"),
            R"({"value":null})");
  int inked = 0;
  // Covers the whole of small; plain is larger, so the same coordinates exist there too.
  for (std::uint32_t y = 0; y < 50; ++y) {
    for (std::uint32_t x = 0; x < 100; ++x) {
      ASSERT_EQ(page.pixel("small", x, y), page.pixel("plain", x, y)) << x << ", " << y;
      inked += page.pixel("small", x, y)[3] > 0 ? 1 : 0;
    }
  }
  // Two blank canvases would also agree pixel by pixel, so some ink has to be there.
  EXPECT_GT(inked, 40);
  // The text starts at 3.25 and may be 40 wide, so it ends near 43, well before column 60.
  EXPECT_EQ(page.pixel("small", 60, 30), (std::vector<int>{0, 0, 0, 0})) << "squeezed into 40 pixels";

  // NaN means "no limit" as the maximum width, shown by the last case, but is refused for x. Most
  // of the cases change a single thing about a call that would otherwise draw.
  const struct {
    std::string front, rest, node, answer, why;
  } refusals[] = {
      {"2, 0, 20, NaN, 0", "", small, R"({"error":"TypeError"})", "no settings 2"},
      {"-1, 0, 20, NaN, 0", "", small, R"({"error":"TypeError"})", "a negative index"},
      {"0.5, 0, 20, NaN, 0", "", small, R"({"error":"TypeError"})", "a fractional index"},
      {"0, NaN, 20, NaN, 0", "", small, R"({"error":"TypeError"})", "x not finite"},
      {"0, 0, Infinity, NaN, 0", "", small, R"({"error":"TypeError"})", "y not finite"},
      {"0, 0, 20, NaN, 2", "", small, R"({"error":"TypeError"})", "stroking neither 0 nor 1"},
      {"0, 0, 20, NaN, 0", ", 0, 1, 1", small, R"({"error":"TypeError"})", "a path beside text"},
      {"0, 0, 20, NaN, 0", "", "nowhere", R"({"error":"InvalidStateError"})", "no such canvas"},
      {"0, 0, 20, NaN, 0", "", small, R"({"value":null})", "no maximum width"},
  };
  for (const auto& r : refusals) EXPECT_EQ(numbers(r.node, "Ag", r.front, r.rest), r.answer) << r.why;
  EXPECT_EQ(page.call("__morva_canvasPaths('textNumbers', 'Ag', new Float64Array([0, 0, 20]), '" + small + "')"),
            R"({"error":"TypeError"})")
      << "a short head";
  EXPECT_EQ(page.call("__morva_canvasPaths('textNumbers', 'Ag', undefined, '" + small + "')"),
            R"({"error":"TypeError"})")
      << "no numbers";
  // The kept settings are bounded; past the bound the script sends them with each call.
  EXPECT_EQ(page.call("(function () { var last; for (var i = 2; i <= 1024; ++i) last = __morva_canvasPaths("
                      "'textStyle', '" + style + "'); return last; })()"),
            R"({"value":null})");
}

// A path cannot be queued as a rectangle can. The first one turns the surface into a bitmap-backed
// one for good, and what was drawn before must survive that.
TEST(CanvasPathsNative, PathDrawsMakeTheSurfaceBitmapBacked) {
  CanvasPage page;
  page.context("small");
  ASSERT_EQ(page.two_d("small", "draw", kRedHalf), "");
  const std::string node = std::to_string(page.id("small"));
  const std::string fill = R"({"node":")" + node +
                           R"(","draw":{"path":[[0,20,0],[1,30,0],[1,30,10],[1,20,10],[4]],"rule":"nonzero",)"
                           R"("transform":[1,0,0,1,0,0],"clips":[],"paint":{"kind":"solid","color":[0,0,1,1]},)"
                           R"("alpha":1,"clear":false}})";
  EXPECT_EQ(page.paths("draw", fill), R"({"value":null})");
  EXPECT_TRUE(page.surface("small").bitmap_backed);
  EXPECT_TRUE(page.surface("small").commands.empty());
  EXPECT_EQ(page.pixel("small", 25, 5), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_EQ(page.pixel("small", 5, 5), (std::vector<int>{128, 0, 0, 128})) << "the earlier rectangle stays";
  // Even a plain rectangle, which the fast path would have queued before, now goes to the bitmap
  // alone.
  ASSERT_EQ(page.two_d("small", "draw", kRedHalf), "");
  EXPECT_TRUE(page.surface("small").commands.empty()) << "no longer queued";

  EXPECT_EQ(page.paths("draw", R"({"node":")" + node + R"(","draw":{"path":5}})"), R"({"error":"TypeError"})");
  // tiny exists in the page, but no 2D context was ever made for it.
  EXPECT_EQ(page.paths("draw", R"({"node":")" + std::to_string(page.id("tiny")) +
                                   R"(","draw":{"path":[],"rule":"nonzero","transform":[1,0,0,1,0,0],"clips":[],)"
                                   R"("paint":{"kind":"solid","color":[0,0,1,1]},"alpha":1,"clear":false}})"),
            R"({"error":"InvalidStateError"})");
  // Releasing a number that was never handed out is harmless, while a negative one is no valid
  // number at all.
  EXPECT_EQ(page.paths("release", "3"), R"({"value":null})");
  EXPECT_EQ(page.paths("release", "-3"), R"({"error":"TypeError"})");
  // Called without script, as the text is one byte over the limit. It is all blanks and would not
  // parse either, so the quota error shows that the length is checked before any parsing.
  EXPECT_EQ(canvas_paths_answer(*page.shim_handles.canvas_realm.borrow_mut(), "draw",
                                std::string(kMaxCanvasPathsJson + 1, ' ')),
            R"({"error":"QuotaExceededError"})");
}

// The path native's answer to an action, called directly (no script quoting in the way).
std::string action(CanvasPage& page, std::string_view name, const std::string& json) {
  return canvas_paths_answer(*page.shim_handles.canvas_realm.borrow_mut(), name, json);
}

// A drawImage request onto the canvas, its source the canvas `from` (by its state answer).
std::string image_request(CanvasPage& page, const std::string& onto, const std::string& from,
                          const std::string& members) {
  // The entry is copied, not referred to, because page.state below runs script that works on the
  // same realm.
  const CanvasEntry entry = page.shim_handles.canvas_realm.borrow()->state->entries.at(std::to_string(page.id(onto)));
  // The source is the other canvas's snapshot, pasted in as it is. The target is named twice, by
  // its node and by its canvas id. The members go in last, so they must not end with a comma.
  return R"({"source":{"canvas":)" + page.state(from) + R"(},"node":")" + std::to_string(page.id(onto)) +
         R"(","id":)" + std::to_string(entry.canvas_id) + "," + members + "}";
}

// The part shared by the image requests that are expected to work. Smoothing is off, so scaled
// edges stay hard and single pixels can be compared.
constexpr std::string_view kPlain =
    R"("transform":[1,0,0,1,0,0],"clips":[],"alpha":1,"smooth":false,"quality":"low","effects":{})";

TEST(CanvasPathsNative, ImagesDrawCroppedAndPlaced) {
  CanvasPage page;
  page.context("small");
  page.context("tiny");
  // The 4 × 4 source: its left half red, its right half blue.
  ASSERT_EQ(page.two_d("tiny", "draw", R"({"rect":[0,0,2,4],"transform":[1,0,0,1,0,0],"color":[1,0,0,1],"stroke":0})"), "");
  ASSERT_EQ(page.two_d("tiny", "draw", R"({"rect":[2,0,2,4],"transform":[1,0,0,1,0,0],"color":[0,0,1,1],"stroke":0})"), "");
  const std::vector<int> red{255, 0, 0, 255}, blue{0, 0, 255, 255}, none{0, 0, 0, 0};

  struct Probe {
    std::uint32_t x, y;
    std::vector<int> pixel;
  };
  // The crops and sizes are picked so that the results can be worked out by hand. In the second
  // draw 4 columns fill 8, so red covers 32 to 35 and blue 36 to 39. In the third the crop spans
  // columns 2 to 5, of which only 2 and 3 exist, so blue fills 60 to 63 and the rest stays empty.
  const struct {
    const char* what;
    std::string members;
    std::vector<Probe> probes;
  } draws[] = {
      {"the three-argument form takes the source's own size, whatever dest says",
       R"("dest":[10,10,50,50],"intrinsic":true,)", {{11, 11, red}, {13, 13, blue}, {14, 14, none}}},
      {"a negative width starts at x + width and is not mirrored", R"("dest":[40,0,-8,4],)",
       {{32, 1, red}, {39, 1, blue}}},
      {"a crop half outside the source draws its inside part into the matching part of the destination",
       R"("crop":[2,0,4,4],"dest":[60,0,8,4],)", {{60, 1, blue}, {63, 1, blue}, {64, 1, none}}},
  };
  // The draws land on separate areas of the same canvas, so an earlier one cannot colour a later
  // one's probes.
  for (const auto& d : draws) {
    ASSERT_EQ(action(page, "image", image_request(page, "small", "tiny", d.members + std::string(kPlain))),
              R"({"value":null})")
        << d.what;
    for (const Probe& p : d.probes) EXPECT_EQ(page.pixel("small", p.x, p.y), p.pixel) << d.what << " " << p.x;
  }
  EXPECT_TRUE(page.surface("small").bitmap_backed);

  // Nothing to draw: an empty destination leaves the canvas untold; a crop outside the source tells the hook.
  page.changes.clear();
  EXPECT_EQ(action(page, "image", image_request(page, "small", "tiny", R"("dest":[0,0,0,5],)" + std::string(kPlain))),
            R"({"value":null})");
  EXPECT_TRUE(page.changes.empty());
  EXPECT_EQ(action(page, "image", image_request(page, "small", "tiny",
                                                R"("crop":[10,10,2,2],"dest":[0,0,5,5],)" + std::string(kPlain))),
            R"({"value":null})");
  EXPECT_EQ(page.changes.size(), 1u);

  std::string clips = R"("clips":[)";
  // Each clip is valid by itself; it is their number, 257, that is refused, and with a quota error
  // where the malformed requests get a TypeError.
  for (int i = 0; i < 257; ++i) clips += std::string(i ? "," : "") + R"({"path":[],"rule":"nonzero"})";
  clips += "]";
  const struct {
    std::string members;
    const char* answer;
  } refused[] = {
      {R"("dest":[0,0,5],)" + std::string(kPlain), R"({"error":"TypeError"})"},
      {R"("dest":[0,0,5,5],"transform":[1,0,0,1,0,0],"alpha":1.5,"clips":[],"effects":{})", R"({"error":"TypeError"})"},
      {R"("dest":[0,0,5,5],"transform":[1,0,0,1,0,0],"alpha":1,"effects":{},)" + clips,
       R"({"error":"QuotaExceededError"})"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(action(page, "image", image_request(page, "small", "tiny", c.members)), c.answer) << c.members;
  }
  EXPECT_EQ(action(page, "image", R"({"source":5})"), R"({"error":"TypeError"})");
}

TEST(CanvasPathsNative, CrossOriginImagesTaintEvenWhenNothingIsDrawn) {
  CanvasPage page;
  page.context("small");
  base::SharedCell<AssetState> assets{AssetState(128 * kMiB)};
  attach_canvas_asset_host(page.shim_handles.canvas_realm, assets);
  // One opaque white pixel under the key 3, marked as coming from another origin.
  assets.borrow_mut()->images.emplace(
      3, RetainedImage{.pixels = std::make_shared<const std::vector<std::uint8_t>>(4, 255), .width = 1, .height = 1,
                       .color_space = "srgb", .premultiplied = true, .origin_clean = false});
  const std::string canvas_id =
      std::to_string(page.shim_handles.canvas_realm.borrow()->state->entries.at(std::to_string(page.id("small"))).canvas_id);
  // The crop starts at (5, 5), outside the single pixel of the image, so there is nothing to copy.
  const std::string outside = R"({"source":{"image":3},"node":")" + std::to_string(page.id("small")) + R"(","id":)" +
                              canvas_id + R"(,"crop":[5,5,1,1],"dest":[0,0,4,4],)" + std::string(kPlain) + "}";
  EXPECT_EQ(action(page, "image", outside), R"({"value":null})");
  // The taint follows from naming the image, not from its pixels reaching the canvas: the bitmap
  // is still transparent on the next line.
  EXPECT_FALSE(page.surface("small").origin_clean);
  EXPECT_EQ(page.pixel("small", 1, 1), (std::vector<int>{0, 0, 0, 0}));

  // A pattern of that image is tainted: assigning it taints the canvas it is assigned on.
  page.context("tiny");
  const std::string pattern = action(page, "pattern", R"({"image":3})");
  ASSERT_EQ(pattern, R"({"value":1})");
  // Here "image" is the pattern's number, 1, not the retained image's key, 3.
  EXPECT_EQ(action(page, "assignPattern", R"({"node":")" + std::to_string(page.id("tiny")) + R"(","image":1})"),
            R"({"value":null})");
  // No draw has used the pattern yet; the assignment alone is enough.
  EXPECT_FALSE(page.surface("tiny").origin_clean);
}

TEST(CanvasPathsNative, SvgImagesAreRenderedAtTheSizeTheyAreDrawn) {
  CanvasPage page;
  page.context("small");
  base::SharedCell<AssetState> assets{AssetState(128 * kMiB)};
  attach_canvas_asset_host(page.shim_handles.canvas_realm, assets);
  // The retained 2 × 2 picture is green; the document's own at 40 px wide has a hard red-blue edge at 20.
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="2" height="2" viewBox="0 0 2 2">)"
      R"(<rect width="1" height="2" fill="#f00"/><rect x="1" width="1" height="2" fill="#00f"/></svg>)";
  {
    // The borrow is kept in its own block so that it has ended before the draws read the same
    // assets.
    auto state = assets.borrow_mut();
    state->images.emplace(
        4, RetainedImage{.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{
                             0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255}),
                         .width = 2, .height = 2, .color_space = "srgb", .premultiplied = true});
    // The document's source is kept under the same key as the picture, which is how a draw finds
    // it. The green picture is there to be noticed: if it were scaled up, the probes below would
    // read green.
    state->image_extra_bytes.emplace(4, std::make_shared<const std::vector<std::uint8_t>>(svg.begin(), svg.end()));
  }
  const std::string canvas_id =
      std::to_string(page.shim_handles.canvas_realm.borrow()->state->entries.at(std::to_string(page.id("small"))).canvas_id);
  const auto draw = [&](const std::string& dest, const std::string& transform) {
    return action(page, "image", R"({"source":{"image":4},"node":")" + std::to_string(page.id("small")) +
                                     R"(","id":)" + canvas_id + R"(,"dest":)" + dest + R"(,"transform":)" + transform +
                                     R"(,"clips":[],"alpha":1,"smooth":true,"quality":"low","effects":{}})");
  };
  ASSERT_EQ(draw("[0,0,40,4]", "[1,0,0,1,0,0]"), R"({"value":null})");
  // The drawing is 2 units wide and drawn at 40 pixels, so each half takes 20: column 19 is the
  // last red and 20 the first blue. Smoothing is on, so a scaled 2 × 2 bitmap would mix colours
  // there.
  EXPECT_EQ(page.pixel("small", 19, 1), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(page.pixel("small", 20, 1), (std::vector<int>{0, 0, 255, 255}));
  // 2100 × 2100 pixels is past the rendering budget; 10000 columns are clamped to 8192 and drawn.
  EXPECT_EQ(draw("[0,0,2100,2100]", "[1,0,0,1,0,0]"), R"({"error":"QuotaExceededError"})");
  EXPECT_EQ(draw("[0,0,10000,10]", "[1,0,0,1,0,0]"), R"({"value":null})");
}

TEST(CanvasPathsNative, ThePatternStoreHoldsAThousandAndTwentyFour) {
  CanvasPage page;
  page.context("tiny");
  const std::string source = R"({"canvas":)" + page.state("tiny") + "}";
  // Numbers begin at 1 and rise by one, and the same source asked for again gets a new pattern
  // each time.
  for (int i = 1; i <= 1024; ++i) ASSERT_EQ(action(page, "pattern", source), "{\"value\":" + std::to_string(i) + "}");
  EXPECT_EQ(action(page, "pattern", source), R"({"error":"QuotaExceededError"})");
  EXPECT_EQ(action(page, "release", "17"), R"({"value":null})");
  // The release makes room, but 17 is not handed out again, so an old reference cannot come to
  // mean another pattern. The refused request used up no number either, since 1025 follows 1024.
  EXPECT_EQ(action(page, "pattern", source), R"({"value":1025})");
  // The store is full again at this point, yet the answer is about the state: a source without
  // width is refused before room is looked for.
  EXPECT_EQ(action(page, "pattern", R"({"canvas":{"id":"1","width":0,"height":4}})"), R"({"error":"InvalidStateError"})");
}

TEST(CanvasPathsNative, TextIsMeasuredAndOutlined) {
  CanvasPage page;
  // The exact numbers below hold for this font, so it has to be available where the tests run.
  const std::string style = R"({"families":["DejaVu Sans"],"size":100,"weight":400,"italic":false,)"
                            R"("direction":"ltr","align":"start","baseline":"alphabetic","kerning":"auto",)"
                            R"("stretch":"normal","caps":"normal","rendering":"auto","letter":0,"word":0,"lang":"en"})";
  const base::json::Json answer = base::json::Json::parse(action(page, "text", R"({"text":"H","style":)" + style + "}"));
  ASSERT_TRUE(answer.contains("value")) << answer.dump();
  // At size 100 the advance is 100 × 1540 / 2048, which a double holds exactly.
  EXPECT_DOUBLE_EQ(answer["value"]["metrics"]["width"].get<double>(), 75.1953125);
  EXPECT_DOUBLE_EQ(answer["value"]["metrics"]["actualBoundingBoxAscent"].get<double>(), 72.900390625);
  EXPECT_FALSE(answer["value"]["path"].empty());
  // A measure answers the same metrics, the bounds of the outlines among them, without the outlines.
  const base::json::Json measured =
      base::json::Json::parse(action(page, "measure", R"({"text":"H","style":)" + style + "}"));
  ASSERT_TRUE(measured.contains("value")) << measured.dump();
  EXPECT_EQ(measured["value"]["metrics"], answer["value"]["metrics"]);
  EXPECT_FALSE(measured["value"].contains("path"));
  std::string without_letter = style;
  // The 11 characters are "letter":0, with its quotes and comma, so what remains is valid JSON
  // that lacks one setting. Missing settings are refused, not filled in.
  without_letter.replace(without_letter.find(R"("letter":0,)"), 11, "");
  EXPECT_EQ(action(page, "text", R"({"text":"H","style":)" + without_letter + "}"), R"({"error":"TypeError"})");
  EXPECT_EQ(action(page, "text", R"({"text":5,"style":)" + style + "}"), R"({"error":"TypeError"})");
}

// The hook has two duties with different rules: noting a node, which needs a readable id, and
// waking the host, which is skipped when that node is already waiting.
TEST(CanvasRepaintHook, ACanvasIsNotedAndWokenOncePerCommit) {
  auto dirty = base::SharedCell<web::DirtySet>::make();
  int wakes = 0;
  const auto hook = canvas_repaint_hook(dirty, [&wakes] { ++wakes; });
  // 70000 repaints of one canvas must stay one entry and one wake; the second of each comes from
  // node 6.
  for (int i = 0; i < 70000; ++i) hook("5");
  hook("6");
  EXPECT_EQ(dirty.borrow()->pending().size(), 2u);
  EXPECT_EQ(wakes, 2);
  hook("abc");
  EXPECT_EQ(dirty.borrow()->pending().size(), 2u) << "a text that is no node id notes nothing";
  EXPECT_EQ(wakes, 3) << "but still wakes";

  (void)dirty.borrow_mut()->take_batch();
  hook("5");  // during the commit: deferred to the next batch
  dirty.borrow_mut()->clear();
  // The call during the commit and this one together add a single wake, from 3 to 4, and leave a
  // single entry.
  hook("5");
  ASSERT_EQ(dirty.borrow()->pending().size(), 1u);
  EXPECT_EQ(dirty.borrow()->pending()[0].node, 5u);
  // The entry asks for a repaint and nothing else, so a drawing on a canvas causes no style or
  // layout work through this flag.
  EXPECT_EQ(dirty.borrow()->pending()[0].flags, web::mutation_flags::kRepaint);
  EXPECT_EQ(wakes, 4);
}

}  // namespace
}  // namespace morva::js
