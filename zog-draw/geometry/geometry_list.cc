/*
 * Packs each finished shape from the scratch mesh into 16-bit batches, rebasing its local indices
 * onto the vertices already stored. Appending touches the last batch alone, so batches fill in
 * order and a mark needs no more than that batch's number and its index count. ranges_since reads
 * current index counts, so ranges have to be taken before pad_indices runs, or they would include
 * the padding.
 */
#include "zog-draw/geometry/geometry_list.h"

namespace zog::draw {

GeometryBatch& GeometryList::batch_with_room(std::size_t vertices) {
  // With 65,530 vertices stored, 5 more still fit and 6 start a new batch. Growing batches_ can
  // move the batches, so the returned reference holds until the next call.
  if (batches_.empty() || batches_.back().vertices.size() + vertices > kMaxVertices) batches_.emplace_back();
  return batches_.back();
}

void GeometryList::end_shape() {
  const Mesh& mesh = scratch_;
  if (mesh.indices.empty()) return;
  if (mesh.vertices.size() <= kMaxVertices) {
    GeometryBatch& batch = batch_with_room(mesh.vertices.size());
    const auto base = static_cast<std::uint32_t>(batch.vertices.size());
    batch.vertices.insert(batch.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
    batch.indices.reserve(batch.indices.size() + mesh.indices.size());
    for (const std::uint32_t i : mesh.indices) batch.indices.push_back(static_cast<std::uint16_t>(base + i));
    return;
  }
  // Too large for any one batch: each triangle takes its own three vertices, so it can start a new batch.
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    GeometryBatch& batch = batch_with_room(3);
    for (std::size_t k = 0; k < 3; ++k) {
      // Pushed before its vertex, so the current size is that vertex's index.
      batch.indices.push_back(static_cast<std::uint16_t>(batch.vertices.size()));
      batch.vertices.push_back(mesh.vertices[mesh.indices[t + k]]);
    }
  }
}

std::size_t GeometryList::vertex_count() const {
  std::size_t n = 0;
  for (const auto& b : batches_) n += b.vertices.size();
  return n;
}

std::size_t GeometryList::index_count() const {
  std::size_t n = 0;
  for (const auto& b : batches_) n += b.indices.size();
  return n;
}

GeometryList::Mark GeometryList::mark() const {
  // A later first batch gets number 0, so this mark covers it from its start.
  if (batches_.empty()) return {0, 0};
  return {batches_.size() - 1, static_cast<std::uint32_t>(batches_.back().indices.size())};
}

std::vector<IndexRange> GeometryList::ranges_since(const Mark& mark) const {
  std::vector<IndexRange> ranges;
  for (std::size_t b = mark.batch; b < batches_.size(); ++b) {
    const std::uint32_t first = b == mark.batch ? mark.index_count : 0;
    const auto end = static_cast<std::uint32_t>(batches_[b].indices.size());
    if (end > first) ranges.push_back({b, first, end - first});
  }
  return ranges;
}

void GeometryList::pad_indices() {
  for (GeometryBatch& batch : batches_) {
    auto& idx = batch.indices;
    if (idx.size() % 2 == 0) continue;
    if (idx.size() < 3) {
      idx.push_back(0);
    } else {
      const std::size_t n = idx.size();
      // Three more indices turn an odd count even, for example 9 into 12.
      idx.insert(idx.end(), {idx[n - 3], idx[n - 2], idx[n - 1]});
    }
  }
}

}  // namespace zog::draw
