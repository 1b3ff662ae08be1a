// Dawn on SwiftShader, driven through our own WebGPU declarations: each test checks both that the
// library works on this machine and that the declarations match its binary interface (a wrong field
// offset or enum value shows up as a validation error, a wrong pixel or a wrong callback argument).
#include "platform/webgpu/testing/dawn_test_support.h"
#include "platform/webgpu/webgpu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace platform {
namespace {

using namespace platform::webgpu::testing;  // the WebGPU test helpers

using ::testing::HasSubstr;
using ::testing::IsEmpty;

using Rgba = std::array<uint8_t, 4>;

// Errors the shared device reports outside any error scope; every test expects none.
std::vector<std::string>& uncaptured_errors() {
  // Reached through a function because the error callback is a plain C function pointer and cannot
  // capture; the list is made at first use.
  static std::vector<std::string> errors;
  return errors;
}

// Creates one device for the whole suite, since making one is slow compared with a test. A set-up
// step that fails returns early and leaves the later handles empty; SetUp then fails each test
// with the saved message.
class DawnSmokeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Comes first, so the driver is chosen before the instance can look for one.
    use_swiftshader_unless_configured();
    instance_ = create_instance();
    if (!instance_) return;
    auto adapter = request_adapter(instance_.get());
    // Kept even on success; the device request overwrites it, so it holds the message of the last
    // step reached.
    setup_message_ = adapter.message;
    if (adapter.status != WGPURequestAdapterStatus_Success) return;
    adapter_ = std::move(adapter.adapter);

    WGPUDeviceDescriptor descriptor{};
    // A lambda without captures converts to the C callback type. This device needs no userdata, as
    // the list is global.
    descriptor.uncapturedErrorCallbackInfo.callback = [](WGPUDevice const*, WGPUErrorType type,
                                                         WGPUStringView message, void*, void*) {
      uncaptured_errors().push_back(std::to_string(type) + ": " + to_string(message));
    };
    auto device = request_device(instance_.get(), adapter_.get(), descriptor);
    setup_message_ = device.message;
    if (device.status != WGPURequestDeviceStatus_Success) return;
    device_ = std::move(device.device);
    queue_ = Queue(wgpuDeviceGetQueue(device_.get()));
  }

  static void TearDownTestSuite() {
    // Released from the most dependent object to the least: the queue belongs to the device, the
    // device to the adapter, and the adapter to the instance.
    queue_.reset();
    device_.reset();
    adapter_.reset();
    instance_.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(instance_) << "wgpuCreateInstance failed";
    // A fatal failure in SetUp keeps the test body from running, so the bodies may use the handles
    // without checking them.
    ASSERT_TRUE(device_) << "no SwiftShader device: " << setup_message_;
    // Starts each test with an empty list, so an error is charged to the test that caused it.
    uncaptured_errors().clear();
  }

  // Fails a test whose own checks passed if the device reported a validation error on the way.
  void TearDown() override { EXPECT_THAT(uncaptured_errors(), IsEmpty()); }

  // The accessors hand out borrowed handles; the static members keep the ownership.
  static WGPUInstance instance() { return instance_.get(); }
  static WGPUAdapter adapter() { return adapter_.get(); }
  static WGPUDevice device() { return device_.get(); }
  static WGPUQueue queue() { return queue_.get(); }

  // Value-initialising the descriptor sets what is not named here to null or zero. The mip and
  // sample counts must be set, since zero is invalid for both. The fixed format gives four bytes a
  // texel, which pixel() and create_pipeline() rely on.
  static Texture create_texture(uint32_t width, uint32_t height, WGPUTextureUsage usage) {
    WGPUTextureDescriptor descriptor{};
    descriptor.usage = usage;
    descriptor.dimension = WGPUTextureDimension_2D;
    descriptor.size = {width, height, 1};
    descriptor.format = WGPUTextureFormat_RGBA8Unorm;
    descriptor.mipLevelCount = 1;
    descriptor.sampleCount = 1;
    return Texture(wgpuDeviceCreateTexture(device(), &descriptor));
  }

  // Drawing needs the attachment usage, and reading the pixels back needs the copy-source usage.
  static Texture create_render_target(uint32_t width, uint32_t height) {
    return create_texture(width, height, WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc);
  }

  // A buffer mapped at creation must have a size that is a multiple of four; the callers use 128
  // and 512.
  static Buffer create_buffer(uint64_t size, WGPUBufferUsage usage, bool mapped_at_creation = false) {
    WGPUBufferDescriptor descriptor{};
    descriptor.usage = usage;
    descriptor.size = size;
    descriptor.mappedAtCreation = mapped_at_creation ? WGPU_TRUE : WGPU_FALSE;
    return Buffer(wgpuDeviceCreateBuffer(device(), &descriptor));
  }

  // A render pipeline drawing into one RGBA8Unorm target with the module's `vs` and `fs`.
  static RenderPipeline create_pipeline(WGPUShaderModule module, WGPUPipelineLayout layout = nullptr,
                                        const WGPUVertexBufferLayout* vertex_buffer = nullptr) {
    WGPUColorTargetState target{};
    target.format = WGPUTextureFormat_RGBA8Unorm;
    // The zero value of the mask would write no channel, and every draw would leave the clear
    // colour.
    target.writeMask = WGPUColorWriteMask_All;
    WGPUFragmentState fragment{};
    fragment.module = module;
    fragment.entryPoint = string_view("fs");
    fragment.targetCount = 1;
    fragment.targets = &target;
    WGPURenderPipelineDescriptor descriptor{};
    descriptor.label = string_view("smoke pipeline");
    // A null layout makes the library derive one from the shader's bindings.
    descriptor.layout = layout;
    descriptor.vertex.module = module;
    descriptor.vertex.entryPoint = string_view("vs");
    // The count follows the pointer: shaders that build their corners from the vertex index pass
    // no buffer.
    descriptor.vertex.bufferCount = vertex_buffer ? 1 : 0;
    descriptor.vertex.buffers = vertex_buffer;
    descriptor.primitive.topology = WGPUPrimitiveTopology_TriangleList;
    descriptor.primitive.frontFace = WGPUFrontFace_CCW;
    // Culling is off, so the winding of a test's triangles does not matter.
    descriptor.primitive.cullMode = WGPUCullMode_None;
    descriptor.multisample.count = 1;
    // All sample bits are set; a zero mask would discard every fragment.
    descriptor.multisample.mask = 0xFFFFFFFF;
    // `fragment` and `target` are locals, which is enough because the descriptor is read during
    // the create call.
    descriptor.fragment = &fragment;
    return RenderPipeline(wgpuDeviceCreateRenderPipeline(device(), &descriptor));
  }

  // Expects rows without padding. For x=8, y=56 and a width of 64 the texel is 56 * 64 + 8 = 3592
  // and its first byte is 14368. Nothing is range-checked here, so the tests assert the size of
  // the data first.
  static Rgba pixel(const std::vector<uint8_t>& tight_rgba, uint32_t width, uint32_t x, uint32_t y) {
    const size_t at = (size_t{y} * width + x) * 4;
    return {tight_rgba[at], tight_rgba[at + 1], tight_rgba[at + 2], tight_rgba[at + 3]};
  }

 private:
  // Shared by the suite: one device for all tests, released before the program's exit.
  static inline Instance instance_;
  static inline Adapter adapter_;
  static inline Device device_;
  static inline Queue queue_;
  static inline std::string setup_message_;
};

