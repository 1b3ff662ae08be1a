// The DOM bridge's shared decisions: layout-relevant writes, the shim's root custom properties, scroll clamping,
// focus on removal, mutation records of moves and attribute writes, rule paths, dirty targets and ancestors,
// tree walks, CSS.supports, and the canvas and media pieces.
#include "morva-js/dom_shim/core/dom_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "morva-js/dom_shim/core/bridge_helpers.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-js/dom_shim/media/canvas_media_helpers.h"
#include "morva-js/dom_shim/nodes/document_cookies.h"
#include "morva-js/dom_shim/style/css_supports.h"
#include "morva-web/dom/build.h"
#include "morva-web/style/values/registry.h"

namespace morva::js {
namespace {

// No fetched texts are supplied, so these documents consist of the given markup alone.
web::BuiltDocument build(std::string_view html) { return web::build_view_document(html, web::FetchedTexts{}); }

// A miss is reported without stopping the test, and 0 is returned. Since 0 is also the root's id
// in these documents, the recorded failure is what tells a misspelled id from a real answer.
NodeId by_id(const web::ViewDocument& document, const std::string& html_id) {
  const auto at = document.id_index.find(html_id);
  if (at == document.id_index.end()) ADD_FAILURE() << "no element #" << html_id;
  return at == document.id_index.end() ? 0 : at->second;
}

// Page state without an engine: the helpers write into it, and the tests read the results from the
// two cells kept beside it.
struct Page {
  base::SharedCell<PageDomState> state = base::SharedCell<PageDomState>::make(NodeRegistry{}, 800.0, 600.0);
  base::SharedCell<LayoutReadState> layout_read = base::SharedCell<LayoutReadState>::make(
      base::SharedCell<PageLocation>::make(), base::SharedCell<PageHistory>::make(HistoryEntry{}));
  base::SharedCell<MutationObserverState> observers = base::SharedCell<MutationObserverState>::make();

