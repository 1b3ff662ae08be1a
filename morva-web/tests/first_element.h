// Test support: finding elements of a built document by tag.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "morva-web/dom/view_document.h"

namespace morva::web::testing {

// The first live element with this tag in document order, after skipping `skip` of them.
inline NodeId first(const ViewDocument& document, TagKind kind, std::size_t skip = 0) {
  for (NodeId id = 0; id < document.next_node_id; ++id) {
    const ViewNode* node = document.node(id);
    if (node != nullptr && node->kind.is_element() && node->tag == kind && skip-- == 0) return id;
  }
  ADD_FAILURE() << "no such element";
  return 0;
}

}  // namespace morva::web::testing