TEST_F(DawnSmokeTest, AdapterIsSwiftShaderOnVulkanAndFillsExactlyTheDeclaredInfo) {
  SentinelFilled<WGPUAdapterInfo> probe;
  // A struct of the wrong size would make the fields below meaningless, so both checks are fatal.
  ASSERT_EQ(wgpuAdapterGetInfo(adapter(), &probe.value), WGPUStatus_Success);
  ASSERT_TRUE(probe.filled_exactly()) << "wrote " << probe.written_extent() << " bytes into a "
                                      << sizeof(WGPUAdapterInfo) << "-byte WGPUAdapterInfo";
  const WGPUAdapterInfo& info = probe.value;

  const std::string description = to_string(info.description);
  const std::string icd = std::getenv("VK_ICD_FILENAMES");
  // The identity is checked only when the configured driver is SwiftShader's; with another driver
  // the test still requires Vulkan and the right struct.
  if (icd == kSwiftShaderIcd) {
    EXPECT_THAT(description, HasSubstr("SwiftShader"));
    EXPECT_EQ(to_string(info.architecture), "swiftshader");
    EXPECT_EQ(info.adapterType, WGPUAdapterType_CPU);
    EXPECT_EQ(info.vendorID, 0x1AE0u);  // Google
    EXPECT_EQ(info.deviceID, 0xC0DEu);  // SwiftShader
  }
  EXPECT_EQ(info.backendType, WGPUBackendType_Vulkan);
  EXPECT_GE(info.subgroupMaxSize, info.subgroupMinSize);
  std::cerr << "[webgpu] adapter: " << description << " (" << to_string(info.device) << ")\n";

  // The device reports the adapter it came from.
  WGPUAdapterInfo from_device{};
  ASSERT_EQ(wgpuDeviceGetAdapterInfo(device(), &from_device), WGPUStatus_Success);
  EXPECT_EQ(to_string(from_device.description), description);
  EXPECT_EQ(from_device.deviceID, info.deviceID);
  // The strings inside belong to the library's allocation, so each filled struct is released once,
  // after its last use.
  wgpuAdapterInfoFreeMembers(from_device);
  wgpuAdapterInfoFreeMembers(probe.value);
}

TEST_F(DawnSmokeTest, LimitsFillExactlyTheDeclaredStruct) {
  // The adapter and the device fill the same struct through different functions, so each
  // function's declaration is tried.
  for (const bool of_device : {false, true}) {
    SCOPED_TRACE(of_device ? "device limits" : "adapter limits");
    SentinelFilled<WGPULimits> probe;
    const WGPUStatus status =
        of_device ? wgpuDeviceGetLimits(device(), &probe.value) : wgpuAdapterGetLimits(adapter(), &probe.value);
    ASSERT_EQ(status, WGPUStatus_Success);
    ASSERT_TRUE(probe.filled_exactly()) << "wrote " << probe.written_extent() << " bytes into a "
                                        << sizeof(WGPULimits) << "-byte WGPULimits";
    const WGPULimits& l = probe.value;
    // The standard's minimums for every core device, read through fields spread over the whole struct.
    EXPECT_GE(l.maxTextureDimension2D, 8192u);
    EXPECT_GE(l.maxBindGroups, 4u);
    EXPECT_GE(l.maxUniformBufferBindingSize, 65536u);
    EXPECT_GE(l.maxStorageBufferBindingSize, 128u << 20);
    // For an alignment a smaller number is the better one, so the standard's bound is a maximum
    // here.
    EXPECT_LE(l.minUniformBufferOffsetAlignment, 256u);
    // True for powers of two only: 256 & 255 is 0, while 192 & 191 is 128.
    EXPECT_EQ(l.minUniformBufferOffsetAlignment & (l.minUniformBufferOffsetAlignment - 1), 0u);
    // 256 << 20 is 268435456 bytes, or 256 MiB, so a truncated or shifted 64-bit field would
    // hardly pass.
    EXPECT_GE(l.maxBufferSize, 256u << 20);
    EXPECT_GE(l.maxColorAttachments, 8u);
    EXPECT_GE(l.maxComputeWorkgroupSizeX, 256u);
    EXPECT_GE(l.maxComputeWorkgroupSizeZ, 64u);
    EXPECT_GE(l.maxComputeWorkgroupsPerDimension, 65535u);
  }
}

