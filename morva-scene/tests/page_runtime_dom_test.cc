// The DOM side of a page's script runtime: what its node registry holds (a precompiled view's nodes, the page's
// shell and head elements, never copies of a live document), the shim's style sheets and computed styles, the
// observer natives, the one mutation layer the bridge and the runtime share, and the flush behind layout reads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/page/services/layout_read_flush.h"
#include "morva-scene/page/services/node_registry_seed.h"
#include "morva-scene/page/sources/page_sources.h"
#include "morva-scene/tests/laid_out_documents.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::scene {
namespace {

using base::testing::LogCapture;
using ir::ViewNodeKind;

// Checks what page construction and layout reads leave behind in the state shared by scripts, the
// DOM bridge and the live document. Most runtime tests build inputs, construct a runtime from the
// numbered steps, sometimes with one step's body replaced, and then inspect its cells, its log or
// its stderr text. Scripts run through the helper below, which folds an evaluation error into the
// returned text, so an unexpected failure shows up as a mismatch. The registry tests call the
// seeding functions without any runtime. The layout tests also work without one: they refill the
// caches directly, or write through the mutation layer, mark the layout dirty, flush and only then
// read.
std::string run(WebPageRuntime& runtime, std::string_view source) {
  base::Result<std::string> text = js::eval_to_string(runtime.engine, source);
  return text ? *text : "error: " + text.error().one_line();
}

using testing::laid_out_documents;

// Leaves documents, view and style sheets unset, so each test adds just the source it is about.
// Without an argument there is no page text either.
PageRuntimeInputs page(std::optional<std::string> html = std::nullopt) {
  PageRuntimeInputs inputs;
  inputs.viewport_width = 800;
  inputs.viewport_height = 600;
  inputs.page_url = "https://app.test/index.html";
  inputs.page_html = std::move(html);
  return inputs;
}

// A failed construction is recorded without stopping the test and yields null, so each caller has
// to assert the pointer before using it.
std::unique_ptr<WebPageRuntime> construct(const PageRuntimeInputs& inputs,
                                          const std::vector<ConstructionStep>& steps = construction_steps()) {
  base::Result<std::unique_ptr<WebPageRuntime>> runtime = construct_web_page_runtime(inputs, steps);
  if (!runtime) ADD_FAILURE() << runtime.error().one_line();
  return runtime ? std::move(*runtime) : nullptr;
}

// A view: a container whose first child has no text and second does, a text node, an input, and a node whose id
// is not a number.
SceneDocument small_view() {
  SceneDocument scene;
  const auto add = [&scene](SceneNode node) {
    // The index must be entered before the push: size() is then the position the node is about to
    // take, and its id has not been moved away yet. With two nodes stored, the third is entered
    // under 2.
    scene.by_id.emplace(node.id, scene.nodes.size());
    scene.nodes.push_back(std::move(node));
  };
  css::ComputedStyle red;
  red.opacity = 0.5f;
  // The integer attribute is there to be left out of the registry, and "x" is missing from the
  // children, so that node stands outside this tree.
  add(SceneNode{.kind = ViewNodeKind::FlexContainer,
                .id = "1",
                .attributes = {{"html_id", std::string("root")}, {"html_class", std::string("box")},
                               {"count", std::int64_t{3}}},
                .click_action = "go",
                .children = {"2", "3", "4"},
                .style = css::SharedStyle(red)});
  // Comes first among the children and has no text, which makes the search for the container's
  // text go on to node 3.
  add(SceneNode{.kind = ViewNodeKind::Spacer, .id = "2"});
  add(SceneNode{.kind = ViewNodeKind::Text, .id = "3", .props = {{"text", std::string("hello")}}, .text = "hello"});
  add(SceneNode{.kind = ViewNodeKind::InputBox, .id = "4"});
  add(SceneNode{.kind = ViewNodeKind::Button, .id = "x"});
  return scene;
}

TEST(NodeRegistrySeedTest, AViewsNodesAreRegisteredWithTheirTagsTextsAndAttributes) {
  const SceneDocument scene = small_view();
  const js::NodeRegistry registry = registry_from_scene_document(scene);
  // Follows the view's own node order, with the unparented "x" still included.
  EXPECT_EQ(registry.order(), (std::vector<std::string>{"1", "2", "3", "4", "x"}));
  const js::RegisteredNode* root = registry.get("1");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->tag, "div");
  EXPECT_EQ(root->html_id, "root");
  // A container without text of its own shows the first child's that has one.
  EXPECT_EQ(root->text, "hello");
  // One class appears twice, under "html_class" and as "class", and the click action becomes
  // "data-onclick". The number stored under "count" is absent, as are any texts.
  EXPECT_EQ(root->attributes,
            (std::map<std::string, std::string, std::less<>>{
                {"class", "box"}, {"data-onclick", "go"}, {"html_class", "box"}, {"html_id", "root"}}));
  EXPECT_EQ(registry.by_html_id("root"), "1");
  EXPECT_EQ(*registry.children("1"), (std::vector<std::string>{"2", "3", "4"}));
  EXPECT_EQ(registry.ancestors("3"), (std::vector<std::string>{"1"}));
  EXPECT_EQ(registry.get("3")->tag, "#text");
  EXPECT_EQ(registry.get("3")->attributes.at("__morva_text_content"), "hello");
  // An input takes no child text.
  EXPECT_EQ(registry.get("4")->tag, "input");
  // An absent text, which is not the same as an empty one.
  EXPECT_EQ(registry.get("4")->text, std::nullopt);
  EXPECT_EQ(registry.get("x")->tag, "button");

