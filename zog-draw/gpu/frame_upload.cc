/*
 * Builds a frame's triangles on the CPU, then copies each batch into a pair of pooled buffers.
 * Uploaded batches keep the order of the source lists, because segments and draws refer to them by
 * batch index. The result holds its buffers until they are released to the pool.
 */
#include "zog-draw/gpu/frame_upload.h"

#include <span>

namespace zog::draw {

namespace {

template <typename T>
std::span<const std::uint8_t> bytes_of(const std::vector<T>& items) {
  // The span borrows the vector's storage, so the vector must stay alive and unchanged during the
  // upload. Four 16-bit indices give 8 bytes.
  return {reinterpret_cast<const std::uint8_t*>(items.data()), items.size() * sizeof(T)};
}

morva::base::Result<std::vector<UploadedBatch>> upload_list(ResourcePool& pool, WGPUQueue queue,
                                                            const GeometryList& list) {
  std::vector<UploadedBatch> uploaded;
  for (const GeometryBatch& batch : list.batches()) {
    UploadedBatch out;
    out.vertex_count = static_cast<std::uint32_t>(batch.vertices.size());
    // This count includes any padding index added to make the list even.
    out.index_count = static_cast<std::uint32_t>(batch.indices.size());
    MORVA_TRY_ASSIGN(out.vertices, pool.upload(queue, bytes_of(batch.vertices), WGPUBufferUsage_Vertex));
    auto indices = pool.upload(queue, bytes_of(batch.indices), WGPUBufferUsage_Index);
    if (!indices) {
      // The current batch is not in the uploaded list yet, so its vertex buffer is returned
      // separately from the finished pairs.
      pool.release_buffer(std::move(out.vertices));
      for (UploadedBatch& done : uploaded) {
        pool.release_buffer(std::move(done.vertices));
        pool.release_buffer(std::move(done.indices));
      }
      return std::unexpected(std::move(indices).error());
    }
    out.indices = std::move(*indices);
    uploaded.push_back(std::move(out));
  }
  return uploaded;
}

}  // namespace

void UploadedGeometry::release(ResourcePool& pool) {
  for (auto* list : {&opaque, &translucent}) {
    for (UploadedBatch& batch : *list) {
      pool.release_buffer(std::move(batch.vertices));
      pool.release_buffer(std::move(batch.indices));
    }
    // Emptying the list keeps a second release from returning the same buffers twice.
    list->clear();
  }
}

morva::base::Result<UploadedGeometry> upload_unified_geometry(ResourcePool& pool, WGPUQueue queue,
                                                              const DrawList& commands, float scale_factor) {
  UploadedGeometry out;
  // Geometry comes first, so unbalanced scopes fail before a buffer is taken.
  MORVA_TRY_ASSIGN(out.geometry, build_unified_geometry(commands, scale_factor));
  MORVA_TRY_ASSIGN(out.opaque, upload_list(pool, queue, out.geometry.opaque));
  auto translucent = upload_list(pool, queue, out.geometry.translucent);
  if (!translucent) {
    // The translucent list is still empty here, so this returns just the opaque buffers.
    out.release(pool);
    return std::unexpected(std::move(translucent).error());
  }
  out.translucent = std::move(*translucent);
  return out;
}

}  // namespace zog::draw
