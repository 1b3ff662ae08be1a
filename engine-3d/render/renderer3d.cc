/*
 * Draws one canvas's item list in a single render pass. queue_mesh fills draw_list_; render writes
 * the uniforms, groups the list into batches, uploads batch i into slot i of batch_buffers_, then
 * draws the batches from those same slots and the skybox last. Layouts come first in the
 * constructor because the bind groups and pipelines are made from them. render leaves draw_list_
 * as it is, so queued items are drawn again next frame until a caller changes the list.
 */
#include "engine-3d/render/renderer3d.h"

#include <algorithm>
#include <array>
#include <bit>

#include "engine-3d/render/gpu_objects.h"
#include "engine-3d/render/skybox.h"
#include "zog-draw/gpu/gpu_builders.h"
#include "zog-draw/gpu/resource_pool.h"

namespace engine3d {
namespace {

using zog::draw::attribute;
using zog::draw::create_layout;
using zog::draw::create_pipeline_layout;
using zog::draw::create_shader;
using zog::draw::depth_state;
using zog::draw::uniform_entry;
using zog::draw::uniform_group;
using zog::draw::vertex_layout;
using zog::draw::wgpu_string;

constexpr WGPUColor kClearColor{0.08, 0.08, 0.12, 1.0};
// Stride of the instance buffer and the unit of its size. The instance attributes below reach byte
// 80 (offset 64 plus 16), so InstanceData must be at least that large.
constexpr std::uint64_t kInstanceBytes = sizeof(InstanceData);

// The flat, Blinn-Phong and PBR pipelines differ only in label, module and layout; vertex input,
// culling and depth are shared here. The descriptor points at locals of this function, which must
// stay alive until the create call.
zog::draw::GpuRenderPipeline create_mesh_pipeline(WGPUDevice device, std::string_view label, WGPUShaderModule module,
                                                  WGPUPipelineLayout layout, WGPUTextureFormat color_format) {
  // Offsets follow the fields of Vertex3d: three floats at 0, three at 12 and four at 24, ending
  // at byte 40. A change to that struct must be repeated here and in the shared vertex stage.
  const std::array vertex_attributes{attribute(WGPUVertexFormat_Float32x3, 0, 0),
                                     attribute(WGPUVertexFormat_Float32x3, 12, 1),
                                     attribute(WGPUVertexFormat_Float32x4, 24, 2)};
  // Locations go on from 3 because they must be unique across both buffers. WGSL takes no matrix
  // as a vertex input, so the instance data arrives as separate four-float vectors, 16 bytes
  // apart.
  const std::array instance_attributes{
      attribute(WGPUVertexFormat_Float32x4, 0, 3), attribute(WGPUVertexFormat_Float32x4, 16, 4),
      attribute(WGPUVertexFormat_Float32x4, 32, 5), attribute(WGPUVertexFormat_Float32x4, 48, 6),
      attribute(WGPUVertexFormat_Float32x4, 64, 7)};
  const std::array buffers{vertex_layout(vertex_attributes, sizeof(Vertex3d), WGPUVertexStepMode_Vertex),
                           vertex_layout(instance_attributes, kInstanceBytes, WGPUVertexStepMode_Instance)};

  // With no blend state set, a fragment's colour replaces the one in the target, alpha included.
  WGPUColorTargetState target{};
  target.format = color_format;
  target.writeMask = WGPUColorWriteMask_All;
  WGPUFragmentState fragment{};
  fragment.module = module;
  fragment.entryPoint = wgpu_string("fs_main");
  fragment.targetCount = 1;
  fragment.targets = &target;
  const WGPUDepthStencilState depth = depth_state(true);

  WGPURenderPipelineDescriptor descriptor{};
  descriptor.label = wgpu_string(label);
  descriptor.layout = layout;
  descriptor.vertex.module = module;
  descriptor.vertex.entryPoint = wgpu_string("vs_main");
  descriptor.vertex.bufferCount = buffers.size();
  descriptor.vertex.buffers = buffers.data();
  descriptor.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  descriptor.primitive.frontFace = WGPUFrontFace_CCW;
  // Meshes must wind counter-clockwise when seen from outside. A model matrix that mirrors, such
  // as a scale of -1 on one axis, turns the winding round and so swaps which faces are culled.
  descriptor.primitive.cullMode = WGPUCullMode_Back;
  descriptor.depthStencil = &depth;
  // A sample count of 1 must match the colour and depth views passed to render.
  descriptor.multisample.count = 1;
  descriptor.multisample.mask = 0xFFFFFFFF;
  descriptor.fragment = &fragment;
  return zog::draw::GpuRenderPipeline(wgpuDeviceCreateRenderPipeline(device, &descriptor));
}

// Copies the whole object to the start of the buffer, so T must have the byte layout of the WGSL
// struct that reads it. The queue takes its copy before the call returns, which lets render pass a
// temporary such as the result of pack_lights.
template <class T>
void write_uniform(WGPUQueue queue, WGPUBuffer buffer, const T& value) {
  wgpuQueueWriteBuffer(queue, buffer, 0, &value, sizeof(T));
}

}  // namespace

// The device and queue are kept as raw handles without an added reference, so both must outlive
// the renderer. The pipelines are fixed to color_format; targets of another format need another
// renderer.
Renderer3d::Renderer3d(WGPUDevice device, WGPUQueue queue, WGPUTextureFormat color_format)
    : device_(device), queue_(queue), color_format_(color_format) {
  const WGPUShaderStage both = WGPUShaderStage_Vertex | WGPUShaderStage_Fragment;
  // Each of these groups holds a single uniform buffer at binding 0.
  const auto layout_of = [&](std::string_view label, std::uint64_t size, WGPUShaderStage stages) {
    const WGPUBindGroupLayoutEntry entry = uniform_entry(0, size, stages);
    return create_layout(device, label, {&entry, 1});
  };
  camera_bgl_ = layout_of("3d-camera-bgl", sizeof(CameraUniform), both);
  light_bgl_ = layout_of("3d-light-bgl", sizeof(Lighting3d), WGPUShaderStage_Fragment);
  light_array_bgl_ = layout_of("3d-light-array-bgl", sizeof(LightsUniform), WGPUShaderStage_Fragment);
  material_bgl_ = layout_of("3d-material-bgl", sizeof(MaterialUniform), WGPUShaderStage_Fragment);

  const WGPUBufferUsage uniform_usage = WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst;
  camera_ubo_ = zog::draw::create_buffer(device, "3d-camera-ubo", sizeof(CameraUniform), uniform_usage);
  // A bind group refers to the buffer, not to its contents, so it is made once and later writes
  // show through it.
  camera_bg_ =
      uniform_group(device, "3d-camera-bg", camera_bgl_.get(), camera_ubo_.get(), sizeof(CameraUniform));
  light_ubo_ = zog::draw::create_buffer(device, "3d-light-ubo", sizeof(Lighting3d), uniform_usage);
  light_bg_ = uniform_group(device, "3d-light-bg", light_bgl_.get(), light_ubo_.get(), sizeof(Lighting3d));
  light_array_ubo_ = zog::draw::create_buffer(device, "3d-light-array-ubo", sizeof(LightsUniform), uniform_usage);
  light_array_bg_ = uniform_group(device, "3d-light-array-bg", light_array_bgl_.get(),
                                             light_array_ubo_.get(), sizeof(LightsUniform));

  // A layout's place in the array is its group number in WGSL: camera 0, light 1. The flat and
  // Blinn-Phong pipelines share this layout, and draw_batch must bind the same numbers.
  const std::array bp_groups{camera_bgl_.get(), light_bgl_.get()};
  bp_layout_ = create_pipeline_layout(device, "3d-bp-pipeline-layout", bp_groups);
  // Group 1 is the light array here instead of the single lighting block, and group 2 adds the
  // material.
  const std::array pbr_groups{camera_bgl_.get(), light_array_bgl_.get(), material_bgl_.get()};
  pbr_layout_ = create_pipeline_layout(device, "3d-pbr-pipeline-layout", pbr_groups);

  blinn_phong_shader_ = create_shader(device, "blinn-phong-3d-shader", shader_source(ShaderProgram::BlinnPhong));
  blinn_phong_pipeline_ = create_mesh_pipeline(device, "blinn-phong-3d-pipeline", blinn_phong_shader_.get(),
                                               bp_layout_.get(), color_format);
  flat_shader_ = create_shader(device, "flat-3d-shader", shader_source(ShaderProgram::Flat));
  flat_pipeline_ = create_mesh_pipeline(device, "flat-3d-pipeline", flat_shader_.get(), bp_layout_.get(), color_format);
  pbr_shader_ = create_shader(device, "pbr-3d-shader", shader_source(ShaderProgram::Pbr));
  pbr_pipeline_ = create_mesh_pipeline(device, "pbr-3d-pipeline", pbr_shader_.get(), pbr_layout_.get(), color_format);
}

std::optional<std::size_t> Renderer3d::queue_mesh(const MeshKey& mesh, const Mat4& model, const Vec4& color,
                                                  const DrawMaterial& material) {
  // The item at index 65535 is the last one taken; the next call leaves the list unchanged and
  // returns nothing.
  if (draw_list_.size() >= kMaxDrawItems) return std::nullopt;
  draw_list_.push_back(DrawItem{mesh, model, color, material, true});
  return draw_list_.size() - 1;
}

// A slot belongs to a batch's position in this frame, not to a mesh or material, so its contents
// are written anew each frame.
void Renderer3d::upload_batch(std::size_t slot, const MeshBatch& batch) {
  if (batch_buffers_.size() <= slot) batch_buffers_.resize(slot + 1);
  BatchBuffers& buffers = batch_buffers_[slot];
  const std::uint64_t needed = batch.instances.size() * kInstanceBytes;
  if (buffers.capacity < needed) {
    // Room for at least 16 instances, rounded up to a power of two, spares a new buffer each time
    // a batch grows a little. With 80-byte instances, for example, 3 need 240 bytes, are raised to
    // 1280 and get 2048; 30 need 2400 and get 4096.
    const std::uint64_t capacity = std::bit_ceil(std::max<std::uint64_t>(needed, 16 * kInstanceBytes));
    // Nothing is copied from the old buffer, since the write below supplies all the instances of
    // the batch.
    buffers.instances = zog::draw::create_buffer(device_, "3d-instance-buf", capacity,
                                                 WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst);
    buffers.capacity = capacity;
  }
  wgpuQueueWriteBuffer(queue_, buffers.instances.get(), 0, batch.instances.data(), needed);
  if (batch.kind != MaterialKind::Pbr) return;
  // The material uniform has a fixed size, so a slot creates it at its first PBR batch and then
  // only rewrites it.
  if (!buffers.material) {
    buffers.material = zog::draw::create_buffer(device_, "3d-material-ubo", sizeof(MaterialUniform),
                                                WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst);
    buffers.material_bg = uniform_group(device_, "3d-material-bg", material_bgl_.get(),
                                                   buffers.material.get(), sizeof(MaterialUniform));
  }
  write_uniform(queue_, buffers.material.get(), material_uniform(batch.material));
}

void Renderer3d::draw_batch(WGPURenderPassEncoder pass, const GpuMesh& mesh, const BatchBuffers& buffers,
                            std::size_t count, MaterialKind kind) const {
  switch (kind) {
    case MaterialKind::Flat:
    case MaterialKind::Phong:
      wgpuRenderPassEncoderSetPipeline(pass,
                                       kind == MaterialKind::Flat ? flat_pipeline_.get() : blinn_phong_pipeline_.get());
      wgpuRenderPassEncoderSetBindGroup(pass, 0, camera_bg_.get(), 0, nullptr);
      wgpuRenderPassEncoderSetBindGroup(pass, 1, light_bg_.get(), 0, nullptr);
      break;
    case MaterialKind::Pbr:
      wgpuRenderPassEncoderSetPipeline(pass, pbr_pipeline_.get());
      wgpuRenderPassEncoderSetBindGroup(pass, 0, camera_bg_.get(), 0, nullptr);
      wgpuRenderPassEncoderSetBindGroup(pass, 1, light_array_bg_.get(), 0, nullptr);
      // upload_batch has created this group for each slot that holds a PBR batch, so it must run
      // before this method.
      wgpuRenderPassEncoderSetBindGroup(pass, 2, buffers.material_bg.get(), 0, nullptr);
      break;
  }
  wgpuRenderPassEncoderSetVertexBuffer(pass, 0, mesh.vertices.get(), 0, WGPU_WHOLE_SIZE);
  // The buffer may be larger than the batch and still hold instances of an earlier frame; the
  // bound range ends after the ones just written.
  wgpuRenderPassEncoderSetVertexBuffer(pass, 1, buffers.instances.get(), 0, count * kInstanceBytes);
  wgpuRenderPassEncoderSetIndexBuffer(pass, mesh.indices.get(), WGPUIndexFormat_Uint32, 0, WGPU_WHOLE_SIZE);
  wgpuRenderPassEncoderDrawIndexed(pass, static_cast<std::uint32_t>(mesh.index_count),
                                   static_cast<std::uint32_t>(count), 0, 0, 0);
}

// Queue writes take effect before command buffers submitted later, not at the point where the pass
// is recorded. Submit the encoder before calling render again on the same renderer, or both passes
// will read the second call's data.
void Renderer3d::render(WGPUCommandEncoder encoder, WGPUTextureView color, WGPUTextureView depth,
                        const CameraUniform& camera, std::span<const SceneLight> lights, const Lighting3d& lighting,
                        MeshCache& meshes, const Skybox* skybox) {
  write_uniform(queue_, camera_ubo_.get(), camera);
  write_uniform(queue_, light_ubo_.get(), lighting);
  write_uniform(queue_, light_array_ubo_.get(), pack_lights(lights));

  const std::vector<MeshBatch> batches = build_batches(draw_list_);
  for (const MeshBatch& batch : batches) {
    // Primitives are built here so that the lookup in the draw loop can find them. Other kinds
    // must already be in the cache.
    if (is_primitive(batch.mesh.kind)) build_primitive_mesh(meshes, device_, queue_, batch.mesh.kind);
  }
  for (std::size_t i = 0; i < batches.size(); ++i) upload_batch(i, batches[i]);

  WGPURenderPassColorAttachment color_attachment{};
  color_attachment.view = color;
  // A 2D view needs the undefined marker; a plain 0 would name a slice of a 3D texture and fail
  // validation.
  color_attachment.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  color_attachment.loadOp = WGPULoadOp_Clear;
  color_attachment.storeOp = WGPUStoreOp_Store;
  color_attachment.clearValue = kClearColor;
  WGPURenderPassDepthStencilAttachment depth_attachment{};
  depth_attachment.view = depth;
  depth_attachment.depthLoadOp = WGPULoadOp_Clear;
  depth_attachment.depthStoreOp = WGPUStoreOp_Store;
  // 1.0 is the far end of WebGPU's depth range, so each pixel starts as far away as possible.
  depth_attachment.depthClearValue = 1.0f;
  WGPURenderPassDescriptor descriptor{};
  descriptor.label = wgpu_string("3d-render-pass");
  descriptor.colorAttachmentCount = 1;
  descriptor.colorAttachments = &color_attachment;
  descriptor.depthStencilAttachment = &depth_attachment;
  const zog::draw::GpuRenderPass pass(wgpuCommandEncoderBeginRenderPass(encoder, &descriptor));

  for (std::size_t i = 0; i < batches.size(); ++i) {
    const MeshBatch& batch = batches[i];
    const GpuMesh* mesh = meshes.find(batch.mesh);
    // A batch without a usable mesh is left out of this frame. The index still moves on, which
    // keeps batches and buffer slots paired.
    if (mesh == nullptr || mesh->index_count == 0) continue;
    draw_batch(pass.get(), *mesh, batch_buffers_[i], batch.instances.size(), batch.kind);
  }
  if (skybox != nullptr) skybox->draw(pass.get(), camera_bg_.get());
  // The encoder can't be finished or record other commands until the pass has ended.
  wgpuRenderPassEncoderEnd(pass.get());
}

}  // namespace engine3d
