// The renderer of one 3D canvas: its uniform buffers, bind groups and three pipelines (flat, Blinn-Phong and
// physically based), its draw list, and the render pass that draws the list into the canvas's offscreen target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine-3d/mesh/mesh_cache.h"
#include "engine-3d/render/draw_records.h"
#include "zog-draw/gpu/gpu_object.h"

namespace engine3d {

class Skybox;

class Renderer3d {
 public:
  // The most draw items one canvas holds; further ones are refused.
  static constexpr std::size_t kMaxDrawItems = 65536;

  // Creates every GPU object for targets of `color_format`.
  Renderer3d(WGPUDevice device, WGPUQueue queue, WGPUTextureFormat color_format);

  // Appends a visible item and returns its index, which stays valid until the list is cleared; none when the list
  // is full.
  [[nodiscard]] std::optional<std::size_t> queue_mesh(const MeshKey& mesh, const Mat4& model, const Vec4& color,
                                                      const DrawMaterial& material);
  [[nodiscard]] std::vector<DrawItem>& draw_list() { return draw_list_; }
  [[nodiscard]] const std::vector<DrawItem>& draw_list() const { return draw_list_; }

  // Records the canvas's pass on `encoder`: uniforms written, visible items batched and drawn with the pipeline of
  // their material over a clear of (0.08, 0.08, 0.12), then the skybox behind them when there is one.
  void render(WGPUCommandEncoder encoder, WGPUTextureView color, WGPUTextureView depth, const CameraUniform& camera,
              std::span<const SceneLight> lights, const Lighting3d& lighting, MeshCache& meshes, const Skybox* skybox);

  [[nodiscard]] WGPUBindGroup camera_bind_group() const { return camera_bg_.get(); }
  [[nodiscard]] WGPUTextureFormat color_format() const { return color_format_; }

 private:
  // A batch's instance buffer and material uniform, kept from frame to frame and grown when too small.
  struct BatchBuffers {
    zog::draw::GpuBuffer instances;
    std::uint64_t capacity = 0;
    zog::draw::GpuBuffer material;
    zog::draw::GpuBindGroup material_bg;
  };
  void upload_batch(std::size_t slot, const MeshBatch& batch);
  void draw_batch(WGPURenderPassEncoder pass, const GpuMesh& mesh, const BatchBuffers& buffers, std::size_t count,
                  MaterialKind kind) const;

  WGPUDevice device_;
  WGPUQueue queue_;
  WGPUTextureFormat color_format_;
  zog::draw::GpuBindGroupLayout camera_bgl_;
  zog::draw::GpuBindGroupLayout light_bgl_;
  zog::draw::GpuBindGroupLayout light_array_bgl_;
  zog::draw::GpuBindGroupLayout material_bgl_;
  zog::draw::GpuBuffer camera_ubo_;
  zog::draw::GpuBindGroup camera_bg_;
  zog::draw::GpuBuffer light_ubo_;
  zog::draw::GpuBindGroup light_bg_;
  zog::draw::GpuBuffer light_array_ubo_;
  zog::draw::GpuBindGroup light_array_bg_;
  zog::draw::GpuPipelineLayout bp_layout_;
  zog::draw::GpuPipelineLayout pbr_layout_;
  zog::draw::GpuShaderModule blinn_phong_shader_;
  zog::draw::GpuRenderPipeline blinn_phong_pipeline_;
  zog::draw::GpuShaderModule flat_shader_;
  zog::draw::GpuRenderPipeline flat_pipeline_;
  zog::draw::GpuShaderModule pbr_shader_;
  zog::draw::GpuRenderPipeline pbr_pipeline_;
  std::vector<DrawItem> draw_list_;
  std::vector<BatchBuffers> batch_buffers_;
};

}  // namespace engine3d
