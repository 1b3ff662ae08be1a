// The handle table's typed lookups, labels and links, and the WebGPU name tables.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "morva-webgpu/handle_table.h"
#include "morva-webgpu/name_tables.h"

namespace morva::webgpu {
namespace {

struct FakeBuffer {
  int id = 0;
};
// Shaped exactly like FakeBuffer, so a lookup that mixes the two up can only be told by type, not
// by layout.
struct FakeTexture {
  int id = 0;
};
struct FakeQueue {};

TEST(HandleTableTest, TypedLookupsTellKindsApartAndTablesHaveDistinctIdentities) {
  HandleTable table;
  HandleTable other;
  EXPECT_NE(table.identity(), other.identity());
  const Handle buffer = table.insert("vertices", FakeBuffer{4});
  // Asserted rather than expected, because the next line dereferences the result.
  ASSERT_NE(table.get<FakeBuffer>(buffer), nullptr);
  EXPECT_EQ(table.get<FakeBuffer>(buffer)->id, 4);
  EXPECT_EQ(table.get<FakeTexture>(buffer), nullptr) << "a live buffer is not a texture";
  EXPECT_EQ(*table.label(buffer), "vertices");
  EXPECT_TRUE(table.set_label(buffer, "renamed"));
  EXPECT_EQ(*table.label(buffer), "renamed");
  EXPECT_FALSE(other.contains(buffer));
  EXPECT_TRUE(table.remove(buffer));
  // The first remove makes the handle stale: a second remove and a later set_label both report
  // false instead of failing hard.
  EXPECT_FALSE(table.remove(buffer));
  EXPECT_FALSE(table.set_label(buffer, "stale"));
}

TEST(HandleTableTest, ALinkIsReusedWhileItsCompanionLivesAndRemadeAfter) {
  HandleTable table;
  const Handle device = table.insert("", FakeBuffer{});
  int made = 0;
  // Counts its own runs, so `made` shows whether link called it or returned the companion it
  // already had.
  const auto make_queue = [&](HandleTable& t) {
    ++made;
    return t.insert("", FakeQueue{});
  };
  // Same key and same slot 0 twice: the second call must return the first handle, leaving `made`
  // at 1.
  const auto first = table.link(device, 0, make_queue);
  const auto again = table.link(device, 0, make_queue);
  ASSERT_TRUE(first && again);
  EXPECT_EQ(*first, *again);
  EXPECT_EQ(made, 1);
  // Only the queue is removed. The device is still alive and is a valid key, so the next link
  // makes a new queue and `made` goes from 1 to 2.
  ASSERT_TRUE(table.remove(*first));
  const auto remade = table.link(device, 0, make_queue);
  EXPECT_EQ(made, 2);
  // The new queue must not share the removed one's handle, or an old copy of that handle would
  // reach it.
  EXPECT_NE(*remade, *first);
  HandleTable other;
  EXPECT_FALSE(other.link(device, 0, make_queue)) << "a key of another table";
  table.clear();
  EXPECT_FALSE(table.contains(*remade));
  EXPECT_EQ(table.insert("", FakeTexture{}).index, 1u) << "after clear the top index comes first";
}

TEST(NameTablesTest, LimitNamesReadTheirRowsAndAliasesFollowTheirTarget) {
  // Zeroed first, so any limit not set below reads 0. That is what maxImmediateSize shows: a known
  // name whose value is 0, unlike an unknown name, which gives nullopt.
  WGPULimits limits{};
  // Buffers get 10 and textures 6, so a stage alias that followed the wrong one of these two rows
  // would show.
  limits.maxStorageBuffersPerShaderStage = 10;
  limits.maxStorageTexturesPerShaderStage = 6;
  // Needs more than 32 bits: cut down to 32 it would read 0.
  limits.maxBufferSize = uint64_t{1} << 40;
  limits.maxBindGroups = 6;
  const LimitsArray values = limits_array(limits);
  EXPECT_EQ(webgpu_limit_value(values, "maxStorageBuffersInVertexStage"), 10u);
  EXPECT_EQ(webgpu_limit_value(values, "maxStorageBuffersInFragmentStage"),
            webgpu_limit_value(values, "maxStorageBuffersPerShaderStage"));
  EXPECT_EQ(webgpu_limit_value(values, "maxStorageTexturesInVertexStage"), 6u);
  EXPECT_EQ(webgpu_limit_value(values, "maxImmediateSize"), 0u);
  EXPECT_EQ(webgpu_limit_value(values, "maxBufferSize"), uint64_t{1} << 40) << "64-bit rows stay 64-bit";
  EXPECT_EQ(webgpu_limit_value(values, "maxBindGroups"), 6u);
  // Names match exactly: neither a change of case nor a leading space is forgiven.
  EXPECT_EQ(webgpu_limit_value(values, "maxbindgroups"), std::nullopt);
  EXPECT_EQ(webgpu_limit_value(values, " maxBindGroups"), std::nullopt);
  EXPECT_EQ(webgpu_limit_rows().size(), 36u);
  // Checked by position, so adding or moving a row ahead of index 21 fails here even if lookups by
  // name still work.
  EXPECT_EQ(webgpu_limit_rows()[21].direction, LimitDirection::Alignment);
}

TEST(NameTablesTest, OnlyTheTablesFeatureNamesAreAccepted) {
  EXPECT_EQ(webgpu_feature_bits("shader-primitive-index"), webgpu_feature_bits("primitive-index"));
  // Stops the test before the next line reaches into an empty optional.
  ASSERT_TRUE(webgpu_feature_bits("texture-compression-bc"));
  EXPECT_TRUE(webgpu_feature_bits("texture-compression-bc")->contains(gpu::GpuFeature::TextureCompressionBC));
  for (const char* refused : {"wgpu-shader-f64", "shader-f64", "", "subgroups", "wgpu-multiview", "Shader-f16",
                              "texture-format-16-bit-norm"}) {
    EXPECT_FALSE(webgpu_feature_bits(refused)) << refused;
  }
  // The middle name is one of those refused above. The list form skips it and keeps the others, so
  // three names give two bits.
  const std::vector<std::string_view> names{"shader-f16", "subgroups", "timestamp-query"};
  const gpu::GpuFeatureSet set = webgpu_feature_list_bits(names);
  EXPECT_TRUE(set.contains(gpu::GpuFeature::ShaderF16));
  EXPECT_TRUE(set.contains(gpu::GpuFeature::TimestampQuery));
  // The count shows that nothing beyond the two features checked above was set.
  EXPECT_EQ(std::popcount(set.bits), 2);
  EXPECT_TRUE(webgpu_feature_list_bits({}).empty());
}

TEST(NameTablesTest, TextureFormatNames) {
  struct Case {
    const char* name;
    WGPUTextureFormat native;  // Undefined: not accepted
  };
  // The refused rows each break one part of a name: the type suffix missing, the type missing
  // before -srgb, a block size ASTC does not have, and upper case.
  const Case cases[] = {
      {"astc-10x8-unorm-srgb", WGPUTextureFormat_ASTC10x8UnormSrgb},
      {"astc-4x4-unorm-srgb", WGPUTextureFormat_ASTC4x4UnormSrgb},
      {"bgra8unorm", WGPUTextureFormat_BGRA8Unorm},
      {"depth24plus-stencil8", WGPUTextureFormat_Depth24PlusStencil8},
      {"eac-rg11snorm", WGPUTextureFormat_EACRG11Snorm},
      {"astc-4x4", WGPUTextureFormat_Undefined},
      {"astc-4x4-srgb", WGPUTextureFormat_Undefined},
      {"astc-3x3-unorm", WGPUTextureFormat_Undefined},
      {"RGBA8UNORM", WGPUTextureFormat_Undefined},
  };
  for (const Case& c : cases) {
    const gpu::TextureFormatInfo* info = parse_texture_format(c.name);
    if (c.native == WGPUTextureFormat_Undefined) {
      EXPECT_EQ(info, nullptr) << c.name;
    } else {
      // Ends the test on a null entry, since the next line reads through the pointer.
      ASSERT_NE(info, nullptr) << c.name;
      EXPECT_EQ(info->native, c.native) << c.name;
    }
  }
  // A format can be known by name yet have no native value, so a non-null result alone does not
  // mean the library can create it.
  ASSERT_NE(parse_texture_format("astc-12x10-hdr"), nullptr) << "named though this library has no value for it";
  // 10x8 is not square, so swapped width and height would be caught.
  EXPECT_EQ(parse_texture_format("astc-10x8-unorm")->block_width, 10);
  EXPECT_EQ(parse_texture_format("astc-10x8-unorm")->block_height, 8);
  // WebGPU gives depth24plus no fixed byte size for copies, so the size is empty rather than a
  // number.
  EXPECT_FALSE(parse_texture_format("depth24plus")->block_copy_size());
}

TEST(NameTablesTest, SmallEnumerationsNameTheirTypeOnFailure) {
  EXPECT_EQ(parse_index_format("uint32"), WGPUIndexFormat_Uint32);
  // A refusal carries the enumeration's name and the rejected text, and message() joins the two
  // into the sentence checked below.
  const auto refused = parse_index_format("uint8");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().type_name, "GPUIndexFormat");
  EXPECT_EQ(refused.error().text, "uint8");
  EXPECT_EQ(refused.error().message(), "invalid enum value \"uint8\" for GPUIndexFormat");
  EXPECT_EQ(parse_view_dimension("cube-array"), WGPUTextureViewDimension_CubeArray);
  // WebGPU spells this dimension "2d", so the capital letter alone is enough to refuse it.
  EXPECT_EQ(parse_view_dimension("2D").error().type_name, "GPUTextureViewDimension");
  EXPECT_EQ(parse_compare_function("greater-equal"), WGPUCompareFunction_GreaterEqual);
  EXPECT_EQ(parse_compare_function("").error().type_name, "GPUCompareFunction");
  EXPECT_EQ(parse_texture_aspect("depth-only"), WGPUTextureAspect_DepthOnly);
  EXPECT_EQ(parse_texture_aspect("color").error().type_name, "GPUTextureAspect");
}

}  // namespace
}  // namespace morva::webgpu
