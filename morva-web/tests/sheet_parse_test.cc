// Top-level splitting, rule-list parsing, cascade layers and the at-rule records.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "morva-web/style/sheet/at_rules.h"
#include "morva-web/style/sheet/layers.h"
#include "morva-web/style/sheet/rule_list.h"
#include "morva-web/util/top_level_split.h"
#include "style_rule_texts.h"

namespace morva::web {
namespace {

using Texts = std::vector<std::string>;

// Each item as "Kind:field|field".
Texts items_of(std::string_view sheet) {
  Texts out;
  for (const TopLevelItem& item : split_top_level_rules(sheet, false)) {
    // Exactly one branch fits each item. An alternative without a branch would still compile and
    // push nothing, so it would show up only as a missing entry in the expected list.
    std::visit(
        [&](const auto& it) {
          using T = std::decay_t<decltype(it)>;
          if constexpr (std::is_same_v<T, top_level::StyleRule>) out.push_back("Style:" + it.prelude + "|" + it.block);
          if constexpr (std::is_same_v<T, top_level::Theme>) out.push_back("Theme:" + it.block);
          if constexpr (std::is_same_v<T, top_level::Media>) out.push_back("Media:" + it.condition + "|" + it.block);
          // A block without a name prints "-", which keeps an anonymous layer distinct from a
          // named one in the expected text.
          if constexpr (std::is_same_v<T, top_level::LayerBlock>) {
            out.push_back("Layer:" + it.name.value_or("-") + "|" + it.block);
          }
          if constexpr (std::is_same_v<T, top_level::LayerStatement>) {
            std::string names;
            // Every name is followed by a comma, so two names read "a,b," and a statement without
            // names leaves the bare prefix.
            for (const std::string& name : it.names) names += name + ",";
            out.push_back("LayerStatement:" + names);
          }
          // Only the block is printed for @supports and @container, so expectations built on this
          // text say nothing about their conditions.
          if constexpr (std::is_same_v<T, top_level::Supports>) out.push_back("Supports:" + it.block);
          if constexpr (std::is_same_v<T, top_level::Container>) out.push_back("Container:" + it.block);
          if constexpr (std::is_same_v<T, top_level::FontFace>) out.push_back("FontFace:" + it.block);
          if constexpr (std::is_same_v<T, top_level::Keyframes>) out.push_back("Keyframes:" + it.name + "|" + it.block);
          if constexpr (std::is_same_v<T, top_level::Property>) out.push_back("Property:" + it.name + "|" + it.block);
          if constexpr (std::is_same_v<T, top_level::OtherAtRule>) out.push_back("Other:" + it.text);
        },
        item);
  }
  return out;
}

// Everything one parse produces. Each rule's `layer` is an index into `layers`, so the two must
// come from the same parse to be compared.
struct Parsed {
  std::vector<CssRule> rules;
  std::vector<FontFaceSpec> font_faces;
  std::vector<KeyframesRule> keyframes;
  std::vector<PropertyRule> property_rules;
  LayerTree layers;
};

// The parser writes straight into the members of `parsed`. The final 0 is the root layer, the one
// that rules outside any @layer block end up in.
Parsed parse(std::string_view sheet) {
  Parsed parsed;
  parse_rule_list(sheet, {parsed.rules, parsed.font_faces, &parsed.keyframes, &parsed.property_rules}, {}, false,
                  parsed.layers, 0);
  return parsed;
}

TEST(SplitTopLevel, CommentsAndStrings) {
  EXPECT_EQ(items_of("a{color:red} /* b{color:blue} */ c{x:y}"), (Texts{"Style:a|color:red", "Style:c|x:y"}));
  // A comment opener inside a string is text: b survives.
  EXPECT_EQ(items_of(R"(a{content:"/*"} b{color:red})"), (Texts{R"(Style:a|content:"/*")", "Style:b|color:red"}));
  // A closing brace inside quotes, or inside an unquoted url() as in the next case, does not end
  // the block.
  EXPECT_EQ(items_of("a{content:'}'} b{}"), (Texts{"Style:a|content:'}'", "Style:b|"}));
  EXPECT_EQ(items_of("a{background:url(x;}.png)} b{}"), (Texts{"Style:a|background:url(x;}.png)", "Style:b|"}));
  EXPECT_EQ(items_of("a{content:'\xE2\x86\x92'} /* c */"), (Texts{"Style:a|content:'\xE2\x86\x92'"}));
  // An unterminated comment runs to the end; an unclosed block takes the rest of the text.
  EXPECT_EQ(items_of("a{x:y} /* b{x:y}"), (Texts{"Style:a|x:y"}));
  // The inner brace closes only `e`, so `b` is still open at the end of the text and its block
  // keeps that brace.
  EXPECT_EQ(items_of("a{x:y} b{ c:d; e{f:g}"), (Texts{"Style:a|x:y", "Style:b| c:d; e{f:g}"}));
  // Each comment turns into one space, which keeps `a` and `b` from merging into a single name.
  EXPECT_EQ(prepare_sheet_text("a/**/b/* x"), "a b ");
  // With 130 nested blocks, the 129th keeps its braces but loses its content, including the 130th
  // block and the x. The braces stay balanced, so the y after them is still read at top level.
  std::string deep(130, '{');
  EXPECT_EQ(prepare_sheet_text(deep + "x" + std::string(130, '}') + "y"), std::string(128, '{') + "{}" + std::string(128, '}') + "y");
}

TEST(SplitTopLevel, StatementsAndAtRules) {
  EXPECT_EQ(items_of("@import url(x.css); a{color:red}"), (Texts{"Other:@import url(x.css);", "Style:a|color:red"}));
  // Outside an at-rule a semicolon ends nothing, so the stray declaration becomes part of the next
  // rule's prelude.
  EXPECT_EQ(items_of("color:red; a{color:blue}"), (Texts{"Style:color:red; a|color:blue"}));
  EXPECT_EQ(items_of("@layer a, b; @layer; @layer c.d{x{}} @layer{y{}}"),
            (Texts{"LayerStatement:a,b,", "LayerStatement:", "Layer:c.d|x{}", "Layer:-|y{}"}));
  EXPECT_EQ(items_of("@media print{a{x:y}} @supports (display:grid){a{x:y}} @container (min-width:10px){b{}}"),
            (Texts{"Media:print|a{x:y}", "Supports:a{x:y}", "Container:b{}"}));
  EXPECT_EQ(items_of("@theme{--c:red} @font-face{src:url(a)}"), (Texts{"Theme:--c:red", "FontFace:src:url(a)"}));
  EXPECT_EQ(items_of("@keyframes k{to{}} @-webkit-keyframes w {from{}} @property --x{syntax:'*'}"),
            (Texts{"Keyframes:k|to{}", "Keyframes:w|from{}", "Property:--x|syntax:'*'"}));
  // @keyframes without a name is kept as unclassified text, and a block with an empty prelude
  // yields no item at all.
  EXPECT_EQ(items_of("@keyframes {to{}} @page{margin:0} {x:y} @mediafoo{a{}}"),
            (Texts{"Other:@keyframes {to{}}", "Other:@page{margin:0}", "Media:foo|a{}"}));
  // Empty entries between commas are skipped, and text that does not begin with @layer gives no
  // names.
  EXPECT_EQ(parse_layer_names("@layer a, b.c ,, d"), (Texts{"a", "b.c", "d"}));
  EXPECT_EQ(parse_layer_names("layer a"), Texts{});
}

// Grouping rules are flattened in source order, and a @theme block becomes a :root rule. Only
// @media leaves a trace in a rule's media condition, so the first five rules carry the default
// one.
TEST(RuleList, StyleRulesThemeAndConditionalGroups) {
  const Parsed parsed = parse(
      "a{color:red} /* b{color:blue} */ c{x:y} @theme{--c:red}"
      "@supports (display:grid){d{x:y}} @container (min-width:10px){e{x:y}} @media print{f{x:y}}");
  EXPECT_EQ(testing::rule_texts(parsed.rules), (Texts{"a{color:red}", "c{x:y}", ":root{--c:red}", "d{x:y}", "e{x:y}", "f{x:y}"}));
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(parsed.rules[i].media, MediaCondition{}) << i;
  EXPECT_EQ(parsed.rules[5].media.media_type, MediaType::Other);
}

// A rule must satisfy every enclosing block, so the larger minimum wins (600 over 400), while the
// maximum of 900 comes from the inner block alone.
TEST(RuleList, NestedMediaBlocksIntersect) {
  const Parsed parsed = parse("@media (min-width: 600px) { @media (min-width: 400px) and (max-width: 900px) { a{x:y} } }");
  ASSERT_EQ(parsed.rules.size(), 1u);
  EXPECT_EQ(parsed.rules[0].media.min_width, 600.0f);
  EXPECT_EQ(parsed.rules[0].media.max_width, 900.0f);
}

// The first sheet nests 100,000 unclosed blocks, enough to exhaust the stack if each level were
// entered recursively. `b` sits inside them too, so nothing remains. At 100 levels the nesting is
// under the depth that `prepare_sheet_text` keeps, and the rule survives.
TEST(RuleList, DeepBlocksAreDroppedNotRecursedWithoutEnd) {
  std::string deep;
  for (int i = 0; i < 100'000; ++i) deep += "@supports (x){";
  deep += "a{x:y}";
  const Parsed parsed = parse(deep + " b{x:y}");
  EXPECT_TRUE(parsed.rules.empty());

  std::string shallow;
  for (int i = 0; i < 100; ++i) shallow += "@media all{";
  EXPECT_EQ(testing::rule_texts(parse(shallow + "a{x:y}").rules), (Texts{"a{x:y}"}));
}

// A sub-layer ranks before its parent, and siblings rank by first mention. `base` is named first
// but gets rank 1, because `base.reset` takes 0; `theme` and `utils` follow with 2 and 3.
TEST(Layers, RanksFollowPostOrderOfFirstMention) {
  const Parsed parsed = parse("@layer base, theme; @layer base.reset { r{x:y} } @layer utils { u{x:y} } z{x:y}");
  // Resolving a path adds any missing layer to the tree, so the lookups run on a copy, and
  // comparing it with the original shows that nothing was added.
  LayerTree tree = parsed.layers;
  const std::uint32_t base = resolve_layer_path(tree, 0, "base");
  const std::uint32_t reset = resolve_layer_path(tree, 0, " base . reset ");
  const std::uint32_t theme = resolve_layer_path(tree, 0, "theme");
  const std::uint32_t utils = resolve_layer_path(tree, 0, "utils");
  EXPECT_EQ(tree, parsed.layers);  // every name was already registered
  const std::vector<std::uint32_t> order = order_layers(tree);
  EXPECT_EQ(order[reset], 0u);
  EXPECT_EQ(order[base], 1u);
  EXPECT_EQ(order[theme], 2u);
  EXPECT_EQ(order[utils], 3u);
  EXPECT_EQ(order[0], kRootLayerRank);
  ASSERT_EQ(parsed.rules.size(), 3u);
  EXPECT_EQ(parsed.rules[0].layer, reset);
  EXPECT_EQ(parsed.rules[1].layer, utils);
  EXPECT_EQ(parsed.rules[2].layer, 0u);

  // Even an empty tree contains the root, so the order always has an entry at index 0.
  EXPECT_EQ(order_layers(LayerTree{}), (std::vector<std::uint32_t>{kRootLayerRank}));
}

TEST(Layers, SameNamesJoinAndAnonymousBlocksStayApart) {
  const Parsed parsed = parse("@layer b; @layer a { a1{x:y} } @layer b { b1{x:y} } @layer { n1{x:y} } @layer { n2{x:y} }"
                              "@layer a { @layer x { ax{x:y} } } @layer a.x { ax2{x:y} } @layer p { @supports (x) { s{x:y} } }");
  // The order is indexed by layer and not by rule, which is why `rank_of` goes through the rule's
  // layer first.
  const std::vector<std::uint32_t> order = order_layers(parsed.layers);
  auto rank_of = [&](std::size_t rule) { return order[parsed.rules[rule].layer]; };
  ASSERT_EQ(parsed.rules.size(), 7u);  // a1, b1, n1, n2, ax, ax2, s
  auto layer_of = [&](std::size_t rule) { return parsed.rules[rule].layer; };
  EXPECT_LT(rank_of(1), rank_of(0));  // b, mentioned first, ranks before a; the second b block joins it
  EXPECT_NE(layer_of(2), layer_of(3));  // two anonymous layers, in order
  EXPECT_LT(rank_of(2), rank_of(3));
  EXPECT_EQ(layer_of(4), layer_of(5));  // a { x } and a.x are one layer, a sub-layer of a
  EXPECT_LT(rank_of(4), rank_of(0));
  EXPECT_NE(layer_of(6), 0u);  // @supports inside a layer stays in it

  LayerTree tree;
  // An empty segment gets a node of its own. With the root at 0, `a` is 1, the empty name 2 and
  // `b` 3, and `nodes[2]` lists the children of the empty-named layer.
  const std::uint32_t gap = resolve_layer_path(tree, 0, "a..b");
  EXPECT_EQ(tree.nodes.size(), 4u);  // a, "", b
  EXPECT_EQ(tree.nodes[2].front().name, "b");
  EXPECT_EQ(gap, 3u);
}

TEST(FontFace, SourcesWeightsAndDefaults) {
  // The unreadable source is skipped without losing the others, and a url() without format() has
  // no format value.
  const FontFaceSpec face = read_font_face(
      "font-family: 'My Font'; src: local('Inter'), url('/f.woff2') format('woff2'), url(/f.ttf), bogus; "
      "font-weight: Bold 950; font-display: swap; unicode-range: U+0-7F");
  EXPECT_EQ(face.family, "My Font");
  EXPECT_EQ(face.sources, (std::vector<FontFaceSource>{{FontFaceSource::Kind::Local, "Inter", std::nullopt},
                                                        {FontFaceSource::Kind::Url, "/f.woff2", "woff2"},
                                                        {FontFaceSource::Kind::Url, "/f.ttf", std::nullopt}}));
  EXPECT_EQ(face.weight_min, 700);
  EXPECT_EQ(face.weight_max, 950);
  EXPECT_EQ(face.style, "normal");
  EXPECT_EQ(face.display, "swap");
  EXPECT_EQ(face.unicode_range, "U+0-7F");

  struct Weight {
    std::string_view value;
    std::uint16_t min;
    std::uint16_t max;
  };
  // One weight sets both ends of the range. An unreadable second value falls back to the first,
  // while an unreadable first value or a third one resets both to 400. 65535 is the largest value
  // that fits the 16-bit field, so 65536 counts as unreadable.
  for (const Weight& w : {Weight{"100 900", 100, 900}, Weight{"bold", 700, 700}, Weight{"lighter", 400, 400},
                          Weight{"300 bogus", 300, 300}, Weight{"1 2 3", 400, 400}, Weight{"+0 65535", 0, 65535},
                          Weight{"65536", 400, 400}}) {
    const FontFaceSpec weighted = read_font_face("font-weight: " + std::string(w.value));
    EXPECT_EQ(weighted.weight_min, w.min) << w.value;
    EXPECT_EQ(weighted.weight_max, w.max) << w.value;
  }
  // A face without a family is still returned, with an empty name; the parse below likewise keeps
  // a face that has neither family nor source.
  EXPECT_EQ(read_font_face("src: url(a)").family, "");
  EXPECT_EQ(parse(" @font-face { font-style: italic } ").font_faces.size(), 1u);
}

TEST(Keyframes, OffsetsSortAndSelectorsCount) {
  // Five selectors give four keyframes: "0%, 150%" yields one for each offset, and the upper-case
  // FROM yields none. Offsets above 100% are kept as they are, so 150% becomes 1.5.
  const auto rule = read_keyframes("k", "to { opacity: 1 } from { opacity: 0 } 0%, 150% { x: y } FROM { z: w }");
  ASSERT_TRUE(rule);
  ASSERT_EQ(rule->keyframes.size(), 4u);
  EXPECT_EQ(rule->keyframes[0].offset, 0.0f);
  EXPECT_EQ(rule->keyframes[0].declarations, (std::vector<Declaration>{{"opacity", "0", false}}));
  EXPECT_EQ(rule->keyframes[1].offset, 0.0f);  // written after "from": stays after it
  EXPECT_EQ(rule->keyframes[1].declarations, (std::vector<Declaration>{{"x", "y", false}}));
  EXPECT_EQ(rule->keyframes[2].offset, 1.0f);
  EXPECT_EQ(rule->keyframes[3].offset, 1.5f);
  // When no selector can be read there is no rule at all, and "nan%" does not pass as a number.
  EXPECT_FALSE(read_keyframes("k", "bogus { x: y } nan% { x: y }"));

  const Parsed parsed = parse("@keyframes spin { from { x: y } } @-webkit-keyframes 'q' { to { x: y } }");
  ASSERT_EQ(parsed.keyframes.size(), 2u);
  // The quotes stay part of the name.
  EXPECT_EQ(parsed.keyframes[1].name, "'q'");
}

TEST(PropertyRule, DescriptorsAndDefaults) {
  // The syntax value is wrapped in two kinds of quotes, and both layers are removed.
  const PropertyRule rule = read_property_rule("--x", "syntax: \"'<length>'\"; inherits: TRUE; initial-value: 3px ");
  EXPECT_EQ(rule.syntax, "<length>");
  EXPECT_TRUE(rule.inherits);  // a keyword in any letter case
  EXPECT_EQ(rule.initial_value, "3px");
  // An empty block still gives a rule: any syntax, not inherited, no initial value.
  EXPECT_EQ(read_property_rule("--y", ""), (PropertyRule{"--y", "*", false, std::nullopt}));
  EXPECT_TRUE(read_property_rule("--z", "inherits: true").inherits);
  // White space around the argument is trimmed but its quotes stay; without parentheses there is
  // no argument to return.
  EXPECT_EQ(function_argument("a format( 'x' ) b", "format"), "'x'");
  EXPECT_EQ(function_argument("format x", "format"), std::nullopt);
}

}  // namespace
}  // namespace morva::web
