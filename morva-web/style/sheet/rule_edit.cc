/*
 * Walks the top-level items of a sheet text and passes the resulting rules to a sink, recursing
 * into grouping blocks. Media condition, layer and depth travel down as arguments, while the sink
 * and the layer tree are shared by all levels. Style rules are handed over as text, without
 * flattening or selector parsing here; only the ":root" and "*" rules are built in place. Items
 * are handled in written order, which also decides the order in which layers are registered.
 */
#include "morva-web/style/sheet/rule_edit.h"

#include <variant>

#include "morva-base/overloaded.h"
#include "morva-css/selectors/parser.h"
#include "morva-css/selectors/specificity.h"
#include "morva-css/syntax/token_stream.h"
#include "morva-web/style/sheet/at_rules.h"
#include "morva-web/util/top_level_split.h"

namespace morva::web {
namespace {

// A rule for `selector` (which always parses) with the given declarations.
LayeredRule built_rule(std::string_view selector, std::vector<Declaration> declarations, std::uint32_t layer,
                       const MediaCondition& media) {
  LayeredRule rule;
  if (auto parsed = css::parse_selector_list(selector)) rule.selectors = std::move(*parsed);
  rule.selector_text = std::string(selector);
  rule.declarations = std::move(declarations);
  // Needs the selectors set above. In the packed form ":root" counts as one class, 1 << 10 = 1024,
  // and "*" as 0.
  rule.specificity = css::max_specificity(rule.selectors).packed();
  rule.layer = layer;
  rule.media = media;
  return rule;
}

void rebuild(std::string_view text, bool prepared, float viewport_width, const MediaCondition& media,
             const RuleEditContext& context, std::size_t depth) {
  // Goes one level down with the same sink and layer tree; only the layer in the context changes.
  // The sheet text is depth 0, so with a limit of 128 a block at depth 128 is still read and the
  // next one is dropped.
  auto nest = [&](std::string_view block, const MediaCondition& inner_media, std::uint32_t layer) {
    if (depth + 1 > css::kMaxNesting) return;
    rebuild(block, true, viewport_width, inner_media, {context.sink, context.layers, layer}, depth + 1);
  };
  for (const TopLevelItem& item : split_top_level_rules(text, prepared)) {
    std::visit(base::Overloaded{
                   [&](const top_level::StyleRule& rule) {
                     context.sink.add_style_rule(rule.prelude, rule.block, viewport_width, media, context.layer);
                   },
                   [&](const top_level::Theme& theme) {
                     std::vector<Declaration> declarations = split_important(theme.block);
                     if (declarations.empty()) return;
                     context.sink.add_rule(built_rule(":root", std::move(declarations), context.layer, media));
                   },
                   [&](const top_level::Media& block) {
                     // The enclosing condition is joined into the block's own, so a rule two
                     // "@media" blocks deep carries both. `media` stays as it was for the items
                     // that follow.
                     MediaCondition inner = parse_media_query_list(block.condition);
                     inner.combine_with(media);
                     nest(block.block, inner, context.layer);
                   },
                   [&](const top_level::LayerBlock& block) {
                     // A name is resolved relative to the current layer. This happens before the
                     // depth check in `nest`, so a block too deep to be read still registers its
                     // layer.
                     const std::uint32_t layer = block.name
                                                     ? resolve_layer_path(context.layers, context.layer, *block.name)
                                                     : anonymous_layer(context.layers, context.layer);
                     nest(block.block, media, layer);
                   },
                   [&](const top_level::LayerStatement& statement) {
                     // Adds no rules; the call matters for its effect on the layer tree, since in
                     // CSS the first mention of a layer fixes its place in the order.
                     for (const std::string& name : statement.names) {
                       resolve_layer_path(context.layers, context.layer, name);
                     }
                   },
                   [&](const top_level::Supports& block) { nest(block.block, media, context.layer); },
                   [&](const top_level::Container& block) { nest(block.block, media, context.layer); },
                   [&](const top_level::Property& property) {
                     const PropertyRule registered = read_property_rule(property.name, property.block);
                     // An inheriting property gets no rule: a "*" declaration would match every
                     // element and override the value it inherits.
                     if (!registered.initial_value || registered.inherits) return;
                     LayeredRule rule = built_rule(
                         "*", {Declaration{registered.name, *registered.initial_value, false}}, 0, media);
                     rule.is_default = 1;
                     context.sink.add_rule(std::move(rule));
                   },
                   [](const top_level::FontFace&) {},
                   [](const top_level::Keyframes&) {},
                   [](const top_level::OtherAtRule&) {},
               },
               item);
  }
}

}  // namespace

void rebuild_layered_rules(std::string_view text, float viewport_width, const MediaCondition& media,
                           const RuleEditContext& context) {
  // The whole text starts as not prepared, unlike the blocks inside it, and at depth 0.
  rebuild(text, false, viewport_width, media, context, 0);
}

}  // namespace morva::web
