// Where a container's content box is during the size pass and what it lays out against.
#pragma once

#include "morva-web/dom/node_id.h"

namespace morva::web {

struct ContainerFrame {
  NodeId id = 0;
  float x = 0.0f;  // content-box origin, layout coordinates
  float y = 0.0f;
  float available_width = 0.0f;
  float viewport_width = 0.0f;
  float viewport_height = 0.0f;
};

}  // namespace morva::web
