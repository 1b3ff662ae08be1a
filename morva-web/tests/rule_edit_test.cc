// The rule-edit path's rebuild: what reaches the sink, with layers and media conditions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-web/style/sheet/rule_edit.h"

namespace morva::web {
namespace {

// Records what the rebuild hands over.
class RecordingSink final : public LayeredRuleSink {
 public:
  // Holds owning strings: the sink is handed views, while the tests read the rules after the
  // rebuild has returned.
  struct StyleRule {
    std::string selector;
    std::string block;
    float viewport_width = 0.0f;
    MediaCondition media;
    std::uint32_t layer = 0;
  };

  void add_style_rule(std::string_view selector, std::string_view block, float viewport_width,
                      const MediaCondition& media, std::uint32_t layer) override {
    style_rules.push_back({std::string(selector), std::string(block), viewport_width, media, layer});
  }
  void add_rule(LayeredRule rule) override { rules.push_back(std::move(rule)); }

  std::vector<StyleRule> style_rules;
  std::vector<LayeredRule> rules;
};

struct Rebuilt {
  RecordingSink sink;
  LayerTree layers;
};

// Sink and layer tree are handed over in the braces together with the starting layer 0. The result
// lives on the heap, so returning it moves neither of them.
std::unique_ptr<Rebuilt> rebuild(std::string_view text, const MediaCondition& media = {}) {
  auto rebuilt = std::make_unique<Rebuilt>();
  rebuild_layered_rules(text, 1024, media, {rebuilt->sink, rebuilt->layers, 0});
  return rebuilt;
}

TEST(RuleEditRebuild, MediaConditionsTravelWithTheRules) {
  MediaCondition outer;
  outer.max_width = 2000;
  // Three rules come out: one plain, one from a single @media block and one from two nested
  // blocks.
  const auto rebuilt = rebuild(
      "a{x:y} @media (min-height: 1px) { b { x: y } } @media (max-width: 100000px) { @media (min-width: 10px) { c{} } }",
      outer);
  const auto& rules = rebuilt->sink.style_rules;
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].selector, "a");
  EXPECT_EQ(rules[0].block, "x:y");
  EXPECT_EQ(rules[0].viewport_width, 1024.0f);
  EXPECT_EQ(rules[0].media, outer);
  // Not decided here against a height of 0: the sink evaluates against the real viewport.
  EXPECT_EQ(rules[1].selector, "b");
  EXPECT_EQ(rules[1].media.min_height, 1.0f);
  // The inner block sets no maximum, so the outer 2000 is kept.
  EXPECT_EQ(rules[1].media.max_width, 2000.0f);
  EXPECT_EQ(rules[2].media.min_width, 10.0f);
  // Where conditions nest, the stricter bound wins: of 2000 and 100000, 2000 stays.
  EXPECT_EQ(rules[2].media.max_width, 2000.0f);
}

TEST(RuleEditRebuild, ThemeAndRegisteredInitialValues) {
  const auto rebuilt = rebuild(
      "@layer base { @theme { --c: red; } @theme { } } @property --x { syntax: '*'; inherits: false; initial-value: 3px; }"
      "@property --y { inherits: true; initial-value: 1px } @property --z { syntax: '*' }"
      "@font-face { font-family: f } @keyframes k { to { x: y } }");
  const auto& rules = rebuilt->sink.rules;
  // Two rules come out. The empty @theme yields none, --y has no syntax, --z has no initial value,
  // and @font-face and @keyframes add nothing here.
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].selector_text, ":root");
  EXPECT_EQ(rules[0].declarations, (std::vector<Declaration>{{"--c", "red", false}}));
  // 1u << 10 is 1024, the weight of :root; the universal selector below weighs 0.
  EXPECT_EQ(rules[0].specificity, 1u << 10);
  EXPECT_EQ(rules[0].layer, 1u);
  EXPECT_EQ(rules[0].flags, 1);
  EXPECT_EQ(rules[0].is_default, 0);
  ASSERT_EQ(rules[0].selectors.selectors.size(), 1u);

  EXPECT_EQ(rules[1].selector_text, "*");
  EXPECT_EQ(rules[1].declarations, (std::vector<Declaration>{{"--x", "3px", false}}));
  EXPECT_EQ(rules[1].specificity, 0u);
  EXPECT_EQ(rules[1].layer, 0u);
  EXPECT_EQ(rules[1].is_default, 1);
  EXPECT_TRUE(rebuilt->sink.style_rules.empty());
}

TEST(RuleEditRebuild, LayersAsInSheetConstruction) {
  const auto rebuilt =
      rebuild("@layer b; @layer a { x{} @layer { y{} } } @layer a.c { z{} } @supports (x) { w{} } @container (y) { v{} }");
  const auto& rules = rebuilt->sink.style_rules;
  // x, y, z, w and v; the statement "@layer b;" names a layer but holds no rule.
  ASSERT_EQ(rules.size(), 5u);
  // The lookups work on a copy, since resolving a path may register it. The comparison below then
  // shows that both paths were there already.
  LayerTree tree = rebuilt->layers;
  const std::uint32_t a = resolve_layer_path(tree, 0, "a");
  EXPECT_EQ(rules[0].layer, a);
  EXPECT_NE(rules[1].layer, a);  // an anonymous layer inside a
  EXPECT_EQ(rules[2].layer, resolve_layer_path(tree, 0, "a.c"));
  EXPECT_EQ(tree, rebuilt->layers);  // nothing new was registered by the lookups
  // @supports and @container open no layer, so their rules stay in layer 0.
  EXPECT_EQ(rules[3].layer, 0u);
  EXPECT_EQ(rules[4].layer, 0u);
  // b is named first, by the statement alone, so it ranks 0 although it holds no rule.
  EXPECT_EQ(order_layers(tree)[resolve_layer_path(tree, 0, "b")], 0u);
}

}  // namespace
}  // namespace morva::web
