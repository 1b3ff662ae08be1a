// glTF import of a model a scene server names. Input: one byte that picks the form (even the JSON form, odd the
// binary one), then the model file's bytes, written into a package folder of their own. What must hold: the import
// never crashes, and an import that succeeds hands out only what a draw can use: every primitive's indices within
// its vertices, the primitive ranges and node instances within the meshes, one material index per primitive a
// node draws (the draw falls back to a plain material for an index past the materials), and no more node
// instances than the bound.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine-3d/mesh/gltf_import.h"
#include "morva-base/fuzz/fuzz_support.h"

namespace {

const std::filesystem::path& package_root() {
  static const std::filesystem::path root = [] {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gltf-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return std::filesystem::canonical(folder);
  }();
  return root;
}

void check_import(const engine3d::GltfImport& model) {
  for (const engine3d::MeshData& mesh : model.meshes) {
    for (const std::uint32_t index : mesh.indices) {
      morva::fuzz::check(index < mesh.vertices.size(), "an index names a vertex of its primitive");
    }
  }
  for (const engine3d::PrimitiveRange& range : model.primitive_ranges) {
    morva::fuzz::check(range.first + range.count <= model.meshes.size(), "a mesh's primitives are imported");
  }
  morva::fuzz::check(model.node_instances.size() <= engine3d::kMaxNodeInstances, "node instances are bounded");
  for (const engine3d::NodeInstance& node : model.node_instances) {
    morva::fuzz::check(node.first_primitive + node.primitive_count <= model.meshes.size(),
                       "a node draws imported primitives");
    morva::fuzz::check(node.material_indices.size() == node.primitive_count, "one material per drawn primitive");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::filesystem::path file = package_root() / (data[0] % 2 == 0 ? "model.gltf" : "model.glb");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const auto model = engine3d::load_gltf(file, package_root());
  if (model) check_import(*model);
  std::filesystem::remove(file);
  return 0;
}
