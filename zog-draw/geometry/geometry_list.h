// The sink every geometry builder appends into: coloured vertices with 16-bit indices, cut into batches so that no
// batch addresses more than 65,535 vertices. A shape that fits in a batch stays whole; a larger one is split by
// triangles, so nothing is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zog-draw/display_list/draw_cmd.h"

namespace zog::draw {

// The vertex of the unified solid pipeline: position in target pixels, premultiplied linear colour, z.
struct UnifiedVertex {
  float position[2] = {0, 0};
  float color[4] = {0, 0, 0, 0};
  float z = 0;
};
static_assert(sizeof(UnifiedVertex) == 28);

struct GeometryBatch {
  std::vector<UnifiedVertex> vertices;
  std::vector<std::uint16_t> indices;
};

// One shape under construction: vertices with indices local to the shape.
struct Mesh {
  std::vector<UnifiedVertex> vertices;
  std::vector<std::uint32_t> indices;

  // Appends a vertex at `p` mapped through `t`; returns its local index.
  std::uint32_t vertex(const Transform2D& t, Vec2 p, const PaintColor& c, float z) {
    const Vec2 m = t.apply(p);
    vertices.push_back(UnifiedVertex{{m.x, m.y}, {c.r, c.g, c.b, c.a}, z});
    return static_cast<std::uint32_t>(vertices.size() - 1);
  }
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
  [[nodiscard]] std::uint32_t size() const { return static_cast<std::uint32_t>(vertices.size()); }
};

// A range of indices within one batch.
struct IndexRange {
  std::size_t batch = 0;
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;

  friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

class GeometryList {
 public:
  static constexpr std::uint32_t kMaxVertices = 65535;

  // A position in the list, to ask later what was appended after it.
  struct Mark {
    std::size_t batch = 0;
    std::uint32_t index_count = 0;
  };

  // The scratch mesh of the next shape, emptied.
  [[nodiscard]] Mesh& begin_shape() {
    scratch_.vertices.clear();
    scratch_.indices.clear();
    return scratch_;
  }
  // Moves the scratch mesh into the batches.
  void end_shape();

  [[nodiscard]] const std::vector<GeometryBatch>& batches() const { return batches_; }
  [[nodiscard]] std::size_t vertex_count() const;
  [[nodiscard]] std::size_t index_count() const;
  [[nodiscard]] Mark mark() const;
  // The index ranges appended since `mark`, one per batch touched; empty ranges are left out.
  [[nodiscard]] std::vector<IndexRange> ranges_since(const Mark& mark) const;
  // Pads each batch's index list to an even length (its bytes a multiple of 4) by repeating its last triangle, or
  // with a single 0 when it holds fewer than three indices. The padding lies outside every range.
  void pad_indices();

 private:
  GeometryBatch& batch_with_room(std::size_t vertices);

  std::vector<GeometryBatch> batches_;
  Mesh scratch_;
};

}  // namespace zog::draw
