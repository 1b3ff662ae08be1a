/*
 * Sends the items of a rule list to their readers and collects rules, font faces, keyframes and
 * registered properties in the caller's vectors. Style rules go through nesting, while grouping
 * blocks come back into RuleListParser::parse with their own condition or layer. Rule builders
 * know nothing of layers, so the parser writes the layer index into the new rules after they are
 * appended. The layer tree is shared by all levels and grows during the walk.
 */
#include "morva-web/style/sheet/rule_list.h"

#include <variant>

#include "morva-base/overloaded.h"
#include "morva-css/syntax/token_stream.h"
#include "morva-web/style/sheet/nesting.h"
#include "morva-web/util/top_level_split.h"

namespace morva::web {
namespace {

// Keeps only references, to the caller's outputs and layer tree, so it must not outlive the call
// that makes it.
class RuleListParser {
 public:
  RuleListParser(const RuleListOutputs& outputs, LayerTree& layers) : out_(outputs), layers_(layers) {}

  void parse(std::string_view text, const MediaCondition& media, bool nested, std::uint32_t layer, std::size_t depth) {
    for (const TopLevelItem& item : split_top_level_rules(text, nested)) {
      // Marks where this item's rules begin: if the list holds 5 rules and a style rule flattens
      // to 3, indices 5 to 7 are new. This works because handlers only append and do not touch
      // earlier rules.
      const std::size_t first_new = out_.rules.size();
      const bool stamps_own = std::visit(
          base::Overloaded{
              [&](const top_level::StyleRule& rule) {
                parse_nested_style_rule(rule.prelude, rule.block, out_.rules, media);
                return false;
              },
              [&](const top_level::Theme& theme) {
                // Theme declarations skip the nesting step and go straight to the rule builder.
                add_style_rule(":root", theme.block, out_.rules, media);
                return false;
              },
              [&](const top_level::Media& block) {
                // The block's condition is joined with the enclosing one in a new object, leaving
                // `media` unchanged for the next items.
                MediaCondition inner = parse_media_query_list(block.condition);
                inner.combine_with(media);
                nest(block.block, inner, layer, depth);
                return true;
              },
              [&](const top_level::LayerBlock& block) {
                // The layer is registered before `nest` checks the depth, so it exists even when
                // the body is dropped.
                const std::uint32_t inner = block.name ? resolve_layer_path(layers_, layer, *block.name)
                                                       : anonymous_layer(layers_, layer);
                nest(block.block, media, inner, depth);
                // The body's rules already carry `inner` or a layer below it; stamping them here
                // would overwrite that with the outer layer.
                return true;
              },
              [&](const top_level::LayerStatement& statement) {
                // Only registers the names, which fixes their order ahead of any block that fills
                // them later.
                for (const std::string& name : statement.names) resolve_layer_path(layers_, layer, name);
                return false;
              },
              [&](const top_level::Supports& block) {
                nest(block.block, media, layer, depth);
                return false;
              },
              [&](const top_level::Container& block) {
                nest(block.block, media, layer, depth);
                return false;
              },
              [&](const top_level::FontFace& face) {
                out_.font_faces.push_back(read_font_face(face.block));
                return false;
              },
              [&](const top_level::Keyframes& keyframes) {
                // Checked before reading, so no work is done for a caller that does not want
                // keyframes. A block that read_keyframes gives nothing for adds no entry.
                if (out_.keyframes == nullptr) return false;
                if (auto rule = read_keyframes(keyframes.name, keyframes.block)) out_.keyframes->push_back(std::move(*rule));
                return false;
              },
              [&](const top_level::Property& property) {
                if (out_.property_rules != nullptr) {
                  out_.property_rules->push_back(read_property_rule(property.name, property.block));
                }
                return false;
              },
              [](const top_level::OtherAtRule&) { return false; },
          },
          item);
      // Rules of "@media" and "@layer" blocks were stamped by their own level.
      if (!stamps_own) {
        for (std::size_t i = first_new; i < out_.rules.size(); ++i) out_.rules[i].layer = layer;
      }
    }
  }

 private:
  // The body of a grouping block, one level deeper; past the block limit its text is dropped.
  void nest(std::string_view block, const MediaCondition& media, std::uint32_t layer, std::size_t depth) {
    // The list given to parse_rule_list is depth 0; with a limit of 128, blocks down to depth 128
    // are read.
    if (depth + 1 > css::kMaxNesting) return;
    parse(block, media, true, layer, depth + 1);
  }

  const RuleListOutputs& out_;
  LayerTree& layers_;
};

}  // namespace

void parse_rule_list(std::string_view text, const RuleListOutputs& outputs, const MediaCondition& media, bool nested,
                     LayerTree& layers, std::uint32_t layer) {
  RuleListParser(outputs, layers).parse(text, media, nested, layer, 0);
}

}  // namespace morva::web
