// The style stage over built documents: the cascade, resolution, user-agent defaults and hints, generated
// content, interaction and responsive records, and the agreement of the live walk with the parse walk.
#include "morva-web/style/cascade/cascade_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-web/dom/build.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/html/parsed_html.h"
#include "morva-web/style/cascade/generated_content.h"
#include "morva-web/style/cascade/style_stage.h"
#include "morva-web/style/cascade/style_table.h"

namespace morva::web {
namespace {

using css::Color;
using css::Display;

constexpr Color kRed{255, 0, 0, 255};
constexpr Color kBlue{0, 0, 255, 255};

class StyledPage {
 public:
  explicit StyledPage(std::string_view html, float width = 800, float height = 600)
      : built_(build_view_document(html, FetchedTexts{})) {
    stats_ = run_style_stage(document(), width, height);
  }

  ViewDocument& document() { return built_.document; }
  const CascadeStats& stats() const { return stats_; }
  void restyle() { stats_ = run_style_stage(document(), 800, 600); }

  // The element whose id attribute is `id`.
  NodeId id(std::string_view element_id) {
    for (const auto& [node_id, node] : document().nodes) {
      if (node.attributes.get("id") == element_id) return node_id;
    }
    ADD_FAILURE() << "no element #" << element_id;
    return 0;
  }
  ViewNode& node(std::string_view element_id) { return *document().node(id(element_id)); }
  const css::ComputedStyle& style(std::string_view element_id) { return node(element_id).computed_style; }

