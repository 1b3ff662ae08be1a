// One node whose computed style a restyle changed, with its style before and after. Both are the shared
// records the node held, so a change costs two references, not two copies of the record. The restyle keeps
// the damage bits its comparison of the two records found, so that the commit does not compare them again.
#pragma once

#include <cstdint>

#include "morva-css/shared_style.h"
#include "morva-web/dom/mutation_record.h"

namespace morva::web {

struct StyleChange {
  css::SharedStyle old_style;
  css::SharedStyle new_style;
  NodeId node = 0;
  // The `diff_styles` of the two records, or 0 when not worked out (a change made by hand, or one whose new
  // style was replaced after the restyle): readers work it out then. A restyle's change is never 0, since it
  // records only records that differ.
  std::uint32_t bits = 0;
};

}  // namespace morva::web
