// The id of a node of the live document.
#pragma once

#include <cstdint>

namespace morva::web {

// Unique within one document and never reused.
using NodeId = std::uint32_t;

}  // namespace morva::web
