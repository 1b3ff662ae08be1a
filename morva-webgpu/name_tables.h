// The WebGPU name tables: limit names over the 36-row limits array, feature names over the device features,
// texture format names, and four small enumerations. Exact, case-sensitive comparisons over constant text.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "morva-gpu-service/device_service.h"
#include "morva-gpu-service/features.h"
#include "morva-gpu-service/texture_formats.h"
#include "platform/webgpu/webgpu.h"

namespace morva::webgpu {

enum class LimitDirection : uint8_t { Max, Alignment };

// X(name, the WGPULimits field the row reads, WebGPU default, direction). Rows 0 to 4 are aliases of later rows.
#define MORVA_WEBGPU_LIMITS(X)                                                                 \
  X("maxImmediateSize", maxImmediateSize, 0, Max)                                              \
  X("maxStorageBuffersInVertexStage", maxStorageBuffersPerShaderStage, 8, Max)                 \
  X("maxStorageBuffersInFragmentStage", maxStorageBuffersPerShaderStage, 8, Max)               \
  X("maxStorageTexturesInVertexStage", maxStorageTexturesPerShaderStage, 4, Max)               \
  X("maxStorageTexturesInFragmentStage", maxStorageTexturesPerShaderStage, 4, Max)             \
  X("maxTextureDimension1D", maxTextureDimension1D, 8192, Max)                                 \
  X("maxTextureDimension2D", maxTextureDimension2D, 8192, Max)                                 \
  X("maxTextureDimension3D", maxTextureDimension3D, 2048, Max)                                 \
  X("maxTextureArrayLayers", maxTextureArrayLayers, 256, Max)                                  \
  X("maxBindGroups", maxBindGroups, 4, Max)                                                    \
  X("maxBindGroupsPlusVertexBuffers", maxBindGroupsPlusVertexBuffers, 24, Max)                 \
  X("maxBindingsPerBindGroup", maxBindingsPerBindGroup, 1000, Max)                             \
  X("maxDynamicUniformBuffersPerPipelineLayout", maxDynamicUniformBuffersPerPipelineLayout, 8, Max) \
  X("maxDynamicStorageBuffersPerPipelineLayout", maxDynamicStorageBuffersPerPipelineLayout, 4, Max) \
  X("maxSampledTexturesPerShaderStage", maxSampledTexturesPerShaderStage, 16, Max)             \
  X("maxSamplersPerShaderStage", maxSamplersPerShaderStage, 16, Max)                           \
  X("maxStorageBuffersPerShaderStage", maxStorageBuffersPerShaderStage, 8, Max)                \
  X("maxStorageTexturesPerShaderStage", maxStorageTexturesPerShaderStage, 4, Max)              \
  X("maxUniformBuffersPerShaderStage", maxUniformBuffersPerShaderStage, 12, Max)               \
  X("maxUniformBufferBindingSize", maxUniformBufferBindingSize, 65536, Max)                    \
  X("maxStorageBufferBindingSize", maxStorageBufferBindingSize, 134217728, Max)                \
  X("minUniformBufferOffsetAlignment", minUniformBufferOffsetAlignment, 256, Alignment)        \
  X("minStorageBufferOffsetAlignment", minStorageBufferOffsetAlignment, 256, Alignment)        \
  X("maxVertexBuffers", maxVertexBuffers, 8, Max)                                              \
  X("maxBufferSize", maxBufferSize, 268435456, Max)                                            \
  X("maxVertexAttributes", maxVertexAttributes, 16, Max)                                       \
  X("maxVertexBufferArrayStride", maxVertexBufferArrayStride, 2048, Max)                       \
  X("maxInterStageShaderVariables", maxInterStageShaderVariables, 16, Max)                     \
  X("maxColorAttachments", maxColorAttachments, 8, Max)                                        \
  X("maxColorAttachmentBytesPerSample", maxColorAttachmentBytesPerSample, 32, Max)             \
  X("maxComputeWorkgroupStorageSize", maxComputeWorkgroupStorageSize, 16384, Max)              \
  X("maxComputeInvocationsPerWorkgroup", maxComputeInvocationsPerWorkgroup, 256, Max)          \
  X("maxComputeWorkgroupSizeX", maxComputeWorkgroupSizeX, 256, Max)                            \
  X("maxComputeWorkgroupSizeY", maxComputeWorkgroupSizeY, 256, Max)                            \
  X("maxComputeWorkgroupSizeZ", maxComputeWorkgroupSizeZ, 64, Max)                             \
  X("maxComputeWorkgroupsPerDimension", maxComputeWorkgroupsPerDimension, 65535, Max)

using LimitsArray = std::array<uint64_t, gpu::kWebGpuLimitCount>;

struct LimitRow {
  std::string_view name;
  uint64_t default_value = 0;
  LimitDirection direction = LimitDirection::Max;
};
[[nodiscard]] std::span<const LimitRow> webgpu_limit_rows();

// Each row's device limit, widened to 64 bits, in row order.
[[nodiscard]] LimitsArray limits_array(const WGPULimits& limits);
[[nodiscard]] std::optional<uint64_t> webgpu_limit_value(const LimitsArray& limits, std::string_view name);

// The feature a WebGPU feature name stands for; none for every other name, the library's native-only features
// included (pages can never ask for or see one).
[[nodiscard]] std::optional<gpu::GpuFeatureSet> webgpu_feature_bits(std::string_view name);
[[nodiscard]] gpu::GpuFeatureSet webgpu_feature_list_bits(std::span<const std::string_view> names);
// The feature's name (the first name of the table for it).
[[nodiscard]] std::string_view webgpu_feature_name(gpu::GpuFeature feature);

[[nodiscard]] const gpu::TextureFormatInfo* parse_texture_format(std::string_view name);

// A text that names no value of a WebGPU enumeration.
struct EnumParseError {
  std::string type_name;
  std::string text;
  // invalid enum value "text" for TypeName
  [[nodiscard]] std::string message() const;
};
[[nodiscard]] std::expected<WGPUTextureViewDimension, EnumParseError> parse_view_dimension(std::string_view name);
[[nodiscard]] std::expected<WGPUCompareFunction, EnumParseError> parse_compare_function(std::string_view name);
[[nodiscard]] std::expected<WGPUTextureAspect, EnumParseError> parse_texture_aspect(std::string_view name);
[[nodiscard]] std::expected<WGPUIndexFormat, EnumParseError> parse_index_format(std::string_view name);

}  // namespace morva::webgpu
