/*
 * Drives `restyle_document` over small hand-written pages and compares styles, change lists and
 * child-list records with what the style stage or the whole pipeline produced. A typical test
 * builds a `ViewDocument`, edits attributes or child lists directly, restyles from chosen root
 * nodes, then reads the nodes' computed styles again. An edit by itself changes no style; the
 * restyle after it does. The compiled rules stay on the document between restyles, so the order of
 * calls, the full flag and the viewport decide whether they are reused. The last tests turn this
 * round: after the full pipeline, a full restyle must report no change at all.
 */
#include "morva-web/runtime/commit/restyle_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "morva-web/paint/interaction_styles.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/style/cascade/generated_content.h"
#include "morva-web/style/cascade/rule_matching.h"
#include "morva-web/style/cascade/style_stage.h"
#include "morva-web/style/cascade/style_table.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web {
namespace {

const testing::FixedAdvanceTextMeasurer kMeasurer;
// The numbers matter to the viewport-dependent cases: 2vw is 16px at this width, and a
// `min-height: 300px` query holds at this height.
constexpr Viewport kViewport{800.0f, 600.0f};

// Runs parsing and the style stage but no layout, so nothing that layout writes into styles is
// present; tests that need that go through `process_top_level_document` instead.
ViewDocument styled(std::string_view html) {
  ViewDocument document = build_view_document(html, FetchedTexts{}).document;
  run_style_stage(document, kViewport.width, kViewport.height);
  return document;
}

NodeId by_id(const ViewDocument& document, const std::string& id) { return document.id_index.at(id); }
// The reference points into the record the node holds at the time of the call. A restyle can give
// the node another record, so call this again after each restyle rather than keeping the result.
const css::ComputedStyle& style(const ViewDocument& document, const std::string& id) {
  return *document.node(by_id(document, id))->computed_style;
}

// A full restyle here stands for a batch that changed the sheets: the rules are compiled anew.
std::vector<StyleChange> restyle(ViewDocument& document, std::vector<NodeId> roots, bool full = false,
                                 Viewport viewport = kViewport) {
  PaintTable paint;
  RestyleRecord record;
  // The single `full` argument fills both flags of the pass. With `full` set, an empty root list
  // still restyles the whole document, which is how several tests call it.
  return restyle_document(document, paint, roots, full, full, viewport, record);
}

// The same for a document laid out with its paint records.
std::vector<StyleChange> restyle(ViewDocument& document, PaintTable& paint, std::vector<NodeId> roots) {
  // The record of generated children is dropped here; tests that check it call `restyle_document`
  // themselves with a record of their own.
  RestyleRecord record;
  return restyle_document(document, paint, roots, false, false, kViewport, record);
}

// Keeps the order in which the pass reported the changes, so comparing the result with a list also
// checks that parents come before their children.
std::vector<NodeId> changed_ids(const std::vector<StyleChange>& changes) {
  std::vector<NodeId> ids;
  for (const StyleChange& change : changes) ids.push_back(change.node);
  return ids;
}

// The names of the fields in which two styles differ.
std::string differing_fields(const css::ComputedStyle& a, const css::ComputedStyle& b) {
  std::string out;
// The field list macro expands this comparison once per member, so a field added to that list is
// compared and named here without further work.
#define MORVA_TEST_FIELD_DIFF(member, Type, init) \
  if (!(a.member == b.member)) out += std::string(out.empty() ? "" : ", ") + #member;
  MORVA_COMPUTED_STYLE_FIELDS(MORVA_TEST_FIELD_DIFF)
#undef MORVA_TEST_FIELD_DIFF
  return out;
}

// The names of the fields a difference holds.
std::string set_fields(const StyleDiff& diff) {
  std::string out;
// Tests whether the field is set, not what it holds: a field set to a value equal to the base
// style's would still be named.
#define MORVA_TEST_DIFF_FIELD(field, type, read) \
  if (diff.field) out += std::string(out.empty() ? "" : ", ") + #field;
  MORVA_WEB_STYLE_DIFF_FIELDS(MORVA_TEST_DIFF_FIELD)
#undef MORVA_TEST_DIFF_FIELD
  return out;
}

// Changes only the attribute. Styles and generated children stay as they were until a restyle
// whose roots take in the node.
void set_class(ViewDocument& document, NodeId id, std::string value) {
  document.node(id)->attributes.insert_or_assign("class", std::move(value));
}

const css::Color kRed = css::Color::rgba(255, 0, 0);
const css::Color kBlue = css::Color::rgba(0, 0, 255);
// CSS `green` is half-bright, 128 and not 255, so this must match the keyword used in the test
// sheets.
const css::Color kGreen = css::Color::rgba(0, 128, 0);

// ---- The rule set ----

TEST(RestyleRules, CandidateKeysComeFromTheSubjectCompound) {
  // The four rules are numbered 0 to 3 in source order, and those numbers are what the index
  // stores. Each rule is filed by its rightmost compound.
  ViewDocument document = styled(
      "<style>div.box{color:red} #main .x{color:red} .card{color:red} *{margin:0}</style>"
      "<div id=c class=Card>c</div>");
  const auto rules = collect_restyle_rules(document, kViewport);
  const RuleIndex& index = rules->sheet.rule_index;
  EXPECT_EQ(index.by_class.at("box"), std::vector<std::uint32_t>{0});
  // `div.box` offers both a tag and a class. It is filed under the class alone, so a lookup by tag
  // must not find it a second time.
  EXPECT_FALSE(index.by_tag.contains("div"));
  EXPECT_EQ(index.by_class.at("x"), std::vector<std::uint32_t>{1});
  // `#main` is only an ancestor condition of `#main .x`. Filing the rule there would offer it for
  // the wrong element.
  EXPECT_FALSE(index.by_id.contains("main"));
  EXPECT_EQ(index.universal, std::vector<std::uint32_t>{3});
  // Candidate lookup ignores ASCII case; selector matching then decides (class names are case-sensitive).
  const auto candidates = candidate_rule_indices(rules->sheet, ViewDocElement::at_rest(document, by_id(document, "c")));
  // Index 2 is `.card`, while the element's class is `Card`. Being a candidate does not mean that
  // the rule matches.
  EXPECT_NE(std::ranges::find(candidates, 2u), candidates.end());
}

TEST(RestyleRules, TakeEnabledSheetsInTreeOrderThenAdoptedWithTheirMedia) {
  ViewDocument document = styled(
      "<head><style id=first>p{color:red}</style><style id=second>p{color:blue}</style>"
      "<style disabled>p{color:green}</style><style id=narrow media='(max-width: 100px)'>p{color:green}</style></head>"
      "<p id=p style='' class=b>text</p>");
  // Both enabled sheets that apply have the same specificity, so the later one in the tree wins.
  // The narrow sheet's query fails at 800px, and the disabled sheet would have given green.
  EXPECT_EQ(style(document, "p").color, kBlue);
  // Move the later sheet (the larger node id) in front of the first: tree order, not id order, decides.
  const NodeId first = by_id(document, "first");
  const NodeId second = by_id(document, "second");
  std::vector<NodeId>& head = document.node(*document.parent(first))->children;
  // Swaps the two entries inside the same child list, so neither node's parent changes and both
  // ids stay valid.
  std::iter_swap(std::ranges::find(head, first), std::ranges::find(head, second));
  // The narrow sheet is listed although its media query does not match: this list is about enabled
  // sheets, and media is decided when rules are applied. The disabled one is absent.
  EXPECT_EQ(document.enabled_style_sheet_nodes(), (std::vector<NodeId>{second, first, by_id(document, "narrow")}));
  (void)restyle(document, {}, true);
  // The first sheet now stands last of the two, so red wins. The restyle is full because moving a
  // sheet calls for rules compiled anew.
  EXPECT_EQ(style(document, "p").color, kRed);
  // A fresh style stage agrees.
  run_style_stage(document, kViewport.width, kViewport.height);
  EXPECT_EQ(style(document, "p").color, kRed);
}

// The sheets' elements in tree order as the whole tree's walk finds them.
std::vector<NodeId> sheet_nodes_by_walk(const ViewDocument& document) {
  std::vector<NodeId> out;
  // A plain walk from the root, used as the yardstick for `enabled_style_sheet_nodes`, which must
  // give the same nodes in the same order.
  document.visit_live_subtree(document.root, true, [&](NodeId id, const ViewNode& node) {
    if (is_enabled_style_sheet_node(node)) out.push_back(id);
  });
  return out;
}

TEST(RestyleRules, SheetNodesAnywhereInTheTreeComeInTreeOrderAndOnlyFromTheTree) {
  FetchedTexts texts;
  texts.sheets.emplace("a.css", "p{color:red}");
  ViewDocument document = build_view_document(
      "<head><style id=h>p{color:red}</style><link id=l rel=stylesheet href=a.css>"
      "<link id=unfetched rel=stylesheet href=none.css></head>"
      "<body><div id=outer><p>x</p><div><style id=deep>p{color:blue}</style></div></div>"
      "<style id=late>p{color:green}</style><style id=off disabled>p{}</style></body>",
      texts).document;
  const auto id = [&](const std::string& name) { return by_id(document, name); };
  // The link whose text was never supplied still counts as an enabled sheet and keeps its place;
  // only `off` is left out.
  const std::vector<NodeId> expected{id("h"), id("l"), id("unfetched"), id("deep"), id("late")};
  EXPECT_EQ(document.enabled_style_sheet_nodes(), expected);
  // The latest sheet moved in front of the whole body (largest id, first in tree order after the head's), and a
  // nested one moved up beside the head's: positions, not ids, decide.
  ViewNode& body = *document.node(*document.parent(id("outer")));
  std::erase(body.children, id("late"));
  // The sheet stays a child of the body, so its parent needs no update. Only its position among
  // its siblings changes.
  body.children.insert(body.children.begin(), id("late"));
  // The parent has to be read before the node is moved, since it names the list the node must be
  // erased from.
  const NodeId deep_parent = *document.parent(id("deep"));
  std::erase(document.node(deep_parent)->children, id("deep"));
  ViewNode& head = *document.node(*document.parent(id("h")));
  head.children.insert(head.children.begin(), id("deep"));
  // This node does change parent, so the parent field must be set along with the child list. The
  // two are separate data and nothing here keeps them in step.
  document.node(id("deep"))->parent = head.node_id;
  const std::vector<NodeId> moved{id("deep"), id("h"), id("l"), id("unfetched"), id("late")};
  EXPECT_EQ(document.enabled_style_sheet_nodes(), moved);
  EXPECT_EQ(sheet_nodes_by_walk(document), moved);
  // A live sheet element that hangs from no node of the tree takes no part; one whose parent does not list it
  // is left to the walk, which does not reach it either.
  const NodeId loose = document.allocate_node_id();
  ViewNode& made = document.emplace_node(loose, document.node(id("h"))->kind, document.node(id("h"))->tag);
  // Takes over the kind, tag and style data of an existing sheet element, so only its missing
  // place in the tree can keep it out of the list.
  made.style = document.node(id("h"))->style;
  EXPECT_EQ(document.enabled_style_sheet_nodes(), moved);
  // Now the node points at the head, but the head's child list does not hold it. A lookup that
  // climbs parents alone would count it wrongly.
  made.parent = head.node_id;
  EXPECT_EQ(document.enabled_style_sheet_nodes(), moved);
  EXPECT_EQ(sheet_nodes_by_walk(document), moved);
  // Once listed it counts where it stands; taken out of the node map it no longer does.
  head.children.push_back(loose);
  // Appended to the head's children, the node comes after `unfetched` and still before `late`,
  // which is in the body, although its id is the newest.
  const std::vector<NodeId> with_loose{id("deep"), id("h"), id("l"), id("unfetched"), loose, id("late")};
  EXPECT_EQ(document.enabled_style_sheet_nodes(), with_loose);
  EXPECT_EQ(sheet_nodes_by_walk(document), with_loose);
  // Taken out of the child list first, so that the head does not keep the id of a node that is
  // gone from the map.
  std::erase(head.children, loose);
  ASSERT_TRUE(document.erase_live_node(loose));
  EXPECT_EQ(document.enabled_style_sheet_nodes(), moved);

  // Many sheets among many siblings (where finding each one's place costs more than a walk): still in tree order.
  std::string many = "<body>";
  // Gives 160 siblings, 80 of them sheets, to reach the case where the places are not looked up
  // one by one.
  for (int i = 0; i < 80; ++i) many += "<div></div><style>p{}</style>";
  ViewDocument crowded = build_view_document(many, FetchedTexts{}).document;
  ViewNode& crowded_body = *crowded.node(*crowded.parent(crowded.live_elements(TagKind::Style).front()));
  // After the reversal the ids run against tree order, so a result sorted by id would come out
  // exactly backwards.
  std::ranges::reverse(crowded_body.children);
  const std::vector<NodeId> walked = sheet_nodes_by_walk(crowded);
  // Checks the walk itself first: two empty lists would compare equal below and prove nothing.
  EXPECT_EQ(walked.size(), 80u);
  EXPECT_EQ(crowded.enabled_style_sheet_nodes(), walked);
}

TEST(RestyleRules, NestedMediaSeesTheRealViewportHeightAndStyleAttributesBeatRules) {
  ViewDocument document = styled(
      "<style>#a.b{color:red} p{background-color:red; @media (min-height: 300px){background-color:blue}}</style>"
      "<p id=a class=b style='color:green'>x</p>");
  (void)restyle(document, {by_id(document, "a")});
  // `#a.b` is the strongest selector here, yet the style attribute's green must win over its red.
  EXPECT_EQ(style(document, "a").color, kGreen);
  // The nested block applies because 600 is at least 300, and it comes after the paragraph's own
  // red, so blue wins.
  EXPECT_EQ(style(document, "a").background_color, kBlue);
  (void)restyle(document, {by_id(document, "a")}, false, Viewport{800.0f, 200.0f});
  // At a height of 200 the query fails and the outer declaration shows through. The restyle is not
  // a full one: the changed viewport alone must be enough to have the query judged again.
  EXPECT_EQ(style(document, "a").background_color, kRed);
}

TEST(RestyleRules, AreKeptAcrossRestylesUntilAFullRestyleOrANewViewport) {
  ViewDocument document = styled("<style>p{color:red}</style><p id=p>x</p>");
  const NodeId p = by_id(document, "p");
  (void)restyle(document, {p});
  const auto kept = document.restyle_rules;
  ASSERT_NE(kept, nullptr);
  (void)restyle(document, {p});
  // The comparison is of identity, not content: the second restyle must use the same compiled rule
  // set, not an equal one built again.
  EXPECT_EQ(document.restyle_rules, kept);
  (void)restyle(document, {p}, false, Viewport{400.0f, 300.0f});
  // Only the viewport differs from the calls before, and that alone replaces the rules.
  EXPECT_NE(document.restyle_rules, kept);
  const auto resized = document.restyle_rules;
  (void)restyle(document, {}, true, Viewport{400.0f, 300.0f});
  // Here the viewport is the same as in the call before, so it is the full flag that forces the
  // new rule set.
  EXPECT_NE(document.restyle_rules, resized);
}

// ---- The pass ----

TEST(RestylePass, RecordsOnlyTheNodesWhoseStyleChangedWithSharedRecords) {
  ViewDocument document = styled("<style>.on{color:red}</style><div id=d><span id=s>a</span></div><p id=p>b</p>");
  const NodeId d = by_id(document, "d");
  // Visiting nodes is not reporting them: with no edit made, the pass must resolve each node to an
  // equal style and list nothing.
  EXPECT_TRUE(restyle(document, {d}).empty()) << "nothing changed";
  set_class(document, d, "on");
  const std::vector<StyleChange> changes = restyle(document, {d});
  // The div, the span (inherits the colour) and the text inside it; the paragraph is outside the root.
  const NodeId s = by_id(document, "s");
  const NodeId text = document.node(s)->children.front();
  EXPECT_EQ(changed_ids(changes), (std::vector<NodeId>{d, s, text}));
  EXPECT_EQ(changes.front().new_style->color, kRed);
  EXPECT_NE(changes.front().old_style->color, kRed);
  // The change holds the record that the node itself now uses, not a copy of it.
  EXPECT_TRUE(changes.front().new_style.shares_record_with(document.node(d)->computed_style));
}

TEST(RestylePass, RemIsTheRootsFontSizeAndTheRootsOwnRemTheInitialOne) {
  ViewDocument document = styled(
      "<style>html{font-size:20px} html.big{font-size:2rem} div{width:10rem;height:calc(1rem + 2px)}"
      "p{font-size:0.5rem;margin:1rem}</style><div id=d></div><p id=p>x</p>");
  // With a root of 20 the expected values are a width of 200, a height of 22, and for the
  // paragraph a font size of 10 and a margin of 20. The margin shows that rem ignores the
  // paragraph's own smaller font.
  const auto check = [&](float root, const char* when) {
    EXPECT_FLOAT_EQ(document.node(document.root)->computed_style->font.size, root) << when;
    EXPECT_EQ(style(document, "d").width, css::LengthPercentageAuto::px(10 * root)) << when;
    EXPECT_EQ(style(document, "d").height, css::LengthPercentageAuto::px(root + 2)) << when;
    EXPECT_FLOAT_EQ(style(document, "p").font.size, root / 2) << when;
    EXPECT_EQ(style(document, "p").margin.top, css::LengthPercentageAuto::px(root)) << when;
  };
  check(20, "styled");
  // A restyle below the root reads the root's size as it stands.
  EXPECT_TRUE(restyle(document, {by_id(document, "d")}).empty());
  check(20, "a subtree restyled");
  set_class(document, document.root, "big");
  (void)restyle(document, {document.root});
  // On the root, 2rem is taken from the initial 16 and gives 32. Taken from the 20 that the root
  // had before, it would give 40. The other lengths then follow, for example a width of 320.
  check(32, "the root's 2rem is twice the initial size");
}

// A class toggled off and on again gives the element, its child and their text the very records they had with
// it, and still lists their changes; rules compiled anew (here for a new viewport) resolve afresh.
TEST(RestylePass, AStyleComingBackTakesTheRecordItHadUntilTheRulesAreCompiledAgain) {
  ViewDocument document =
      styled("<style>.on{color:red;font-size:2vw}</style><div id=d><span id=s style='padding:1px'>a</span></div>");
  const NodeId d = by_id(document, "d");
  const NodeId s = by_id(document, "s");
  const NodeId text = document.node(s)->children.front();
  // Collects shared handles, not copies of the values, so that the comparison further down can
  // tell the same record from an equal one.
  const auto records = [&] {
    std::vector<css::SharedStyle> out;
    for (const NodeId id : {d, s, text}) out.push_back(document.node(id)->computed_style);
    return out;
  };
  set_class(document, d, "on");
  (void)restyle(document, {d});
  const std::vector<css::SharedStyle> on = records();
  set_class(document, d, "");
  (void)restyle(document, {d});
  const std::vector<css::SharedStyle> off = records();
  set_class(document, d, "on");
  // Reusing a record must not hide the change: all three nodes differ from their state just
  // before, so all three are reported.
  EXPECT_EQ(changed_ids(restyle(document, {d})), (std::vector<NodeId>{d, s, text}));
  const std::vector<css::SharedStyle> again = records();
  for (std::size_t i = 0; i < again.size(); ++i) {
    EXPECT_TRUE(again[i].shares_record_with(on[i])) << "#" << i;
    // Guards against a `shares_record_with` result that would hold for any two records: the styles
    // without the class must be different ones.
    EXPECT_FALSE(again[i].shares_record_with(off[i])) << "#" << i;
  }
  EXPECT_EQ(again[2]->color, kRed);
  EXPECT_EQ(again[2]->font.size, 16.0f);

  (void)restyle(document, {d}, false, Viewport{400.0f, 300.0f});
  // 2vw of 400 is 8. The class has not changed, so a record kept from the old rules would still
  // say 16.
  EXPECT_EQ(style(document, "d").font.size, 8.0f);
  EXPECT_EQ(document.node(text)->computed_style->font.size, 8.0f);
}

TEST(RestylePass, ReachesEachNodeOnceWhenRootsNest) {
  ViewDocument document = styled("<style>.on *{color:red}</style><div id=d><p id=p>x</p></div>");
  const NodeId d = by_id(document, "d");
  set_class(document, d, "on");
  // The paragraph is named as a root and also lies below the other root. Handled twice, it would
  // appear twice in the changes.
  const std::vector<StyleChange> changes = restyle(document, {d, by_id(document, "p")});
  const std::vector<NodeId> ids = changed_ids(changes);
  EXPECT_EQ(std::ranges::count(ids, by_id(document, "p")), 1);
}

TEST(RestylePass, SiblingAndHasRulesWidenTheRoots) {
  ViewDocument siblings = styled("<style>.a + li{color:red}</style><ul><li id=one>1</li><li id=two>2</li></ul>");
  set_class(siblings, by_id(siblings, "one"), "a");
  (void)restyle(siblings, {by_id(siblings, "one")});
  // The restyled root is the first item, but the element whose style changes is its sibling,
  // outside that root's subtree. The pass has to widen the root because of the `+` rule.
  EXPECT_EQ(style(siblings, "two").color, kRed);

  ViewDocument has =
      styled("<style>section:has(.on){color:red}</style><section id=s><div><i id=i>x</i></div></section>");
  set_class(has, by_id(has, "i"), "on");
  (void)restyle(has, {by_id(has, "i")});
  // Here the effect runs upwards: the class is set on the innermost element and the section two
  // levels above it changes colour.
  EXPECT_EQ(style(has, "s").color, kRed);
}

TEST(RestylePass, ExplicitBorderColoursStayAndUndeclaredOnesFollowTheText) {
  ViewDocument document = styled(
      "<style>.c{color:blue}</style><div id=black style='border:1px solid black'>a</div>"
      "<div id=plain style='border:1px solid'>b</div><input id=in style='border:1px solid black'>");
  // All three classes are set before one full restyle, which is given no roots.
  for (const char* id : {"black", "plain", "in"}) set_class(document, by_id(document, id), "c");
  (void)restyle(document, {}, true);
  // The text turns blue, but a border colour that was declared must not follow it, even though the
  // declared colour is a plain black.
  EXPECT_EQ(style(document, "black").border.top.color, css::Color::black());
  EXPECT_EQ(style(document, "black").border.left.color, css::Color::black());
  // With no colour in the declaration, the border takes the element's text colour, so it must move
  // to the new blue.
  EXPECT_EQ(style(document, "plain").border.top.color, kBlue);
  EXPECT_EQ(style(document, "in").border.top.color, css::Color::black());
}

TEST(RestylePass, DecorationsReachTextThroughTheRootsAncestors) {
  ViewDocument document = styled(
      "<span style='text-decoration:underline'><b id=b>u</b><span style='display:inline-block'><i id=i>n</i>"
      "</span></span>");
  const NodeId underlined = document.node(by_id(document, "b"))->children.front();
  const NodeId plain = document.node(by_id(document, "i"))->children.front();
  // An inline-block does not take on the underline of the box around it, so nothing is carried to
  // the text inside.
  EXPECT_EQ(propagated_decoration(document, plain), kNoDecorationCarry);
  EXPECT_NE(propagated_decoration(document, underlined), kNoDecorationCarry);
  // Styles wiped by hand come back from the restyle of the text nodes alone.
  for (const NodeId id : {underlined, plain}) document.node(id)->computed_style = css::SharedStyle();
  (void)restyle(document, {underlined, plain});
  // Only text nodes were given as roots, so the underline, declared two levels up on the outer
  // span, has to be gathered from the ancestors that this restyle does not visit as roots.
  EXPECT_EQ(document.node(underlined)->computed_style->text.decoration, css::TextDecorationLine::Underline);
  EXPECT_EQ(document.node(plain)->computed_style->text.decoration, css::TextDecorationLine::None);
}

// ---- Interaction styles and generated content ----

TEST(RestylePass, InteractionDiffsHoldWhatTheStateChanges) {
  ViewDocument document = styled(
      "<style>.x:hover{color:red} .menu:hover .item{color:blue}</style>"
      "<div id=x class=x>a</div><div class=menu><p><span id=item class=item>b</span></p></div>");
  (void)restyle(document, {}, true);
  const InteractionRules* x = style_table(std::as_const(document)).interaction_rules(by_id(document, "x"));
  ASSERT_NE(x, nullptr);
  // The whole difference is compared, so any further field the hover state wrongly sets fails the
  // test, and the message names it.
  StyleDiff only_color;
  only_color.color = kRed;
  EXPECT_EQ(x->hover, only_color) << set_fields(*x->hover);
  const InteractionRules* item = style_table(std::as_const(document)).interaction_rules(by_id(document, "item"));
  ASSERT_NE(item, nullptr);
  // `.menu:hover .item` depends on an ancestor being hovered, so the item has no hover difference
  // of its own.
  EXPECT_FALSE(item->hover.has_value());
  // Hovering the parent (level 1) hovers the .menu grandparent (level 2) too: one entry up to level 2; body
  // and html hovered alone change nothing.
  StyleDiff blue;
  blue.color = kBlue;
  const std::vector<std::pair<std::uint16_t, StyleDiff>> expected{{2, blue}};
  EXPECT_EQ(item->ancestor_hover, expected);
  // A node that no longer has interaction rules loses them.
  set_class(document, by_id(document, "x"), "");
  (void)restyle(document, {by_id(document, "x")});
  // The table entry must go away altogether, not stay behind as an empty one.
  EXPECT_EQ(style_table(std::as_const(document)).interaction_rules(by_id(document, "x")), nullptr);

  // What hovering the paragraph and the menu makes active: the item's entry, until a restyle takes it away.
  const NodeId span = by_id(document, "item");
  const NodeId paragraph = *document.parent(span);
  // Listed from the inside out: the paragraph is level 1 and the menu level 2, seen from the item.
  // Neither is the item itself.
  const std::vector<NodeId> hovered{paragraph, *document.parent(paragraph)};
  const std::vector<std::pair<NodeId, StyleDiff>> active{{span, blue}};
  EXPECT_EQ(collect_ancestor_hover_diffs(document, hovered), active);
  set_class(document, span, "");
  (void)restyle(document, {span});
  EXPECT_TRUE(collect_ancestor_hover_diffs(document, hovered).empty());
  set_class(document, span, "item");
  (void)restyle(document, {span});
  // Setting the class back brings the entry back, so removing it earlier did not lose the item for
  // good.
  EXPECT_EQ(collect_ancestor_hover_diffs(document, hovered), active);
}

TEST(RestylePass, GeneratedContentIsReusedAndDropped) {
  ViewDocument document = styled("<style>p::before{content:\"\"} .none::before{content:none}</style><p id=p>x</p>");
  const NodeId p = by_id(document, "p");
  const std::vector<NodeId> first = generated_children(document, p, "before");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(document.node(first.front())->kind.text, "");
  EXPECT_EQ(document.node(p)->children.front(), first.front());
  // Noted before the two restyles. If either made a new generated node, even one that was then
  // thrown away, this counter would have moved.
  const NodeId next_id = document.next_node_id;
  (void)restyle(document, {}, true);
  (void)restyle(document, {p});
  EXPECT_EQ(generated_children(document, p, "before"), first);
  EXPECT_EQ(document.next_node_id, next_id) << "no ids used up";
  set_class(document, p, "none");
  // Taken before the restyle, because the node is erased by it and its last record could not be
  // read afterwards.
  const css::SharedStyle last = document.node(first.front())->computed_style;
  RestyleRecord record;
  PaintTable paint;
  const std::vector<StyleChange> changes =
      restyle_document(document, paint, std::vector<NodeId>{p}, false, false, kViewport, record);
  EXPECT_TRUE(generated_children(document, p, "before").empty());
  EXPECT_FALSE(document.contains(first.front()));
  // The dropped node is a change against the default record, and a child-list change of its element.
  const auto dropped = std::ranges::find(changes, first.front(), &StyleChange::node);
  // Stops the test here if the dropped node is not reported, since the next lines read through the
  // iterator.
  ASSERT_NE(dropped, changes.end());
  EXPECT_EQ(dropped->old_style.get(), last.get());
  EXPECT_EQ(*dropped->new_style, css::ComputedStyle());
  ASSERT_TRUE(record.generated.contains(p));
  EXPECT_EQ(record.generated.at(p),
            (std::vector<StructuralChange>{{.kind = child_list::kRemoved, .a = first.front()}}));
}

TEST(RestylePass, GeneratedChildrenMadeOrRewrittenAreChildListChanges) {
  ViewDocument document = styled("<style>.on::after{content:attr(data-n)}</style><p id=p data-n=a>x</p>");
  const NodeId p = by_id(document, "p");
  set_class(document, p, "on");
  PaintTable paint;
  // Each step gets a fresh record, so what it holds afterwards comes from that one call.
  RestyleRecord made;
  (void)restyle_document(document, paint, std::vector<NodeId>{p}, false, false, kViewport, made);
  const std::vector<NodeId> after = generated_children(document, p, "after");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(made.generated.at(p), (std::vector<StructuralChange>{{.kind = child_list::kAdded, .a = after.front()}}));

  // The class stays as it is; only the attribute that `attr(data-n)` reads changes, and that must
  // be enough to rewrite the text.
  document.node(p)->attributes.insert_or_assign("data-n", "bb");
  RestyleRecord rewritten;
  (void)restyle_document(document, paint, std::vector<NodeId>{p}, false, false, kViewport, rewritten);
  // The same node is kept and its text replaced, so the child list change names the kept node
  // instead of a removal and an addition.
  EXPECT_EQ(generated_children(document, p, "after"), after);
  EXPECT_EQ(document.node(after.front())->kind.text, "bb");
  EXPECT_EQ(rewritten.generated.at(p),
            (std::vector<StructuralChange>{{.kind = child_list::kChildrenChanged, .a = after.front()}}));

  RestyleRecord unchanged;
  (void)restyle_document(document, paint, std::vector<NodeId>{p}, false, false, kViewport, unchanged);
  // A restyle with nothing edited in between must not create even an empty entry for the
  // paragraph.
  EXPECT_TRUE(unchanged.generated.empty());
}

// What layout writes into styles after the style stage comes back from a restyle: the gradient of text
// under `background-clip: text`, and an image's ratio once its natural size is known.
TEST(RestylePass, KeepsWhatLayoutWroteIntoStyles) {
  // The whole pipeline is needed here, since the values under test are written by layout and not
  // by the style stage.
  DocumentPipelineOutput built = process_top_level_document(
      "<style>.g{background-image:linear-gradient(red,blue);background-clip:text}</style>"
      "<p id=p class=g>text<span id=s>more</span></p><img id=i src=a.png width=100>",
      FetchedTexts{}, ViewportSize{kViewport.width, kViewport.height}, kMeasurer);
  ViewDocument& document = built.document;
  const NodeId text = document.node(by_id(document, "p"))->children.front();
  ASSERT_EQ(document.node(text)->computed_style->background_clip, css::BackgroundClip::Text);
  ASSERT_NE(built.paint.text_gradient_paint_area(text), nullptr);
  const NodeId img = by_id(document, "i");
  const std::string url = document.node(img)->element_data->url.value_or("");
  // The single match shows that the url read from the element is the one the document knows. 200
  // by 100 gives the ratio 2 checked below.
  ASSERT_EQ(document.set_image_natural_size(url, 200.0f, 100.0f), 1u);

  // Expects no changes at all, so each one that does turn up becomes a failure naming its
  // differing fields. The pass is given the paint table from the build, which holds the text's
  // gradient area.
  for (const StyleChange& change : restyle(document, built.paint, {by_id(document, "p"), img})) {
    ADD_FAILURE() << "node " << change.node
                  << " differs in: " << differing_fields(*change.old_style, *change.new_style);
  }
  EXPECT_EQ(document.node(text)->computed_style->background_clip, css::BackgroundClip::Text);
  EXPECT_FALSE(document.node(text)->computed_style->background_image.empty());
  EXPECT_EQ(document.node(img)->computed_style->aspect_ratio, 2.0f);

  // Without the clip on the ancestor, the text loses the gradient.
  set_class(document, by_id(document, "p"), "");
  (void)restyle(document, built.paint, {by_id(document, "p")});
  EXPECT_NE(document.node(text)->computed_style->background_clip, css::BackgroundClip::Text);
  // The gradient is kept in two places, the text's style and the paint table, and the restyle must
  // clear both.
  EXPECT_EQ(built.paint.text_gradient_paint_area(text), nullptr);
}

// ---- Agreement with the style stage ----

// Restyling a freshly built page from scratch changes no node's style.
void expect_full_restyle_agrees(const std::string& html, const std::string& name) {
  DocumentPipelineOutput built =
      process_top_level_document(html, FetchedTexts{}, ViewportSize{kViewport.width, kViewport.height}, kMeasurer);
  const std::size_t nodes = built.document.nodes.size();
  // The empty braces are the root list: they cannot bind to the `PaintTable&` of the other
  // overload, so this call goes to the version with the full flag.
  const std::vector<StyleChange> changes = restyle(built.document, {}, true);
  // A count that has grown points to generated children being created a second time instead of
  // found again.
  EXPECT_EQ(built.document.nodes.size(), nodes) << name << ": generated content was made anew";
  for (const StyleChange& change : changes) {
    ADD_FAILURE() << name << ": node " << change.node << " <"
                  << built.document.node(change.node)->tag.as_str()
                  << "> differs in: " << differing_fields(*change.old_style, *change.new_style);
  }
}

std::string read_file(const std::filesystem::path& path) {
  // Binary mode keeps line ends as they are in the file. A file that cannot be opened gives an
  // empty string and no error.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RestyleAgreement, AFullRestyleAfterThePipelineChangesNothingOnTheFixturePages) {
  std::size_t pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(MORVA_WEB_TEST_PAGES)) {
    // Only the directory itself is read, not folders below it, and entries other than pages are
    // passed over.
    if (entry.path().extension() != ".html") continue;
    ++pages;
    expect_full_restyle_agrees(read_file(entry.path()), entry.path().filename().string());
  }
  // Without this floor, an empty or wrong directory would run the loop zero times and the test
  // would pass.
  EXPECT_GT(pages, 10u);
}

TEST(RestyleAgreement, AFullRestyleAfterThePipelineChangesNothingOnTheLargePage) {
  const std::string html = read_file(MORVA_WEB_TEST_LARGE_PAGE);
  // An unreadable file arrives as an empty string, and an empty page would agree with itself, so
  // the size is checked before the comparison.
  ASSERT_GT(html.size(), 100'000u);
  expect_full_restyle_agrees(html, "large page");
}

}  // namespace
}  // namespace morva::web
