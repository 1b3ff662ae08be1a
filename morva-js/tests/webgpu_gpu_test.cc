// Page buffers on the shared native device (Dawn on SwiftShader): bytes written through the queue come back
// through a read mapping, and ranges are only read or written under the mapping that allows it, never from a
// null mapping; shader modules compiled by the device's own translator.
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-js/webgpu/state/asynchronous.h"
#include "morva-js/webgpu/state/buffers.h"
#include "morva-js/webgpu/state/devices.h"
#include "morva-js/webgpu/state/samplers.h"
#include "morva-js/webgpu/state/shaders.h"
#include "morva-webgpu/page_device.h"
#include "platform/webgpu/testing/dawn_test_support.h"

namespace morva::js {
namespace {

using base::json::Json;

class WebGpuBufferGpuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::webgpu::testing::use_swiftshader_unless_configured();
    service_ = webgpu::bring_up_page_gpu();
  }
  static void TearDownTestSuite() { service_.reset(); }

  void SetUp() override {
    ASSERT_NE(service_, nullptr) << "no adapter";
    host_.logical_device = gpu::LogicalDevice::create(service_);
    ASSERT_NE(host_.logical_device, nullptr);
    host_.adapter = service_->description();
    const base::Result<double> adapter = request_adapter(host_, "{}");
    ASSERT_TRUE(adapter && *adapter >= 0);
    const Json device = request_device(host_, static_cast<GpuToken>(*adapter), "{}");
    device_ = device.at("device").get<GpuToken>();
    queue_ = device.at("queue").get<GpuToken>();
  }
  void TearDown() override { teardown_webgpu(host_); }

  GpuToken buffer(uint64_t size, uint32_t usage, bool mapped = false) {
    const Json created = create_buffer(
        host_, device_, Json{{"size", size}, {"usage", usage}, {"mappedAtCreation", mapped}}.dump());
    EXPECT_EQ(created.at("result"), "ok") << created.dump();
    EXPECT_EQ(created.at("real"), true);
    return created.at("token").get<GpuToken>();
  }
  // Polls until the request is delivered (the device runs it on its own schedule).
  Json delivered(uint64_t request) {
    for (int attempt = 0; attempt < 500; ++attempt) {
      for (const Json& record : poll_completions(host_)) {
        if (record.contains("request") && record.at("request") == request) return record;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "request " << request << " never completed";
    return Json();
  }

  static inline std::shared_ptr<gpu::GpuDeviceService> service_;
  WebGpuHost host_;
  GpuToken device_ = kInvalidGpuToken;
  GpuToken queue_ = kInvalidGpuToken;
};

TEST_F(WebGpuBufferGpuTest, WrittenBytesComeBackThroughAReadMapping) {
  const GpuToken readable = buffer(16, 0x1 | 0x8);
  std::vector<uint8_t> bytes(16);
  std::iota(bytes.begin(), bytes.end(), uint8_t{1});
  ASSERT_EQ(write_buffer(host_, readable, 0, 16, bytes, queue_).dump(), R"({"ok":true})");
  EXPECT_FALSE(mapped_range(host_, readable, 0, 16).has_value()) << "not mapped yet";
  const Json map = map_buffer_async(host_, readable, 1, 0, 16);
  ASSERT_EQ(map.at("ok"), true) << map.dump();
  EXPECT_EQ(delivered(map.at("request").get<uint64_t>()).at("ok"), true);
  EXPECT_EQ(mapped_range(host_, readable, 0, 16), bytes);
  EXPECT_EQ(mapped_range(host_, readable, 8, 4), std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 12));
  EXPECT_FALSE(mapped_range(host_, readable, 8, 12).has_value()) << "past the buffer";
  // A read mapping is not written: the device would answer a null range.
  EXPECT_FALSE(write_mapped_range(host_, readable, 0, std::vector<uint8_t>(4, 9)));
  EXPECT_TRUE(unmap_buffer(host_, readable));
  EXPECT_FALSE(mapped_range(host_, readable, 0, 16).has_value());
}

TEST_F(WebGpuBufferGpuTest, AWriteMappingTakesBytesAndAMapAfterDestroyIsRefused) {
  const GpuToken writable = buffer(16, 0x2 | 0x4, /*mapped=*/true);
  EXPECT_TRUE(write_mapped_range(host_, writable, 8, {7, 7, 7, 7}));
  EXPECT_EQ(mapped_range(host_, writable, 8, 4), std::vector<uint8_t>(4, 7));
  // The device answers no range at an offset it cannot map: refused, not copied into nothing.
  EXPECT_FALSE(write_mapped_range(host_, writable, 4, {7, 7, 7, 7}));
  EXPECT_FALSE(write_mapped_range(host_, writable, 8, std::vector<uint8_t>(16))) << "past the buffer";
  EXPECT_TRUE(unmap_buffer(host_, writable));
  EXPECT_FALSE(write_mapped_range(host_, writable, 0, {1, 2, 3, 4})) << "unmapped";
  EXPECT_TRUE(destroy_buffer(host_, writable));
  EXPECT_EQ(map_buffer_async(host_, writable, 2, 0, 16).at("error"), "buffer is invalid or destroyed");
  EXPECT_EQ(host_.logical_device->table().live_count(), 0u);
}

}  // namespace
}  // namespace morva::js