  Page() {
    // The page gets the same cells this struct holds. Without this wiring the helpers would have
    // nowhere to note layout changes or mutation records that the tests could see. The borrow ends
    // with the constructor.
    auto page = state.borrow_mut();
    page->layout_read = layout_read;
    page->mutation_observers = observers;
  }
  void observe(NodeId target, MutationRegistration registration) {
    // Registrations name their target as text, so the numeric id is converted here and whatever
    // target the caller gave is overwritten.
    registration.target = std::to_string(target);
    observers.borrow_mut()->registrations.push_back(std::move(registration));
  }
  std::vector<MutationRecordEntry> records(std::uint32_t observer) {
    auto held = observers.borrow_mut();
    // Taking the records empties the observer's list, so each call returns what was queued since
    // the last one. An observer without records gets an empty list, because the lookup creates the
    // entry.
    return std::move(held->pending[observer]);
  }
};

TEST(DomHelpers, LayoutRelevantAttributes) {
  // Names are compared without regard to case. aria- and data- names do not affect layout, except
  // those that begin with data-dnd-, which do.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"ARIA-label", false},
      {"Data-DND-Dragging", true},
      {"data-dnd-placeholder", true},
      {"data-x", false},
      {"title", false},
      {"CLASS", true},
      {"colspan", true},
      {"onclick", false},
  };
  for (const auto& [name, relevant] : cases) EXPECT_EQ(reflected_attribute_names(name), relevant) << name;
}

// Three outcomes are told apart. A size or flow property raises the epoch and forces a flush;
// transform, rotate and custom properties force a flush but leave the epoch; paint-only, empty and
// unknown names change neither.
TEST(DomHelpers, InlineStyleWritesMarkLayoutByWhatThePropertyDoes) {
  struct Case {
    std::string property;
    std::uint64_t epoch;  // after the write
    bool forced;
  };
  const std::vector<Case> cases = {
      {"transform", 0, true},      {" Rotate ", 0, true}, {"color", 0, false},      {"outline-color", 0, false},
      {"--gap", 0, true},          {"", 0, false},        {"box-shadow", 0, false}, {"width", 1, true},
      {"  MARGIN-left ", 1, true}, {"font", 1, true},     {"grid-area", 1, true},   {"flex", 1, true},
      {"unknown-thing", 0, false},
  };
  for (const Case& c : cases) {
    // Each case gets a new page, so the epoch starts from 0 and a leftover forced flag cannot hide
    // a missing one.
    Page page;
    // Names are trimmed and lowercased before the lookup: "  MARGIN-left " counts as margin-left
    // and gives epoch 1.
    note_style_property_change(*page.state.borrow_mut(), c.property);
    const auto state = page.layout_read.borrow();
    EXPECT_EQ(state->layout_epoch, c.epoch) << c.property;
    EXPECT_EQ(state->force_flush, c.forced) << c.property;
  }
}

TEST(DomHelpers, RootRulesFeedTheCustomPropertyMap) {
  Page page;
  auto state = page.state.borrow_mut();
  // The first rule sets --a to 1 through :root in its selector list, and its color is no custom
  // property. body is not the root, so --b is left out. HTML matches whatever its case and, coming
  // later, replaces the 1 with 3.
  add_shim_stylesheet(*state, ":root, .x{--a:1; color: red} body{--b:2} HTML{--a:3}");
  // Blank text is not stored, so the sheet count stays at 1 and the rule count at the 3 from the
  // first sheet.
  add_shim_stylesheet(*state, "   ");
  EXPECT_EQ(state->root_custom_properties, (std::map<std::string, std::string, std::less<>>{{"--a", "3"}}));
  EXPECT_EQ(state->style_sheet_texts.size(), 1u);
  EXPECT_EQ(state->shim_rules.size(), 3u);
}

TEST(DomHelpers, ScrollOffsetsClampToTheScrollableRange) {
  // The horizontal range is 250 - 100 = 150, so a request for 400 stops there. The content is 20
  // high in a box of 50, which leaves no vertical range, so 30 becomes 0.
  const LayoutRect box{.width = 100, .height = 50, .scroll_width = 250, .scroll_height = 20, .client_width = 100};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(clamp_scroll_position(box, 400, 30), (std::pair<float, float>{150, 0}));
  // NaN and negative requests both end at 0; a plain min and max chain could let the NaN through.
  EXPECT_EQ(clamp_scroll_position(box, nan, -5), (std::pair<float, float>{0, 0}));
  // A box whose own size is NaN has no usable range, so the offset is 0 on both axes.
  EXPECT_EQ(clamp_scroll_position(LayoutRect{.width = nan}, 10, 10), (std::pair<float, float>{0, 0}));
}

TEST(DomHelpers, RemovingTheFocusedSubtreeClearsTheFocus) {
  web::BuiltDocument built = build("<div id=a><p id=b><input id=c></p></div><span id=s>text</span>");
  const web::ViewDocument& doc = built.document;
  const NodeId a = by_id(doc, "a");
  const NodeId c = by_id(doc, "c");
  // A text node outside #a serves as the unrelated subtree, which also shows that the check
  // accepts nodes that are not elements.
  const NodeId text = doc.children(by_id(doc, "s")).front();
  Page page;
  auto state = page.state.borrow_mut();
  {
    // The inner block ends this mutable borrow before the helpers below open the same focus cell.
    auto focus = state->focus.borrow_mut();
    focus->focused = c;
    focus->text_entry = true;
  }

  // The question must be asked before the nodes are removed, while the tree can still answer it;
  // the result is then carried to the clearing step.
  const FocusInSubtree elsewhere = focused_node_in_subtree(*state, &doc, &built.form_controls, text);
  EXPECT_FALSE(elsewhere.inside);
  // Focus outside the removed subtree is left alone.
  clear_focus_after_removal(*state, &built.form_controls, elsewhere);
  EXPECT_TRUE(state->focus.borrow()->focused);

  // The focused input sits two levels below #a, and the answer names the input, not the removed
  // node.
  const FocusInSubtree ancestor = focused_node_in_subtree(*state, &doc, &built.form_controls, a);
  EXPECT_EQ(ancestor, (FocusInSubtree{.inside = true, .focused = c}));
  clear_focus_after_removal(*state, &built.form_controls, ancestor);
  EXPECT_FALSE(state->focus.borrow()->focused);
  EXPECT_FALSE(state->focus.borrow()->text_entry);

  // Without a focused node, the control being edited counts.
  std::ignore = built.form_controls.set_editing(c, false);
  // The focus was cleared above, so this answer can come only from the control being edited. The
  // subtree here is the control itself, which counts as inside.
  const FocusInSubtree editing = focused_node_in_subtree(*state, &doc, &built.form_controls, c);
  EXPECT_EQ(editing, (FocusInSubtree{.inside = true, .focused = c}));
  // Clearing also ends the edit, so no removed control stays marked as being edited.
  clear_focus_after_removal(*state, &built.form_controls, editing);
  EXPECT_EQ(built.form_controls.editing, std::nullopt);
}

// A move is reported as two records, the removal first, as script observers expect. The helper is
// handed the old and new parents and does not alter the document, so x can be moved three times
// here without any real change to the tree.
TEST(DomHelpers, AMoveQueuesARemovalThenAnInsertion) {
  web::BuiltDocument built = build("<div id=p><i id=x></i><b id=y></b></div><section id=q></section>");
  const web::ViewDocument& doc = built.document;
  const NodeId p = by_id(doc, "p");
  const NodeId q = by_id(doc, "q");
  const NodeId x = by_id(doc, "x");
  Page page;
  page.observe(p, {.child_list = true, .observer_id = 1});
  page.observe(q, {.child_list = true, .observer_id = 2});
  const std::string xs = std::to_string(x);

  // Within one parent both records go to the same observer: x appears once as removed and once as
  // added.
  queue_move_records(*page.state.borrow_mut(), &doc, p, p, x);
  const auto same = page.records(1);
  ASSERT_EQ(same.size(), 2u);
  EXPECT_EQ(same[0].removed_nodes, std::vector<std::string>{xs});
  EXPECT_TRUE(same[0].added_nodes.empty());
  EXPECT_EQ(same[1].added_nodes, std::vector<std::string>{xs});
  EXPECT_TRUE(same[1].removed_nodes.empty());

  // Between parents the pair is split: the observer of p sees the removal and the observer of q
  // the insertion. The earlier records were already taken, so the counts start from zero.
  queue_move_records(*page.state.borrow_mut(), &doc, p, q, x);
  EXPECT_EQ(page.records(1).size(), 1u);
  ASSERT_EQ(page.records(2).size(), 1u);

  // A node without an old parent produces an insertion and no removal.
  queue_move_records(*page.state.borrow_mut(), &doc, std::nullopt, q, x);
  EXPECT_TRUE(page.records(1).empty());
  EXPECT_EQ(page.records(2).size(), 1u);
}

TEST(DomHelpers, AnyAttributeWriteReachesItsObservers) {
  web::BuiltDocument built = build("<div id=p><i id=x></i></div>");
  const web::ViewDocument& doc = built.document;
  Page page;
  // This observer watches an ancestor with subtree set, so matching it requires the document to
  // lead from x up to p.
  page.observe(by_id(doc, "p"), {.attributes = true, .subtree = true, .observer_id = 1});
  // This one watches x itself but filters for style, so the class write below must pass it by.
  page.observe(by_id(doc, "x"),
               {.attribute_filter = std::vector<std::string>{"style"}, .attributes = true, .observer_id = 2});
  queue_attribute_change(*page.state.borrow_mut(), &doc, by_id(doc, "x"), "class");
  const auto records = page.records(1);
  // The count is asserted before the first record is indexed, because going past the end of an
  // empty list would be undefined behaviour.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].attribute_name, "class");
  EXPECT_EQ(records[0].kind, MutationRecordKind::Attributes);
  EXPECT_TRUE(page.records(2).empty());
}

TEST(DomHelpers, RulePaths) {
  // Each step is an index into the rules of the one before: "0/2" is the rule at index 2 inside
  // the rule at index 0.
  EXPECT_EQ(parse_rule_path("0/2"), (std::vector<std::size_t>{0, 2}));
  // A leading plus sign is accepted, while a minus is refused in the list below.
  EXPECT_EQ(parse_rule_path("+3"), (std::vector<std::size_t>{3}));
  // A blank path is valid and has no steps, though a space in front of a digit is an error.
  EXPECT_EQ(parse_rule_path("  "), std::vector<std::size_t>{});
  // An empty step, a letter, a sign, a stray space and a number too large for an index all fail
  // with the same text, which quotes the whole path. The large one must be refused, not wrapped
  // round to some other rule.
  for (const std::string bad : {"0//1", "1/a", "-1", "99999999999999999999999", " 1"}) {
    EXPECT_EQ(parse_rule_path(bad).error().message(), "Invalid stylesheet rule path " + bad) << bad;
  }
  EXPECT_EQ(hierarchy_error_text("appendChild", "4", "x"),
            "HierarchyRequestError: appendChild failed for parent=4 child=x");
}

// An id is resolved in order: a node of the document, attached or not, then the data layer's
// values, and last the number itself.
TEST(BridgeHelpers, DirtyTargetsFollowTheDocumentThenTheDataLayer) {
  web::BuiltDocument built = build("<div id=a></div>");
  web::ViewDocument& doc = built.document;
  const NodeId detached = doc.create_element("p");
  ViewBridgeState bridge;
  // Keys are view ids and values are data ids. Two views share row-1, the key x9 is not a number,
  // and the value 7 looks like a node id.
  bridge.data_layer_ids = {{"12", "row-1"}, {"15", "row-1"}, {"x9", "row-2"}, {"20", "7"}};
  EXPECT_EQ(dirty_targets_for_node_id(bridge, doc, std::to_string(by_id(doc, "a"))),
            std::vector<NodeId>{by_id(doc, "a")});
  EXPECT_EQ(dirty_targets_for_node_id(bridge, doc, std::to_string(detached)), std::vector<NodeId>{detached});
  // No node and no data entry has 42, so the number itself is marked.
  EXPECT_EQ(dirty_targets_for_node_id(bridge, doc, "42"), std::vector<NodeId>{42});
  // Here the data layer wins over the plain number: 7 is the data id of view 20.
  EXPECT_EQ(dirty_targets_for_node_id(bridge, doc, "7"), std::vector<NodeId>{20});
  // A data id shown in several places dirties all of them, here 12 and 15.
  EXPECT_EQ(dirty_targets_for_node_id(bridge, doc, "row-1"), (std::vector<NodeId>{12, 15}));
  // row-2 belongs to x9, which cannot be turned into a node id, so nothing is marked.
  EXPECT_TRUE(dirty_targets_for_node_id(bridge, doc, "row-2").empty());
  EXPECT_TRUE(dirty_targets_for_node_id(bridge, doc, "nothing").empty());

  // The sign is accepted and gives 8; the word on the next line is ignored and adds no entry.
  mark_dirty_id(bridge, "+8", "track_dirty_ops/AddNodes");
  mark_dirty_id(bridge, "eight", "track_dirty_ops/AddNodes");
  EXPECT_EQ(bridge.dirty_ids, std::set<NodeId>{8});
}

TEST(BridgeHelpers, ParentsAndAncestorsOfLiveAndDetachedIds) {
  web::BuiltDocument built = build("<div id=a><p id=b></p></div>");
  web::ViewDocument& doc = built.document;
  const NodeId root = doc.root;
  const NodeId b = by_id(doc, "b");
  EXPECT_TRUE(ancestors_for_string_id(doc, std::to_string(root)).empty());
  // The markup has no head; building the document supplies one, so the optional can be
  // dereferenced.
  const NodeId head = *find_child_with_tag(doc, root, "head");
  EXPECT_EQ(ancestors_for_string_id(doc, std::to_string(head)), std::vector<std::string>{std::to_string(root)});
  EXPECT_EQ(ancestors_for_string_id(doc, std::to_string(b)).size(), 3u);  // div, body, html
  // The argument is a node id in text form, not an HTML id attribute, so "b" finds nothing.
  EXPECT_TRUE(ancestors_for_string_id(doc, "b").empty());

  const NodeId detached_root = doc.create_element("ul");
  const NodeId item = doc.create_element("li");
  // Both nodes are outside the document, so their link can be found only by a lookup that also
  // covers detached trees.
  doc.link_detached_child(detached_root, item);
  // The direct parent is found even in a detached tree, while the ancestor list on the next line
  // is empty because that tree never reaches the document.
  EXPECT_EQ(parent_of_any(doc, std::to_string(item)), detached_root);
  EXPECT_TRUE(ancestors_for_string_id(doc, std::to_string(item)).empty());
  EXPECT_EQ(parent_of_any(doc, "li"), std::nullopt);

  // This walk includes its starting node: p, div, body and html make 4, one more than the list of
  // ancestors for the same node.
  AncestorIds walk(doc, b);
  std::vector<NodeId> seen;
  while (const auto id = walk.next()) seen.push_back(*id);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen.front(), b);
  EXPECT_EQ(seen.back(), root);
}

