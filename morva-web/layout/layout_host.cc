/*
 * Answers style queries for layout: a node's adjusted copy where one was set, otherwise whatever
 * the inner host answers, both by reference.
 */
#include "morva-web/layout/layout_host.h"

namespace morva::web {

const css::ComputedStyle& default_computed_style() {
  static const css::ComputedStyle style = css::ComputedStyle::default_value();
  return style;
}

const css::ComputedStyle& StyleOverlayHost::computed_style(NodeId id) const {
  const auto it = styles_.find(id);
  return it != styles_.end() ? *it->second : inner_->computed_style(id);
}

}  // namespace morva::web