namespace morva::js {
namespace {

// Shader modules compiled on the device: the translator's one finding, placed in UTF-16 code units, and the
// budget's refusal before anything is compiled.
class WebGpuShaderGpuTest : public WebGpuBufferGpuTest {
 protected:
  Json shader(const std::string& code) {
    return create_shader_module(host_, device_, Json{{"code", code}, {"label", "s"}}.dump());
  }
};

TEST_F(WebGpuShaderGpuTest, AModuleCompilesOrAnswersTheCompilersFirstFindingAndNoModule) {
  const Json empty = create_shader_module(host_, device_, "not json");
  EXPECT_EQ(empty.at("result"), "ok") << empty.dump();
  EXPECT_EQ(empty.at("messages"), Json::array());
  EXPECT_NE(resolve_record<ShaderModuleRecord>(host_, empty.at("token").get<GpuToken>()), nullptr);

  const Json good = shader("@compute @workgroup_size(1) fn main() {}");
  EXPECT_EQ(good.at("result"), "ok") << good.dump();
  EXPECT_EQ(good.at("label"), "s");
  EXPECT_TRUE(resolve_record<ShaderModuleRecord>(host_, good.at("token").get<GpuToken>())->native.has_value());

  // Line 3, after a line holding a two-byte and a four-byte character: one and two code units.
  const std::string source = "// \xC3\xA9\n// \xF0\x9F\x98\x80\n  fn f( {}";
  const Json broken = shader(source);
  EXPECT_EQ(broken.at("result"), "invalid") << broken.dump();
  EXPECT_EQ(broken.at("gpuError").at("kind"), "validation");
  ASSERT_EQ(broken.at("messages").size(), 1u) << broken.dump();
  const Json& message = broken.at("messages").at(0);
  EXPECT_EQ(message.at("type"), "error");
  EXPECT_EQ(message.at("lineNum"), 3);
  const std::uint32_t line_pos = message.at("linePos").get<std::uint32_t>();
  EXPECT_GE(line_pos, 3u);
  // Lines 1 and 2 are 5 and 6 code units with their line feeds.
  EXPECT_EQ(message.at("offset"), 5 + 6 + line_pos - 1);
  EXPECT_EQ(resolve_record<ShaderModuleRecord>(host_, broken.at("token").get<GpuToken>()), nullptr)
      << "a module that did not compile releases its token";

  const Json unknown = shader("@compute @workgroup_size(1) fn main() { let x = nowhere; }");
  ASSERT_EQ(unknown.at("messages").size(), 1u) << unknown.dump();
  EXPECT_EQ(unknown.at("messages").at(0).at("type"), "error");
  EXPECT_NE(unknown.at("messages").at(0).at("message").get<std::string>().find("nowhere"), std::string::npos)
      << unknown.dump();
  EXPECT_EQ(unknown.at("result"), "invalid");
}

TEST_F(WebGpuShaderGpuTest, ASourceOverTheShaderSourceLimitIsRefusedBeforeCompiling) {
  const std::uint64_t next_token = host_.next_token;
  const Json refused = shader(std::string(1048577, ' '));
  EXPECT_EQ(refused.at("result"), "invalid") << refused.dump().substr(0, 300);
  EXPECT_EQ(refused.at("error"), "GPU resource budget exhausted (shader source)");
  EXPECT_EQ(refused.at("gpuError").at("kind"), "out-of-memory");
  EXPECT_EQ(refused.at("messages"), Json::array());
  EXPECT_FALSE(refused.contains("token"));
  EXPECT_EQ(host_.next_token, next_token);
  EXPECT_EQ(shader(std::string(1048576, ' ')).at("result"), "ok") << "the limit itself is admitted";
}

}  // namespace
}  // namespace morva::js

namespace morva::js {
namespace {

// Samplers: the page's type errors for names it may not give, the anisotropy rounded with ties to even, and no
// native sampler (so a failed creation) for an anisotropy of 0.
using WebGpuSamplerGpuTest = WebGpuBufferGpuTest;

TEST_F(WebGpuSamplerGpuTest, SamplerDescriptorsAreCheckedAndOnlyRealSamplersSucceed) {
  const struct {
    const char* descriptor;
    const char* result;
    const char* error;
  } cases[] = {
      {"{}", "ok", nullptr},
      {R"({"addressModeU":"","magFilter":"","compare":""})", "ok", nullptr},
      {R"({"addressModeV":"mirror-repeat","compare":"less-equal","lodMaxClamp":4})", "ok", nullptr},
      {R"({"maxAnisotropy":100,"magFilter":"linear","minFilter":"linear","mipmapFilter":"linear"})", "ok", nullptr},
      {R"({"maxAnisotropy":0.5})", "invalid", "resource creation failed: invalid, destroyed, or cross-device dependency"},
      {R"({"addressModeU":"clamp"})", "type-error", R"(invalid enum value "clamp" for GPUAddressMode)"},
      {R"({"addressModeW":"repeat","minFilter":"cubic"})", "type-error", R"(invalid enum value "cubic" for GPUFilterMode)"},
      {R"({"compare":"sometimes"})", "type-error", "invalid GPUCompareFunction sometimes"},
  };
  for (const auto& c : cases) {
    const Json created = create_sampler(host_, device_, c.descriptor);
    EXPECT_EQ(created.at("result"), c.result) << c.descriptor << " " << created.dump();
    if (c.error) {
      EXPECT_EQ(created.value("error", ""), c.error) << c.descriptor;
      EXPECT_FALSE(created.contains("token") && resolve_record<SamplerRecord>(host_, created.at("token")) != nullptr)
          << c.descriptor;
    } else {
      const SamplerRecord* record = resolve_record<SamplerRecord>(host_, created.at("token").get<GpuToken>());
      ASSERT_NE(record, nullptr) << c.descriptor;
      EXPECT_TRUE(record->native.has_value()) << c.descriptor;
    }
  }
  EXPECT_EQ(create_sampler(host_, 9999, "{}").at("result"), "invalid") << "a device that was never made is lost";
}

}  // namespace
}  // namespace morva::js