TEST(DomHelpers, TreeQueries) {
  web::BuiltDocument built = build("<div id=a><p id=b></p></div><p id=c></p>");
  const web::ViewDocument& doc = built.document;
  const NodeId body = *find_child_with_tag(doc, doc.root, "body");
  // A level's children are tested before a child's subtree: the body's own p wins over the one inside #a.
  EXPECT_EQ(find_child_with_tag(doc, doc.root, "p"), by_id(doc, "c"));
  // The same rule one level down: #b is a direct child of #a.
  EXPECT_EQ(find_child_with_tag(doc, by_id(doc, "a"), "p"), by_id(doc, "b"));
  // The starting node is not tested against the tag, so a p without children finds nothing.
  EXPECT_EQ(find_child_with_tag(doc, by_id(doc, "b"), "p"), std::nullopt);
  EXPECT_TRUE(is_root_or_body(&doc, "0"));
  EXPECT_TRUE(is_root_or_body(&doc, std::to_string(body)));
  EXPECT_FALSE(is_root_or_body(&doc, std::to_string(by_id(doc, "a"))));
  // Without a document the answer is no, even for an id that was just accepted as the body.
  EXPECT_FALSE(is_root_or_body(nullptr, std::to_string(body)));

  // Positions count from the root at 0 in document order, so #b inside the first div comes before
  // #c; an id that is not in the tree has no position.
  EXPECT_EQ(preorder_position(doc, doc.root), 0u);
  EXPECT_LT(*preorder_position(doc, by_id(doc, "b")), *preorder_position(doc, by_id(doc, "c")));
  EXPECT_EQ(preorder_position(doc, 999), std::nullopt);

  std::unordered_set<NodeId> visible;
  // An empty set means that visibility is not restricted, so #a counts as visible.
  EXPECT_TRUE(is_script_visible_id(visible, &doc, "a"));
  visible.insert(by_id(doc, "b"));
  // Adding one id turns the set into a list of what is allowed: #a is now hidden, #b is shown, and
  // an unknown id is hidden as well.
  EXPECT_FALSE(is_script_visible_id(visible, &doc, "a"));
  EXPECT_TRUE(is_script_visible_id(visible, &doc, "b"));
  EXPECT_FALSE(is_script_visible_id(visible, &doc, "missing"));
  // Without a document there is nothing to look the id up in, and it counts as visible even though
  // the set is not empty.
  EXPECT_TRUE(is_script_visible_id(visible, nullptr, "a"));
  EXPECT_EQ(child_ids(nullptr, doc.root), std::vector<NodeId>{});
}