  // The registry is empty on purpose: the styles are seeded from the view alone and do not depend
  // on registered nodes.
  js::PageDomState page(js::NodeRegistry{}, 800, 600);
  LogCapture log("morva_scene::web_page_runtime::construction");
  seed_scene_computed_styles(page, scene);
  // Five nodes but four entries. The styles are keyed by number, so "1" to "4" become keys while
  // "x" is skipped and logged.
  EXPECT_EQ(page.computed_styles.size(), 4u);
  // Checks identity, not equal values: the seeded style shares the view's record and is not a copy
  // of it.
  EXPECT_TRUE(page.computed_styles.at(1).shares_record_with(scene.nodes[0].style));
  EXPECT_NE(log.text().find("construction: non-numeric ViewNodeId; computed_styles seed skipped (C.6b/Bundle 2) "
                            "view_node_id=x"),
            std::string::npos)
      << log.text();
}

TEST(NodeRegistrySeedTest, ThePagesShellAndHeadElementsAreRegisteredWhereverTheySit) {
  const web::ParsedHtml html = web::ParsedHtml::parse(
      "<!doctype html><html><head><title>t</title> \n <!--c--></head>"
      "<body><div id=d>in div<script id=s src=a.js>x</script></div></body></html>");
  js::NodeRegistry registry;
  // Passed by reference and advanced for each id handed out, so a caller can carry on numbering
  // from where this call stopped.
  std::uint64_t counter = 0;
  extract_html_parts(registry, html.document(), std::nullopt, counter);
  std::vector<std::string> tags;
  for (const std::string& id : registry.order()) tags.push_back(id + " " + registry.get(id)->tag);
  // Ids follow tree order, parent before child. The doctype, the white space around the comment's
  // line break and the div take no number, so the sequence has no gaps.
  EXPECT_EQ(tags, (std::vector<std::string>{"src-0 html", "src-1 head", "src-2 title", "src-3 #text", "src-4 #comment",
                                            "src-5 body", "src-6 #text", "src-7 script", "src-8 #text"}));
  // Nine ids were handed out, src-0 to src-8, so the counter stands at the next free number.
  EXPECT_EQ(counter, 9u);
  EXPECT_EQ(registry.get("src-4")->attributes.at("__morva_text_content"), "c");
  // The div is not kept: its text and its script belong to the body.
  EXPECT_EQ(*registry.children("src-5"), (std::vector<std::string>{"src-6", "src-7"}));
  EXPECT_EQ(registry.get("src-6")->attributes.at("__morva_text_content"), "in div");
  EXPECT_EQ(registry.by_html_id("s"), "src-7");
  EXPECT_EQ(registry.get("src-7")->attributes.at("src"), "a.js");
  // Nearest ancestor first: the script, then the body, then the root. The div between script and
  // body leaves no trace.
  EXPECT_EQ(registry.ancestors("src-8"), (std::vector<std::string>{"src-7", "src-5", "src-0"}));
  EXPECT_EQ(registry.by_html_id("d"), std::nullopt);
}

