// The pipeline cache on the native device (Dawn on SwiftShader): a device given the cache writes the pipelines it
// compiles into it, and a later device of the same adapter reads them back instead of compiling again.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "morva-base/testing/temp_dir.h"
#include "morva-gpu-service/pipeline_cache.h"
#include "platform/webgpu/testing/dawn_test_support.h"

namespace morva::gpu {
namespace {

namespace wt = platform::webgpu::testing;

// Vertex indices 0 to 3 give the corners (0,0), (1,0), (0,1) and (1,1), which scale to clip
// positions from (-1,-1) to (1,1): one strip over the whole target. The shader has no bindings or
// vertex inputs, so the pipeline below needs neither a layout nor buffers.
constexpr const char* kShader = R"(
@vertex fn vs(@builtin(vertex_index) i : u32) -> @builtin(position) vec4f {
  let corner = vec2f(f32(i & 1u), f32(i >> 1u));
  return vec4f(corner * 2.0 - 1.0, 0.0, 1.0);
}
@fragment fn fs() -> @location(0) vec4f { return vec4f(0.25, 0.5, 0.75, 1.0); }
)";

// A device of `adapter` that keeps its pipelines in `cache`, with one render pipeline compiled on it.
bool compile_with_cache(WGPUInstance instance, WGPUAdapter adapter, PipelineCache& cache) {
  WGPUDawnCacheDeviceDescriptor cache_desc = cache.device_descriptor();
  WGPUDeviceDescriptor descriptor{};
  // The descriptor only points at the cache's chained struct, so cache_desc must stay alive until
  // the device request returns.
  descriptor.nextInChain = &cache_desc.chain;
  wt::DeviceRequest request = wt::request_device(instance, adapter, descriptor);
  if (!request.device) return false;
  const wt::ShaderModule module = wt::create_wgsl_module(request.device.get(), kShader);
  WGPUColorTargetState target{};
  target.format = WGPUTextureFormat_RGBA8Unorm;
  target.writeMask = WGPUColorWriteMask_All;
  WGPUFragmentState fragment{};
  fragment.module = module.get();
  fragment.entryPoint = wt::string_view("fs");
  fragment.targetCount = 1;
  fragment.targets = &target;
  WGPURenderPipelineDescriptor pipeline_desc{};
  pipeline_desc.vertex.module = module.get();
  pipeline_desc.vertex.entryPoint = wt::string_view("vs");
  pipeline_desc.primitive.topology = WGPUPrimitiveTopology_TriangleStrip;
  pipeline_desc.multisample.count = 1;
  pipeline_desc.multisample.mask = 0xFFFFFFFFu;
  pipeline_desc.fragment = &fragment;
  // This is the step that makes the device consult the cache. Nothing is drawn, since compiling
  // alone is what the callers measure through stores() and hits().
  const wt::RenderPipeline pipeline(wgpuDeviceCreateRenderPipeline(request.device.get(), &pipeline_desc));
  return pipeline.get() != nullptr;
}

TEST(PipelineCacheGpuTest, ASecondDeviceReadsWhatTheFirstCompiled) {
  wt::use_swiftshader_unless_configured();
  const wt::Instance instance = wt::create_instance();
  wt::AdapterRequest adapter = wt::request_adapter(instance.get());
  ASSERT_TRUE(adapter.adapter) << adapter.message;
  const base::testing::TempDir dir;
  // Both openings below use this one identity. A differing identity would empty the folder, and
  // the second device would find nothing to read.
  const std::string identity = pipeline_cache_identity(adapter.adapter.get(), gpu_library_version());

  auto first = PipelineCache::open(dir.path() / "gpu-cache", identity);
  ASSERT_TRUE(first);
  ASSERT_TRUE(compile_with_cache(instance.get(), adapter.adapter.get(), **first));
  EXPECT_GT((*first)->stores(), 0u) << "the device kept nothing of what it compiled";
  // The temporary folder starts empty, so the first device can have no hit. That makes the hits of
  // the second cache proof of what the first one wrote.
  EXPECT_EQ((*first)->hits(), 0u);

  // A separate cache object over the same folder begins with its own counters, so its hits must
  // come from the files and not from the first object's memory.
  auto second = PipelineCache::open(dir.path() / "gpu-cache", identity);
  ASSERT_TRUE(second);
  ASSERT_TRUE(compile_with_cache(instance.get(), adapter.adapter.get(), **second));
  EXPECT_GT((*second)->hits(), 0u) << "the second device compiled again";
}

TEST(PipelineCacheGpuTest, TheIdentityNamesTheAdapterAndTheLibrary) {
  wt::use_swiftshader_unless_configured();
  const wt::Instance instance = wt::create_instance();
  wt::AdapterRequest adapter = wt::request_adapter(instance.get());
  ASSERT_TRUE(adapter.adapter) << adapter.message;
  const std::string version = gpu_library_version();
  EXPECT_NE(version, "unknown");
  EXPECT_NE(version.find("libwebgpu"), std::string::npos) << version;
  const std::string identity = pipeline_cache_identity(adapter.adapter.get(), version);
  // The newline is part of the searched text, so the version has to end its line and cannot match
  // as a mere prefix of a longer one.
  EXPECT_NE(identity.find("library " + version + "\n"), std::string::npos);
  EXPECT_NE(identity.find("SwiftShader"), std::string::npos) << identity;
  // With the adapter unchanged, a different library version alone must change the identity,
  // because that is what makes a cache of another build be dropped.
  EXPECT_NE(identity, pipeline_cache_identity(adapter.adapter.get(), "another build"));
}

}  // namespace
}  // namespace morva::gpu