// The families overlap: click belongs to both mouse and pointer events, wheel to mouse alone,
// pointerdown to pointer alone. Code that picks an event's class has to decide which family to ask
// first.
TEST(DomHelpers, EventFamilies) {
  EXPECT_TRUE(is_mouse_event_type("click") && is_pointer_event_type("click"));
  EXPECT_TRUE(is_mouse_event_type("wheel") && !is_pointer_event_type("wheel"));
  EXPECT_TRUE(is_pointer_event_type("lostpointercapture") && !is_mouse_event_type("pointerdown"));
  EXPECT_TRUE(is_touch_event_type("touchcancel") && is_drag_event_type("drop"));
  EXPECT_FALSE(is_drag_event_type("dragexit") || is_touch_event_type("click"));
}

TEST(DomHelpersTrace, FocusTraceLine) {
  // In this style the child process runs the test binary again, so the trace does not depend on
  // state or threads the parent already has.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The trace goes to stderr, which is what a death test matches against its pattern; the anchors
  // also fix the line's beginning and end. An absent id prints as None and a present one as
  // Some(7).
  EXPECT_EXIT(
      {
        setenv("MORVA_FOCUS_TRACE", "1", 1);
        write_focus_trace("__morva_el_focus/set", std::nullopt, 7, "JS element.focus()");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^\\[focus-trace\\] __morva_el_focus/set prev=None next=Some\\(7\\) "
      "JS element.focus\\(\\)\n$");
}

TEST(CssSupports, DeclarationsAnswerFromThePropertyParsers) {
  const web::PropertyRegistry& registry = web::shared_property_registry();
  // Names and values are accepted in any case and with outer spaces. A value with var() passes
  // because it cannot be judged before substitution. margin takes up to four lengths, so five
  // fail. A priority is refused here, though a condition allows one.
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {"display", "grid", true},
      {"display", "bogus", false},
      {"DISPLAY", " flex ", true},
      {"color", "rebeccapurple", true},
      {"color", "12px", false},
      {"margin", "1px 2px", true},
      {"margin", "1px 2px 3px 4px 5px", false},
      {"width", "var(--w)", true},
      {"width", "inherit", true},
      // What the cascade applies, and nothing after a length.
      {"width", "min-content", true},
      {"width", "10px 20px", false},
      {"top", "min(10%, 5px)", true},
      {"font", "small-caps 12px serif", true},
      {"--anything", "{}", true},
      {"not-a-property", "1", false},
      {"color", "", false},
      {"color", "red !important", false},
  };
  for (const auto& [property, value, expected] : cases) {
    EXPECT_EQ(css_supports_declaration(registry, property, value), expected) << property << ": " << value;
  }
}