TEST_F(DawnSmokeTest, FeatureListAgreesWithFeatureQueries) {
  WGPUSupportedFeatures features{};
  wgpuAdapterGetFeatures(adapter(), &features);
  ASSERT_GT(features.featureCount, 0u);
  ASSERT_NE(features.features, nullptr);
  for (size_t i = 0; i < features.featureCount; ++i) {
    // The list and the query are separate entry points. An array element of the wrong width would
    // yield values that the query does not know.
    EXPECT_TRUE(wgpuAdapterHasFeature(adapter(), features.features[i])) << features.features[i];
  }
  // A device made without required features has only the ones every device gets.
  EXPECT_FALSE(wgpuDeviceHasFeature(device(), WGPUFeatureName_ShaderF16));
  // The array was allocated by the library and is invalid after this call.
  wgpuSupportedFeaturesFreeMembers(features);
}

TEST_F(DawnSmokeTest, ClearedRenderTargetReadsBackExactBytes) {
  // 37 texels make a 148-byte row: the copy must pad each row to 256 bytes.
  constexpr uint32_t kWidth = 37;
  constexpr uint32_t kHeight = 5;
  Texture target = create_render_target(kWidth, kHeight);
  ASSERT_EQ(wgpuTextureGetWidth(target.get()), kWidth);
  ASSERT_EQ(wgpuTextureGetHeight(target.get()), kHeight);
  ASSERT_EQ(wgpuTextureGetFormat(target.get()), WGPUTextureFormat_RGBA8Unorm);
  // A null descriptor gives a view of the whole texture in its own format.
  TextureView view(wgpuTextureCreateView(target.get(), nullptr));

  CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device(), nullptr));
  // The pass draws nothing; beginning and ending it is enough to clear the target.
  RenderPassEncoder pass = begin_pass(encoder.get(), view.get(), {0.2, 0.4, 0.6, 1.0});
  wgpuRenderPassEncoderEnd(pass.get());
  submit(queue(), encoder.get());

  const auto rgba = read_texture_rgba8(instance(), device(), target.get(), kWidth, kHeight);
  // The helper returns rows without padding: 37 * 5 * 4 = 740 bytes.
  ASSERT_EQ(rgba.size(), size_t{kWidth} * kHeight * 4);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      // An 8-bit channel stores the value times 255: 0.2 gives 51, 0.4 gives 102, 0.6 gives 153
      // and 1.0 gives 255. Every texel is checked, so a mistake in the row stride shows from the
      // second row on.
      ASSERT_EQ(pixel(rgba, kWidth, x, y), (Rgba{51, 102, 153, 255})) << "at " << x << "," << y;
    }
  }
}

TEST_F(DawnSmokeTest, WgslTriangleCoversOnlyItsHalfOfTheTarget) {
  // The triangle fills the half of clip space below the line from top-left to bottom-right.
  constexpr const char* kShader = R"(
    @vertex fn vs(@builtin(vertex_index) i : u32) -> @builtin(position) vec4f {
      var corners = array<vec2f, 3>(vec2f(-1.0, -1.0), vec2f(1.0, -1.0), vec2f(-1.0, 1.0));
      return vec4f(corners[i], 0.0, 1.0);
    }
    @fragment fn fs() -> @location(0) vec4f { return vec4f(1.0, 0.0, 0.0, 1.0); }
  )";
  ShaderModule module = create_wgsl_module(device(), kShader);
  // The shader has no bindings and no vertex inputs, so both optional arguments stay null.
  RenderPipeline pipeline = create_pipeline(module.get());
  ASSERT_TRUE(pipeline);

  constexpr uint32_t kSize = 64;
  Texture target = create_render_target(kSize, kSize);
  TextureView view(wgpuTextureCreateView(target.get(), nullptr));
  CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device(), nullptr));
  RenderPassEncoder pass = begin_pass(encoder.get(), view.get(), {0.0, 0.0, 0.0, 1.0});
  wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline.get());
  // Three vertices and one instance; the shader takes the corners from the vertex index, so no
  // buffer is bound.
  wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
  wgpuRenderPassEncoderEnd(pass.get());
  submit(queue(), encoder.get());

  const auto rgba = read_texture_rgba8(instance(), device(), target.get(), kSize, kSize);
  ASSERT_EQ(rgba.size(), size_t{kSize} * kSize * 4);
  // Rows run top to bottom: the triangle is at the bottom left.
  EXPECT_EQ(pixel(rgba, kSize, 8, 56), (Rgba{255, 0, 0, 255}));
  // The slanted edge is the line x + y = 0 in clip space. The centre of pixel (20, 40) lies at
  // about (-0.36, -0.27), whose sum is negative, so it is inside.
  EXPECT_EQ(pixel(rgba, kSize, 20, 40), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(pixel(rgba, kSize, 56, 8), (Rgba{0, 0, 0, 255}));
  // The mirrored point: its centre lies at about (0.27, 0.36), the sum is positive, and the clear
  // colour stays.
  EXPECT_EQ(pixel(rgba, kSize, 40, 20), (Rgba{0, 0, 0, 255}));
}

