// The tick's materialisation step over a live document and the DOM natives that build on it: what scripts build
// stays as they built it (a list item keeps its own text and layout paints its marker; an svg keeps its children,
// whose later writes reach its markup), registry insertions become view operations with their dirty marks and
// observer records, and the queued logic mutations come out in order.
#include "morva-scene/page/services/node_materialisation.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "morva-js/engine_runtime/script_engine.h"
#include "morva-web/dom/build.h"
#include "morva-web/paint/list_marker.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/runtime/runtime_mutations.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::scene {
namespace {

constexpr std::string_view kPage = "<html><body><ul id=u><li>first</li></ul><div id=host></div></body></html>";

// A page with a script engine whose natives write to the same document the test reads. Document,
// form states and paint table are shared cells, so a change made by a script can be checked from
// C++ without copying anything back.
struct ScriptPage {
  ScriptPage() {
    web::BuiltDocument built = web::build_view_document(kPage, web::FetchedTexts{});
    document = base::SharedCell<web::ViewDocument>::make(std::move(built.document));
    auto forms = base::SharedCell<web::FormControlStates>::make(std::move(built.form_controls));
    layer = base::SharedCell<web::RuntimeMutationLayer>::make(document, forms, paint,
                                                              base::SharedCell<web::DirtySet>::make(),
                                                              std::make_shared<std::uint64_t>(0));
    js::DomBridgeOptions options;
    options.document = document;
    options.form_controls = forms;
    options.mutation_layer = layer;
    // The records made here replace the empty ones from the member's initialiser and must be in
    // place before the bridge is installed. The natives and take_mutations then work on the same
    // queues.
    records = js::make_dom_bridge_records(std::move(options));
    base::Result<js::ScriptEngine> made =
        js::create_script_engine(js::page_security_origin("https://app.test/", false), {});
    EXPECT_TRUE(made) << made.error().one_line();
    engine = std::make_unique<js::ScriptEngine>(std::move(*made));
    const auto installed = js::install_dom_bridge(engine->realm(), records);
    EXPECT_TRUE(installed) << installed.error().one_line();
  }

  // A failing script returns its error as text, so it shows up in the comparison that follows.
  // Globals last between calls on one page, which lets a later call read a variable set by an
  // earlier one.
  std::string js(std::string_view source) {
    base::Result<std::string> text = js::eval_to_string(*engine, source);
    return text ? *text : "error: " + text.error().one_line();
  }
  web::NodeId id(const std::string& html_id) { return document.borrow()->id_index.at(html_id); }
  // Scripts hold nodes as decimal id strings. Text that does not start with a number, such as an
  // error from js, makes stoul throw instead of naming a wrong node.
  web::NodeId number(const std::string& text) { return static_cast<web::NodeId>(std::stoul(text)); }