TEST(PageRuntimeDomTest, ALiveDocumentIsReadInPlaceAndItsMutationLayerIsTheBridges) {
  const morva::base::testing::ShownProgress shown{"web-rendering"};
  PageRuntimeInputs inputs = page("<p id=a>a</p><p id=b>b</p>");
  // Built from the same text as page_html, so the registered shell and the live document describe
  // one page.
  inputs.shared_documents = laid_out_documents(*inputs.page_html);
  // A write through the layer before the first turns, as a page script's would be.
  std::vector<ConstructionStep> steps = construction_steps();
  for (ConstructionStep& step : steps) {
    // Steps are picked by number, not by position. If no step had this number, the move would not
    // happen, and the check for queued mutations below is there to notice.
    if (step.number != 27) continue;
    step.run = [](ConstructionState& state) -> base::Result<void> {
      const auto layer = state.runtime->mutation_layer->borrow_mut();
      // The id is copied out and the borrow ends with the statement, so the document is not held
      // when insert_child changes it.
      const web::NodeId a = layer->document.borrow()->id_index.at("a");
      const web::NodeId b = layer->document.borrow()->id_index.at("b");
      // The parent comes first: this moves "a" into "b". The node stays in the tree, which is why
      // the progress line expects 0 detached nodes.
      if (!layer->insert_child(b, a)) return base::fail("the move was refused");
      return {};
    };
  }
  ::testing::internal::CaptureStderr();
  std::unique_ptr<WebPageRuntime> runtime = construct(inputs, steps);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(runtime);
  ASSERT_TRUE(runtime->dom_bridge && runtime->mutation_layer && runtime->dom_bridge->mutation_layer);
  // Compares the cells themselves, not their contents. Two layers over one document would look
  // alike but keep separate state.
  EXPECT_TRUE(runtime->mutation_layer->same_cell(*runtime->dom_bridge->mutation_layer));
  EXPECT_TRUE(runtime->dom_bridge->document->same_cell(inputs.shared_documents->document));
  // Read after construction and compared with the number in the progress line, so nothing may
  // drain the queue between that line and this read.
  const std::size_t queued = inputs.shared_documents->dirty.borrow()->pending().size();
  EXPECT_GT(queued, 0u);
  EXPECT_NE(err.find("[web-rendering] after JS init: " + std::to_string(queued) + " mutations queued, 0 detached "
                     "nodes\n"),
            std::string::npos)
      << err;
  // Only what the document lacks is registered: the page's shell and head elements, under ids of their own.
  const js::NodeRegistry& registry = runtime->dom_bridge->page_state.borrow()->registry;
  // Keeps the loop below from passing on an empty registry.
  ASSERT_FALSE(registry.order().empty());
  for (const std::string& id : registry.order()) EXPECT_TRUE(id.starts_with("src-")) << id;
  EXPECT_TRUE(runtime->dom_bridge->page_state.borrow()->computed_styles.empty());
  // The bridge's natives are in place, over the runtime's records.
  EXPECT_EQ(run(*runtime, "[typeof document.createElement, typeof __morva_el_appendChild, "
                          "typeof __morva_native.mutObTakeRecords].join()"),
            "function,function,function");
  run(*runtime, "__morva_el_click(document.body.__node_id)");
  // The click native leaves one entry in the queue, which shows that it writes to this page state
  // and not to another.
  EXPECT_EQ(runtime->dom_bridge->page_state.borrow()->click_queue.size(), 1u);
  EXPECT_EQ(run(*runtime, "location.href"), "https://app.test/index.html");
}

TEST(PageRuntimeDomTest, AViewWithoutALiveDocumentGivesTheRegistryAndTheComputedStyles) {
  const SceneDocument scene = small_view();
  PageRuntimeInputs inputs = page();
  // A plain pointer to a local, so the view has to outlive the construction that reads it.
  inputs.scene_document = &scene;
  std::unique_ptr<WebPageRuntime> runtime = construct(inputs);
  ASSERT_TRUE(runtime);
  const auto state = runtime->dom_bridge->page_state.borrow();
  EXPECT_EQ(state->registry.order().size(), 5u);
  EXPECT_EQ(state->registry.by_html_id("root"), "1");
  EXPECT_EQ(state->computed_styles.size(), 4u);
  // With no live document there is nothing to mutate, so the layer stays unset, and code using it
  // has to test for that.
  EXPECT_FALSE(runtime->mutation_layer);
}

