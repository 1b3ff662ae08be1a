// Pure parts of the logical device: texture estimates, the device-lost text and the process slot's policy.
#include "morva-gpu-service/logical_device/logical_device.h"

#include <gtest/gtest.h>

#include <limits>

namespace morva::gpu {
namespace {

// Each expected size is blocks across times blocks down, times depth or layers, bytes per block
// and samples, summed over the mip levels. Cases that set no format work out at 4 bytes a texel.
TEST(TextureEstimateTest, LevelsBlocksDepthAndSamples) {
  struct Case {
    TextureRequest request;
    uint64_t bytes;
  };
  // A 256x256 chain of 9 levels has 87381 texels, so 349524 bytes. A 3D texture halves its depth
  // at each level (64, 8, 1 texels) while array layers stay at 4 (64, 16, 4 texels). Partial
  // blocks round up: 10x6 in 4x4 blocks is 3x2. Depth24Plus counts 16 bytes a texel, and 33 levels
  // or an overflowing product saturate to the maximum.
  const Case cases[] = {
      {{.width = 256, .height = 256, .mip_level_count = 9}, 349524},
      {{.dimension = WGPUTextureDimension_3D, .width = 4, .height = 4, .depth_or_array_layers = 4,
        .mip_level_count = 3},
       256 + 32 + 4},
      {{.width = 4, .height = 4, .depth_or_array_layers = 4, .mip_level_count = 3}, 256 + 64 + 16},
      {{.format = WGPUTextureFormat_BC1RGBAUnorm, .width = 10, .height = 6}, 3 * 2 * 8},
      {{.format = WGPUTextureFormat_ASTC10x8Unorm, .width = 20, .height = 9}, 2 * 2 * 16},
      {{.format = WGPUTextureFormat_Depth24Plus, .width = 2, .height = 2}, 4 * 16},
      {{.width = 8, .height = 8, .sample_count = 4}, 8 * 8 * 4 * 4},
      {{.width = 256, .height = 256, .mip_level_count = 33}, std::numeric_limits<uint64_t>::max()},
      {{.width = 0xFFFFFFFF, .height = 0xFFFFFFFF, .depth_or_array_layers = 0xFFFFFFFF},
       std::numeric_limits<uint64_t>::max()},
  };
  for (const Case& c : cases) EXPECT_EQ(texture_estimate(c.request), c.bytes) << c.bytes;
}

TEST(DeviceLostTest, TheLostTextNamesTheReason) {
  struct Case {
    WGPUDeviceLostReason reason;
    std::optional<std::string> text;
  };
  // FailedCreation shares the Unknown text. CallbackCancelled leaves no message and raises no
  // signal, so the notifier count stays at 0.
  for (const Case& c : {Case{WGPUDeviceLostReason_Destroyed, "Destroyed: x"},
                        Case{WGPUDeviceLostReason_Unknown, "Unknown: x"},
                        Case{WGPUDeviceLostReason_FailedCreation, "Unknown: x"},
                        Case{WGPUDeviceLostReason_CallbackCancelled, std::nullopt}}) {
    const DeviceLostState lost = make_device_lost_state();
    auto signal = std::make_shared<CompletionSignal>();
    int notified = 0;
    signal->set_notifier([&] { ++notified; });
    const WGPUDeviceLostCallbackInfo info = device_lost_callback_info(lost, signal);
    // The callback is called by hand with the two userdata pointers it was built with, and a null
    // device is enough for it to record the reason.
    info.callback(nullptr, c.reason, WGPUStringView{"x", 1}, info.userdata1, info.userdata2);
    EXPECT_EQ(device_lost_message(lost), c.text);
    EXPECT_EQ(notified, c.text ? 1 : 0);
    EXPECT_EQ(signal->count(), c.text ? 1u : 0u);
  }
}

TEST(GpuServiceSlotTest, ThePolicyChosenFirstAppliesToTheServiceInstalledLater) {
  // The slot belongs to the whole process, so the test clears it before and after itself.
  reset_gpu_device_service();
  select_gpu_policy(GpuPolicy::standard(629145600));
  int brought_up = 0;
  defer_gpu_device_service([&] {
    ++brought_up;
    // The policy is read inside the factory, when the service is brought up, so the earlier
    // selection reaches it.
    return std::make_shared<GpuDeviceService>(GpuDeviceParts{}, selected_gpu_policy());
  });
  EXPECT_EQ(brought_up, 0) << "nothing is made until asked";
  const auto service = gpu_device_service();
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(gpu_device_service(), service);
  EXPECT_EQ(brought_up, 1);
  EXPECT_EQ(service->governance()->policy().page_limits[BudgetCounter::GpuMemory], 629145600u);
  reset_gpu_device_service();
  // After a reset the factory is gone too: asking again gives null instead of a new service.
  EXPECT_EQ(gpu_device_service(), nullptr);
}

}  // namespace
}  // namespace morva::gpu
