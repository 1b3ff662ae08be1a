// One node whose computed style a restyle changed, with its style before and after. Both are the shared
// records the node held, so a change costs two references, not two copies of the record.
#pragma once

#include "morva-css/shared_style.h"
#include "morva-web/dom/mutation_record.h"

namespace morva::web {

struct StyleChange {
  css::SharedStyle old_style;
  css::SharedStyle new_style;
  NodeId node = 0;
};

}  // namespace morva::web
