/*
 * Checks what a write to a page changes and which mutation records it leaves. The earlier tests
 * call the document directly and look at its live nodes, the arena of detached nodes, the id index
 * and the style sheet bodies; several document calls return their records for comparison. The
 * later tests write through a mutation layer that shares the document, form controls, paint table
 * and dirty set with the test, so a write shows up as pending notes and as repaint calls. Writes
 * to detached elements change data but leave no notes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "morva-web/dom/attribute_ingestion.h"
#include "morva-web/dom/build.h"
#include "morva-web/runtime/attribute_writes.h"
#include "morva-web/runtime/runtime_mutations.h"

namespace morva::web {
namespace {

using Ids = std::vector<NodeId>;

// A built page with its elements found by their id attribute.
struct Page {
  explicit Page(std::string_view html) : built(build_view_document(html, FetchedTexts{})) {}
  // Reads the index itself, so the answer follows id writes made during a test. The id must be
  // present at the time of the call.
  [[nodiscard]] NodeId by_id(const std::string& id) const { return built.document.id_index.at(id); }
  ViewDocument& document() { return built.document; }
  BuiltDocument built;
};

// Builds an expected record: the child sits in the kind, its parent is the target, and sub_kind
// tells an addition from a removal while the flags stay the same. The function shares its name
// with the namespace child_list; a name before :: is never looked up as a function, so
// child_list::kAdded still finds the constant.
MutationRecord child_list(std::uint32_t sub_kind, NodeId child, NodeId target) {
  return MutationRecord{
      .kind = {MutationKind::ChildList{sub_kind, child}}, .target = target, .flags = mutation_flags::kChildList};
}

// ---- Attributes ----

TEST(AttributeWritesTest, SettingAnAttributeRebuildsElementDataUnlessTheValueIsTheSame) {
  // The writes return true only when something changed, which is what callers can use to decide
  // whether there is anything to record.
  Page page(R"(<body><a id="link" href="/a">x</a></body>)");
  ViewDocument& document = page.document();
  const NodeId link = page.by_id("link");
  EXPECT_TRUE(document.set_attribute(link, "href", "/b"));
  EXPECT_EQ(document.node(link)->element_data->interaction.href, "/b");

  // Same value: false, and the element data (tampered with here) is not rebuilt.
  document.node(link)->element_data.make_mut().interaction.href = "stale";
  EXPECT_FALSE(document.set_attribute(link, "href", "/b"));
  EXPECT_EQ(document.node(link)->element_data->interaction.href, "stale");

  EXPECT_TRUE(document.remove_attribute(link, "href"));
  // A removed href is nullopt in the element data, not an empty string.
  EXPECT_EQ(document.node(link)->element_data->interaction.href, std::nullopt);
  // Removing what is no longer there is no change, so the second call answers false.
  EXPECT_FALSE(document.remove_attribute(link, "href"));
  EXPECT_EQ(document.attribute(link, "href"), std::nullopt);
  // An id that names no node is answered with false by both writes.
  EXPECT_FALSE(document.set_attribute(99999, "a", "b"));
  EXPECT_FALSE(document.remove_attribute(99999, "a"));
}

// The element data a write leaves equals the data built afresh from all the element's attributes, for every kind
// of element the data reads, in the document and outside it, whatever the name's case and whether another
// attribute of the same name in another case comes first.
TEST(AttributeWritesTest, EachWriteLeavesTheElementDataOfAllTheAttributes) {
  Page page(R"(<body id="b"></body>)");
  ViewDocument& document = page.document();
  const std::vector<std::string> tags = {"div",    "a",     "ol",    "table", "td",    "col",   "select",
                                         "option", "textarea", "button", "meter", "progress", "input", "img",
                                         "svg",    "canvas", "video", "span"};
  // Every name any element data reads, names none reads, and case variants.
  const std::vector<std::string> names = {
      "id", "class", "style", "data-morva-view-id", "data-morva-node-id", "align", "bgcolor", "fill", "stroke",
      "stroke-width", "onclick", "href", "start", "cellpadding", "cellspacing", "border", "width", "height", "colspan",
      "rowspan", "scope", "valign", "span", "name", "disabled", "value", "selected", "placeholder", "rows", "cols",
      "readonly", "type", "min", "max", "low", "high", "optimum", "checked", "size", "src", "alt", "srcset",
      "viewBox", "autoplay", "loop", "muted", "controls", "poster", "title", "data-x", "aria-label", "CLASS", "Style",
      "ID", "SRC", "Width"};
  // None of the values is "b", so the id writes below never take the body's entry in the index and
  // the lookup of the body keeps working for each tag.
  const std::vector<std::string> values = {"7", "checkbox", "a b", "data:image/svg+xml,<svg width='4' height='2'>"};
  for (const bool live : {false, true}) {
    for (const std::string& tag : tags) {
      const NodeId element = document.create_element(tag);
      // The fillers and a first class put other attributes ahead of the names written below, so
      // the element data is never rebuilt from a single attribute.
      for (int i = 0; i < 8; ++i) document.set_attribute(element, "data-field-" + std::to_string(i), "v");
      document.set_attribute(element, "class", "first");
      // Attached only after the first writes, so the live round also carries over attributes that
      // were set while the element was still detached.
      if (live) document.attach_child(page.by_id("b"), element);
      // Fetches the node again at each step instead of keeping a pointer across the writes. The
      // live flag picks the document or the arena as the place to look.
      const auto expect_rebuilt = [&](const std::string& step) {
        const ViewNode* in_document = document.node(element);
        const DetachedViewNode* held = document.detached_node(element);
        // A fatal assertion returns from this lambda only, before the pointer chosen by live is
        // read; the loops around it go on with the next step.
        ASSERT_EQ(in_document != nullptr, live) << tag;
        const ElementTag& element_tag = live ? in_document->tag : held->tag;
        const AttributeMap& attributes = live ? in_document->attributes : held->attributes;
        const auto& data = live ? in_document->element_data : held->element_data;
        ASSERT_TRUE(data) << tag << " " << step;
        // The reference result is a full build from the tag and all current attributes, so a write
        // that updates only part of the data must end up with exactly the same fields.
        EXPECT_TRUE(*data == element_data_from_attributes(element_tag, attributes))
            << tag << (live ? " in the document, " : " outside it, ") << step;
      };
      // Each name gets two neighbouring values, so the second write is a real change. For n = 3
      // these are the data URL, values[3], and then "7", values[4 % 4].
      for (std::size_t n = 0; n < names.size(); ++n) {
        const std::string& name = names[n];
        document.set_attribute(element, name, values[n % values.size()]);
        expect_rebuilt("set " + name);
        document.set_attribute(element, name, values[(n + 1) % values.size()]);
        expect_rebuilt("changed " + name);
      }
      // Removal runs in the same order, so class goes while CLASS is still set: the data must then
      // match a fresh build in which only the other spelling is left.
      for (const std::string& name : names) {
        document.remove_attribute(element, name);
        expect_rebuilt("removed " + name);
      }
    }
  }
}

// What other stages keep in the element data (a decoded image's size, a control's live value) outlives writes
// of attributes it does not come from; a write of the source rebuilds it.
TEST(AttributeWritesTest, AWriteChangesOnlyWhatComesFromItsAttribute) {
  Page page(R"(<body><img id="pic" src="a.png"><input id="field" value="start"><i class="x"></i><i class="x"></i></body>)");
  ViewDocument& document = page.document();
  // Equal elements may share one element data: a write changes only its own element's.
  const std::vector<NodeId> twins = document.node(document.parent(page.by_id("field")).value_or(0))->children;
  // The image, the input and the two i elements, so twins[2] and twins[3] are the equal pair. The
  // count must hold before the fixed indices are used.
  ASSERT_EQ(twins.size(), 4u);
  EXPECT_TRUE(document.set_attribute(twins[2], "class", "y"));
  EXPECT_EQ(document.node(twins[2])->element_data->class_, "y");
  EXPECT_EQ(document.node(twins[3])->element_data->class_, "x");
  const NodeId pic = page.by_id("pic");
  const IntrinsicSize decoded{7.0f, 5.0f, 1.4f};
  // Stands in for the decoder: the size is put straight into the element data, where no attribute
  // accounts for it.
  document.node(pic)->element_data.make_mut().intrinsic = decoded;
  EXPECT_TRUE(document.set_attribute(pic, "class", "wide"));
  EXPECT_TRUE(document.set_attribute(pic, "data-state", "shown"));
  EXPECT_EQ(document.node(pic)->element_data->class_, "wide");
  EXPECT_EQ(document.node(pic)->element_data->intrinsic, decoded);
  EXPECT_TRUE(document.set_attribute(pic, "src", "b.png"));
  EXPECT_EQ(document.node(pic)->element_data->url, "b.png");
  // The old size belonged to a.png, so the write of src clears it.
  EXPECT_EQ(document.node(pic)->element_data->intrinsic, std::nullopt);

  const NodeId field = page.by_id("field");
  // Plays the part of typing into the field: the live value is set apart from the value attribute.
  ASSERT_TRUE(document.reflect_live_value(field, "typed"));
  // The list includes the value attribute itself: it changes the default in the element data, yet
  // the typed text stays.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"style", "color: red"}, {"value", "default"}, {"id", "renamed"}}) {
    EXPECT_TRUE(document.set_attribute(field, name, value)) << name;
    EXPECT_EQ(document.node(field)->element_data->live_value, "typed") << name;
  }
  EXPECT_EQ(document.node(field)->element_data->value, "default");
  EXPECT_EQ(document.node(field)->element_data->inline_style, "color: red");
  EXPECT_EQ(document.node(field)->element_data->id, "renamed");
  // The id write goes through the same path as the others and still has to enter the new id in the
  // index.
  EXPECT_EQ(page.built.document.id_index.count("renamed"), 1u);
}

TEST(AttributeWritesTest, TheIdAttributeOfLiveElementsKeepsTheIndex) {
  Page page(R"(<body><p id="a">x</p></body>)");
  ViewDocument& document = page.document();
  const NodeId p = page.by_id("a");
  // One write does both halves of the index change: the entry for a goes and b points to the same
  // node.
  EXPECT_TRUE(document.set_attribute(p, "id", "b"));
  EXPECT_FALSE(document.id_index.contains("a"));
  EXPECT_EQ(document.id_index.at("b"), p);

  // An empty id removes the old entry and enters nothing.
  EXPECT_TRUE(document.set_attribute(p, "id", ""));
  EXPECT_FALSE(document.id_index.contains("b"));
  EXPECT_FALSE(document.id_index.contains(""));

  // "ID" is an ordinary attribute.
  EXPECT_TRUE(document.set_attribute(p, "ID", "upper"));
  EXPECT_FALSE(document.id_index.contains("upper"));
  // Both spellings are kept as separate attributes, so the lower-case id is still the empty string
  // written before.
  EXPECT_EQ(document.attribute(p, "ID"), "upper");
  EXPECT_EQ(document.attribute(p, "id"), "");

  // A detached element's attributes change its element data, never the index.
  const NodeId loose = document.create_element("div");
  EXPECT_TRUE(document.set_attribute(loose, "id", "free"));
  EXPECT_FALSE(document.id_index.contains("free"));
  EXPECT_EQ(document.detached_node(loose)->element_data->id, "free");
  EXPECT_EQ(document.attribute(loose, "id"), "free");
  // Removal in the arena rebuilds the element data as well: the id becomes nullopt.
  EXPECT_TRUE(document.remove_attribute(loose, "id"));
  EXPECT_EQ(document.detached_node(loose)->element_data->id, std::nullopt);
}

TEST(AttributeWritesTest, TwoElementsSharingAnIdKeepItWhenEitherLosesIt) {
  // An index entry holds one node for an id that two elements share, so both positions are tried
  // against each way of losing the id.
  enum class Change { DetachFirst, DetachSecond, ReIdFirst, ReIdSecond, RemoveIdFirst };
  for (Change change : {Change::DetachFirst, Change::DetachSecond, Change::ReIdFirst, Change::ReIdSecond,
                        Change::RemoveIdFirst}) {
    Page page(R"(<body><p class="one" id="x">1</p><p class="two" id="x">2</p></body>)");
    ViewDocument& document = page.document();
    // Found by tag, because a lookup by id can return only one of the two.
    const Ids both = document.elements_by_tag_name("p");
    ASSERT_EQ(both.size(), 2u);
    // Exactly one element changes in each round. The other still has the id x and must be the one
    // the index names afterwards.
    const bool first = change == Change::DetachFirst || change == Change::ReIdFirst ||
                       change == Change::RemoveIdFirst;
    const NodeId changed = first ? both[0] : both[1];
    const NodeId other = first ? both[1] : both[0];
    switch (change) {
      case Change::DetachFirst:
      case Change::DetachSecond:
        document.detach_child(changed);
        break;
      case Change::ReIdFirst:
      case Change::ReIdSecond:
        document.set_attribute(changed, "id", "y");
        break;
      case Change::RemoveIdFirst:
        document.remove_attribute(changed, "id");
        break;
    }
    // If the index named the changed element, the entry has to pass to the other; if it named the
    // other, it has to stay. Simply erasing x on a loss would fail here. The number printed is the
    // position of the case in the enum.
    EXPECT_EQ(document.id_index.at("x"), other) << static_cast<int>(change);
  }
}

// ---- Text ----

TEST(TextWritesTest, AnElementsChildrenGiveWayToOneNewTextNode) {
  Page page(R"(<body><div id="box">a<b>b<i>i</i></b><!--c--></div></body>)");
  ViewDocument& document = page.document();
  const NodeId box = page.by_id("box");
  const Ids old_children = document.node(box)->children;
  // The text a, the b element and the comment: a comment counts as a child and is replaced too.
  ASSERT_EQ(old_children.size(), 3u);
  // The b element's children are its text and the i element, so index 1 is the i, a node two
  // levels below the box.
  const NodeId italic = document.node(document.node(old_children[1])->children[1])->node_id;
  // Read before the write, so that the id of the text node about to be made can be foretold.
  const NodeId next = document.next_node_id;

  const TextContentWrite write = document.set_text_content(box, "new");
  EXPECT_EQ(write.text_node, next);
  EXPECT_EQ(document.node(box)->children, Ids{next});
  EXPECT_EQ(document.node(next)->kind, NodeKind::text_node("new"));
  EXPECT_EQ(document.node(next)->tag.as_str(), "#text");
  EXPECT_EQ(document.parent(next), box);
  // No script holds any of these four, so they leave the document and are not kept in the arena
  // either. The nested i goes with its parent.
  for (NodeId gone : {old_children[0], old_children[1], old_children[2], italic}) {
    EXPECT_FALSE(document.contains(gone)) << gone;
    EXPECT_FALSE(document.is_detached(gone)) << gone;
  }
  // The record targets the box and not the new text node. 0x140 is 320, the flags that writes of
  // src and colspan carry in the attribute table further down.
  const MutationRecord text_change{
      .kind = {MutationKind::TextChange{2}}, .target = box, .flags = 0x140};
  EXPECT_EQ(write.records, std::vector<MutationRecord>{text_change});

  // A text node's text is replaced in place.
  const TextContentWrite again = document.set_text_content(next, "newer");
  // Written to the text node itself, the text keeps its node id; only a write to the element makes
  // a new node.
  EXPECT_EQ(again.text_node, next);
  EXPECT_EQ(document.text_content(box), "newer");
}

TEST(TextWritesTest, ChildrenAScriptHoldsStayInTheArenaAndStyleElementsRecordTheirDetachment) {
  Page page(R"(<body><div id="box"><p id="kept"><b id="deep">b</b></p><style id="s">p{}</style><i id="gone"></i></div>
    </body>)");
  ViewDocument& document = page.document();
  const NodeId box = page.by_id("box");
  const NodeId kept = page.by_id("kept");
  const NodeId deep = page.by_id("deep");
  const NodeId style = page.by_id("s");
  const NodeId gone = page.by_id("gone");
  // A node deep in a subtree holds the whole subtree.
  document.note_handed_to_script(deep);
  EXPECT_TRUE(document.handed_to_script(deep));
  // The note marks only the node that was handed over. Its ancestors are found by searching their
  // subtrees, which is why the second question, about the subtree of kept, is answered with true.
  EXPECT_FALSE(document.handed_to_script(kept));
  EXPECT_TRUE(document.subtree_handed_to_script(kept));

  const TextContentWrite write = document.set_text_content(box, "t");
  // The style element's detachment is recorded before the change of text. The p and the i leave no
  // record of their own.
  ASSERT_EQ(write.records.size(), 2u);
  EXPECT_EQ(write.records[0], style_sheet_record("stylesheet-detach", style));
  EXPECT_EQ(write.records[1].kind, MutationKind{MutationKind::TextChange{2}});
  EXPECT_TRUE(document.is_detached(kept));
  // The kept subtree is cut off at its top and stays whole below: kept has no parent any more,
  // while deep is still its child.
  EXPECT_EQ(document.detached_parent(kept), std::nullopt);
  EXPECT_EQ(document.detached_parent(deep), kept);
  EXPECT_EQ(document.text_content(kept), "b");
  // Neither the style nor the i was handed out, so both are dropped. The detach record above only
  // names the style by its id.
  EXPECT_FALSE(document.is_detached(style));
  EXPECT_FALSE(document.is_detached(gone));
  // Being held does not keep an id in the index; only live elements are entered there.
  EXPECT_FALSE(document.id_index.contains("kept"));
  // A held node can be inserted again.
  EXPECT_TRUE(document.reparent_child(box, kept));
  // The new text t comes first and the b from the reinserted paragraph after it.
  EXPECT_EQ(document.text_content(box), "tb");
}

TEST(TextWritesTest, ADetachedElementKeepsOnlyTheNewTextChild) {
  // An empty document is enough, since everything in this test happens in the arena.
  ViewDocument document;
  const NodeId holder = document.create_element("div");
  const NodeId a = document.create_element("span");
  const NodeId b = document.create_element("span");
  document.link_detached_child(holder, a);
  document.link_detached_child(holder, b);
  const TextContentWrite write = document.set_text_content(holder, "t");
  // Fatal, because the lines below dereference the optional.
  ASSERT_TRUE(write.text_node.has_value());
  EXPECT_EQ(document.detached_node(holder)->children, Ids{*write.text_node});
  EXPECT_EQ(document.detached_parent(*write.text_node), holder);
  // No script was noted as holding the spans, so they are dropped from the arena. The ids kept in
  // this test do not count as holding them.
  EXPECT_FALSE(document.is_detached(a));
  EXPECT_FALSE(document.is_detached(b));
  EXPECT_EQ(document.text_content(holder), "t");
}

TEST(TextWritesTest, StyleTextRereadsTheSheet) {
  Page page(R"(<head><style id="s" media="print">p { color: red }</style></head><body><!--c--></body>)");
  ViewDocument& document = page.document();
  const NodeId style = page.by_id("s");
  const NodeId text = document.node(style)->children.at(0);

  const TextContentWrite inner = document.set_text_content(text, "a { color: blue }");
  // The text node was written, but the record names its style element, and no TextChange record is
  // added.
  EXPECT_EQ(inner.records, std::vector<MutationRecord>{style_sheet_record("stylesheet-text", style)});
  const StyleSheetBody& sheet = *document.style_sheet_body(style);
  EXPECT_EQ(sheet.body, "a { color: blue }");
  ASSERT_EQ(sheet.rules.size(), 1u);
  EXPECT_EQ(sheet.rules[0].selector_text, "a");
  // The media text survives the re-read because it comes from the attribute, not from the replaced
  // text.
  EXPECT_EQ(sheet.media, "print");

  const TextContentWrite whole = document.set_text_content(style, "");
  // Writing to the style element itself gives the same single record as writing to its text node.
  EXPECT_EQ(whole.records, std::vector<MutationRecord>{style_sheet_record("stylesheet-text", style)});
  // Empty text leaves the sheet without a body instead of with an empty string.
  EXPECT_FALSE(document.style_sheet_body(style)->body.has_value());

  // A comment takes the text as its data, in place, and nothing is laid out again.
  const NodeId body = document.elements_by_tag_name("body").at(0);
  const NodeId comment = document.node(body)->children.at(0);
  const TextContentWrite data = document.set_text_content(comment, "x");
  EXPECT_TRUE(data.records.empty());
  EXPECT_FALSE(data.text_node.has_value());
  EXPECT_EQ(document.node(comment)->kind, NodeKind::comment("x"));
  EXPECT_EQ(document.node(body)->children.at(0), comment);
  // An unknown node id gives a write with no text node.
  EXPECT_FALSE(document.set_text_content(424242, "x").text_node.has_value());
}

// ---- Tag searches ----

TEST(TagSearchTest, NamesMatchIgnoringAsciiCaseInTreeOrder) {
  Page page(R"(<body><div id="a"><div id="b"></div></div><p></p><div id="c"></div><x-Item></x-Item></body>)");
  ViewDocument& document = page.document();
  // Tree order puts a parent before its children: a, then b inside it, then c.
  EXPECT_EQ(document.elements_by_tag_name("DIV"), (Ids{page.by_id("a"), page.by_id("b"), page.by_id("c")}));
  EXPECT_EQ(document.elements_by_tag_name("X-ITEM").size(), 1u);
  // The star is no wildcard here but an ordinary name, which no element has yet.
  EXPECT_TRUE(document.elements_by_tag_name("*").empty());
  // The root takes part in the search itself, not just its descendants.
  EXPECT_EQ(document.elements_by_tag_name("html"), Ids{document.root});

  // An element literally named "*" is found by that name.
  const NodeId star = document.allocate_node_id();
  // Built by hand as an unknown tag and put into the arena first, from where attach_child moves it
  // into the document.
  document.insert_detached(DetachedViewNode{.node_id = star, .kind = NodeKind::element(),
                                            .tag = ElementTag::unknown("*")});
  document.attach_child(page.by_id("c"), star);
  EXPECT_EQ(document.elements_by_tag_name("*"), Ids{star});
}

// ---- Style-element bodies ----

TEST(StyleBodiesTest, RefreshReadsOnlyTheTextAndMedia) {
  Page page(R"(<head><style id="s" title="t" type="text/css" disabled media="screen"></style></head>)");
  ViewDocument& document = page.document();
  const NodeId style = page.by_id("s");
  // The sheet made while the page was built does carry the title, so its absence after the refresh
  // is the refresh's doing.
  EXPECT_EQ(document.style_sheet_body(style)->title, "t");
  // True says that the node is a style element; there is no text to read here.
  EXPECT_TRUE(document.refresh_style_element(style));
  const StyleSheetBody& sheet = *document.style_sheet_body(style);
  EXPECT_TRUE(sheet.rules.empty());
  EXPECT_FALSE(sheet.body.has_value());
  EXPECT_EQ(sheet.media, "screen");
  EXPECT_FALSE(sheet.title.has_value());
  EXPECT_FALSE(sheet.type_attr.has_value());
  // The disabled attribute is still on the element, yet the refreshed sheet is not disabled.
  EXPECT_FALSE(sheet.disabled);
  EXPECT_FALSE(document.is_constructed_sheet(style));

  // Not a style element: false, its sheet untouched.
  const NodeId head = document.elements_by_tag_name("head").at(0);
  // Gives the head a sheet with a recognisable mark, so that a refresh touching it would be
  // noticed.
  document.node(head)->style.emplace().constructed = true;
  EXPECT_FALSE(document.refresh_style_element(head));
  EXPECT_TRUE(document.is_constructed_sheet(head));
  EXPECT_FALSE(document.refresh_style_element(123456));
  EXPECT_EQ(document.style_sheet_body(123456), nullptr);

  // A detached style element is re-read in the arena.
  const NodeId loose = document.create_element("style");
  const NodeId text = document.allocate_node_id();
  document.insert_detached(DetachedViewNode{.node_id = text, .kind = NodeKind::text_node("b { x: y }")});
  // The text node must be in the arena before it is linked; the refresh then finds it as a child
  // of the style element.
  document.link_detached_child(loose, text);
  EXPECT_TRUE(document.refresh_style_element(loose));
  EXPECT_EQ(document.detached_node(loose)->style->body, "b { x: y }");
  EXPECT_EQ(document.style_sheet_body(loose)->rules.size(), 1u);
}

TEST(StyleBodiesTest, InsertionAndRemovalRecords) {
  Page page(R"(<head><style id="s">a{}</style></head><body id="b"></body>)");
  ViewDocument& document = page.document();
  const NodeId body = page.by_id("b");
  const NodeId wrapper = document.create_element("div");
  const NodeId style = document.create_element("style");
  document.link_detached_child(wrapper, style);
  EXPECT_TRUE(document.subtree_contains_style(wrapper));
  document.attach_child(body, wrapper);
  // Called once the wrapper is in the tree. The record names the root of the inserted subtree, not
  // the style element inside it.
  EXPECT_EQ(note_style_attach(document, body, wrapper),
            std::vector<MutationRecord>{style_sheet_record("stylesheet-attach", wrapper)});

  // A text child leaves a style element: the sheet is re-read; the text held no style element.
  const NodeId sheet_owner = page.by_id("s");
  const NodeId text = document.node(sheet_owner)->children.at(0);
  // Asked while the text is still in the document and passed on afterwards, so the later call need
  // not look into a subtree that has already left.
  const bool held = document.subtree_contains_style(text);
  EXPECT_FALSE(held);
  document.detach_child(text);
  EXPECT_EQ(note_style_text_change(document, sheet_owner, text, held),
            std::vector<MutationRecord>{style_sheet_record("stylesheet-text", sheet_owner)});
  // Its only text is gone, so the re-read sheet has no rules.
  EXPECT_TRUE(document.style_sheet_body(sheet_owner)->rules.empty());
}

TEST(StyleBodiesTest, RuleRecordsRebuildOnlyStyleRules) {
  const StyleSheetRule style_rule = build_style_rule_record("  p  ", "color: red");
  const StyleSheetRule edited = style_sheet_rule_record(style_rule, "margin:0");
  // The selector was given with spaces around it and is stored trimmed; the edit takes it over
  // unchanged.
  EXPECT_EQ(edited.selector_text, "p");
  EXPECT_EQ(edited.style_text, "margin: 0;");
  // Both texts are written out anew from the parsed declarations: margin:0 becomes "margin: 0;"
  // and is put between the braces after the selector.
  EXPECT_EQ(edited.css_text, "p { margin: 0; }");

  const StyleSheetRule media{.css_text = "@media print { p {} }",
                             .type_name = "media",
                             .condition_text = "print",
                             .rules = {style_rule}};
  // A media rule has no declarations of its own to replace, so the record comes back as it was,
  // nested rules included.
  EXPECT_EQ(style_sheet_rule_record(media, "color: blue"), media);
}

// ---- Insertion through the mutation layer ----

struct Layer {
  // Wires a mutation layer to cells the test can read as well. The paint builder is replaced by
  // one that notes the node id and reports success; it captures this, so a Layer must stay where
  // it was made.
  explicit Layer(std::string_view html)
      : document(build_view_document(html, FetchedTexts{}).document),
        controls(FormControlStates{}),
        paint(PaintTable{}),
        dirty(DirtySet{}),
        layer(document, controls, paint, dirty, std::make_shared<std::uint64_t>(1)) {
    controls.borrow_mut()->paint_builder = [this](ViewDocument&, PaintTable&, FormControlStates&, NodeId id) {
      painted.push_back(id);
      return true;
    };
  }
  [[nodiscard]] NodeId by_id(const std::string& id) const { return document.borrow()->id_index.at(id); }

  // The four cells have to be declared before the layer: members are initialised in the order of
  // declaration, and the layer is constructed from them.
  base::SharedCell<ViewDocument> document;
  base::SharedCell<FormControlStates> controls;
  base::SharedCell<PaintTable> paint;
  base::SharedCell<DirtySet> dirty;
  RuntimeMutationLayer layer;
  std::vector<NodeId> painted;
};

TEST(InsertChildTest, ADivHoldingAStyleInvalidatesTheWholeDocument) {
  Layer page(R"(<body id="b"></body>)");
  const NodeId body = page.by_id("b");
  NodeId div = 0;
  {
    // The mutable borrow ends with this block, before the layer is called on the same document
    // cell.
    auto document = page.document.borrow_mut();
    div = document->create_element("div");
    const NodeId style = document->create_element("style");
    document->link_detached_child(div, style);
    // The tree part alone, on a copy of the document.
    ViewDocument copy = *document;
    const auto [moved, records] = copy.insert_child_records(body, div);
    EXPECT_TRUE(moved);
    // The addition comes first, then the sheet's attachment, which names the div because that is
    // the root of what was inserted.
    EXPECT_EQ(records, (std::vector<MutationRecord>{child_list(child_list::kAdded, div, body),
                                                    style_sheet_record("stylesheet-attach", div)}));
  }
  EXPECT_TRUE(page.layer.insert_child(body, div));
  const auto dirty = page.dirty.borrow();
  // With the whole document invalid, no single note is left pending; only the flags tell that
  // there is work to do.
  EXPECT_TRUE(dirty->pending().empty());
  EXPECT_EQ(dirty->flags(), 0x81u);
  EXPECT_EQ(page.document.borrow()->parent(div), body);
}

TEST(InsertChildTest, MovesBetweenParentsRecordTheRemovalFirst) {
  Layer page(R"(<body><div id="from"><style id="s">a{}</style></div><div id="to"></div></body>)");
  const NodeId from = page.by_id("from");
  const NodeId to = page.by_id("to");
  const NodeId style = page.by_id("s");
  // Taken after the lookups, since by_id borrows the same cell. This test never calls the layer,
  // so the borrow can last to its end.
  auto document = page.document.borrow_mut();
  const auto [moved, records] = document->insert_child_records(to, style);
  EXPECT_TRUE(moved);
  // A move is a removal followed by an addition. Each half is followed by its own style sheet
  // record, first with the old parent as target and then with the new one.
  EXPECT_EQ(records, (std::vector<MutationRecord>{child_list(child_list::kRemoved, style, from),
                                                  style_sheet_record("stylesheet-detach", style),
                                                  child_list(child_list::kAdded, style, to),
                                                  style_sheet_record("stylesheet-attach", style)}));

  // Appending it to its own parent again: one addition, no removal.
  const auto [again, repeat] = document->insert_child_records(to, style);
  EXPECT_TRUE(again);
  // The attach record is repeated even though the style element never left its parent.
  EXPECT_EQ(repeat, (std::vector<MutationRecord>{child_list(child_list::kAdded, style, to),
                                                 style_sheet_record("stylesheet-attach", style)}));

  // Refused: under its own descendant. No records.
  const auto [refused, nothing] = document->insert_child_records(style, to);
  // By now style is a child of to, so this move would make a cycle.
  EXPECT_FALSE(refused);
  EXPECT_TRUE(nothing.empty());

  // Under a detached style element: its sheet is re-read, nothing is recorded.
  const NodeId loose = document->create_element("style");
  const NodeId text = document->allocate_node_id();
  document->insert_detached(DetachedViewNode{.node_id = text, .kind = NodeKind::text_node("i{}")});
  const auto [linked, quiet] = document->insert_child_records(loose, text);
  EXPECT_TRUE(linked);
  EXPECT_TRUE(quiet.empty());
  EXPECT_EQ(document->style_sheet_body(loose)->body, "i{}");
}

TEST(InsertChildTest, FormControlsInTheInsertedSubtreeAreRepainted) {
  Layer page(R"(<body id="b"><select id="sel"><option id="opt">o</option></select></body>)");
  const NodeId body = page.by_id("b");
  const NodeId option = page.by_id("opt");
  const NodeId select = page.by_id("sel");
  EXPECT_TRUE(page.layer.insert_child(body, option));
  // Moving an option out of its select repaints neither: the option is no control to be painted,
  // and the select itself was not inserted.
  EXPECT_TRUE(page.painted.empty());
  EXPECT_TRUE(page.layer.insert_child(select, option));
  EXPECT_TRUE(page.painted.empty());
  EXPECT_TRUE(page.layer.insert_child(body, select));
  // The select is painted once, as the inserted root, with nothing noted for the option inside it.
  EXPECT_EQ(page.painted, Ids{select});

  // Refused moves record nothing and repaint nothing.
  page.painted.clear();
  // The option went back into the select above, so the select would end up under its own
  // descendant.
  EXPECT_FALSE(page.layer.insert_child(option, select));
  EXPECT_TRUE(page.painted.empty());
}

TEST(InsertChildTest, InsertBeforeAndRemoveChildRecordTheirStyleSheets) {
  Layer page(R"(<body><div id="from"><style id="s">a{}</style></div><div id="to"><i id="i"></i></div></body>)");
  const NodeId from = page.by_id("from");
  const NodeId to = page.by_id("to");
  const NodeId style = page.by_id("s");
  const NodeId i = page.by_id("i");
  auto document = page.document.borrow_mut();
  const auto [moved, records] = document->insert_before_records(to, style, i);
  EXPECT_TRUE(moved);
  // The same four records as for a plain insertion; the position among the siblings shows only in
  // the list of children.
  EXPECT_EQ(records, (std::vector<MutationRecord>{child_list(child_list::kRemoved, style, from),
                                                  style_sheet_record("stylesheet-detach", style),
                                                  child_list(child_list::kAdded, style, to),
                                                  style_sheet_record("stylesheet-attach", style)}));
  EXPECT_EQ(document->children(to), (Ids{style, i}));

  const auto [removed, removal] = document->remove_child_records(to, style);
  EXPECT_TRUE(removed);
  EXPECT_EQ(removal, (std::vector<MutationRecord>{child_list(child_list::kRemoved, style, to),
                                                  style_sheet_record("stylesheet-detach", style)}));
  EXPECT_TRUE(document->is_detached(style));
  const auto [again, nothing] = document->remove_child_records(to, style);
  // The style is no longer a child of to, so a second removal is refused and records nothing.
  EXPECT_FALSE(again);
  EXPECT_TRUE(nothing.empty());

  // A text node entering and leaving a detached style element: its sheet is re-read, nothing is recorded.
  const NodeId text = document->allocate_node_id();
  document->insert_detached(DetachedViewNode{.node_id = text, .kind = NodeKind::text_node("b{}")});
  // The style element kept its text a{} while it was detached; this child is the reference node
  // for the insertion.
  const NodeId first = document->children(style).front();
  EXPECT_TRUE(document->insert_before_records(style, text, first).second.empty());
  // The body joins the text children in order, so the text inserted before a{} gives b{}a{}.
  EXPECT_EQ(document->style_sheet_body(style)->body, "b{}a{}");
  EXPECT_TRUE(document->remove_child_records(style, first).second.empty());
  EXPECT_EQ(document->style_sheet_body(style)->body, "b{}");
}

// ---- Attribute writes through the mutation layer ----

TEST(AttributeRecordTest, NamesAreClassifiedIntoRestyleMeasureOrRepaint) {
  // One row of the table: the attribute name and the two parts of the record that depend on it.
  struct Case {
    std::string_view name;
    bool marked;
    MutationFlags flags;
  };
  // Letter case matters for some names only. id, disabled and the data- and aria- prefixes count
  // in either case, and the bare "data-" is enough. The sizing names count only in lower case:
  // width gives 72 but Width 8, src gives 320 but SRC 16. As sums, 72 is 64 + 8 and 320 is 256 +
  // 64; marked is true in exactly the rows whose flags contain the 8.
  const Case cases[] = {
      {"", false, 16},          {"id", true, 8},         {"ID", true, 8},          {"Disabled", true, 8},
      {"data-state", true, 8},  {"ARIA-x", true, 8},     {"data-", true, 8},       {"data", false, 16},
      {"title", false, 16},     {"class", true, 8},      {"width", true, 72},      {"Width", true, 8},
      {"type", true, 72},       {"Type", true, 8},       {"href", true, 72},       {"src", false, 320},
      {"SRC", false, 16},       {"colspan", false, 320}, {"placeholder", false, 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MutationRecord record = attribute_mutation_record(7, c.name);
    // The name goes into the record as it was written, with its letter case unchanged.
    EXPECT_EQ(record, (MutationRecord{.kind = {MutationKind::Labelled{std::string(c.name), c.marked}},
                                      .target = 7,
                                      .flags = c.flags}));
  }
  // "open" in any case is a layout-affecting write of the display property, with no name.
  for (std::string_view open : {"open", "OPEN"}) {
    EXPECT_EQ(attribute_mutation_record(3, open),
              (MutationRecord{.kind = {MutationKind::StyleProperty{.property = 0, .layout = 1}},
                              .target = 3,
                              .flags = 8}));
  }
}

// The notes the page's dirty set holds, as records.
std::vector<MutationRecord> pending_records(const Layer& page) {
  // Copies the notes into the record type so that they can be compared with expected records.
  // Reading does not take them out of the set, so the notes of earlier steps in a test are still
  // listed later.
  std::vector<MutationRecord> records;
  for (const MutationNote& note : page.dirty.borrow()->pending()) {
    records.push_back(MutationRecord{.kind = note.kind, .target = note.node, .flags = note.flags});
  }
  return records;
}

TEST(AttributeWritesTest, CanvasSizeWritesBumpTheBackingRevisionEvenWhenUnchanged) {
  Layer page(R"(<body><canvas id="c" width="300"></canvas><div id="d"></div></body>)");
  const NodeId canvas = page.by_id("c");
  EXPECT_EQ(page.layer.canvas_backing_revision(canvas), 0u);

  // The same value: no change, but the backing is reset and repainted.
  EXPECT_FALSE(page.layer.set_attribute(canvas, "width", "300"));
  EXPECT_EQ(page.layer.canvas_backing_revision(canvas), 1u);
  EXPECT_EQ(pending_records(page), std::vector<MutationRecord>{canvas_repaint_record(canvas)});

  // A new height: the attribute record, then the repaint.
  EXPECT_TRUE(page.layer.set_attribute(canvas, "height", "50"));
  EXPECT_EQ(page.layer.canvas_backing_revision(canvas), 2u);
  // Three notes: the repaint left over from the first write, then the two from this one.
  EXPECT_EQ(pending_records(page),
            (std::vector<MutationRecord>{canvas_repaint_record(canvas), attribute_mutation_record(canvas, "height"),
                                         canvas_repaint_record(canvas)}));
  EXPECT_EQ(page.document.borrow()->attribute(canvas, "height"), "50");

  // Another letter case is another attribute: no revision.
  EXPECT_TRUE(page.layer.set_attribute(canvas, "Width", "10"));
  // Width is stored as a new attribute, but the canvas takes its size from the lower-case name, so
  // the revision stays at 2.
  EXPECT_EQ(page.layer.canvas_backing_revision(canvas), 2u);
  EXPECT_EQ(pending_records(page).back().flags, 8u);

  // Removal bumps only when the attribute was there, and adds no repaint record.
  (void)page.dirty.borrow_mut()->take_batch();
  page.dirty.borrow_mut()->clear();
  EXPECT_TRUE(page.layer.remove_attribute(canvas, "height"));
  // A real removal counts like a write: the revision goes from 2 to 3.
  EXPECT_EQ(page.layer.canvas_backing_revision(canvas), 3u);
  EXPECT_EQ(pending_records(page), std::vector<MutationRecord>{attribute_mutation_record(canvas, "height")});
  EXPECT_FALSE(page.layer.remove_attribute(canvas, "height"));
  EXPECT_EQ(page.layer.canvas_backing_revision(canvas), 3u);
  EXPECT_EQ(pending_records(page).size(), 1u);

  // A div's width is an ordinary sizing attribute.
  const NodeId div = page.by_id("d");
  EXPECT_TRUE(page.layer.set_attribute(div, "width", "4"));
  // The revision belongs to canvas elements; for a div it stays 0, although width is written in
  // the same way.
  EXPECT_EQ(page.layer.canvas_backing_revision(div), 0u);
  EXPECT_EQ(pending_records(page).back(), attribute_mutation_record(div, "width"));
  EXPECT_EQ(pending_records(page).back().flags, 72u);
}

TEST(AttributeWritesTest, TypeWritesRepaintTheControlAndUnchangedWritesRecordNothing) {
  Layer page(R"(<body><input id="i" type="text"><details id="d"></details></body>)");
  const NodeId input = page.by_id("i");
  // Unlike a canvas size, an unchanged type has no side effect: no repaint and no note.
  EXPECT_FALSE(page.layer.set_attribute(input, "type", "text"));
  EXPECT_TRUE(page.painted.empty());
  EXPECT_TRUE(pending_records(page).empty());

  EXPECT_TRUE(page.layer.set_attribute(input, "type", "checkbox"));
  EXPECT_EQ(page.painted, Ids{input});
  // TYPE is not the attribute that was set, so nothing is removed and nothing is painted; the next
  // line removes the real one.
  EXPECT_TRUE(page.layer.remove_attribute(input, "TYPE") == false);
  EXPECT_TRUE(page.layer.remove_attribute(input, "type"));
  // One entry for each real change: the switch to checkbox and the removal of the attribute.
  EXPECT_EQ(page.painted, (Ids{input, input}));

  const NodeId details = page.by_id("d");
  // The empty value is still a change, because the attribute was absent before.
  EXPECT_TRUE(page.layer.set_attribute(details, "open", ""));
  EXPECT_EQ(pending_records(page).back(), attribute_mutation_record(details, "open"));

  // Unknown nodes: nothing changes, nothing is recorded.
  const std::size_t before = pending_records(page).size();
  EXPECT_FALSE(page.layer.set_attribute(999999, "width", "1"));
  EXPECT_FALSE(page.layer.remove_attribute(999999, "width"));
  EXPECT_EQ(pending_records(page).size(), before);
}

TEST(AttributeWritesTest, ADetachedElementChangesWithoutNotesUntilItsInsertion) {
  Layer page(R"(<body><div id="d"></div></body>)");
  const NodeId live = page.by_id("d");
  const NodeId made = page.document.borrow_mut()->create_element("p");
  // True reports the change to the element; it does not mean that a note was made.
  EXPECT_TRUE(page.layer.set_attribute(made, "class", "hot"));
  EXPECT_EQ(page.document.borrow()->attribute(made, "class"), "hot");
  EXPECT_TRUE(pending_records(page).empty());

  // In the document it is the insertion that is noted; writes after it are noted as on any live element.
  ASSERT_TRUE(page.layer.insert_child(live, made));
  const std::vector<MutationRecord> inserted = pending_records(page);
  // One note, aimed at the parent. The class written earlier is not noted afterwards, since the
  // insertion already covers the new element.
  ASSERT_EQ(inserted.size(), 1u);
  EXPECT_EQ(inserted[0].target, live);
  EXPECT_TRUE(page.layer.set_attribute(made, "class", "cold"));
  EXPECT_EQ(pending_records(page).back(), attribute_mutation_record(made, "class"));
}

TEST(AttributeWritesTest, TagNamesOfLiveAndDetachedElements) {
  Layer page(R"(<body><x-item id="x">t</x-item></body>)");
  const NodeId custom = page.by_id("x");
  // Borrowed after the lookup, which needs the cell for itself; the call that creates an element
  // needs the mutable borrow.
  auto document = page.document.borrow_mut();
  EXPECT_EQ(document->tag_name(custom), "x-item");
  // A text node has no tag name, so the answer is nullopt, the same as for an unknown id.
  EXPECT_EQ(document->tag_name(document->node(custom)->children.at(0)), std::nullopt);
  // create_element folds the name, so a detached canvas made from CANVAS answers in lower case.
  EXPECT_EQ(document->tag_name(document->create_element("CANVAS")), "canvas");
  EXPECT_EQ(document->tag_name(123456), std::nullopt);
}

}  // namespace
}  // namespace morva::web
