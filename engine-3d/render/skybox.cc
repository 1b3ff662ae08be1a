/*
 * Paints a canvas's background from a cube map of one colour. The constructor makes the pipeline,
 * the cube map layout and the sampler; set_background turns the colour into half floats, fills a
 * six-layer texture and binds it through that layout and sampler. draw records nothing until this
 * has happened, with cubemap_bg_ serving as the sign that a background exists.
 */
#include "engine-3d/render/skybox.h"

#include <array>
#include <bit>
#include <cstring>

#include "engine-3d/render/draw_records.h"
#include "engine-3d/render/gpu_objects.h"
#include "zog-draw/gpu/gpu_builders.h"

namespace engine3d {
namespace {

using zog::draw::create_layout;
using zog::draw::create_pipeline_layout;
using zog::draw::create_shader;
using zog::draw::depth_state;
using zog::draw::uniform_entry;
using zog::draw::wgpu_string;

}  // namespace

// Works on the bit pattern: the sign moves to bit 15, the exponent changes its bias from 127 to
// 15, and the mantissa shrinks from 23 bits to 10. For 1.0 the exponent 127 becomes 15, which
// gives 0x3C00.
std::uint16_t float_to_half(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t sign = (bits >> 16) & 0x8000u;
  const std::uint32_t exponent = (bits >> 23) & 0xFFu;
  std::uint32_t mantissa = bits & 0x7FFFFFu;
  // Infinity keeps an empty mantissa. A NaN gets one mantissa bit set so that it doesn't turn into
  // infinity; its payload is dropped.
  if (exponent == 0xFF) return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0u));
  const int half_exponent = static_cast<int>(exponent) - 127 + 15;
  // Too large for a half: 65536 has exponent 143, which becomes 31, and so gives infinity with the
  // sign kept.
  if (half_exponent >= 0x1F) return static_cast<std::uint16_t>(sign | 0x7C00u);
  // Magnitudes below 2^-14 have no normal half form. Those below 2^-25, half of the smallest
  // subnormal, become a zero that keeps its sign.
  if (half_exponent <= 0) {
    // Subnormal half, or zero.
    if (half_exponent < -10) return static_cast<std::uint16_t>(sign);
    // A subnormal has no implied leading one, so it is made explicit before the shift. For 2^-24
    // the half exponent is -9 and the shift 23, leaving a mantissa of 1, the smallest subnormal.
    mantissa |= 0x800000u;
    const auto shift = static_cast<std::uint32_t>(14 - half_exponent);
    std::uint32_t half_mantissa = mantissa >> shift;
    const std::uint32_t remainder = mantissa & ((1u << shift) - 1);
    const std::uint32_t halfway = 1u << (shift - 1);
    // Ties go to the even value: 2^-25 lies exactly between 0 and 1 and becomes 0. Rounding up to
    // 0x400 is fine, as those are the bits of the smallest normal half.
    if (remainder > halfway || (remainder == halfway && (half_mantissa & 1u))) ++half_mantissa;
    return static_cast<std::uint16_t>(sign | half_mantissa);
  }
  std::uint32_t half = sign | (static_cast<std::uint32_t>(half_exponent) << 10) | (mantissa >> 13);
  // The 13 dropped bits decide the rounding, with 0x1000 as the exact middle. 65520 gives 0x7BFF
  // with a remainder of 0x1000; being odd, it rounds up to 0x7C00, which is infinity.
  const std::uint32_t remainder = mantissa & 0x1FFFu;
  // A carry out of the mantissa rounds up into the exponent, as it should.
  if (remainder > 0x1000u || (remainder == 0x1000u && (half & 1u))) ++half;
  return static_cast<std::uint16_t>(half);
}

