// The element handle that selector matching uses over the live document. The cascade builds and moves it;
// every handle made from one by navigation keeps its document, state node and state.
#pragma once

#include <functional>
#include <optional>

#include "morva-web/css/interaction_state.h"
#include "morva-web/model/view_document/view_document.h"

namespace morva::web {

struct ViewDocElement {
  std::reference_wrapper<const ViewDocument> doc;
  NodeId node_id = 0;
  // The element whose interaction state the handle carries.
  std::optional<NodeId> state_node_id;
  InteractionState state;
};

}  // namespace morva::web