TEST_F(DawnSmokeTest, IndexedQuadFromVertexBufferObeysViewportAndScissor) {
  constexpr const char* kShader = R"(
    struct VertexOut { @builtin(position) position : vec4f, @location(0) colour : vec4f };
    @vertex fn vs(@location(0) position : vec2f, @location(1) colour : vec4f) -> VertexOut {
      return VertexOut(vec4f(position, 0.0, 1.0), colour);
    }
    @fragment fn fs(v : VertexOut) -> @location(0) vec4f { return v.colour; }
  )";
  // Two floats and four bytes, so the colour starts at offset 8.
  struct Vertex {
    float x, y;
    uint8_t rgba[4];
  };
  // The vertices are uploaded as raw memory and the stride is this size, so the layout must hold
  // no padding.
  static_assert(sizeof(Vertex) == 12);
  const Vertex vertices[] = {
      {-1, -1, {0, 255, 0, 255}}, {1, -1, {0, 255, 0, 255}}, {-1, 1, {0, 255, 0, 255}}, {1, 1, {0, 255, 0, 255}}};
  // Two triangles that share the edge from vertex 1 to vertex 2 and together fill the square. Six
  // 16-bit indices make 12 bytes, and a queue write must be a multiple of four.
  const uint16_t indices[] = {0, 1, 2, 2, 1, 3};

  Buffer vertex_buffer = create_buffer(sizeof vertices, WGPUBufferUsage_Vertex | WGPUBufferUsage_CopyDst);
  Buffer index_buffer = create_buffer(sizeof indices, WGPUBufferUsage_Index | WGPUBufferUsage_CopyDst);
  wgpuQueueWriteBuffer(queue(), vertex_buffer.get(), 0, vertices, sizeof vertices);
  wgpuQueueWriteBuffer(queue(), index_buffer.get(), 0, indices, sizeof indices);

  // The last member is the shader location and the third the byte offset in a vertex. Unorm8x4
  // turns the byte 255 into 1.0, so the shader receives plain floats.
  const WGPUVertexAttribute attributes[] = {
      {nullptr, WGPUVertexFormat_Float32x2, offsetof(Vertex, x), 0},
      {nullptr, WGPUVertexFormat_Unorm8x4, offsetof(Vertex, rgba), 1},
  };
  WGPUVertexBufferLayout layout{};
  layout.stepMode = WGPUVertexStepMode_Vertex;
  layout.arrayStride = sizeof(Vertex);
  layout.attributeCount = 2;
  layout.attributes = attributes;
  // Compiled before the pipeline, which takes the vertex layout by pointer; `layout` and
  // `attributes` therefore have to outlive that call.
  ShaderModule module = create_wgsl_module(device(), kShader);
  RenderPipeline pipeline = create_pipeline(module.get(), nullptr, &layout);
  ASSERT_TRUE(pipeline);

  constexpr uint32_t kSize = 64;
  Texture target = create_render_target(kSize, kSize);
  TextureView view(wgpuTextureCreateView(target.get(), nullptr));
  CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device(), nullptr));
  // Cleared to blue, so an untouched pixel can be told from the green quad.
  RenderPassEncoder pass = begin_pass(encoder.get(), view.get(), {0.0, 0.0, 1.0, 1.0});
  wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline.get());
  // Slot 0 matches the single layout given to the pipeline; WGPU_WHOLE_SIZE binds up to the end of
  // the buffer.
  wgpuRenderPassEncoderSetVertexBuffer(pass.get(), 0, vertex_buffer.get(), 0, WGPU_WHOLE_SIZE);
  wgpuRenderPassEncoderSetIndexBuffer(pass.get(), index_buffer.get(), WGPUIndexFormat_Uint16, 0, WGPU_WHOLE_SIZE);
  // The quad covers the viewport (left half); the scissor keeps only the top half of that.
  wgpuRenderPassEncoderSetViewport(pass.get(), 0, 0, kSize / 2, kSize, 0, 1);
  // The viewport scales the quad to 32 by 64 pixels, while the scissor only cuts, in target
  // coordinates. What remains is x below 32 and y below 32.
  wgpuRenderPassEncoderSetScissorRect(pass.get(), 0, 0, kSize, kSize / 2);
  wgpuRenderPassEncoderDrawIndexed(pass.get(), 6, 1, 0, 0, 0);
  wgpuRenderPassEncoderEnd(pass.get());
  submit(queue(), encoder.get());

  const auto rgba = read_texture_rgba8(instance(), device(), target.get(), kSize, kSize);
  ASSERT_EQ(rgba.size(), size_t{kSize} * kSize * 4);
  const Rgba green{0, 255, 0, 255};
  const Rgba blue{0, 0, 255, 255};
  EXPECT_EQ(pixel(rgba, kSize, 8, 8), green);
  // The last pixel inside both limits; one step further in either direction would be outside.
  EXPECT_EQ(pixel(rgba, kSize, 31, 31), green);
  EXPECT_EQ(pixel(rgba, kSize, 40, 8), blue);   // outside the viewport
  EXPECT_EQ(pixel(rgba, kSize, 8, 40), blue);   // outside the scissor
  EXPECT_EQ(pixel(rgba, kSize, 40, 40), blue);  // outside both
}