Skybox::Skybox(WGPUDevice device, WGPUTextureFormat color_format) {
  // Must stay equal to the renderer's camera layout in binding, size and stages. WebGPU accepts a
  // bind group made from another layout object only when the two are equivalent.
  const WGPUBindGroupLayoutEntry camera_entry =
      uniform_entry(0, sizeof(CameraUniform), WGPUShaderStage_Vertex | WGPUShaderStage_Fragment);
  camera_bgl_ = create_layout(device, "skybox-camera-bgl", {&camera_entry, 1});
  std::array<WGPUBindGroupLayoutEntry, 2> cube_entries{};
  cube_entries[0].binding = 0;
  cube_entries[0].visibility = WGPUShaderStage_Fragment;
  cube_entries[0].texture.sampleType = WGPUTextureSampleType_Float;
  cube_entries[0].texture.viewDimension = WGPUTextureViewDimension_Cube;
  cube_entries[1].binding = 1;
  cube_entries[1].visibility = WGPUShaderStage_Fragment;
  cube_entries[1].sampler.type = WGPUSamplerBindingType_Filtering;
  cubemap_bgl_ = create_layout(device, "skybox-cubemap-bgl", cube_entries);
  const std::array groups{camera_bgl_.get(), cubemap_bgl_.get()};
  layout_ = create_pipeline_layout(device, "skybox-pipeline-layout", groups);
  shader_ = create_shader(device, "skybox-shader", shader_source(ShaderProgram::Skybox));

  WGPUColorTargetState target{};
  target.format = color_format;
  target.writeMask = WGPUColorWriteMask_All;
  WGPUFragmentState fragment{};
  fragment.module = shader_.get();
  fragment.entryPoint = wgpu_string("fs_main");
  fragment.targetCount = 1;
  fragment.targets = &target;
  // The pass has a depth attachment, so a pipeline without a depth state would be rejected in it.
  const WGPUDepthStencilState depth = depth_state(false);
  WGPURenderPipelineDescriptor descriptor{};
  descriptor.label = wgpu_string("skybox-pipeline");
  descriptor.layout = layout_.get();
  // No vertex buffers are declared, so the vertex stage has to produce its corners without any.
  descriptor.vertex.module = shader_.get();
  descriptor.vertex.entryPoint = wgpu_string("vs_main");
  descriptor.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  descriptor.primitive.frontFace = WGPUFrontFace_CCW;
  descriptor.primitive.cullMode = WGPUCullMode_None;
  descriptor.depthStencil = &depth;
  descriptor.multisample.count = 1;
  descriptor.multisample.mask = 0xFFFFFFFF;
  descriptor.fragment = &fragment;
  pipeline_ = zog::draw::GpuRenderPipeline(wgpuDeviceCreateRenderPipeline(device, &descriptor));

  sampler_ = zog::draw::create_sampler(device, "skybox-sampler", WGPUFilterMode_Linear, WGPUMipmapFilterMode_Linear);
}

void Skybox::set_background(WGPUDevice device, WGPUQueue queue, const std::array<float, 4>& rgba) {
  WGPUTextureDescriptor texture{};
  texture.label = wgpu_string("solid-cubemap");
  texture.usage = WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding;
  texture.dimension = WGPUTextureDimension_2D;
  // A cube map is stored as a 2D texture with six layers, one for each face.
  texture.size = {1, 1, 6};
  // Half floats can hold colours above 1 and, unlike 32-bit floats, can be filtered without an
  // optional device feature.
  texture.format = WGPUTextureFormat_RGBA16Float;
  texture.mipLevelCount = 1;
  texture.sampleCount = 1;
  zog::draw::GpuTexture cubemap(wgpuDeviceCreateTexture(device, &texture));

  const std::array<std::uint16_t, 4> texel{float_to_half(rgba[0]), float_to_half(rgba[1]), float_to_half(rgba[2]),
                                           float_to_half(rgba[3])};
  for (std::uint32_t layer = 0; layer < 6; ++layer) {
    WGPUTexelCopyTextureInfo destination{};
    destination.texture = cubemap.get();
    destination.origin = {0, 0, layer};
    destination.aspect = WGPUTextureAspect_All;
    WGPUTexelCopyBufferLayout layout{};
    // One texel is 8 bytes. Queue writes are free of the 256-byte row alignment that
    // buffer-to-texture copies demand.
    layout.bytesPerRow = sizeof(texel);
    layout.rowsPerImage = 1;
    const WGPUExtent3D extent{1, 1, 1};
    wgpuQueueWriteTexture(queue, &destination, texel.data(), sizeof(texel), &layout, &extent);
  }

  WGPUTextureViewDescriptor view{};
  view.format = WGPUTextureFormat_RGBA16Float;
  view.dimension = WGPUTextureViewDimension_Cube;
  view.mipLevelCount = 1;
  view.arrayLayerCount = 6;
  view.aspect = WGPUTextureAspect_All;
  zog::draw::GpuTextureView cube_view(wgpuTextureCreateView(cubemap.get(), &view));

  std::array<WGPUBindGroupEntry, 2> entries{};
  entries[0].binding = 0;
  entries[0].textureView = cube_view.get();
  entries[1].binding = 1;
  entries[1].sampler = sampler_.get();
  WGPUBindGroupDescriptor group{};
  group.label = wgpu_string("skybox-cubemap-bg");
  group.layout = cubemap_bgl_.get();
  group.entryCount = entries.size();
  group.entries = entries.data();
  // The new objects are built in locals and moved in at the end. The group is replaced before the
  // view and texture, so the member group isn't left referring to objects already replaced.
  cubemap_bg_ = zog::draw::GpuBindGroup(wgpuDeviceCreateBindGroup(device, &group));
  cube_view_ = std::move(cube_view);
  cubemap_ = std::move(cubemap);
}

void Skybox::draw(WGPURenderPassEncoder pass, WGPUBindGroup camera_bg) const {
  // Without a background the clear colour of the pass stays visible.
  if (!cubemap_bg_) return;
  wgpuRenderPassEncoderSetPipeline(pass, pipeline_.get());
  wgpuRenderPassEncoderSetBindGroup(pass, 0, camera_bg, 0, nullptr);
  wgpuRenderPassEncoderSetBindGroup(pass, 1, cubemap_bg_.get(), 0, nullptr);
  // A single triangle; vertex buffers left bound by the mesh draws aren't read.
  wgpuRenderPassEncoderDraw(pass, 3, 1, 0, 0);
}

}  // namespace engine3d
