// Sheet construction: the parse budget, the rule index, media conditions and the media attribute, layer
// order, and the sheets a document contributes.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/testing/log_capture.h"
#include "morva-web/dom/build.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/style/sheet/style_sheet.h"

namespace morva::web {
namespace {

using Indices = std::vector<std::uint32_t>;
using Texts = std::vector<std::string>;

// Builds style sheets from source texts with optional media attributes, and checks the resulting
// rules, lookup index, media conditions and layer ranks. Most tests go through the two build
// helpers, which end in StyleSheet::from_sources with a 1024 by 768 viewport unless told
// otherwise. The time budget reaches that call through an environment variable, so a test must set
// it before building. The last tests start from a parsed document instead: they collect its
// sources in cascade order, and one passes them on to from_sources to see the media attribute take
// effect.
StyleSheet build(std::vector<SheetSource> sources, float width = 1024, float height = 768) {
  return StyleSheet::from_sources(sources, width, height);
}

// Wraps the text as a single source without a media attribute.
StyleSheet build(std::string_view text) { return build({{std::string(text), std::nullopt}}); }

Texts selectors_of(const StyleSheet& sheet) {
  Texts out;
  for (const CssRule& rule : sheet.rules) out.push_back(rule.selector_text);
  return out;
}

// Sets MORVA_CSS_PARSE_TIMEOUT for one scope.
class ParseTimeout {
 public:
  // The variable belongs to the whole process, so the guard has to be alive while the sheet is
  // built and gone before the next test reads the budget.
  explicit ParseTimeout(const std::string& value) { base::env_set("MORVA_CSS_PARSE_TIMEOUT", value); }
  // Unsets the variable instead of putting an earlier value back, so later tests run with the
  // default budget.
  ~ParseTimeout() { base::env_unset("MORVA_CSS_PARSE_TIMEOUT"); }
  // A copy would unset the variable when it is destroyed, while the original guard is still in
  // scope.
  ParseTimeout(const ParseTimeout&) = delete;
  ParseTimeout& operator=(const ParseTimeout&) = delete;
};

TEST(ParseBudget, ReadsOnlyPlainUnsignedSeconds) {
  struct Case {
    std::optional<std::string> text;
    std::uint64_t seconds;
  };
  // Text that is not a plain number falls back to the default of 30 seconds, while "0" is a real
  // value and is kept. One leading plus is accepted; blanks, a minus or a unit are not. The
  // largest 64-bit value still parses, and one more overflows and gives 30.
  const Case cases[] = {
      {std::nullopt, 30}, {"+5", 5},   {"5", 5},    {"0", 0},  {"-5", 30}, {" 5", 30}, {"5 ", 30}, {"5s", 30},
      {"", 30},           {"+", 30},   {"++5", 30}, {"99999999999999999999", 30},
      {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()}, {"18446744073709551616", 30},
  };
  for (const Case& c : cases) EXPECT_EQ(css_parse_timeout_seconds(c.text), c.seconds) << c.text.value_or("(unset)");
}

TEST(ParseBudget, AZeroBudgetDropsEverySheetWithOneWarning) {
  const ParseTimeout timeout("0");
  base::testing::LogCapture log(kStylesheetConstructLogger);
  const StyleSheet sheet = build({{"a{x:y}", std::nullopt}, {"b{x:y}", std::nullopt}, {"c{x:y}", std::nullopt}});
  EXPECT_TRUE(sheet.rules.empty());
  // Even with no sheet parsed, the layer order keeps its entry for unlayered rules.
  EXPECT_EQ(sheet.layer_order, Indices{kRootLayerRank});
  const std::string text = log.text();
  EXPECT_NE(text.find("[morva-web] CSS parse timeout \xE2\x80\x94 stylesheets dropped skipped=3 total=3 rules=0 "
                      "timeout_secs=0"),
            std::string::npos)
      << text;
  // The search resumes 12 characters on, just past the word "timeout_secs" itself, so another hit
  // could only come from further text in the log.
  EXPECT_EQ(text.find("timeout", text.find("timeout_secs") + 12), std::string::npos) << "one warning only";
}

TEST(ParseBudget, ABudgetBeyondTheClockMeansNoDeadline) {
  // The first two values are the unsigned and signed 64-bit maxima, which cannot be added to a
  // clock reading without overflow. "+5" is an ordinary short budget that two tiny sheets stay
  // within.
  for (const std::string value : {"18446744073709551615", "9223372036854775807", "+5"}) {
    const ParseTimeout timeout(value);
    base::testing::LogCapture log(kStylesheetConstructLogger);
    EXPECT_EQ(selectors_of(build({{"a{x:y}", std::nullopt}, {"b{x:y}", std::nullopt}})), (Texts{"a", "b"})) << value;
    EXPECT_EQ(log.text(), "") << value;
  }
}

TEST(StyleSheetBuild, RulesAcrossSourcesAndTheDefaults) {
  // The vector type is spelled out because a bare {} could equally become an empty string_view,
  // which makes the call ambiguous.
  const StyleSheet empty = build(std::vector<SheetSource>{});
  EXPECT_TRUE(empty.rules.empty());
  EXPECT_EQ(empty.layer_order, Indices{kRootLayerRank});
  EXPECT_TRUE(empty.media_conditions.empty());
  ASSERT_TRUE(empty.media_environment);
  EXPECT_EQ(empty.registry, &shared_property_registry());
  EXPECT_FALSE(empty.has_interaction_rules);

  // Three sources give one rule list in source order. The commented-out b and the @import add no
  // rule, and @theme turns into a :root rule that carries its custom properties.
  const StyleSheet sheet = build({{"a{color:red} /* b{color:blue} */ c{x:y}", std::nullopt},
                                  {"@import url(x.css); d{color:red} e:hover{x:y}", std::nullopt},
                                  {"@theme{--c:red}", std::nullopt}},
                                 800, 600);
  EXPECT_EQ(selectors_of(sheet), (Texts{"a", "c", "d", "e:hover", ":root"}));
  EXPECT_TRUE(sheet.has_interaction_rules);
  EXPECT_EQ(sheet.media_environment->viewport_width, 800.0f);
  EXPECT_EQ(sheet.media_environment->viewport_height, 600.0f);
  EXPECT_EQ(sheet.rules[4].declarations->written, (std::vector<Declaration>{{"--c", "red", false}}));

  // A comment opener inside a string does not swallow the next rule.
  EXPECT_EQ(selectors_of(build(R"(a{content:"/*"} b{color:red})")), (Texts{"a", "b"}));
}

TEST(StyleSheetBuild, TheIndexLooksOnlyAtTheRightmostCompound) {
  // Each rule is filed once, under the strongest key of its rightmost compound: id, then class,
  // then tag, otherwise universal. Rule 1, ".x div.A", goes under class "a" and so is missing from
  // tag "div", which holds only rule 8. Keys are lowercase, whatever the case in the source.
  const StyleSheet sheet =
      build("p #Main{x:y} .x div.A{x:y} #Main .item{x:y} div > span{x:y} #a *{x:y} [hidden]{x:y} "
            "a.B#C.d{x:y} *{x:y} DIV{x:y} ::before{x:y}");
  const RuleIndex& index = sheet.rule_index;
  EXPECT_EQ(index.by_id.at("main"), Indices{0});
  EXPECT_EQ(index.by_class.at("a"), Indices{1});
  EXPECT_EQ(index.by_class.at("item"), Indices{2});
  EXPECT_EQ(index.by_tag.at("span"), Indices{3});
  EXPECT_EQ(index.by_id.at("c"), Indices{6});  // an id wins over the classes before it
  EXPECT_FALSE(index.by_class.contains("b"));
  EXPECT_EQ(index.by_tag.at("div"), Indices{8});
  // Rules 4, 5, 7 and 9 end in "*", an attribute selector, "*" and a pseudo-element, none of which
  // offers an id, class or tag to look up.
  EXPECT_EQ(index.universal, (Indices{4, 5, 7, 9}));
  // The "#a" of rule 4 sits on an ancestor, so it must not become a key.
  EXPECT_FALSE(index.by_id.contains("a"));
}

TEST(StyleSheetBuild, DistinctMediaConditions) {
  const StyleSheet sheet = build(
      "@media (min-width: 600px) { a{x:y} b{x:y} } @media screen { c{x:y} } @media (min-width:600px) { d{x:y} }"
      "@media print { e{x:y} } @media (min-width: 700px) { f{x:y} }");
  // Five blocks leave three entries, in order of first appearance. The two 600px conditions differ
  // only in spacing and merge, and the plain screen block adds none.
  ASSERT_EQ(sheet.media_conditions.size(), 3u);
  EXPECT_EQ(sheet.media_conditions[0].min_width, 600.0f);
  EXPECT_EQ(sheet.media_conditions[1].media_type, MediaType::Other);
  EXPECT_EQ(sheet.media_conditions[2].min_width, 700.0f);
}

TEST(StyleSheetBuild, TheMediaAttributeIsEachRulesOuterCondition) {
  const StyleSheet sheet = build({{"a{x:y} @media (min-width: 600px) { b{x:y} }", "print"},
                                  {"c{x:y}", "screen, print"},
                                  {"d{x:y}", "  "},
                                  {"e{x:y} @media (max-width: 100px) { f{x:y} }", "(min-width: 500px)"}});
  ASSERT_EQ(selectors_of(sheet), (Texts{"a", "b", "c", "d", "e", "f"}));
  const MediaEnvironment& environment = *sheet.media_environment;
  // Asks only whether the rule's combined condition, attribute and enclosing @media together,
  // holds for the 1024 by 768 viewport.
  auto applies = [&](std::size_t rule) { return sheet.rules[rule].media.evaluate(environment); };
  EXPECT_FALSE(applies(0));  // <style media="print"> never applies on screen
  // The viewport is wide enough for the inner 600px condition, but the print attribute outside it
  // still has to hold.
  EXPECT_FALSE(applies(1));
  // In a comma-separated list one matching entry is enough, so "screen, print" applies.
  EXPECT_TRUE(applies(2));
  // A blank media attribute restricts nothing.
  EXPECT_TRUE(applies(3));
  EXPECT_TRUE(applies(4));
  EXPECT_FALSE(applies(5));  // at least 500 px and at most 100 px
}

TEST(StyleSheetBuild, DeepNestingIsCutNotFollowed) {
  std::string deep;
  // At 100,000 levels, a parser that recursed once per level could run out of stack. The closing
  // braces must still be matched up, or b would be taken for part of the nest.
  for (int i = 0; i < 100'000; ++i) deep += "a{";
  const StyleSheet sheet = build(deep + "color:red" + std::string(100'000, '}') + " b{color:red}");
  ASSERT_FALSE(sheet.rules.empty());
  EXPECT_EQ(sheet.rules.back().selector_text, "b");
}

TEST(StyleSheetBuild, LayerOrder) {
  const StyleSheet sheet = build("@layer base, theme; @layer base.reset { } @layer utils { } a{x:y}");
  // The list is indexed by layer number and holds ranks. Numbers follow first appearance: 0 is
  // unlayered, 1 base, 2 theme, 3 base.reset, 4 utils. Ranks put a nested layer before its parent,
  // so base.reset gets 0, base 1, theme 2 and utils 3.
  EXPECT_EQ(sheet.layer_order, (Indices{kRootLayerRank, 1, 2, 0, 3}));
  EXPECT_EQ(sheet.rules[0].layer, 0u);
}

TEST(DocumentSheets, TheFirstTitledSheetNamesTheSetAndOtherTitledSheetsDoNotApply) {
  // An empty title counts as untitled, so b applies and "One" becomes the name of the set. The
  // sheet titled "Two" is left out, while the later "One" still belongs.
  BuiltDocument built = build_view_document(
      "<html><head><style>a{x:y}</style><style title=''>b{x:y}</style><style title=One>c{x:y}</style>"
      "<style title=Two>d{x:y}</style><style title=One>e{x:y}</style></head><body></body></html>",
      FetchedTexts{});
  Texts texts;
  for (const SheetSource& source : document_sheet_sources(built.document)) texts.push_back(source.text);
  EXPECT_EQ(texts, (Texts{"a{x:y}", "b{x:y}", "c{x:y}", "e{x:y}"}));
}

TEST(DocumentSheets, ElementSheetsInNodeOrderThenAdoptedSheets) {
  // The disabled style and the link whose text was not fetched give no source at all, whereas the
  // print style is kept, with its condition attached.
  BuiltDocument built = build_view_document(
      "<html><head><style>a{x:y}</style><style disabled>b{x:y}</style><style media=print>c{x:y}</style>"
      "<link rel=stylesheet href=missing.css><link rel=stylesheet href=d.css media=screen></head><body></body></html>",
      FetchedTexts{.sheets = {{"d.css", "d{x:y}"}}});
  ViewDocument& document = built.document;

  // Two constructed sheets, adopted in reverse order; one of them detached, and one adopted id unknown.
  StyleSheetBody constructed;
  constructed.constructed = true;
  constructed.body = "e{x:y}";
  constructed.media = "(min-width: 1px)";
  ViewNode& live_sheet = document.emplace_node(5000, NodeKind::element(), ElementTag());
  live_sheet.style = constructed;
  constructed.body = "f{x:y}";
  constructed.media = std::nullopt;
  DetachedViewNode held;
  held.node_id = 5001;
  held.style = constructed;
  document.detached.emplace(5001, std::move(held));
  // The order of this list decides, not the node ids: f from the detached 5001 comes before e from
  // 5000, and the unknown 4999 is passed over.
  document.adopted_stylesheets = {5001, 4999, 5000};

  const std::vector<SheetSource> sources = document_sheet_sources(document);
  Texts texts;
  // A dash stands for an absent media attribute, so each source compares as one string.
  for (const SheetSource& source : sources) texts.push_back(source.text + "|" + source.media.value_or("-"));
  EXPECT_EQ(texts, (Texts{"a{x:y}|-", "c{x:y}|print", "d{x:y}|screen", "f{x:y}|-", "e{x:y}|(min-width: 1px)"}));

  // <style media="print"> never applies on screen.
  const StyleSheet sheet = StyleSheet::from_sources(sources, 1024, 768);
  // The print sheet still adds its rule. It is the condition on the rule that keeps it from
  // applying, not its absence from the list.
  ASSERT_EQ(sheet.rules.size(), 5u);
  EXPECT_EQ(sheet.rules[1].selector_text, "c");
  EXPECT_FALSE(sheet.rules[1].media.evaluate(*sheet.media_environment));
  EXPECT_TRUE(sheet.rules[2].media.evaluate(*sheet.media_environment));

  // A body flagged disabled is skipped too.
  document.node(5000)->style->disabled = true;
  // Of the three adopted ids only the detached 5001 is left to give a source.
  EXPECT_EQ(adopted_sheet_sources(document).size(), 1u);

  // Element sheets follow the live tree: a detached style element gives nothing until it is attached again,
  // and then it takes its new place in tree order, after the other sheets of its parent.
  NodeId first_style = 0;
  for (const auto& [id, node] : document.nodes) {
    if (node.tag == TagKind::Style && node.style && node.style->body == "a{x:y}") first_style = id;
  }
  // Zero marks "not found". Stopping here keeps the next line from dereferencing a node that was
  // never located.
  ASSERT_NE(first_style, 0u);
  // The parent is read while the element is still attached, because the later attach_child call
  // needs it.
  const NodeId head = *document.node(first_style)->parent;
  document.detach_child(first_style);
  // Collects the sources afresh on each call, so the same lambda shows the tree after the detach
  // and again after the attach.
  const auto element_texts = [&] {
    Texts out;
    for (const SheetSource& source : element_sheet_sources(document)) out.push_back(source.text);
    return out;
  };
  EXPECT_EQ(element_texts(), (Texts{"c{x:y}", "d{x:y}"}));
  document.attach_child(head, first_style);
  EXPECT_EQ(element_texts(), (Texts{"c{x:y}", "d{x:y}", "a{x:y}"}));
}

}  // namespace
}  // namespace morva::web
