/*
 * Translates between WebGPU's text names and native values by scanning small constant tables from
 * the front, the first match winning. Limits take two steps: limits_array copies a device's limits
 * into row order, then webgpu_limit_value finds a name's row and reads the same index from that
 * array. Features go both ways, through a table where one feature has two names. The enumeration
 * parsers share one template that returns either the value or an error holding the rejected text.
 * The tables are constexpr, so lookups change no shared state.
 */
#include "morva-webgpu/name_tables.h"

#include <utility>

namespace morva::webgpu {

namespace {

using gpu::GpuFeature;
using gpu::GpuFeatureSet;

// Row i here and element i of limits_array expand from the same macro list, which is what lets a
// row index found by name select a value. Reordering the list moves both together.
constexpr std::array<LimitRow, gpu::kWebGpuLimitCount> kLimitRows{{
#define MORVA_WEBGPU_LIMIT_ROW(name, field, default_value, direction) {name, default_value, LimitDirection::direction},
    MORVA_WEBGPU_LIMITS(MORVA_WEBGPU_LIMIT_ROW)
#undef MORVA_WEBGPU_LIMIT_ROW
}};

// Row order matters when two rows share a feature, because the reverse lookup returns the earlier
// name.
struct FeatureName {
  std::string_view name;
  GpuFeature feature;
};
// 19 names for 18 features, in the table's order.
constexpr std::array<FeatureName, 19> kFeatureNames{{
    {"depth-clip-control", GpuFeature::DepthClipControl},
    {"depth32float-stencil8", GpuFeature::Depth32FloatStencil8},
    {"texture-compression-bc", GpuFeature::TextureCompressionBC},
    {"texture-compression-bc-sliced-3d", GpuFeature::TextureCompressionBCSliced3D},
    {"texture-compression-etc2", GpuFeature::TextureCompressionETC2},
    {"texture-compression-astc", GpuFeature::TextureCompressionASTC},
    {"texture-compression-astc-sliced-3d", GpuFeature::TextureCompressionASTCSliced3D},
    {"timestamp-query", GpuFeature::TimestampQuery},
    {"indirect-first-instance", GpuFeature::IndirectFirstInstance},
    {"shader-f16", GpuFeature::ShaderF16},
    {"rg11b10ufloat-renderable", GpuFeature::RG11B10UfloatRenderable},
    {"bgra8unorm-storage", GpuFeature::BGRA8UnormStorage},
    {"float32-filterable", GpuFeature::Float32Filterable},
    {"float32-blendable", GpuFeature::Float32Blendable},
    {"dual-source-blending", GpuFeature::DualSourceBlending},
    {"clip-distances", GpuFeature::ClipDistances},
    {"immediates", GpuFeature::Immediates},
    {"primitive-index", GpuFeature::PrimitiveIndex},
    {"shader-primitive-index", GpuFeature::PrimitiveIndex},
}};

// N must equal the number of rows written: spare elements would be value-initialized with an empty
// name, and an empty input would then parse successfully.
template <typename Value, std::size_t N>
std::expected<Value, EnumParseError> parse_enum(std::string_view name, const char* type_name,
                                                const std::array<std::pair<std::string_view, Value>, N>& names) {
  for (const auto& [text, value] : names) {
    if (text == name) return value;
  }
  // The error copies the name, so it can outlive the text the caller's view points into.
  return std::unexpected(EnumParseError{type_name, std::string(name)});
}

}  // namespace

std::span<const LimitRow> webgpu_limit_rows() { return kLimitRows; }

// Alias rows repeat their source field: a maxStorageBuffersPerShaderStage of 10 appears in rows 1,
// 2 and 16.
LimitsArray limits_array(const WGPULimits& limits) {
  return LimitsArray{{
#define MORVA_WEBGPU_LIMIT_READ(name, field, default_value, direction) static_cast<uint64_t>(limits.field),
      MORVA_WEBGPU_LIMITS(MORVA_WEBGPU_LIMIT_READ)
#undef MORVA_WEBGPU_LIMIT_READ
  }};
}

// The array must be in row order, as limits_array builds it: "maxBindGroups" matches row 9 and
// returns limits[9].
std::optional<uint64_t> webgpu_limit_value(const LimitsArray& limits, std::string_view name) {
  for (std::size_t row = 0; row < kLimitRows.size(); ++row) {
    if (kLimitRows[row].name == name) return limits[row];
  }
  return std::nullopt;
}

std::optional<GpuFeatureSet> webgpu_feature_bits(std::string_view name) {
  for (const FeatureName& entry : kFeatureNames) {
    if (entry.name != name) continue;
    GpuFeatureSet set;
    set.insert(entry.feature);
    return set;
  }
  return std::nullopt;
}

// Unknown names are skipped without a report, so a caller that must reject them has to check each
// with webgpu_feature_bits. Duplicates and the two names of PrimitiveIndex merge into one entry.
GpuFeatureSet webgpu_feature_list_bits(std::span<const std::string_view> names) {
  GpuFeatureSet set;
  for (const std::string_view name : names) {
    if (const auto bits = webgpu_feature_bits(name)) set.bits |= bits->bits;
  }
  return set;
}

// PrimitiveIndex gives "primitive-index", never "shader-primitive-index". A feature without a row
// gives an empty view.
std::string_view webgpu_feature_name(GpuFeature feature) {
  for (const FeatureName& entry : kFeatureNames) {
    if (entry.feature == feature) return entry.name;
  }
  return {};
}

const gpu::TextureFormatInfo* parse_texture_format(std::string_view name) { return gpu::find_texture_format(name); }

// Parsing "uint8" as an index format gives: invalid enum value "uint8" for GPUIndexFormat.
std::string EnumParseError::message() const { return "invalid enum value \"" + text + "\" for " + type_name; }

std::expected<WGPUTextureViewDimension, EnumParseError> parse_view_dimension(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, WGPUTextureViewDimension>, 6> kNames{{
      {"1d", WGPUTextureViewDimension_1D},
      {"2d", WGPUTextureViewDimension_2D},
      {"2d-array", WGPUTextureViewDimension_2DArray},
      {"cube", WGPUTextureViewDimension_Cube},
      {"cube-array", WGPUTextureViewDimension_CubeArray},
      {"3d", WGPUTextureViewDimension_3D},
  }};
  return parse_enum(name, "GPUTextureViewDimension", kNames);
}

std::expected<WGPUCompareFunction, EnumParseError> parse_compare_function(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, WGPUCompareFunction>, 8> kNames{{
      {"never", WGPUCompareFunction_Never},
      {"less", WGPUCompareFunction_Less},
      {"equal", WGPUCompareFunction_Equal},
      {"less-equal", WGPUCompareFunction_LessEqual},
      {"greater", WGPUCompareFunction_Greater},
      {"not-equal", WGPUCompareFunction_NotEqual},
      {"greater-equal", WGPUCompareFunction_GreaterEqual},
      {"always", WGPUCompareFunction_Always},
  }};
  return parse_enum(name, "GPUCompareFunction", kNames);
}

// An empty name is an error here too, not a default of "all".
std::expected<WGPUTextureAspect, EnumParseError> parse_texture_aspect(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, WGPUTextureAspect>, 3> kNames{{
      {"all", WGPUTextureAspect_All},
      {"stencil-only", WGPUTextureAspect_StencilOnly},
      {"depth-only", WGPUTextureAspect_DepthOnly},
  }};
  return parse_enum(name, "GPUTextureAspect", kNames);
}

std::expected<WGPUIndexFormat, EnumParseError> parse_index_format(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, WGPUIndexFormat>, 2> kNames{{
      {"uint16", WGPUIndexFormat_Uint16},
      {"uint32", WGPUIndexFormat_Uint32},
  }};
  return parse_enum(name, "GPUIndexFormat", kNames);
}

}  // namespace morva::webgpu