TEST(CssSupports, ConditionsWithNotAndOr) {
  const web::PropertyRegistry& registry = web::shared_property_registry();
  // A bare declaration works without parentheses, and not works in any case. Mixing and with or on
  // one level is false, since the grouping would be ambiguous, while nesting them in parentheses
  // is accepted. Unclosed, unfinished and empty conditions are false and not errors.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"(display: grid)", true},
      {"display: grid", true},
      {"not (display: bogus)", true},
      {"NOT (display: grid)", false},
      {"(display: grid) and (color: red)", true},
      {"(display: grid) and (color: 12px)", false},
      {"(display: bogus) or (color: red)", true},
      {"(display: grid) and (color: red) or (width: 1px)", false},  // and/or mixed without parentheses
      {"((display: grid) or (display: bogus)) and (not (color: 1px))", true},
      {"selector(a > b)", true},
      {"(display: grid) and selector(.a:hover)", true},
      {"selector(a, b)", false},  // one complex selector, not a list
      {"selector(:bogus)", false},
      {"other(a)", false},
      {"(color: red !important)", true},  // a condition's declaration may carry a priority
      {"(color: red ! IMPORTANT)", true},
      {"(color: bogus !important)", false},
      {"(color: !important)", false},
      {"(display: grid", false},
      {"(display: grid) and", false},
      {"", false},
  };
  for (const auto& [condition, expected] : cases) {
    EXPECT_EQ(css_supports_condition(registry, condition), expected) << condition;
  }
}

