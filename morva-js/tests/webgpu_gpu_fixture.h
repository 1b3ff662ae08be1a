// The fixture of GPU tests of the page natives: the shared native device (Dawn on SwiftShader unless configured)
// brought up once per suite, and a page host with one device and its queue for each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "morva-js/tests/webgpu_page_device.h"
#include "morva-webgpu/page_device.h"
#include "platform/webgpu/testing/dawn_test_support.h"

namespace morva::js {

class WebGpuPageGpuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::webgpu::testing::use_swiftshader_unless_configured();
    service_ = webgpu::bring_up_page_gpu();
  }
  static void TearDownTestSuite() { service_.reset(); }

  void SetUp() override {
    ASSERT_NE(service_, nullptr) << "no adapter";
    const std::optional<PageDevice> opened = open_page_device(host_, service_);
    ASSERT_TRUE(opened.has_value()) << "no page device";
    device_ = opened->device;
    queue_ = opened->queue;
  }
  void TearDown() override { teardown_webgpu(host_); }

  static inline std::shared_ptr<gpu::GpuDeviceService> service_;
  WebGpuHost host_;
  GpuToken device_ = kInvalidGpuToken;
  GpuToken queue_ = kInvalidGpuToken;
};

}  // namespace morva::js
