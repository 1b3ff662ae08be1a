// The GPU half of a frame's geometry upload: the opaque and translucent triangle lists of the CPU geometry
// written into pooled vertex and index buffers, one pair per batch.
#pragma once

#include <cstdint>
#include <vector>

#include "morva-base/error.h"
#include "zog-draw/geometry/unified_geometry.h"
#include "zog-draw/gpu/resource_pool.h"

namespace zog::draw {

struct UploadedBatch {
  PooledBuffer vertices;
  PooledBuffer indices;  // 16-bit
  std::uint32_t vertex_count = 0;
  std::uint32_t index_count = 0;
};

struct UploadedGeometry {
  UnifiedGeometry geometry;  // the segments, draws and shadows that address the batches below
  std::vector<UploadedBatch> opaque;
  std::vector<UploadedBatch> translucent;

  // Hands every buffer back to the pool for the next frame.
  void release(ResourcePool& pool);
};

// Builds the list's geometry and uploads it. Fails with the plan's message, or with the first upload failure (the
// list is then drawn not at all).
[[nodiscard]] morva::base::Result<UploadedGeometry> upload_unified_geometry(ResourcePool& pool, WGPUQueue queue,
                                                                            const DrawList& commands,
                                                                            float scale_factor);

}  // namespace zog::draw