TEST_F(DawnSmokeTest, ComputeShaderScalesStorageBufferByUniformAtAnOffset) {
  constexpr const char* kShader = R"(
    struct Params { factor : u32 };
    @group(0) @binding(0) var<uniform> params : Params;
    @group(0) @binding(1) var<storage, read_write> values : array<u32>;
    @compute @workgroup_size(64) fn main(@builtin(global_invocation_id) id : vec3u) {
      if (id.x < arrayLength(&values)) { values[id.x] = values[id.x] * params.factor; }
    }
  )";
  constexpr uint32_t kCount = 256;
  std::vector<uint32_t> input(kCount);
  // The values are distinct and not zero, so a skipped or shifted element shows. For i = 2 the
  // input is 15 and the result must be 45; the decoy would give 1500.
  for (uint32_t i = 0; i < kCount; ++i) input[i] = i * 7 + 1;
  const uint64_t bytes = kCount * sizeof(uint32_t);

  // The factor the shader must use sits at offset 256; a decoy sits at offset 0.
  Buffer params = create_buffer(512, WGPUBufferUsage_Uniform | WGPUBufferUsage_CopyDst);
  const uint32_t decoy = 100, factor = 3;
  wgpuQueueWriteBuffer(queue(), params.get(), 0, &decoy, sizeof decoy);
  wgpuQueueWriteBuffer(queue(), params.get(), 256, &factor, sizeof factor);
  Buffer values = create_buffer(bytes, WGPUBufferUsage_Storage | WGPUBufferUsage_CopySrc | WGPUBufferUsage_CopyDst);
  wgpuQueueWriteBuffer(queue(), values.get(), 0, input.data(), bytes);
  // A separate buffer is needed because map-read usage may be combined with copy-destination
  // alone, not with storage.
  Buffer readback = create_buffer(bytes, WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst);

  // Zeroed entries leave the sampler and texture parts marked as unused; each entry may describe
  // one kind of binding.
  WGPUBindGroupLayoutEntry layout_entries[2] = {};
  layout_entries[0].binding = 0;
  layout_entries[0].visibility = WGPUShaderStage_Compute;
  layout_entries[0].buffer.type = WGPUBufferBindingType_Uniform;
  layout_entries[1].binding = 1;
  layout_entries[1].visibility = WGPUShaderStage_Compute;
  layout_entries[1].buffer.type = WGPUBufferBindingType_Storage;
  WGPUBindGroupLayoutDescriptor layout_descriptor{};
  layout_descriptor.entryCount = 2;
  layout_descriptor.entries = layout_entries;
  BindGroupLayout bind_group_layout(wgpuDeviceCreateBindGroupLayout(device(), &layout_descriptor));
  const WGPUBindGroupLayout layouts[] = {bind_group_layout.get()};
  WGPUPipelineLayoutDescriptor pipeline_layout_descriptor{};
  pipeline_layout_descriptor.bindGroupLayoutCount = 1;
  pipeline_layout_descriptor.bindGroupLayouts = layouts;
  // Built by hand instead of derived from the shader, which exercises the declarations of these
  // descriptors too.
  PipelineLayout pipeline_layout(wgpuDeviceCreatePipelineLayout(device(), &pipeline_layout_descriptor));

  ShaderModule module = create_wgsl_module(device(), kShader);
  WGPUComputePipelineDescriptor pipeline_descriptor{};
  pipeline_descriptor.layout = pipeline_layout.get();
  pipeline_descriptor.compute.module = module.get();
  pipeline_descriptor.compute.entryPoint = string_view("main");
  ComputePipeline pipeline(wgpuDeviceCreateComputePipeline(device(), &pipeline_descriptor));
  ASSERT_TRUE(pipeline);

  WGPUBindGroupEntry entries[2] = {};
  entries[0].binding = 0;
  entries[0].buffer = params.get();
  // The binding starts at the real factor. If the offset were ignored or misplaced, the shader
  // would multiply by the decoy or by zero.
  entries[0].offset = 256;
  // The range covers the struct's four bytes and ends at 272, inside the 512-byte buffer.
  entries[0].size = 16;
  entries[1].binding = 1;
  entries[1].buffer = values.get();
  entries[1].offset = 0;
  // The shader's arrayLength follows from this range: 1024 bytes are 256 elements.
  entries[1].size = WGPU_WHOLE_SIZE;
  WGPUBindGroupDescriptor group_descriptor{};
  group_descriptor.layout = bind_group_layout.get();
  group_descriptor.entryCount = 2;
  group_descriptor.entries = entries;
  BindGroup group(wgpuDeviceCreateBindGroup(device(), &group_descriptor));

  CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device(), nullptr));
  ComputePassEncoder pass(wgpuCommandEncoderBeginComputePass(encoder.get(), nullptr));
  wgpuComputePassEncoderSetPipeline(pass.get(), pipeline.get());
  // The last two arguments are for dynamic offsets, which this layout does not have.
  wgpuComputePassEncoderSetBindGroup(pass.get(), 0, group.get(), 0, nullptr);
  // The count is in workgroups, not elements: 256 / 64 = 4 groups of 64 invocations.
  wgpuComputePassEncoderDispatchWorkgroups(pass.get(), kCount / 64, 1, 1);
  wgpuComputePassEncoderEnd(pass.get());
  // Recorded after the pass has ended, as copies are not allowed inside one. Commands run in
  // order, so the copy sees the shader's results.
  wgpuCommandEncoderCopyBufferToBuffer(encoder.get(), values.get(), 0, readback.get(), 0, bytes);
  submit(queue(), encoder.get());

  const auto out = read_mapped(instance(), readback.get(), bytes);
  ASSERT_EQ(out.size(), bytes);
  std::vector<uint32_t> result(kCount);
  // Copied out as bytes, so no alignment is assumed for the returned data.
  std::memcpy(result.data(), out.data(), bytes);
  for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(result[i], input[i] * factor) << "at " << i;
}