TEST(DocumentCookies, HttpOnlyLinesAreRecognised) {
  // The attribute is matched in any case, and a value after it does not matter, as the next line
  // shows.
  EXPECT_TRUE(cookie_line_is_http_only("a=1; Path=/; HttpOnly"));
  EXPECT_TRUE(cookie_line_is_http_only("a=1;httponly=x"));
  // The first part of a line is the cookie's own pair, so a cookie that is merely named httponly
  // is an ordinary one.
  EXPECT_FALSE(cookie_line_is_http_only("httponly=1; path=/"));
  EXPECT_FALSE(cookie_line_is_http_only("a=1; Secure"));
}

TEST(CanvasSurfaces, VersionsFollowGenerationsAndResizes) {
  CanvasSurfaceRegistry registry;
  // The first binding creates the surface at version 0; no generation is given yet.
  const auto first = bind_canvas_surface(registry, "c1", 300, 150, false, std::nullopt);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->version, 0u);
  // Cached content is planted here so that the next steps can show when it is thrown away.
  registry.gpu_surfaces[first->surface_id] = GpuSurfaceRecord{.version = 0, .cached_content = "pixels"};

  // The same size, no reset and no generation leave the version as it was.
  EXPECT_EQ(bind_canvas_surface(registry, "c1", 300, 150, false, std::nullopt)->version, 0u);
  // Passing true raises the version by one and drops the cached content, which belonged to the old
  // pixels.
  EXPECT_EQ(bind_canvas_surface(registry, "c1", 300, 150, true, std::nullopt)->version, 1u);
  EXPECT_EQ(registry.gpu_surfaces[first->surface_id].cached_content, std::nullopt);
  // The first generation seen is just the starting point for later ones, so 5 does not move the
  // version.
  EXPECT_EQ(bind_canvas_surface(registry, "c1", 300, 150, false, 5)->version, 1u);
  // Generation 8 is three past 5, so the version goes from 1 to 4. The new size is taken over in
  // the same call.
  const auto advanced = bind_canvas_surface(registry, "c1", 640, 480, false, 8);
  EXPECT_EQ(advanced->version, 4u);
  EXPECT_EQ(advanced->width, 640u);
  // The surface record must carry the same version as the binding, or its user could not tell that
  // the content is out of date.
  EXPECT_EQ(registry.gpu_surfaces[first->surface_id].version, 4u);
  EXPECT_NE(bind_canvas_surface(registry, "c2", 1, 1, false, std::nullopt)->surface_id, first->surface_id);

  // Once the registry is disabled, even a canvas that was bound before gets no surface.
  registry.disabled = true;
  EXPECT_EQ(bind_canvas_surface(registry, "c1", 300, 150, false, std::nullopt), std::nullopt);
}

