// The optional device features page WebGPU knows, and the native feature each stands for in the library.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/webgpu/webgpu.h"

namespace morva::gpu {

// X(enumerator, native feature or 0 where the library this build links names none)
#define MORVA_GPU_FEATURES(X)                                                  \
  X(DepthClipControl, WGPUFeatureName_DepthClipControl)                        \
  X(Depth32FloatStencil8, WGPUFeatureName_Depth32FloatStencil8)                \
  X(TextureCompressionBC, WGPUFeatureName_TextureCompressionBC)                \
  X(TextureCompressionBCSliced3D, WGPUFeatureName_TextureCompressionBCSliced3D) \
  X(TextureCompressionETC2, WGPUFeatureName_TextureCompressionETC2)            \
  X(TextureCompressionASTC, WGPUFeatureName_TextureCompressionASTC)            \
  X(TextureCompressionASTCSliced3D, WGPUFeatureName_TextureCompressionASTCSliced3D) \
  X(TimestampQuery, WGPUFeatureName_TimestampQuery)                            \
  X(IndirectFirstInstance, WGPUFeatureName_IndirectFirstInstance)              \
  X(ShaderF16, WGPUFeatureName_ShaderF16)                                      \
  X(RG11B10UfloatRenderable, WGPUFeatureName_RG11B10UfloatRenderable)          \
  X(BGRA8UnormStorage, WGPUFeatureName_BGRA8UnormStorage)                      \
  X(Float32Filterable, WGPUFeatureName_Float32Filterable)                      \
  X(Float32Blendable, WGPUFeatureName_Float32Blendable)                        \
  X(DualSourceBlending, WGPUFeatureName_DualSourceBlending)                    \
  X(ClipDistances, WGPUFeatureName_ClipDistances)                              \
  X(Immediates, 0)                                                             \
  X(PrimitiveIndex, 0)

// Values follow the table's row order from 0, so DepthClipControl is 0 and TimestampQuery is 7.
// They serve as bit positions in GpuFeatureSet, whose 32 bits limit the table to 32 rows.
enum class GpuFeature : uint8_t {
#define MORVA_GPU_FEATURE_ENUM(name, native) name,
  MORVA_GPU_FEATURES(MORVA_GPU_FEATURE_ENUM)
#undef MORVA_GPU_FEATURE_ENUM
};

// Each row expands to "+1", so the count follows the table by itself: 18 rows give 18.
inline constexpr std::size_t kGpuFeatureCount = 0
#define MORVA_GPU_FEATURE_COUNT(name, native) +1
    MORVA_GPU_FEATURES(MORVA_GPU_FEATURE_COUNT)
#undef MORVA_GPU_FEATURE_COUNT
    ;

// A set of features, one bit per enumerator.
struct GpuFeatureSet {
  // Bit n stands for the enumerator with value n: a set of TimestampQuery (7) and
  // IndirectFirstInstance (8) is 0x80 | 0x100 = 0x180.
  uint32_t bits = 0;

  // For 0x180 and TimestampQuery, the shift by 7 leaves 3, whose lowest bit is 1, so the feature
  // is present.
  [[nodiscard]] bool contains(GpuFeature feature) const { return (bits >> static_cast<unsigned>(feature)) & 1u; }
  // Inserting a feature twice changes nothing more.
  void insert(GpuFeature feature) { bits |= 1u << static_cast<unsigned>(feature); }
  // Clears one bit and leaves the rest: 0x180 without TimestampQuery becomes 0x100. Erasing an
  // absent feature has no effect.
  void erase(GpuFeature feature) { bits &= ~(1u << static_cast<unsigned>(feature)); }
  [[nodiscard]] bool empty() const { return bits == 0; }
  friend bool operator==(const GpuFeatureSet&, const GpuFeatureSet&) = default;
};

// The library's feature, none where it names none.
[[nodiscard]] inline std::optional<WGPUFeatureName> native_feature(GpuFeature feature) {
  switch (feature) {
// The table's second column is a constant, so each case keeps just one of the two returns.
// Immediates and PrimitiveIndex have 0 there and yield none.
#define MORVA_GPU_FEATURE_NATIVE(name, native) \
  case GpuFeature::name:                       \
    if constexpr (static_cast<uint32_t>(native) == 0) return std::nullopt; \
    else return static_cast<WGPUFeatureName>(native);
    MORVA_GPU_FEATURES(MORVA_GPU_FEATURE_NATIVE)
#undef MORVA_GPU_FEATURE_NATIVE
  }
  // Reached only by a value that is no enumerator, such as a cast from 18; each table row has
  // returned above.
  return std::nullopt;
}

}  // namespace morva::gpu
