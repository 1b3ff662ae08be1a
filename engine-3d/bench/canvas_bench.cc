// The 3D canvas's frame and import costs: 1,000 cubes drawn as one instanced batch, 1,000 physically based items
// that each need a batch of their own, both at 512 x 512 on the device (SwiftShader without a GPU, so the figures
// are CPU time), the CPU side of batching alone, and the import of a glTF model of 100,000 triangles.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine-3d/mesh/gltf_import.h"
#include "engine-3d/render/draw_records.h"
#include "engine-3d/service/canvas3d_engine.h"
#include "platform/webgpu/testing/dawn_test_support.h"
#include "morva-base/testing/temp_dir.h"
#include "zog-draw/gpu/gpu_context.h"

namespace engine3d {
namespace {

// The layout in object_block is tied to this count: its index arithmetic fills a 10 x 10 x 10
// block with exactly 1,000 positions, and its colour formula stays within two hex digits per
// channel. Change the number and both need another look.
constexpr int kItems = 1000;

// The lambda runs once, on the first call, and the context then lives until the program ends, so
// both frame benchmarks draw on the same device and neither includes its creation in the measured
// loop.
zog::draw::GpuContext& context() {
  static std::unique_ptr<zog::draw::GpuContext> shared = [] {
    platform::webgpu::testing::use_swiftshader_unless_configured();
    auto created = zog::draw::GpuContext::create();
    return created ? std::make_unique<zog::draw::GpuContext>(std::move(*created)) : nullptr;
  }();
  return *shared;
}

// A 10 x 10 x 10 block of objects; `distinct` gives each its own base colour, so none share a batch.
std::string object_block(bool distinct) {
  std::string json = "[";
  for (int i = 0; i < kItems; ++i) {
    // Seven characters of "#rrggbb" and the terminating zero, with no byte to spare.
    char colour[8];
    // Red counts 0 to 255 and green steps by 60 each time red wraps, which keeps every colour
    // different: item 300 gives 44 and 60, "#2c3c80", and item 999 gives 231 and 180, "#e7b480".
    std::snprintf(colour, sizeof(colour), "#%02x%02x%02x", i % 256, (i / 256) * 60, 128);
    const std::string material = distinct ? R"({"type": "Pbr", "base_color": ")" + std::string(colour) + R"("})"
                                          : R"({"type": "Phong", "color": "#3366cc"})";
    // The index's three decimal digits are the grid cell, shifted by 5 to centre the block near
    // the origin: item 237 lands at x = 7 - 5 = 2, y = 3 - 5 = -2, z = 2 - 5 = -3.
    json += std::string(i > 0 ? "," : "") + R"({"id": "o)" + std::to_string(i) +
            R"(", "geometry": {"type": "Cube"}, "material": )" + material + R"(, "transform": {"position": [)" +
            std::to_string(i % 10 - 5) + "," + std::to_string(i / 10 % 10 - 5) + "," + std::to_string(i / 100 - 5) +
            R"(], "scale": [0.5, 0.5, 0.5]}})";
  }
  return json + "]";
}

// Building the scene's JSON, describing it and setting up the viewport happen before the loop, so
// an iteration measures one frame: encoding, submitting and waiting for the device.
void render_frames(benchmark::State& state, bool distinct) {
  zog::draw::GpuContext& gpu = context();
  Canvas3dViewport viewport(gpu.device(), gpu.queue(), WGPUTextureFormat_BGRA8Unorm);
  morva::scene::Canvas3dRequest request;
  request.objects_json = object_block(distinct);
  request.lights_json =
      R"([{"type": "Directional", "direction": [0.3, 1, 0.5]}, {"type": "Point", "position": [0, 8, 0]}])";
  request.camera_position = {0, 12, 20};
  request.auto_rotate = 30;  // every frame draws
  viewport.set_up(describe_request(request), std::nullopt);
  for (auto _ : state) {
    // A WebGPU command encoder cannot be used again once it is finished, so each frame needs its
    // own.
    const zog::draw::GpuCommandEncoder encoder(wgpuDeviceCreateCommandEncoder(gpu.device(), nullptr));
    viewport.render_frame(encoder.get(), 512, 512, 1.0f);
    const zog::draw::GpuCommandBuffer commands(wgpuCommandEncoderFinish(encoder.get(), nullptr));
    WGPUCommandBuffer buffer = commands.get();
    wgpuQueueSubmit(gpu.queue(), 1, &buffer);
    // Without this wait an iteration would end at the submit, leaving the drawing itself out of
    // the figure while unfinished frames piled up in the queue.
    gpu.wait_for_queue();
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_ThousandCubesOneBatch(benchmark::State& state) { render_frames(state, false); }
BENCHMARK(BM_ThousandCubesOneBatch)->Unit(benchmark::kMillisecond);

void BM_ThousandDistinctPbrItems(benchmark::State& state) { render_frames(state, true); }
BENCHMARK(BM_ThousandDistinctPbrItems)->Unit(benchmark::kMillisecond);

// No device is involved: the items are built by hand once, and the loop hands the same list to
// build_batches each time.
void BM_BatchThousandDistinctItems(benchmark::State& state) {
  std::vector<DrawItem> items(kItems);
  for (int i = 0; i < kItems; ++i) {
    items[i].mesh = {MeshKind::Cube, 0};
    // Dividing by a float matters: the red channel runs from 0 to 0.999 in distinct steps, where
    // integer division would give every item 0 and let them share a batch.
    items[i].material = DrawMaterial{MaterialKind::Pbr, 0.5f, 0.5f, {0, 0, 0}, {i / 1000.0f, 0.5f, 0.5f, 1}};
  }
  for (auto _ : state) benchmark::DoNotOptimize(build_batches(items));
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_BatchThousandDistinctItems)->Unit(benchmark::kMicrosecond);

// A grid of 100,000 triangles (50,000 quads) in one primitive, with or without normals.
std::filesystem::path write_grid(const morva::base::testing::TempDir& dir, bool normals) {
  constexpr int kSide = 224;  // 223 x 224 quads ~ 100,000 triangles
  std::vector<float> positions;
  std::vector<float> normal_data;
  // Both loops include kSide, because 224 quads in a row need 225 vertices: 225 x 225 = 50,625 in
  // all.
  for (int z = 0; z <= kSide; ++z) {
    for (int x = 0; x <= kSide; ++x) {
      positions.insert(positions.end(), {static_cast<float>(x), 0.0f, static_cast<float>(z)});
      normal_data.insert(normal_data.end(), {0.0f, 1.0f, 0.0f});
    }
  }
  std::vector<std::uint32_t> indices;
  // A full grid would have 224 x 224 = 50,176 quads. The size test stops at 50,000 of them,
  // exactly 300,000 indices, since each quad adds six; the last row used holds 48 quads.
  for (int z = 0; z < kSide && indices.size() < 300000; ++z) {
    for (int x = 0; x < kSide && indices.size() < 300000; ++x) {
      const auto a = static_cast<std::uint32_t>(z * (kSide + 1) + x);
      // Vertex a + kSide + 1 is the one a row further along z. The first triangle's edges are
      // therefore (0, 0, 1) and (1, 0, 0), whose cross product is (0, 1, 0), so the winding agrees
      // with the normals written above.
      indices.insert(indices.end(), {a, a + kSide + 1, a + 1, a + 1, a + kSide + 1, a + kSide + 2});
    }
  }
  std::string bin;
  // The three arrays lie back to back without padding: 607,500 bytes of positions, as many of
  // normals, then 1,200,000 of indices. The buffer views below repeat these offsets.
  bin.append(reinterpret_cast<const char*>(positions.data()), positions.size() * 4);
  const std::size_t normal_offset = bin.size();
  bin.append(reinterpret_cast<const char*>(normal_data.data()), normal_data.size() * 4);
  const std::size_t index_offset = bin.size();
  bin.append(reinterpret_cast<const char*>(indices.data()), indices.size() * 4);
  const std::size_t vertices = positions.size() / 3;
  dir.write("grid.bin", bin);
  // Only the attribute is left out. The normals stay in the binary file and keep their accessor,
  // so both variants read the same number of bytes and differ in what the importer computes.
  const std::string normal_attribute = normals ? R"(, "NORMAL": 1)" : "";
  return dir.write(
      normals ? "grid_normals.gltf" : "grid.gltf",
      R"({"asset": {"version": "2.0"}, "buffers": [{"uri": "grid.bin", "byteLength": )" + std::to_string(bin.size()) +
          R"(}], "bufferViews": [
      {"buffer": 0, "byteOffset": 0, "byteLength": )" +
          std::to_string(normal_offset) + R"(},
      {"buffer": 0, "byteOffset": )" +
          std::to_string(normal_offset) + R"(, "byteLength": )" + std::to_string(index_offset - normal_offset) + R"(},
      {"buffer": 0, "byteOffset": )" +
          std::to_string(index_offset) + R"(, "byteLength": )" + std::to_string(indices.size() * 4) + R"(}],
    "accessors": [
      {"bufferView": 0, "componentType": 5126, "count": )" +
          std::to_string(vertices) + R"(, "type": "VEC3"},
      {"bufferView": 1, "componentType": 5126, "count": )" +
          std::to_string(vertices) + R"(, "type": "VEC3"},
      {"bufferView": 2, "componentType": 5125, "count": )" +
          std::to_string(indices.size()) + R"(, "type": "SCALAR"}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0)" +
          normal_attribute + R"(}, "indices": 2}]}],
    "nodes": [{"mesh": 0}]})");
}

void import_grid(benchmark::State& state, bool normals) {
  const morva::base::testing::TempDir dir;
  // The files are written once, outside the measured loop; each iteration then reads and parses
  // them afresh.
  const auto path = write_grid(dir, normals);
  for (auto _ : state) {
    auto imported = load_gltf(path, dir.path());
    if (!imported) state.SkipWithError(imported.error().message().c_str());
    benchmark::DoNotOptimize(imported);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_ImportHundredThousandTriangles(benchmark::State& state) { import_grid(state, true); }
BENCHMARK(BM_ImportHundredThousandTriangles)->Unit(benchmark::kMillisecond);

// Without the attribute the importer cannot share vertices: it writes three per triangle, 300,000
// instead of 50,625, and computes a cross product for each triangle.
void BM_ImportHundredThousandTrianglesFaceNormals(benchmark::State& state) { import_grid(state, false); }
BENCHMARK(BM_ImportHundredThousandTrianglesFaceNormals)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine3d