TEST_F(DawnSmokeTest, MappedAtCreationBufferCopiesThroughToAMappedReadBuffer) {
  constexpr uint64_t kSize = 128;
  // Mapping at creation needs no map usage, so a pure copy source can be filled this way.
  Buffer source = create_buffer(kSize, WGPUBufferUsage_CopySrc, /*mapped_at_creation=*/true);
  ASSERT_EQ(wgpuBufferGetMapState(source.get()), WGPUBufferMapState_Mapped);
  auto* bytes = static_cast<uint8_t*>(wgpuBufferGetMappedRange(source.get(), 0, kSize));
  ASSERT_NE(bytes, nullptr);
  // The pattern wraps at 256: byte 84 would be 257 and is stored as 1. The check below uses the
  // same cast.
  for (uint64_t i = 0; i < kSize; ++i) bytes[i] = static_cast<uint8_t>(i * 3 + 5);
  // Required before the submit, since a mapped buffer may not be used by the queue. The pointer in
  // `bytes` is invalid from here on.
  wgpuBufferUnmap(source.get());
  EXPECT_EQ(wgpuBufferGetMapState(source.get()), WGPUBufferMapState_Unmapped);

  Buffer destination = create_buffer(64, WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst);
  EXPECT_EQ(wgpuBufferGetSize(destination.get()), 64u);
  EXPECT_EQ(wgpuBufferGetUsage(destination.get()), WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst);
  CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device(), nullptr));
  // The source offset of 16 makes an ignored offset visible: the first byte read must be 16 * 3 +
  // 5 = 53, not 5. Offsets and size must be multiples of four.
  wgpuCommandEncoderCopyBufferToBuffer(encoder.get(), source.get(), 16, destination.get(), 0, 64);
  submit(queue(), encoder.get());

  const auto out = read_mapped(instance(), destination.get(), 64);
  ASSERT_EQ(out.size(), 64u);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], static_cast<uint8_t>((i + 16) * 3 + 5)) << i;
  // The reading helper must have given the mapping back.
  EXPECT_EQ(wgpuBufferGetMapState(destination.get()), WGPUBufferMapState_Unmapped);
  wgpuBufferDestroy(destination.get());
}

