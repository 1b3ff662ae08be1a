// Page buffers on the shared native device (Dawn on SwiftShader): bytes written through the queue come back
// through a read mapping, and ranges are only read or written under the mapping that allows it, never from a
// null mapping.
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-js/webgpu/state/asynchronous.h"
#include "morva-js/webgpu/state/buffers.h"
#include "morva-js/webgpu/state/devices.h"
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