  base::SharedCell<web::ViewDocument> document = base::SharedCell<web::ViewDocument>::make();
  base::SharedCell<web::PaintTable> paint = base::SharedCell<web::PaintTable>::make();
  // Optional because the layer is built from the document and form states, which exist only once
  // the constructor's body has parsed the page.
  std::optional<base::SharedCell<web::RuntimeMutationLayer>> layer;
  js::DomBridgeRecords records = js::make_dom_bridge_records({});
  // Declared last, so it is destroyed first, while the records and the document its natives were
  // set up with still exist.
  std::unique_ptr<js::ScriptEngine> engine;
};

TEST(NodeMaterialisation, AScriptBuiltListItemKeepsItsTextAndLayoutPaintsItsMarker) {
  ScriptPage page;
  const std::string li = page.js(
      "var li = __morva_doc_createElement('li'); __morva_el_appendChild(li, __morva_doc_createTextNode('second'));"
      "__morva_el_appendChild('" + std::to_string(page.id("u")) + "', li); li");
  // The natives have already changed the live document, so building and appending the item leaves
  // no mutation to take.
  EXPECT_TRUE(take_mutations(page.records).empty());
  EXPECT_EQ(page.js("__morva_el_getTextContent('" + li + "')"), "second");
  // Child ids come back joined by commas, so a marker added as a node beside the text would make
  // this 2.
  EXPECT_EQ(page.js("__morva_el_childrenOf('" + li + "').split(',').length"), "1");

  const web::testing::FixedAdvanceTextMeasurer measurer;
  {
    // The inner scope ends this mutable borrow before the next script call, which reads the same
    // document.
    auto doc = page.document.borrow_mut();
    (void)web::restyle_and_layout(*doc, *page.paint.borrow_mut(), web::ViewportSize{800, 600}, measurer);
    const std::optional<web::ListItemMarkerPaint> marker = web::list_item_marker(*doc, page.number(li), nullptr);
    ASSERT_TRUE(marker.has_value());
    EXPECT_EQ(marker->text, "\u2022");
  }
  // The bullet belongs to painting alone: the list's text joins both items with no marker between
  // them.
  EXPECT_EQ(page.js("__morva_el_getTextContent('" + std::to_string(page.id("u")) + "')"), "firstsecond");
}

TEST(NodeMaterialisation, AScriptBuiltSvgKeepsItsChildrenAndTheirWritesReachItsMarkup) {
  ScriptPage page;
  const std::string circle = page.js(
      "var svg = __morva_doc_createElement('svg'); var circle = __morva_doc_createElement('circle');"
      "__morva_el_setAttribute(circle, 'r', '5'); __morva_el_appendChild(svg, circle);"
      "__morva_el_appendChild('" + std::to_string(page.id("host")) + "', svg); circle");
  const std::string svg = page.js("svg");
  // A pending insertion of the svg, as a registry page would queue it.
  page.records.page_state.borrow_mut()->pending_materialisations.push_back({svg, std::to_string(page.id("host"))});
  (void)take_mutations(page.records);
  // Taking the queued insertion must leave the circle a real child of the svg. If it were folded
  // into markup text, the later write to its id would have no node to reach.
  EXPECT_EQ(page.js("__morva_el_parentOf('" + circle + "')"), svg);
  // Read afresh at each call because the attribute write below changes it. The string is returned
  // by value, so the borrow is over before the next script runs.
  const auto markup = [&] { return page.document.borrow()->node(page.number(svg))->svg->markup; };
  EXPECT_NE(markup().find("r=\"5\""), std::string::npos) << markup();
  (void)page.js("__morva_el_setAttribute('" + circle + "', 'r', '20')");
  EXPECT_NE(markup().find("r=\"20\""), std::string::npos) << markup();
}

TEST(NodeMaterialisation, RegistryInsertionsBecomeViewOperationsAfterTheQueuedMutations) {
  ScriptPage page;
  const std::string li = page.js(
      "var li = __morva_doc_createElement('li'); __morva_el_appendChild(li, __morva_doc_createTextNode('x'));"
      "__morva_el_appendChild('" + std::to_string(page.id("u")) + "', li); li");
  const std::string text = page.js("__morva_el_firstChildOf(li)");
  {
    // Node 900 exists in the registry only, while the item is a document node that is also
    // registered and linked below it. Of the four queued insertions, the first has a child id that
    // is not a number and the third such a parent. Only the second and fourth can become view
    // operations.
    auto state = page.records.page_state.borrow_mut();
    state->registry.insert(js::RegisteredNode{.node_id = "900", .tag = "div"});
    state->registry.insert(js::RegisteredNode{.node_id = li, .tag = "li"});
    state->registry.link("900", li);
    state->logic_mutations.emplace_back(ir::mutation::HttpFetch{.url = "https://app.test/x", .callback = "cb"});
    state->pending_materialisations = {{"abc", "900"}, {li, "900"}, {li, "x"}, {li, "900"}};
  }
  // Registered before the mutations are taken, since the records are written during that step.
  page.records.observers.mutation.borrow_mut()->registrations.push_back(
      js::MutationRegistration{.target = "900", .child_list = true, .observer_id = 1});
  const std::uint64_t epoch = page.records.layout_read.borrow()->layout_epoch;

  const std::vector<ir::IrMutation> mutations = take_mutations(page.records);
  // One queued fetch plus two valid insertions make three. The fetch comes first although the
  // insertions are handled in the same call.
  ASSERT_EQ(mutations.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<ir::mutation::HttpFetch>(mutations[0]));
  const auto& diff = std::get<ir::mutation::IrDiff>(mutations[1]);
  // Nodes are added before any operation names them as children: the item, its text, then the
  // item's child list and last that of 900. The text was never registered, so it is found through
  // the item's children in the document.
  ASSERT_EQ(diff.ops.size(), 4u);
  EXPECT_EQ(std::get<ir::IrDiffOp::AddNodes>(diff.ops[0].value).nodes.at(0).id, li);
  EXPECT_EQ(std::get<ir::IrDiffOp::AddNodes>(diff.ops[1].value).nodes.at(0).id, text);
  EXPECT_EQ(std::get<ir::IrDiffOp::ParentChildren>(diff.ops[2].value),
            (ir::IrDiffOp::ParentChildren{.parent = li, .children = {text}}));
  EXPECT_EQ(std::get<ir::IrDiffOp::ParentChildren>(diff.ops[3].value),
            (ir::IrDiffOp::ParentChildren{.parent = "900", .children = {li}}));
  // Queuing the same insertion twice is not merged: it yields an equal second diff, a second epoch
  // step and a second observer record.
  EXPECT_EQ(std::get<ir::mutation::IrDiff>(mutations[2]).ops, diff.ops);

  // Malformed entries are dropped along with the handled ones, so they are not tried again on the
  // next tick.
  EXPECT_TRUE(page.records.page_state.borrow()->pending_materialisations.empty());
  EXPECT_TRUE(page.records.page_state.borrow()->logic_mutations.empty());
  // The epoch rises once for each valid insertion, and the two skipped entries leave it alone.
  EXPECT_EQ(page.records.layout_read.borrow()->layout_epoch, epoch + 2);
  const std::set<js::NodeId> dirty = page.records.view_bridge.borrow()->dirty_ids;
  EXPECT_TRUE(dirty.contains(page.number(li)));
  EXPECT_TRUE(dirty.contains(page.number(text)));
  EXPECT_TRUE(dirty.contains(900));
  // One child-list record per insertion of the registry node, on its registry parent.
  const auto pending = page.records.observers.mutation.borrow()->pending;
  // Pending records are grouped by observer id, here the 1 given at registration.
  ASSERT_TRUE(pending.contains(1));
  ASSERT_EQ(pending.at(1).size(), 2u);
  EXPECT_EQ(pending.at(1)[0].target, "900");
  EXPECT_EQ(pending.at(1)[0].added_nodes, std::vector<std::string>{li});
}

TEST(NodeMaterialisation, WithoutADocumentInsertionsWaitAndQueuedMutationsAreTaken) {
  // Empty options leave the records without a document, so there is nothing to insert into.
  js::DomBridgeRecords records = js::make_dom_bridge_records({});
  {
    auto state = records.page_state.borrow_mut();
    state->pending_materialisations = {{"1", "2"}};
    state->logic_mutations.emplace_back(ir::mutation::CloseOverlay{});
  }
  const std::vector<ir::IrMutation> mutations = take_mutations(records);
  ASSERT_EQ(mutations.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<ir::mutation::CloseOverlay>(mutations[0]));
  // The insertion is kept for a later call, unlike the mutation queue, which is emptied. The
  // second call therefore returns nothing, and the waiting insertion does not appear as a mutation
  // either.
  EXPECT_EQ(records.page_state.borrow()->pending_materialisations.size(), 1u);
  EXPECT_TRUE(take_mutations(records).empty());
}

}  // namespace
}  // namespace morva::scene