TEST_F(DawnSmokeTest, UploadedTextureIsSampledByFragmentShader) {
  // A full-screen triangle samples a 2x2 texture over a 4x4 target: each quadrant shows one texel.
  constexpr const char* kShader = R"(
    @group(0) @binding(0) var image : texture_2d<f32>;
    @group(0) @binding(1) var nearest : sampler;
    @vertex fn vs(@builtin(vertex_index) i : u32) -> @builtin(position) vec4f {
      var corners = array<vec2f, 3>(vec2f(-1.0, -1.0), vec2f(3.0, -1.0), vec2f(-1.0, 3.0));
      return vec4f(corners[i], 0.0, 1.0);
    }
    @fragment fn fs(@builtin(position) position : vec4f) -> @location(0) vec4f {
      return textureSample(image, nearest, position.xy / 4.0);
    }
  )";
  // One array per row: red and green on top, blue and white below.
  const uint8_t texels[2][8] = {{255, 0, 0, 255, 0, 255, 0, 255}, {0, 0, 255, 255, 255, 255, 255, 255}};

  ShaderModule module = create_wgsl_module(device(), kShader);
  RenderPipeline pipeline = create_pipeline(module.get());  // layout derived from the shader
  ASSERT_TRUE(pipeline);
  // A derived layout belongs to its pipeline, so the bind group must be made with the layout taken
  // from there.
  BindGroupLayout layout(wgpuRenderPipelineGetBindGroupLayout(pipeline.get(), 0));
  WGPUSamplerDescriptor sampler_descriptor{};
  sampler_descriptor.addressModeU = sampler_descriptor.addressModeV = sampler_descriptor.addressModeW =
      WGPUAddressMode_ClampToEdge;
  // Nearest filtering keeps neighbouring texels from mixing, so exact colours can be expected.
  sampler_descriptor.magFilter = sampler_descriptor.minFilter = WGPUFilterMode_Nearest;
  sampler_descriptor.mipmapFilter = WGPUMipmapFilterMode_Nearest;
  sampler_descriptor.lodMaxClamp = 32;
  // Set by hand because the descriptor is zeroed and zero is not a valid anisotropy.
  sampler_descriptor.maxAnisotropy = 1;
  Sampler sampler(wgpuDeviceCreateSampler(device(), &sampler_descriptor));

  enum class Upload { QueueWriteTexture, CopyBufferToTexture };
  for (const Upload upload : {Upload::QueueWriteTexture, Upload::CopyBufferToTexture}) {
    SCOPED_TRACE(upload == Upload::QueueWriteTexture ? "wgpuQueueWriteTexture" : "CopyBufferToTexture");
    // A new texture for each way of uploading, so the second cannot pass on what the first one
    // left.
    Texture image = create_texture(2, 2, WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst);
    WGPUTexelCopyTextureInfo destination{};
    destination.texture = image.get();
    destination.aspect = WGPUTextureAspect_All;
    const WGPUExtent3D size{2, 2, 1};
    // Made before the upload, because the buffer variant records its copy here, ahead of the pass
    // that samples the image.
    CommandEncoder encoder(wgpuDeviceCreateCommandEncoder(device(), nullptr));
    // Declared outside the branch, so the handle is still held when the commands are submitted.
    Buffer staging;
    if (upload == Upload::QueueWriteTexture) {
      // Offset 0, 8 bytes a row, 2 rows. A queue write accepts tight rows, unlike the buffer copy
      // below.
      const WGPUTexelCopyBufferLayout layout_in_memory{0, 8, 2};
      wgpuQueueWriteTexture(queue(), &destination, texels, sizeof texels, &layout_in_memory, &size);
    } else {
      // Two rows of 256 bytes, the row alignment that a copy between buffer and texture requires.
      staging = create_buffer(512, WGPUBufferUsage_CopySrc, /*mapped_at_creation=*/true);
      auto* bytes = static_cast<uint8_t*>(wgpuBufferGetMappedRange(staging.get(), 0, 512));
      ASSERT_NE(bytes, nullptr);
      std::memcpy(bytes, texels[0], 8);
      // The second row starts at the next multiple of 256, not right after the first row's 8
      // bytes.
      std::memcpy(bytes + 256, texels[1], 8);
      wgpuBufferUnmap(staging.get());
      WGPUTexelCopyBufferInfo source{};
      source.buffer = staging.get();
      source.layout = {0, 256, 2};
      // Only recorded here; it runs at the submit, before the pass in the same encoder.
      wgpuCommandEncoderCopyBufferToTexture(encoder.get(), &source, &destination, &size);
    }

    TextureView image_view(wgpuTextureCreateView(image.get(), nullptr));
    WGPUBindGroupEntry entries[2] = {};
    entries[0].binding = 0;
    entries[0].textureView = image_view.get();
    entries[1].binding = 1;
    entries[1].sampler = sampler.get();
    WGPUBindGroupDescriptor group_descriptor{};
    group_descriptor.layout = layout.get();
    group_descriptor.entryCount = 2;
    group_descriptor.entries = entries;
    BindGroup group(wgpuDeviceCreateBindGroup(device(), &group_descriptor));

    Texture target = create_render_target(4, 4);
    TextureView target_view(wgpuTextureCreateView(target.get(), nullptr));
    // The grey clear differs from all four texels, so a pixel that was not drawn cannot pass.
    RenderPassEncoder pass = begin_pass(encoder.get(), target_view.get(), {0.5, 0.5, 0.5, 1.0});
    wgpuRenderPassEncoderSetPipeline(pass.get(), pipeline.get());
    wgpuRenderPassEncoderSetBindGroup(pass.get(), 0, group.get(), 0, nullptr);
    // The corners reach 3.0 in clip space, so one triangle covers the whole target.
    wgpuRenderPassEncoderDraw(pass.get(), 3, 1, 0, 0);
    wgpuRenderPassEncoderEnd(pass.get());
    submit(queue(), encoder.get());

    const auto rgba = read_texture_rgba8(instance(), device(), target.get(), 4, 4);
    ASSERT_EQ(rgba.size(), 64u);
    EXPECT_EQ(pixel(rgba, 4, 0, 0), (Rgba{255, 0, 0, 255}));
    // Pixel (3, 0) has its centre at (3.5, 0.5); divided by 4 that is (0.875, 0.125), which falls
    // in the right texel of the top row, the green one.
    EXPECT_EQ(pixel(rgba, 4, 3, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixel(rgba, 4, 0, 3), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixel(rgba, 4, 3, 3), (Rgba{255, 255, 255, 255}));
  }
}