TEST(PageRuntimeDomTest, ThePagesStyleSheetsFeedTheShimAndAreReportedWhenTheyHoldRules) {
  const morva::base::testing::ShownProgress shown{"web-rendering"};
  PageRuntimeInputs inputs = page();
  inputs.stylesheet_texts = {"body { color: red } :root { --gap: 4px }", "  \n ", "p { margin: 0 }"};
  ::testing::internal::CaptureStderr();
  std::unique_ptr<WebPageRuntime> runtime = construct(inputs);
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(runtime);
  {
    // The surrounding braces end this borrow before the runtime that owns the state is replaced
    // further down.
    const auto state = runtime->dom_bridge->page_state.borrow();
    // Two texts are kept from three sheets, as the blank one is dropped, yet they yield three
    // rules: body, :root and p.
    EXPECT_EQ(state->style_sheet_texts.size(), 2u);
    EXPECT_EQ(state->root_custom_properties.at("--gap"), "4px");
    ASSERT_EQ(state->shim_rules.size(), 3u);
  }
  // Blank sheets count among the sheets given.
  EXPECT_NE(err.find("[web-rendering] Injected 3 external stylesheet(s) (3 CSS rules)\n"), std::string::npos) << err;

  // Blank sheets alone hold no rules, so no progress line may appear even though two sheets were
  // given.
  inputs.stylesheet_texts = {" ", ""};
  ::testing::internal::CaptureStderr();
  runtime = construct(inputs);
  err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(runtime);
  EXPECT_EQ(err.find("Injected"), std::string::npos) << err;
}

TEST(PageRuntimeDomTest, ObserversReachTheRuntimesStatesAndAMissingNativeObjectIsOnlyLogged) {
  std::unique_ptr<WebPageRuntime> runtime = construct(page());
  ASSERT_TRUE(runtime);
  // Each observer family numbers its own observers from 1, hence "1,1" and not "1,2". A plain
  // object with a __node_id is enough as a target.
  EXPECT_EQ(run(*runtime, "const m = new MutationObserver(() => {}); m.observe({__node_id: '5'}, {attributes: true}); "
                          "const r = new ResizeObserver(() => {}); r.observe({__node_id: '6'}); [m._id, r._id].join()"),
            "1,1");
  EXPECT_EQ(runtime->dom_bridge->observers.mutation.borrow()->registrations.at(0).target, "5");
  EXPECT_EQ(runtime->dom_bridge->observers.resize.borrow()->observations.at(0).target, "6");

  std::vector<ConstructionStep> steps = construction_steps();
  for (ConstructionStep& step : steps) {
    if (step.number != 20) continue;
    // The step's own body is captured before the assignment replaces it, so the wrapper calls the
    // original and not itself.
    step.run = [compatibility = step.run](ConstructionState& state) -> base::Result<void> {
      MORVA_TRY(compatibility(state));
      // Runs after the step's own work, so the object is gone by the time the observer natives are
      // to be installed.
      MORVA_TRY(js::eval_script(state.page_engine().realm(), "globalThis.__morva_native = null"));
      return {};
    };
  }
  LogCapture log("morva_scene::web_page_runtime::construction");
  runtime = construct(page(), steps);
  // Construction must still succeed: each missing family costs a log line, not the page.
  ASSERT_TRUE(runtime);
  for (const char* family : {"MutationObserver", "ResizeObserver", "IntersectionObserver"}) {
    EXPECT_NE(log.text().find(std::string(family) + " natives installation failed error=__morva_native not found; " +
                              family + " natives not installed"),
              std::string::npos)
        << log.text();
  }
}

// A page laid out at 800 x 600 with the fixed-advance measurer: a box, a scroll container 30 px high holding
// 100 px, and a fixed box.
constexpr std::string_view kLaidOutPage =
    "<body style='margin:0'><div id=a style='width:50px;height:20px'></div>"
    "<div id=b style='overflow:auto;width:100px;height:30px'><div id=c style='height:100px'></div></div>"
    "<div id=f style='position:fixed;left:7px;top:5px;width:10px;height:10px'></div></body>";

web::NodeId id_of(const SharedDocuments& documents, const std::string& html_id) {
  return documents.document.borrow()->id_index.at(html_id);
}