 private:
  BuiltDocument built_;
  CascadeStats stats_;
};

TEST(CascadePass, TheStyleAttributeBeatsEveryRuleOfItsImportance) {
  StyledPage page(R"html(<style>#a{color:blue} #b.b{color:blue} #c{color:blue !important}</style>
    <p id="a" style="color:red">x</p><p id="b" class="b" style="color:red">x</p>
    <p id="c" style="color:red">x</p>)html");
  EXPECT_EQ(page.style("a").color, kRed);
  EXPECT_EQ(page.style("b").color, kRed);
  EXPECT_EQ(page.style("c").color, kBlue);
}

// A keyword, unit or function name in any letter case gives the value of its lower-case spelling, from a sheet
// and from a style attribute alike; each lower-case value differs from the default, so a dropped declaration
// shows.
TEST(CascadePass, KeywordsUnitsAndFunctionNamesMatchInAnyLetterCase) {
  struct Case {
    const char* property;
    const char* odd;
    const char* lower;
  };
  const std::vector<Case> cases = {
      {"display", "Inline-Block", "inline-block"},
      {"DISPLAY", "FLEX", "flex"},
      {"Position", "Absolute", "absolute"},
      {"color", "RED", "red"},
      {"color", "RGB(0, 128, 0)", "rgb(0, 128, 0)"},
      {"background-color", "#ABCDEF", "#abcdef"},
      {"border-top-style", "Solid", "solid"},
      {"border", "2PX DASHED Blue", "2px dashed blue"},
      {"width", "CALC(10PX + 5PX)", "calc(10px + 5px)"},
      {"height", "2EM", "2em"},
      {"margin-left", "AUTO", "auto"},
      {"float", "Left", "left"},
      {"text-align", "CENTER", "center"},
      {"font-weight", "BOLD", "bold"},
      {"font", "ITALIC BOLD 20PX/1.5 serif", "italic bold 20px/1.5 serif"},
      {"overflow", "HIDDEN", "hidden"},
      {"flex-direction", "Column", "column"},
      {"transform", "ROTATE(45DEG)", "rotate(45deg)"},
      {"opacity", "VAR(--missing, 0.5)", "var(--missing, 0.5)"},
      {"animation-timing-function", "EASE-IN", "ease-in"},
      {"animation", "Spin 2S EASE-IN INFINITE", "Spin 2s ease-in infinite"},
      {"grid-template-columns", "REPEAT(2, 1FR)", "repeat(2, 1fr)"},
      {"color", "INITIAL", "initial"},
  };
  for (const Case& c : cases) {
    const std::string sheet = std::string("<style>#rule{") + c.property + ": " + c.odd + "}</style>";
    const std::string odd = std::string(c.property) + ": " + c.odd;
    const std::string lower_text = std::string(c.property) + ": " + c.lower;
    StyledPage page(sheet + R"html(<div style="color: rgb(1, 2, 3)"><div id="rule"></div>)html" +
                    R"html(<div id="attribute" style=")html" + odd + R"html("></div><div id="lower" style=")html" +
                    lower_text + R"html("></div><div id="default"></div></div>)html");
    const css::ComputedStyle& lower = page.style("lower");
    EXPECT_FALSE(lower == page.style("default")) << c.property << ": " << c.lower << " is not applied";
    EXPECT_TRUE(page.style("rule") == lower) << c.property << ": " << c.odd << " in a sheet";
    EXPECT_TRUE(page.style("attribute") == lower) << c.property << ": " << c.odd << " in a style attribute";
  }
}

// Author-chosen names keep their letter case: font families and animation names.
TEST(CascadePass, NamesAndStringsKeepTheirLetterCase) {
  StyledPage page(R"html(<style>#a{font-family: "Open Sans", Arial; animation: Slide-In 1S}
    #b{font: BOLD 12PX My Font}</style><p id="a">x</p><p id="b">x</p>)html");
  EXPECT_EQ(page.style("a").font.family, std::optional<std::string>("\"Open Sans\", Arial"));
  ASSERT_EQ(page.style("a").animation.size(), 1U);
  EXPECT_EQ(page.style("a").animation[0].name, "Slide-In");
  EXPECT_EQ(page.style("a").animation[0].duration, 1.0f);
  EXPECT_EQ(page.style("b").font.family, std::optional<std::string>("My Font"));
  EXPECT_EQ(page.style("b").font.size, 12.0f);
}

TEST(CascadePass, TheDirAttributeSetsTheDirectionBelowAuthorRules) {
  StyledPage page(R"html(<style>.ltr{direction:ltr}</style>
    <div id="r" dir="RTL"><p id="inherits">x</p><p id="auto" dir="auto">x</p><p id="back" dir="ltr">x</p></div>
    <p id="plain">x</p><p id="sibling" dir="rtl">x</p><p id="author" class="ltr" dir="rtl">x</p>
    <p id="bad" dir="sideways">x</p>)html");
  EXPECT_EQ(page.style("r").direction, css::Direction::Rtl);
  EXPECT_EQ(page.style("inherits").direction, css::Direction::Rtl);
  // auto takes the direction of the element's first strong character, whatever its parent's.
  EXPECT_EQ(page.style("auto").direction, css::Direction::Ltr);
  EXPECT_EQ(page.style("back").direction, css::Direction::Ltr);
  // Siblings that match the same rules keep apart by their attribute.
  EXPECT_EQ(page.style("plain").direction, css::Direction::Ltr);
  EXPECT_EQ(page.style("sibling").direction, css::Direction::Rtl);
  EXPECT_EQ(page.style("bad").direction, css::Direction::Ltr);
  EXPECT_EQ(page.style("author").direction, css::Direction::Ltr);
}

TEST(CascadePass, EqualElementsShareOneRecordAndAWriteReachesNoOtherNode) {
  StyledPage page(R"html(<style>li{color:blue} .x{color:red}</style>
    <ul id="list"><li id="a">one</li><li id="b">two</li><li id="c" class="x">three</li></ul>)html");
  ViewNode& a = page.node("a");
  ViewNode& b = page.node("b");
  EXPECT_TRUE(a.computed_style.shares_record_with(b.computed_style));
  EXPECT_FALSE(a.computed_style.shares_record_with(page.node("c").computed_style));
  // Siblings declaring no custom property keep their parent's very map.
  const StyleTable& table = style_table(std::as_const(page.document()));
  EXPECT_EQ(table.custom_properties(page.id("a")).pointer(), table.custom_properties(page.id("list")).pointer());
  // Text under parents holding one record shares one record too.
  const ViewNode& text_a = *page.document().node(a.children.at(0));
  const ViewNode& text_b = *page.document().node(b.children.at(0));
  EXPECT_TRUE(text_a.computed_style.shares_record_with(text_b.computed_style));

  a.computed_style.make_mut().color = kRed;
  EXPECT_EQ(a.computed_style->color, kRed);
  EXPECT_EQ(b.computed_style->color, kBlue);
  EXPECT_FALSE(a.computed_style.shares_record_with(b.computed_style));

  // Counting distinct records: the five list items of a longer list hold one.
  StyledPage list(R"html(<style>li{margin:2px}</style><ul><li>1</li><li>2</li><li>3</li><li>4</li><li>5</li></ul>)html");
  std::set<const css::ComputedStyle*> records;
  for (const auto& [id, node] : list.document().nodes) {
    if (node.tag == TagKind::Li) records.insert(&*node.computed_style);
  }
  EXPECT_EQ(records.size(), 1U);
}

TEST(CascadePass, NegatedInteractionAppliesAtRestAndHoverRulesGiveDiffs) {
  StyledPage page(R"html(<style>a:not(:hover){color:red} a:hover{color:blue}</style>
    <a id="one" href="#">1</a><a id="two" href="#">2</a><span id="s">s</span>)html");
  EXPECT_EQ(page.style("one").color, kRed);
  const StyleTable& table = style_table(std::as_const(page.document()));
  for (const char* link : {"one", "two"}) {
    const InteractionRules* rules = table.interaction_rules(page.id(link));
    ASSERT_NE(rules, nullptr) << link;
    ASSERT_TRUE(rules->hover.has_value()) << link;
    EXPECT_EQ(rules->hover->color, kBlue) << link;
    EXPECT_FALSE(rules->focus.has_value()) << link;
  }
  EXPECT_EQ(table.interaction_rules(page.id("s")), nullptr);
  EXPECT_EQ(page.stats().interaction_nodes, 2U);
  EXPECT_EQ(page.stats().hover_attempts, 2U);
  EXPECT_EQ(page.stats().focus_attempts, 0U);

  // Pseudo-class names ignore ASCII case: an upper-case hover rule gives the same diff.
  StyledPage upper(R"html(<style>A:HOVER{color:blue}</style><a id="one" href="#">1</a>)html");
  const InteractionRules* link = style_table(std::as_const(upper.document())).interaction_rules(upper.id("one"));
  ASSERT_NE(link, nullptr);
  ASSERT_TRUE(link->hover.has_value());
  EXPECT_EQ(link->hover->color, kBlue);
}

// The cascade's records sit beside the document, keyed by node id: a node that leaves the live tree and comes
// back starts without them, as a new node does, and a copy of the document has a table of its own.
TEST(CascadePass, CascadeRecordsFollowTheNodeInAndOutOfTheLiveTree) {
  StyledPage page(R"html(<style>a:hover{color:blue} li::marker{content:"-"}</style>
    <div id="d"><a id="one" href="#">1</a></div><ul><li id="m">x</li></ul>)html");
  ViewDocument& doc = page.document();
  const NodeId link = page.id("one");
  ASSERT_NE(style_table(std::as_const(doc)).interaction_rules(link), nullptr);
  ASSERT_TRUE(style_table(std::as_const(doc)).custom_properties(link));

  ViewDocument copy = doc;
  doc.detach_child(link);
  EXPECT_EQ(style_table(std::as_const(doc)).interaction_rules(link), nullptr);
  EXPECT_FALSE(style_table(std::as_const(doc)).custom_properties(link));
  doc.attach_child(page.id("d"), link);
  EXPECT_EQ(style_table(std::as_const(doc)).interaction_rules(link), nullptr);
  EXPECT_NE(style_table(std::as_const(copy)).interaction_rules(link), nullptr);
  EXPECT_EQ(style_table(std::as_const(copy)).list_item_marker_text(page.id("m")), "-");

  page.restyle();
  EXPECT_NE(style_table(std::as_const(doc)).interaction_rules(link), nullptr);
}

TEST(CascadePass, ResolutionCases) {
  StyledPage page(R"html(<style>
      .g{display:grid} .ig{display:inline-grid} .w{width:var(--missing)}
      .bord{border:1px solid black;color:blue}
    </style>
    <ul id="l1"><li><ul id="l2"><li><ul id="l3"><li><ul id="l4"><li>x</li></ul></li></ul></li></ul></li></ul>
    <div class="g"><span id="ig" class="ig">x</span><span id="plain">y</span></div>
    <div id="w" class="w">z</div>
    <div id="bord" class="bord">b</div><div id="cur" style="border:1px solid;color:blue">c</div>
    <table><tr><td id="td" width="50%">t</td></tr></table>
    <img id="img" width="200" height="100">)html");
  EXPECT_EQ(page.style("l1").list_style_type, css::ListStyleType::Disc);
  EXPECT_EQ(page.style("l2").list_style_type, css::ListStyleType::Circle);
  EXPECT_EQ(page.style("l3").list_style_type, css::ListStyleType::Square);
  EXPECT_EQ(page.style("l4").list_style_type, css::ListStyleType::Disc);
  EXPECT_EQ(page.style("ig").display, Display::Grid);
  EXPECT_EQ(page.style("plain").display, Display::Block);
  EXPECT_FALSE(page.style("w").width.has_value());
  // An authored black border keeps black; a border without a colour takes the text colour.
  EXPECT_EQ(page.style("bord").border.top.color, Color::black());
  EXPECT_EQ(page.style("bord").border.left.color, Color::black());
  EXPECT_EQ(page.style("cur").border.top.color, kBlue);
  ASSERT_TRUE(page.style("td").width.has_value());
  EXPECT_EQ(*page.style("td").width, css::LengthPercentageAuto::percent(50.0f));
  ASSERT_TRUE(page.style("img").width.has_value());
  EXPECT_EQ(*page.style("img").width, css::LengthPercentageAuto::px(200.0f));
  EXPECT_EQ(page.style("img").aspect_ratio, 2.0f);
  EXPECT_FALSE(page.style("img").height.has_value());
}

// A declaration its property refuses is dropped where the sheet or the attribute is read, so the one before it
// holds; min(), max(), clamp() and the sizing keywords are not refused.
TEST(CascadePass, ARefusedDeclarationLeavesTheEarlierOneStanding) {
  StyledPage page(R"html(<style>
      #sheet{width:50px;width:foo;position:absolute;position:middle;margin-left:4px;margin-left:1px 2px 3px 4px 5px}
      #inset{position:relative;top:7px;top:min(10%, 300px)} #content{width:50px;width:min-content}
      #math{width:calc(min(10px, 5%) + 1px)} #var{width:50px;width:var(--missing)}
    </style>
    <div id="sheet">a</div><div id="attr" style="height:20px;height:wide;display:flex;display:sideways">b</div>
    <div id="inset">c</div><div id="content">d</div><div id="math">e</div><div id="var">f</div>)html");
  using LPA = css::LengthPercentageAuto;
  EXPECT_EQ(page.style("sheet").width, LPA::px(50.0f));
  EXPECT_EQ(page.style("sheet").position, css::PositionKind::Absolute);
  EXPECT_EQ(page.style("sheet").margin.left, LPA::px(4.0f));
  EXPECT_EQ(page.style("attr").height, LPA::px(20.0f));
  EXPECT_EQ(page.style("attr").display, Display::Flex);
  ASSERT_TRUE(page.style("inset").top.has_value());
  EXPECT_NE(page.style("inset").top->math, 0) << "min() with a percentage is kept as an expression";
  EXPECT_EQ(page.style("content").width, LPA{.kind = LPA::Kind::MinContent});
  ASSERT_TRUE(page.style("math").width.has_value());
  EXPECT_NE(page.style("math").width->math, 0);
  // A var() reference is only read once substituted: invalid then, the width is unset.
  EXPECT_FALSE(page.style("var").width.has_value());
}

// A border width's initial value is medium: a side given only a style is 3 px wide; a declared width, the
// initial keyword and a hidden side are not widened.
TEST(CascadePass, ASideGivenOnlyAStyleIsMediumWide) {
  StyledPage page(R"html(
    <div id="style" style="border-style:solid">a</div><div id="top" style="border-top-style:dashed">b</div>
    <div id="zero" style="border-width:0;border-style:solid">c</div>
    <div id="initial" style="border-width:5px;border-width:initial;border-style:solid">d</div>
    <div id="hidden" style="border-style:hidden">e</div>)html");
  EXPECT_EQ(page.style("style").border.left.width, 3.0f);
  EXPECT_EQ(page.style("top").border.top.width, 3.0f);
  EXPECT_EQ(page.style("top").border.bottom.width, 0.0f);
  EXPECT_EQ(page.style("zero").border.top.width, 0.0f);
  EXPECT_EQ(page.style("initial").border.right.width, 3.0f);
  EXPECT_EQ(page.style("hidden").border.top.width, 0.0f);
}

// `initial` gives the property's initial colour, black, although the colour is inherited; `unset` and `inherit`
// keep the parent's, and what reads currentcolor follows the colour it leaves.
TEST(CascadePass, ColorInitialIsBlackWhileUnsetKeepsTheInheritedColour) {
  StyledPage page(R"html(<div style="color:blue">
    <p id="initial" style="color:initial;border:1px solid">a</p><p id="unset" style="color:unset">b</p>
    <p id="inherit" style="color:red;color:inherit">c</p></div>)html");
  EXPECT_EQ(page.style("initial").color, Color::black());
  EXPECT_EQ(page.style("initial").border.top.color, Color::black());
  EXPECT_EQ(page.style("unset").color, kBlue);
  EXPECT_EQ(page.style("inherit").color, kBlue);
}

TEST(CascadePass, TextTakesTheDecorationCarryNotInheritance) {
  StyledPage page(R"html(<div id="u" style="text-decoration:underline">a<span id="ib" style="display:inline-block">b
    <em id="inner" style="text-decoration:underline">c</em></span></div>)html");
  const ViewDocument& doc = page.document();
  auto text_of = [&](std::string_view parent) -> const css::ComputedStyle& {
    return doc.node(page.node(parent).children.front())->computed_style;
  };
  EXPECT_EQ(text_of("u").text.decoration, css::TextDecorationLine::Underline);
  EXPECT_EQ(page.style("ib").text.decoration, css::TextDecorationLine::None);
  EXPECT_EQ(text_of("ib").text.decoration, css::TextDecorationLine::None);
  EXPECT_EQ(text_of("inner").text.decoration, css::TextDecorationLine::Underline);
}

std::vector<std::string> generated_texts(ViewDocument& doc, NodeId element, std::string_view pseudo) {
  std::vector<std::string> out;
  for (const NodeId id : generated_children(doc, element, pseudo)) out.push_back(doc.node(id)->kind.text);
  return out;
}

TEST(CascadePass, GeneratedContentIsReusedAcrossRuns) {
  StyledPage page(R"html(<style>#p::before{content:"";display:block} #q::after{content:"(" attr(title) ")"}
    #r::before{content:none} #m::marker{content:"-"}</style>
    <p id="p"><b>child</b></p><p id="q">q</p><p id="r">r</p><ul><li id="m">m</li></ul>)html");
  ViewDocument& doc = page.document();
  const NodeId p = page.id("p");
  const std::vector<NodeId> first = generated_children(doc, p, "before");
  ASSERT_EQ(first.size(), 1U);
  EXPECT_EQ(page.node("p").children.front(), first.front());
  EXPECT_EQ(doc.node(first.front())->kind.text, "");
  EXPECT_EQ(doc.node(first.front())->computed_style->display, Display::Block);
  EXPECT_EQ(generated_texts(doc, page.id("q"), "after"), std::vector<std::string>{"()"});
  EXPECT_EQ(page.node("q").children.back(), generated_children(doc, page.id("q"), "after").front());
  EXPECT_TRUE(generated_children(doc, page.id("r"), "before").empty());
  EXPECT_EQ(style_table(std::as_const(doc)).list_item_marker_text(page.id("m")), "-");

  const std::size_t nodes = doc.nodes.size();
  const NodeId next = doc.next_node_id;
  page.restyle();
  EXPECT_EQ(generated_children(doc, p, "before"), first);
  EXPECT_EQ(page.node("p").children.size(), 2U);
  EXPECT_EQ(doc.nodes.size(), nodes);
  EXPECT_EQ(doc.next_node_id, next);
}

TEST(CascadePass, GeneratedContentFollowsAChangedRule) {
  BuiltDocument built = build_view_document(
      R"html(<style id="s">#p::before{content:"a" url(x.png) "b"}</style><p id="p">x</p>)html", FetchedTexts{});
  ViewDocument& doc = built.document;
  (void)run_style_stage(doc, 800, 600);
  NodeId p = 0;
  for (const auto& [id, node] : doc.nodes) {
    if (node.attributes.get("id") == "p") p = id;
  }
  EXPECT_EQ(generated_texts(doc, p, "before"), (std::vector<std::string>{"a", "", "b"}));
  const std::vector<NodeId> before = generated_children(doc, p, "before");
  // The sheet now generates one node: the first is kept, the other two go.
  for (auto& [id, node] : doc.nodes) {
    if (node.style) node.style->body = "#p::before{content:\"z\"}";
  }
  (void)run_style_stage(doc, 800, 600);
  EXPECT_EQ(generated_children(doc, p, "before"), std::vector<NodeId>{before.front()});
  EXPECT_EQ(generated_texts(doc, p, "before"), std::vector<std::string>{"z"});
  EXPECT_FALSE(doc.contains(before[1]));
  EXPECT_FALSE(doc.contains(before[2]));

  // Once no rule styles the pseudo-element, its node goes too.
  for (auto& [id, node] : doc.nodes) {
    if (node.style) node.style->body = "#p{color:red}";
  }
  (void)run_style_stage(doc, 800, 600);
  EXPECT_TRUE(generated_children(doc, p, "before").empty());
  EXPECT_FALSE(doc.contains(before.front()));
  EXPECT_EQ(doc.node(p)->children.size(), 1U);
}

TEST(CascadePass, ResponsiveOverridesForConditionsThatChangeTheStyle) {
  StyledPage page(R"html(<style>@media (min-width: 1000px){#a{color:red} #b{color:black}}</style>
    <p id="a">a</p><p id="b">b</p>)html", 800, 600);
  const StyleTable& table = style_table(std::as_const(page.document()));
  const ResponsiveOverrides& overrides = table.responsive_overrides(page.id("a"));
  ASSERT_EQ(overrides.size(), 1U);
  EXPECT_EQ(overrides.front().second->color, kRed);
  EXPECT_TRUE(table.responsive_overrides(page.id("b")).empty());
  EXPECT_EQ(page.stats().responsive_nodes, 1U);
}

// The run shares records between elements that resolve alike; what each element gets must still be what
// the direct computation gives it. Interaction and responsive records are checked against
// compute_interaction_rules and compute_responsive_overrides over the same candidates.
TEST(CascadePass, SharedRunRecordsAgreeWithTheDirectComputation) {
  BuiltDocument built = build_view_document(R"html(<style>
      a:hover{color:blue} a:not(:hover){color:red} SPAN:HOVER{opacity:.5} div:hover span{width:3px}
      em:is(:hover, .x){font-weight:700} b:nth-child(1 of :hover){color:blue} i:focus{outline-color:red}
      @media (min-width: 1000px){a{font-size:20px} .wide{width:9px}} @media (max-width: 10px){span{color:blue}}
      td{color:red} td:hover{background-color:blue}
    </style>
    <div><a id="a1" href="#">1</a><a id="a2" href="#">2</a><span id="s1" class="wide">s</span><span>t</span>
      <em>e</em><em class="x">f</em><b>b</b><b>c</b><i tabindex="0">i</i><p class="wide">w</p></div>
    <table><tr><td valign="top" width="40">x</td><td valign="top" width="40">y</td><td bgcolor="red">z</td></tr>
    </table>)html", FetchedTexts{});
  ViewDocument& doc = built.document;
  (void)run_style_stage(doc, 800, 600);
  const StyleSheet sheet = StyleSheet::from_sources(document_sheet_sources(doc), 800, 600);
  const Viewport viewport{800, 600};
  int interaction_nodes = 0;
  int responsive_nodes = 0;
  const StyleTable& table = style_table(std::as_const(doc));
  for (const auto& [id, node] : doc.nodes) {
    if (!node.kind.is_element() || !node.parent) continue;
    const ViewNode& parent = *doc.node(*node.parent);
    if (!parent.kind.is_element()) continue;
    const ViewDocElement element = ViewDocElement::at_rest(doc, id);
    const std::vector<std::uint32_t> candidates = candidate_rule_indices(sheet, element);
    std::uint8_t flags = 0;
    for (const std::uint32_t index : candidates) flags |= sheet.rules[index].interaction_flags;
    const InteractionRules expected =
        flags == 0 ? InteractionRules{}
                   : compute_interaction_rules(element, candidates, flags, node.computed_style, &*parent.computed_style,
                                               table.custom_properties(*node.parent).get(), sheet, viewport, node.tag);
    const InteractionRules* rules = table.interaction_rules(id);
    EXPECT_EQ(rules != nullptr ? *rules : InteractionRules{}, expected) << "node " << id << " " << node.tag.as_str();
    interaction_nodes += rules != nullptr ? 1 : 0;

    const auto direct = compute_responsive_overrides(
        element, candidates, collect_matched_declarations(sheet, element, InteractionState{}, candidates),
        node.computed_style, &*parent.computed_style, table.custom_properties(*node.parent).get(), sheet,
        candidate_media_conditions(sheet.rules, candidates), viewport, node.tag);
    const ResponsiveOverrides& overrides = table.responsive_overrides(id);
    ASSERT_EQ(overrides.size(), direct.size()) << "node " << id << " " << node.tag.as_str();
    for (std::size_t i = 0; i < direct.size(); ++i) {
      EXPECT_EQ(overrides[i].first, direct[i].first) << id;
      EXPECT_EQ(*overrides[i].second, direct[i].second) << id;
    }
    responsive_nodes += direct.empty() ? 0 : 1;
  }
  // The fixture exercises both kinds of record: links, b elements and cells hover, i focuses; links, spans
  // and .wide elements change under the media conditions.
  EXPECT_GE(interaction_nodes, 8);
  EXPECT_GE(responsive_nodes, 5);

  // Equal elements share their records: the two hinted cells, their text, and the links' override records.
  std::vector<const ViewNode*> cells;
  std::vector<const ViewNode*> links;
  for (const auto& [id, node] : doc.nodes) {
    if (node.tag == TagKind::Td) cells.push_back(&node);
    if (node.tag == TagKind::A) links.push_back(&node);
  }
  ASSERT_EQ(cells.size(), 3U);
  std::ranges::sort(cells, {}, &ViewNode::node_id);
  EXPECT_EQ(cells[0]->computed_style->vertical_align, css::VerticalAlign{css::VerticalAlign::Kind::Top});
  EXPECT_EQ(*cells[0]->computed_style->width, css::LengthPercentageAuto::px(40.0f));
  EXPECT_TRUE(cells[0]->computed_style.shares_record_with(cells[1]->computed_style));
  EXPECT_FALSE(cells[0]->computed_style.shares_record_with(cells[2]->computed_style));
  EXPECT_EQ(cells[2]->computed_style->background_color, kRed);
  EXPECT_TRUE(doc.node(cells[0]->children.at(0))->computed_style.shares_record_with(
      doc.node(cells[1]->children.at(0))->computed_style));
  ASSERT_EQ(links.size(), 2U);
  const ResponsiveOverrides& first_link = table.responsive_overrides(links[0]->node_id);
  const ResponsiveOverrides& second_link = table.responsive_overrides(links[1]->node_id);
  ASSERT_EQ(first_link.size(), 1U);
  ASSERT_EQ(second_link.size(), 1U);
  EXPECT_TRUE(first_link[0].second.shares_record_with(second_link[0].second));
}

std::string many_elements(int count) {
  std::string html = "<body>";
  for (int i = 0; i < count - 3; ++i) html += "<i></i>";  // html, head and body are elements too
  return html;
}

TEST(CascadePass, TheDetailLineIsPrintedFromAThousandElements) {
  const base::testing::ShownProgress shown{"morva-web"};  // the line is progress
  for (const auto& [count, printed] : {std::pair{1000, true}, std::pair{999, false}}) {
    testing::internal::CaptureStderr();
    StyledPage page(many_elements(count));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(page.stats().elements, static_cast<std::uint64_t>(count));
    EXPECT_EQ(err.find("[morva-web] cascade detail: elements=1000 base=") != std::string::npos, printed) << err;
  }
}

// Styles `html` through the live walk (which skips rules by its ancestor filter) and through the parse walk
// (which matches every candidate rule), expects both to give every node the same style and returns the live
// document.
BuiltDocument expect_walks_agree(const std::string& html) {
  BuiltDocument live = build_view_document(html, FetchedTexts{});
  BuiltDocument parsed = build_view_document(html, FetchedTexts{});
  (void)run_style_stage(live.document, 800, 600);

  const StyleSheet sheet = StyleSheet::from_sources(document_sheet_sources(parsed.document), 800, 600);
  const ParsedHtml parse = ParsedHtml::parse(html);
  const NumberedParsedTree tree(parse);
  CascadeStats stats;
  NodeId next = 0;
  for (std::size_t i = 0; i < parse.document().child_count(); ++i) {
    cascade_document(parse.document().child(i), tree, nullptr, nullptr, kNoDecorationCarry, next, stats,
                     parsed.document, sheet, Viewport{800, 600});
  }
  EXPECT_EQ(live.document.nodes.size(), parsed.document.nodes.size());
  for (const auto& [id, node] : live.document.nodes) {
    const ViewNode* other = parsed.document.node(id);
    if (other == nullptr) {
      ADD_FAILURE() << "node " << id << " missing from the parse walk";
      continue;
    }
    EXPECT_EQ(node.computed_style, other->computed_style) << "node " << id << " " << node.tag.as_str();
    EXPECT_EQ(node.children, other->children) << id;
    EXPECT_EQ(style_table(std::as_const(live.document)).list_item_marker_text(id),
              style_table(std::as_const(parsed.document)).list_item_marker_text(id))
        << id;
  }
  return live;
}

const ViewNode& node_with_id(const BuiltDocument& built, std::string_view element_id) {
  for (const auto& [node_id, node] : built.document.nodes) {
    if (node.attributes.get("id") == element_id) return node;
  }
  ADD_FAILURE() << "no element #" << element_id;
  static const ViewNode kNone(0, NodeKind::element(), ElementTag(TagKind::Div));
  return kNone;
}

// dir=auto is decided by the first character of a strong direction in the element's text, in tree order; the
// text inside bdi, script, style and textarea elements and inside elements with a dir of their own does not
// count, and an element without such a character is left-to-right. Both walks decide alike.
TEST(CascadePass, DirAutoTakesTheDirectionOfTheFirstStrongCharacter) {
  const BuiltDocument live = expect_walks_agree(R"html(<html><body>
    <p id="hebrew" dir="auto">123, שלום world</p>
    <p id="latin" dir="AUTO">(1) world שלום</p>
    <p id="arabic" dir="auto"><b>  <i>مرحبا</i></b> hello</p>
    <p id="skipped" dir="auto"><span dir="ltr">abc</span><bdi>xyz</bdi><script>var a;</script>שלום</p>
    <div dir="rtl"><p id="neutral" dir="auto">123 !?</p><p id="empty" dir="auto"></p></div>
    <p id="inner" dir="auto"><span dir="foo">abc</span> שלום</p>
    <p id="author" dir="auto" style="direction:ltr">שלום</p>
    </body></html>)html");
  const struct {
    std::string_view id;
    css::Direction direction;
  } cases[] = {
      {"hebrew", css::Direction::Rtl},   {"latin", css::Direction::Ltr},   {"arabic", css::Direction::Rtl},
      {"skipped", css::Direction::Rtl},  {"neutral", css::Direction::Ltr}, {"empty", css::Direction::Ltr},
      {"inner", css::Direction::Ltr},    {"author", css::Direction::Ltr},
  };
  for (const auto& c : cases) EXPECT_EQ(node_with_id(live, c.id).computed_style->direction, c.direction) << c.id;
}

Color color_of(const BuiltDocument& built, std::string_view element_id) {
  for (const auto& [node_id, node] : built.document.nodes) {
    if (node.attributes.get("id") == element_id) return node.computed_style->color;
  }
  ADD_FAILURE() << "no element #" << element_id;
  return {};
}

// The parse walk numbers nodes as the document builder did: a comment takes an id, a doctype does not, and
// both walks give every node the same style.
TEST(CascadePass, TheLiveWalkAgreesWithTheParseWalk) {
  const BuiltDocument live = expect_walks_agree(R"html(<!DOCTYPE html><!-- c --><html><body><style>#x{color:red}
    p+p{width:10px} li::marker{content:"*"} p::after{content:"!"}</style><p>a</p><!-- shift --><p id="x">b<em>c</em></p>
    <ul><li>i</li></ul></body></html>)html");
  // The element after the comment carries the id-rule's colour.
  EXPECT_EQ(color_of(live, "x"), kRed);
}

// Rules over ancestors: the filter must skip only rules whose ancestor keys are missing. A compound before a
// sibling combinator names a sibling, not an ancestor; keys inside :is() or :not() are not required; ids and
// classes are case-sensitive, tag names are not.
TEST(CascadePass, TheAncestorFilterSkipsOnlyRulesThatCannotMatch) {
  const BuiltDocument live = expect_walks_agree(R"html(<html><body><style>
    .outer .inner p{color:red} #main > DIV > .b + .c > span{color:red} .a .b + .c > em{color:red}
    section p{color:red} .Outer p b{color:blue} :is(.nowhere) i{color:red} :not(.nowhere) u{color:red}
    .outer .none{color:red} .outer .inner{color:blue}
    </style>
    <div id="main" class="outer"><div class="inner"><p id="p1">x<b id="b1">y</b></p></div>
      <div class="a"><p class="b">s</p><p class="c"><span id="s1">t</span><em id="e1">u</em></p></div>
      <p id="p2"><i id="i1">v</i><u id="u1">w</u></p></div></body></html>)html");
  EXPECT_EQ(color_of(live, "p1"), kRed);   // .outer .inner p
  EXPECT_EQ(color_of(live, "s1"), kRed);   // #main > DIV > .b + .c > span
  EXPECT_EQ(color_of(live, "e1"), kRed);   // .a .b + .c > em: .b is the sibling of .c
  EXPECT_EQ(color_of(live, "b1"), kRed);   // inherited: .Outer is not .outer
  EXPECT_NE(color_of(live, "p2"), kRed);   // no section anywhere
  EXPECT_NE(color_of(live, "i1"), kRed);   // :is(.nowhere) never holds
  EXPECT_EQ(color_of(live, "u1"), kRed);   // :not(.nowhere) requires no key
}

}  // namespace
}  // namespace morva::web