// A device of its own, so that its errors and its loss do not touch the shared one.
TEST_F(DawnSmokeTest, ErrorsWorkDoneAndDeviceLossReachTheirCallbacksWithUserdata) {
  // Collects what the callbacks deliver. It is declared before the device request and therefore
  // destroyed after it, so a callback that runs while the device goes away still has somewhere to
  // write.
  struct Events {
    std::vector<std::pair<WGPUErrorType, std::string>> uncaptured;
    void* uncaptured_userdata2 = nullptr;
    WGPUDevice lost_device = nullptr;
    // Starts with a value that is no real reason, so a callback that did not run cannot look like
    // a result.
    WGPUDeviceLostReason lost_reason = WGPUDeviceLostReason_Force32;
    std::string lost_message;
    void* lost_userdata2 = nullptr;
  } events;
  // Only the address counts: getting it back shows that the second pointer is neither lost nor
  // swapped with the first.
  int marker = 0;  // an address passed as the second userdata pointer

  WGPUDeviceDescriptor descriptor{};
  descriptor.label = string_view("callback device");
  descriptor.uncapturedErrorCallbackInfo.callback = [](WGPUDevice const*, WGPUErrorType type, WGPUStringView message,
                                                       void* userdata1, void* userdata2) {
    auto* e = static_cast<Events*>(userdata1);
    e->uncaptured.emplace_back(type, to_string(message));
    e->uncaptured_userdata2 = userdata2;
  };
  descriptor.uncapturedErrorCallbackInfo.userdata1 = &events;
  descriptor.uncapturedErrorCallbackInfo.userdata2 = &marker;
  // The lost callback has a mode, as it completes a future; the uncaptured-error callback has
  // none.
  descriptor.deviceLostCallbackInfo.mode = WGPUCallbackMode_AllowProcessEvents;
  descriptor.deviceLostCallbackInfo.callback = [](WGPUDevice const* device, WGPUDeviceLostReason reason,
                                                  WGPUStringView message, void* userdata1, void* userdata2) {
    auto* e = static_cast<Events*>(userdata1);
    // The pointer to the handle may be null, so it is checked before it is read.
    e->lost_device = device ? *device : nullptr;
    e->lost_reason = reason;
    e->lost_message = to_string(message);
    e->lost_userdata2 = userdata2;
  };
  descriptor.deviceLostCallbackInfo.userdata1 = &events;
  descriptor.deviceLostCallbackInfo.userdata2 = &marker;
  auto request = request_device(instance(), adapter(), descriptor);
  ASSERT_EQ(request.status, WGPURequestDeviceStatus_Success) << request.message;
  // Borrowed from `request`, which keeps the device alive until the test ends.
  const WGPUDevice own = request.device.get();

  // A map-read buffer may only also be a copy destination.
  WGPUBufferDescriptor invalid{};
  invalid.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_Storage;
  invalid.size = 16;
  // Creation hands back an error buffer, which is released at once; the report is what the test
  // wants.
  Buffer(wgpuDeviceCreateBuffer(own, &invalid)).reset();
  // Checked right after the create call, with no event processing between, so the error has to
  // arrive during the call.
  ASSERT_EQ(events.uncaptured.size(), 1u);
  EXPECT_EQ(events.uncaptured[0].first, WGPUErrorType_Validation);
  EXPECT_THAT(events.uncaptured[0].second, HasSubstr("MapRead"));
  EXPECT_EQ(events.uncaptured_userdata2, &marker);

  // Inside an error scope the same error goes to the scope instead; an empty scope reports none.
  struct ScopeResult {
    WGPUPopErrorScopeStatus status = WGPUPopErrorScopeStatus_Force32;
    WGPUErrorType type = WGPUErrorType_Force32;
  };
  // Pops the innermost scope and waits for the answer. In the WaitAnyOnly mode the callback runs
  // inside the wait, so writing through a pointer to the caller's `result` is valid.
  const auto pop_scope = [&](ScopeResult& result) {
    WGPUPopErrorScopeCallbackInfo callback{};
    callback.mode = WGPUCallbackMode_WaitAnyOnly;
    callback.callback = [](WGPUPopErrorScopeStatus status, WGPUErrorType type, WGPUStringView, void* userdata1,
                           void*) {
      *static_cast<ScopeResult*>(userdata1) = {status, type};
    };
    callback.userdata1 = &result;
    return wait_for(instance(), wgpuDevicePopErrorScope(own, callback));
  };
  ScopeResult caught, clean;
  // Catches validation errors only. Each push is matched by one pop, or later errors would end up
  // in a scope left open.
  wgpuDevicePushErrorScope(own, WGPUErrorFilter_Validation);
  Buffer(wgpuDeviceCreateBuffer(own, &invalid)).reset();
  ASSERT_TRUE(pop_scope(caught));
  EXPECT_EQ(caught.status, WGPUPopErrorScopeStatus_Success);
  // The type shows that the scope caught the error; its status says only that popping worked.
  EXPECT_EQ(caught.type, WGPUErrorType_Validation);
  wgpuDevicePushErrorScope(own, WGPUErrorFilter_Validation);
  ASSERT_TRUE(pop_scope(clean));
  // A scope without errors still calls back, with NoError, which differs from the initial value.
  EXPECT_EQ(clean.type, WGPUErrorType_NoError);
  // Still the single error from before the scopes, so the caught one was not reported twice.
  EXPECT_EQ(events.uncaptured.size(), 1u);

  // Work-done callbacks carry a message view before the userdata pointers.
  struct WorkDone {
    WGPUQueueWorkDoneStatus status = WGPUQueueWorkDoneStatus_Force32;
    void* userdata2 = nullptr;
  } work_done;
  Queue own_queue(wgpuDeviceGetQueue(own));
  WGPUQueueWorkDoneCallbackInfo done{};
  done.mode = WGPUCallbackMode_AllowProcessEvents;
  done.callback = [](WGPUQueueWorkDoneStatus status, WGPUStringView, void* userdata1, void* userdata2) {
    *static_cast<WorkDone*>(userdata1) = {status, userdata2};
  };
  done.userdata1 = &work_done;
  done.userdata2 = &marker;
  // Nothing was submitted to this queue, so there is no work to wait for and the callback is due
  // straight away.
  ASSERT_TRUE(wait_for(instance(), wgpuQueueOnSubmittedWorkDone(own_queue.get(), done)));
  EXPECT_EQ(work_done.status, WGPUQueueWorkDoneStatus_Success);
  EXPECT_EQ(work_done.userdata2, &marker);

  // The future is fetched before the device is destroyed and waited for afterwards.
  const WGPUFuture lost = wgpuDeviceGetLostFuture(own);
  wgpuDeviceDestroy(own);
  ASSERT_TRUE(wait_for(instance(), lost));
  // Destroying on purpose has a reason of its own, which tells it apart from a failure of the
  // driver.
  EXPECT_EQ(events.lost_reason, WGPUDeviceLostReason_Destroyed);
  // The handle is only compared, which shows that the device argument arrives in the right place.
  EXPECT_EQ(events.lost_device, own);
  EXPECT_FALSE(events.lost_message.empty());
  EXPECT_EQ(events.lost_userdata2, &marker);
}

}  // namespace
}  // namespace platform
