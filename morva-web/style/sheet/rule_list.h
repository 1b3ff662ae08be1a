// Rule-list parsing: the items of a sheet (or of a block) sent to their handlers, recursing into the blocks
// of "@media", "@layer", "@supports" and "@container" with the media condition and cascade layer that apply
// inside them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "morva-web/style/sheet/at_rules.h"
#include "morva-web/style/sheet/layers.h"
#include "morva-web/style/sheet/media_query.h"
#include "morva-web/style/sheet/style_rule.h"

namespace morva::web {

// Where the parsed rules go. Without `keyframes` or `property_rules`, those at-rules are skipped.
struct RuleListOutputs {
  std::vector<CssRule>& rules;
  std::vector<FontFaceSpec>& font_faces;
  std::vector<KeyframesRule>* keyframes = nullptr;
  std::vector<PropertyRule>* property_rules = nullptr;
};

// Appends the rules of `text` under `media` in layer `layer` of `layers` (which grows with every layer
// named). `nested` is false for a whole sheet, whose comments are removed first, and true for the body of a
// block. Style rules go through nesting and selector parsing; "@theme" adds a ":root" rule; "@media" blocks
// combine their condition with `media`; "@supports" and "@container" contents always apply. Every rule is
// stamped with the layer it was written in. Blocks nested deeper than the tokenizer's block limit (128) are
// dropped. Never fails: what cannot be parsed is dropped rule by rule.
void parse_rule_list(std::string_view text, const RuleListOutputs& outputs, const MediaCondition& media, bool nested,
                     LayerTree& layers, std::uint32_t layer);

}  // namespace morva::web