TEST(MediaPieces, SettingsEnvelopesAndSources) {
  // Leaving both settings out is valid and gives the default pair.
  EXPECT_EQ(image_data_settings(std::nullopt, std::nullopt), ImageDataSettings{});
  EXPECT_EQ(image_data_settings("display-p3", "rgba-float16"),
            (ImageDataSettings{.color_space = "display-p3", .pixel_format = PixelFormat::RgbaFloat16}));
  // An unknown color space or pixel format is refused, not replaced by the default; the message is
  // just the error's name.
  EXPECT_EQ(image_data_settings("adobe-rgb", std::nullopt).error().message(), "TypeError");
  EXPECT_EQ(image_data_settings(std::nullopt, "rgb8").error().message(), "TypeError");

  EXPECT_EQ(media_envelope(base::json::Json(3)).dump(), R"({"ok":true,"value":3})");
  // pendingPermission is reported as true for NotAllowedError, where the answer from the user may
  // still come.
  EXPECT_EQ(media_envelope(std::unexpected(MediaError{"NotAllowedError", "ask", true})).dump(),
            R"({"ok":false,"name":"NotAllowedError","message":"ask","pendingPermission":true})");
  // The same flag on another error is reported as false, so a script does not wait for a
  // permission that has nothing to do with the failure.
  EXPECT_EQ(media_envelope(std::unexpected(MediaError{"AbortError", "x", true}))["pendingPermission"], false);
  // An unknown duration is written as null, not 0, so a script can tell it from an empty medium.
  EXPECT_EQ(media_state_json(MediaElementState{.element_id = "4", .playback_state = "paused"}).dump(),
            R"({"elementId":"4","readyState":0.0,"playbackState":"paused","currentTime":0.0,"duration":null,)"
            R"("needsFrameInvalidation":false})");

  // The kind decides which other field is required: streamId for a stream, url for a url. Each
  // missing field has its own message below.
  EXPECT_EQ(parse_media_source(R"({"kind":"stream","streamId":"s1"})").value(), MediaSource{StreamMediaSource{"s1"}});
  EXPECT_EQ(parse_media_source(R"({"kind":"url","url":"a.mp4","mediaType":"audio"})").value(),
            MediaSource(UrlMediaSource{"a.mp4", MediaKind::Audio}));
  EXPECT_EQ(parse_media_source(R"({"kind":"stream"})").error().message(), "stream media source is missing streamId");
  EXPECT_EQ(parse_media_source(R"({"kind":"url"})").error().message(), "URL media source is missing url");
  EXPECT_EQ(parse_media_source(R"({"kind":"tape"})").error().message(), "unsupported media source kind");
  // Only the beginning is compared, because the rest of the message comes from the JSON parser.
  EXPECT_TRUE(parse_media_source("{").error().message().starts_with("invalid media source JSON: "));

  // A constraint counts as wanted when it is true or an object with details. The number 1 is
  // neither, so screen is not wanted, and neither is a key that is absent.
  const auto constraints = base::json::Json::parse(R"({"audio":true,"video":{"width":1},"screen":1})");
  EXPECT_TRUE(constraint_wants(constraints, "audio"));
  EXPECT_TRUE(constraint_wants(constraints, "video"));
  EXPECT_FALSE(constraint_wants(constraints, "screen"));
  EXPECT_FALSE(constraint_wants(constraints, "missing"));
}

}  // namespace
}  // namespace morva::js
