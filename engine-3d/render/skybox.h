// A canvas's environment: the skybox drawn behind its meshes, a one-texel-per-face cube map of a solid background
// colour, and the environment's intensity.
#pragma once

#include <array>
#include <cstdint>

#include "zog-draw/gpu/gpu_object.h"

namespace engine3d {

class Skybox {
 public:
  // The skybox pipeline and sampler for targets of `color_format`; no cube map yet, so nothing is drawn.
  Skybox(WGPUDevice device, WGPUTextureFormat color_format);

  // Replaces the cube map with one of the colour (straight RGBA, linear) on every face.
  void set_background(WGPUDevice device, WGPUQueue queue, const std::array<float, 4>& rgba);
  void set_intensity(float intensity) { intensity_ = intensity; }
  [[nodiscard]] float intensity() const { return intensity_; }
  [[nodiscard]] bool has_background() const { return static_cast<bool>(cubemap_bg_); }

  // Inside the canvas's pass, after the meshes: the sky where no mesh is, when a background was set.
  void draw(WGPURenderPassEncoder pass, WGPUBindGroup camera_bg) const;

 private:
  zog::draw::GpuBindGroupLayout camera_bgl_;
  zog::draw::GpuBindGroupLayout cubemap_bgl_;
  zog::draw::GpuPipelineLayout layout_;
  zog::draw::GpuShaderModule shader_;
  zog::draw::GpuRenderPipeline pipeline_;
  zog::draw::GpuSampler sampler_;
  zog::draw::GpuTexture cubemap_;
  zog::draw::GpuTextureView cube_view_;
  zog::draw::GpuBindGroup cubemap_bg_;
  float intensity_ = 1.0f;
};

// The IEEE 754 half-precision bits of a float, rounded to nearest even.
[[nodiscard]] std::uint16_t float_to_half(float value);

}  // namespace engine3d