TEST(LayoutReadFlushTest, RectsComeFromTheLayoutWithScrollOffsetsCarriedOverAndClamped) {
  const SharedDocuments documents = laid_out_documents(kLaidOutPage);
  const web::NodeId a = id_of(documents, "a");
  const web::NodeId b = id_of(documents, "b");
  const web::NodeId c = id_of(documents, "c");
  const web::NodeId f = id_of(documents, "f");
  js::LayoutReadState state(base::SharedCell<js::PageLocation>::make(),
                            base::SharedCell<js::PageHistory>::make(js::HistoryEntry{}));
  // Planted so that the check further down can show the refill throwing out earlier computed
  // styles.
  state.computed_styles[a]["color"] = "red";
  // The offsets place the document's origin in the window. With -40 the page is scrolled down by
  // 40, so "a", laid out at 0, gets y = -40 and scroll_y becomes 40.
  refill_layout_read_caches(*documents.document.borrow(), state, 0, -40);
  EXPECT_EQ(state.rect_cache.at(a), (js::LayoutRect{.x = 0, .y = -40, .width = 50, .height = 20, .scroll_width = 50,
                                                     .scroll_height = 20, .client_width = 50, .client_height = 20}));
  // The scroll container's extent is its content; a fixed box ignores the window's scroll.
  EXPECT_EQ(state.rect_cache.at(b).scroll_height, 100);
  EXPECT_EQ(state.rect_cache.at(b).client_height, 30);
  EXPECT_EQ(state.rect_cache.at(f).x, 7);
  EXPECT_EQ(state.rect_cache.at(f).y, 5);
  EXPECT_EQ(state.scroll_y, 40);
  EXPECT_TRUE(state.computed_styles.empty());
  // Equal epochs mark the caches as current with the layout.
  EXPECT_EQ(state.flushed_epoch, state.layout_epoch);

  // A script scrolled the container past its end: the next refill keeps it at its end, and its content moves up.
  state.rect_cache.at(b).scroll_top = 500;
  refill_layout_read_caches(*documents.document.borrow(), state, 0, 0);
  // The furthest offset is content height less visible height, 100 - 30 = 70, so 500 is cut to 70.
  // The value is carried over from the old record, which the refill therefore has to read before
  // replacing it.
  EXPECT_EQ(state.rect_cache.at(b).scroll_top, 70);
  EXPECT_EQ(state.rect_cache.at(c).y, state.rect_cache.at(b).y - 70);
}

TEST(LayoutReadFlushTest, ALayoutReadCommitsTheWritesSinceTheLastOne) {
  const SharedDocuments documents = laid_out_documents(kLaidOutPage);
  const web::NodeId a = id_of(documents, "a");
  const web::NodeId b = id_of(documents, "b");
  // Shares the cells in documents, so a write through the layer lands in the same dirty set that
  // the flush works from.
  auto layer = base::SharedCell<web::RuntimeMutationLayer>::make(documents.document, documents.form_controls,
                                                                 documents.paint, documents.dirty,
                                                                 std::make_shared<std::uint64_t>(0));
  js::LayoutReadState state(base::SharedCell<js::PageLocation>::make(),
                            base::SharedCell<js::PageHistory>::make(js::HistoryEntry{}));
  // Uses the viewport and the kind of measurer the page was first laid out with, so positions
  // change only through the write below.
  js::install_layout_flush(
      state, document_layout_flush(documents, {800, 600}, std::make_shared<web::testing::FixedAdvanceTextMeasurer>()));
  // The first flush fills the caches; it is the first of the two counted at the end.
  js::flush_layout_for_read(state);
  // Records are worked out at their first read.
  const auto y_of = [&](web::NodeId node) { return js::cached_layout_rect(state, node).value().y; };
  EXPECT_EQ(y_of(a), 0);

  // The box moves to the end of the container (after its 100 px child); the read lays it out there.
  ASSERT_TRUE(layer.borrow_mut()->insert_child(b, a));
  // The write is queued but not yet committed, so the empty queue after the flush can be credited
  // to the flush.
  ASSERT_FALSE(documents.dirty.borrow()->pending().empty());
  // The write went through the layer and not through this state, so the state has to be told that
  // its layout is out of date before the flush.
  js::mark_layout_dirty(state);
  js::flush_layout_for_read(state);
  EXPECT_EQ(state.flush_count, 2u);
  EXPECT_TRUE(documents.dirty.borrow()->pending().empty());
  // With "a" gone from above it, "b" moves up from 20 to 0, and "a" follows the 100 px child, at 0
  // + 100. The container shows just 30 px, but a rectangle is not cut to the visible part.
  EXPECT_EQ(y_of(a), y_of(b) + 100);
}

}  // namespace
}  // namespace morva::scene
