// The rule list of the script rule-edit path, rebuilt from a sheet's text. The layer bookkeeping is sheet
// construction's; the rules go to a sink that the document commit provides, which builds style rules
// itself (nesting and selectors as sheet construction does) and decides media conditions when it restyles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "morva-css/selectors/selector.h"
#include "morva-web/style/sheet/declaration.h"
#include "morva-web/style/sheet/layers.h"
#include "morva-web/style/sheet/media_query.h"

namespace morva::web {

// One rule of the rule-edit path.
struct LayeredRule {
  css::SelectorList selectors;
  std::string selector_text;
  std::vector<Declaration> declarations;
  std::uint32_t specificity = 0;  // packed, as CssRule's
  std::uint32_t layer = 0;
  std::uint8_t flags = 1;       // 1: built by a rebuild
  std::uint8_t is_default = 0;  // 1: made from a registered property's initial value
  std::uint8_t interaction_flags = 0;
  MediaCondition media;  // the condition of the "@media" blocks around the rule, combined

  friend bool operator==(const LayeredRule&, const LayeredRule&) = default;
};

// Where a rebuild's rules go.
class LayeredRuleSink {
 public:
  virtual ~LayeredRuleSink() = default;
  // A style rule as written (selector and block text), in `layer`, under `media`.
  virtual void add_style_rule(std::string_view selector, std::string_view block, float viewport_width,
                              const MediaCondition& media, std::uint32_t layer) = 0;
  // A rule the rebuild makes itself: the ":root" rule of "@theme" and the "*" rule of a registered
  // property's initial value.
  virtual void add_rule(LayeredRule rule) = 0;
};

// The sink, the layer tree shared by the whole rebuild, and the layer the text is written in.
struct RuleEditContext {
  LayeredRuleSink& sink;
  LayerTree& layers;
  std::uint32_t layer = 0;
};

// Hands the rules of a sheet text to the context's sink, registering its layers as sheet construction does:
// style rules as written; "@theme" as a ":root" rule of its declarations (none without any); "@property" with
// an initial value and "inherits: false" as a "*" rule setting it, in layer 0; "@media", "@layer",
// "@supports" and "@container" blocks recursively. Every rule carries the combined condition of its "@media"
// blocks, for the sink to evaluate against the real viewport. "@font-face" and "@keyframes" are dropped.
void rebuild_layered_rules(std::string_view text, float viewport_width, const MediaCondition& media,
                           const RuleEditContext& context);

}  // namespace morva::web
