// The logical device on the shared native device (Dawn on SwiftShader): captures, retried admissions, texture
// charges, completions, device loss, encoders dropped mid-pass, read-back and the canvas colour conversion.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "morva-gpu-service/logical_device/asynchronous.h"
#include "morva-gpu-service/logical_device/commands.h"
#include "morva-gpu-service/logical_device/readback.h"
#include "morva-gpu-service/device_service.h"
#include "platform/webgpu/testing/dawn_test_support.h"

namespace morva::gpu {
namespace {

// The native device is brought up once for the suite, while each test gets a new logical device
// with its own budget owner. Usage left by one test therefore does not show in the counters of the
// next.
class DeviceGpuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::webgpu::testing::use_swiftshader_unless_configured();
    service_ = bring_up_gpu_device_service();
  }
  static void TearDownTestSuite() { service_.reset(); }

  void SetUp() override {
    ASSERT_NE(service_, nullptr) << "no adapter";
    device_ = LogicalDevice::create(service_);
    ASSERT_NE(device_, nullptr);
  }

  // A logical device on the same native device under another policy.
  static std::unique_ptr<LogicalDevice> device_with(const GpuPolicy& policy) {
    // The new service shares the native handles, the loss record and the completion signal with
    // the suite's service but takes its own policy. A test can shrink one limit this way without
    // changing what the other tests are allowed.
    GpuDeviceParts parts{service_->shared_instance(), service_->shared_device(), service_->shared_queue(),
                         service_->lost(), service_->completion(), service_->description()};
    return LogicalDevice::create(std::make_shared<GpuDeviceService>(std::move(parts), policy));
  }

  [[nodiscard]] GpuBudgetCounters in_use(LogicalDevice& device) const {
    // The owner must still be registered. A closed owner whose leases are all gone has no
    // counters, and there would be nothing to dereference.
    return *device.account().governance->owner_in_use(device.account().owner);
  }

  ResourceHandle texture(uint32_t width, uint32_t height, WGPUTextureFormat format, WGPUTextureUsage usage) {
    auto made = create_texture(*device_, {.format = format, .width = width, .height = height, .usage = usage}, "t");
    // A fatal assertion cannot be used in a function that returns a value, so a failure is
    // recorded here and the test goes on with an empty handle.
    EXPECT_TRUE(made);
    return made ? *made : ResourceHandle{};
  }

  // The handle must resolve to a Texture, and data must hold bytes_per_row * height bytes, padding
  // included. A row of 3 RGBA16Float texels uses 24 bytes, yet with a stride of 256 the caller
  // passes all 256.
  void write_texture(const ResourceHandle& handle, const void* data, uint32_t bytes_per_row, uint32_t width,
                     uint32_t height) {
    WGPUTexelCopyTextureInfo destination{};
    destination.texture = device_->table().get<Texture>(handle)->native->get();
    destination.aspect = WGPUTextureAspect_All;
    const WGPUTexelCopyBufferLayout layout{0, bytes_per_row, height};
    const WGPUExtent3D extent{width, height, 1};
    wgpuQueueWriteTexture(device_->queue(), &destination, data, size_t{bytes_per_row} * height, &layout, &extent);
  }

  static inline std::shared_ptr<GpuDeviceService> service_;
  std::unique_ptr<LogicalDevice> device_;
};

// Both kinds of error are raised in one capture: a native validation error and a charge refused by
// the table. The refusal has to come second in the list, and the rollback has to remove the
// texture made in between along with its charge.
TEST_F(DeviceGpuTest, ACaptureReportsNativeErrorsFirstThenTheRefusalAndRollsBack) {
  const CaptureScopes scopes = begin_capture(*device_, 5);
  const auto made = create_texture(*device_, {.width = 4, .height = 4, .usage = WGPUTextureUsage_CopySrc}, "");
  ASSERT_TRUE(made);
  WGPUBufferDescriptor invalid{};
  // WebGPU lets MapRead be combined with CopyDst alone, so adding Storage makes the descriptor
  // invalid and raises the native error.
  invalid.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_Storage;
  invalid.size = 16;
  const NativeBuffer buffer = adopt_native<NativeBuffer>(wgpuDeviceCreateBuffer(device_->device(), &invalid));
  ASSERT_FALSE(charge_object(*device_, BudgetCounter::Textures, uint64_t{1} << 40));
  // The scopes are read with a wait of zero: their results are there as soon as they are popped.
  const std::vector<CapturedError> errors = end_capture(*device_, scopes);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].kind, "validation");
  EXPECT_FALSE(errors[0].message.empty());
  // The 64 bytes in use are the 4 x 4 texture at 4 bytes a texel, the limit is 512 MiB, and the
  // request is 2^40. The refused charge itself is not counted as in use.
  EXPECT_EQ(errors[1], (CapturedError{"byte budget exceeded: limit 536870912, in use 64, requested 1099511627776",
                                      "out-of-memory"}));
  rollback_capture(*device_);
  EXPECT_EQ(device_->table().get<Texture>(*made), nullptr);
  EXPECT_TRUE(in_use(*device_).all_zero());
}

// The page has one submission slot, still held by work that is finished but whose callback has not
// run. The first attempt finds the slot taken; the charge must then poll, run that callback and
// succeed.
TEST_F(DeviceGpuTest, ARefusalThatARetryOvercomesIsNotReported) {
  GpuPolicy policy = GpuPolicy::standard();
  policy.page_limits[BudgetCounter::Submissions] = 1;
  auto device = device_with(policy);
  auto first = charge_submission(*device);
  ASSERT_TRUE(first);
  // The lease is moved, not copied. A copy left in this test would keep the single slot taken
  // after the callback had let its own hold go.
  on_submitted_work_done(*device, {*std::move(first)});
  flush_queue_writes(device->queue());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // done on the GPU, its callback not yet run

  const CaptureScopes scopes = begin_capture(*device, 1);
  auto second = charge_submission(*device);
  EXPECT_TRUE(second) << "the retry's poll ran the first submission's callback";
  // An empty result shows that the refusal met on the first attempt did not stay behind as the
  // capture's last budget error.
  EXPECT_TRUE(end_capture(*device, scopes).empty());
}

// With every slot in flight a submission waits for the GPU to finish an earlier one: its commands are not refused
// (and lost) because the GPU runs behind.
TEST_F(DeviceGpuTest, ASubmissionWaitsForOneInFlightRatherThanBeingRefused) {
  GpuPolicy policy = GpuPolicy::standard();
  policy.page_limits[BudgetCounter::Submissions] = 1;
  auto device = device_with(policy);
  // From the second round on, the one slot may still belong to the round before. Repeating this
  // without a pause makes it likely that some rounds really have to wait.
  for (int round = 0; round < 20; ++round) {
    auto submission = charge_submission(*device);
    ASSERT_TRUE(submission) << "round " << round;
    on_submitted_work_done(*device, {*std::move(submission)});
    flush_queue_writes(device->queue());
  }
}

TEST_F(DeviceGpuTest, TexturesAreChargedEveryMipLevelAndAnImpossibleOneIsNeverMade) {
  const auto mipped = create_texture(
      *device_, {.width = 256, .height = 256, .mip_level_count = 9, .usage = WGPUTextureUsage_TextureBinding}, "");
  ASSERT_TRUE(mipped);
  // Nine levels take a 256 texture down to 1 x 1. Their texels are 65536 + 16384 + ... + 1 =
  // 87381, and at 4 bytes each that gives 349524.
  EXPECT_EQ(device_->table().live_bytes(), 349524u);
  EXPECT_NE(device_->table().get<Texture>(*mipped)->native, nullptr);
  EXPECT_EQ(in_use(*device_)[BudgetCounter::GpuMemory], 349524u);

  const std::size_t slots = device_->table().slot_count();
  const auto refused = create_texture(
      *device_, {.width = 256, .height = 256, .mip_level_count = 33, .usage = WGPUTextureUsage_TextureBinding}, "");
  ASSERT_FALSE(refused);
  EXPECT_EQ(device_->table().slot_count(), slots) << "no native texture was made";
  EXPECT_EQ(device_->table().live_bytes(), 349524u);
}

TEST_F(DeviceGpuTest, WorkDoneWithoutACallbackBudgetFailsAtOnce) {
  GpuPolicy policy = GpuPolicy::standard();
  policy.page_limits[BudgetCounter::PendingCompletionCallbacks] = 0;
  auto device = device_with(policy);
  // With a limit of 0 no callback can be charged. The failure must already be waiting in the
  // channel, because nothing polls the device before it is read.
  auto [receiver, lease] = watch_submitted_work(*device);
  EXPECT_EQ(lease, nullptr);
  EXPECT_EQ(try_receive_completion(receiver),
            CompletionMessage(CompletionFailed{"GPU resource budget exhausted (pending completion callbacks)"}));

  auto [done, held] = watch_submitted_work(*device_);
  ASSERT_NE(held, nullptr);
  // The test drops its own hold on the lease. While it kept one, the callback count checked at the
  // end could not come back to zero.
  held.reset();
  // Read before the first poll, so that a signal raised by the completion shows as a larger count.
  const uint64_t signals = device_->completion()->count();
  std::optional<CompletionMessage> message;
  // Polling is what lets the callback run. The loop gives up after 5000 tries of about a
  // millisecond, leaving the message empty so that the comparison fails instead of the test
  // hanging.
  for (int i = 0; i < 5000 && !message; ++i) {
    (void)poll_device(device_->instance());
    message = try_receive_completion(done);
    if (!message) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(message, CompletionMessage(CompletionCompleted{}));
  EXPECT_GT(device_->completion()->count(), signals);
  EXPECT_EQ(in_use(*device_)[BudgetCounter::PendingCompletionCallbacks], 0u);
}

TEST_F(DeviceGpuTest, AFailedMappingFreesItsMappedMemoryAndASuccessfulOneKeepsIt) {
  // Maps a 256 byte buffer and waits for the outcome. The buffer is returned with the message
  // because its mapping may hold the mapped-memory lease: destroying it here would free that
  // memory and hide what the callback did.
  const auto map = [&](WGPUBufferUsage usage) {
    WGPUBufferDescriptor descriptor{};
    descriptor.usage = usage;
    descriptor.size = 256;
    Buffer buffer{adopt_native<NativeBuffer>(wgpuDeviceCreateBuffer(device_->device(), &descriptor)),
                  std::make_shared<base::Locked<GpuBudgetLease>>(), 256};
    auto callback = charge_completion_callback(*device_);
    auto mapped = charge_mapped_memory(*device_, 256);
    EXPECT_TRUE(callback && mapped);
    (void)buffer.mapping->replace(*mapped);
    // The lease now has two holders, the buffer's mapping and the callback's data. On failure both
    // must let go before the memory counts as free.
    auto [sender, receiver] = base::channel<CompletionMessage>();
    const CaptureScopes scopes = begin_capture(*device_, 9);  // a refused mapping is also a validation error
    (void)wgpuBufferMapAsync(buffer.native->get(), WGPUMapMode_Read, 0, 256,
                             mapping_callback_info({buffer.mapping, *std::move(mapped), *std::move(callback),
                                                    std::move(sender), device_->completion()}));
    (void)end_capture(*device_, scopes);
    std::optional<CompletionMessage> message;
    for (int i = 0; i < 5000 && !message; ++i) {
      (void)poll_device(device_->instance());
      message = try_receive_completion(receiver);
      if (!message) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(in_use(*device_)[BudgetCounter::PendingCompletionCallbacks], 0u);
    return std::pair{message, std::move(buffer)};
  };
  // Without MapRead usage the mapping is refused. The buffer is still alive when the count is
  // checked, so a zero means the failed callback emptied the shared mapping itself.
  auto [refused, unmappable] = map(WGPUBufferUsage_CopyDst);
  EXPECT_EQ(refused, CompletionMessage(CompletionFailed{"Error occurred when trying to async map a buffer"}));
  EXPECT_EQ(in_use(*device_)[BudgetCounter::MappedMemory], 0u);
  auto [done, mappable] = map(WGPUBufferUsage_MapRead);
  EXPECT_EQ(done, CompletionMessage(CompletionCompleted{}));
  // Mapped memory is charged at three times the mapped size: 3 * 256 = 768. This is the second
  // buffer alone, as the first one's charge is already back.
  EXPECT_EQ(in_use(*device_)[BudgetCounter::MappedMemory], 768u) << "kept until unmap or removal";
}

TEST_F(DeviceGpuTest, ALostDeviceRecordsWhyAndSignals) {
  // This test destroys its device, so it brings up one of its own; losing the suite's device would
  // break the tests that follow.
  auto lost_service = bring_up_gpu_device_service();
  ASSERT_NE(lost_service, nullptr);
  // Taken before the destruction, because the loss may be signalled at any point from there on.
  const uint64_t signals = lost_service->completion()->count();
  wgpuDeviceDestroy(lost_service->device());
  std::optional<std::string> lost;
  for (int i = 0; i < 5000 && !lost; ++i) {
    wgpuInstanceProcessEvents(lost_service->instance());
    lost = device_lost_message(lost_service->lost());
    if (!lost) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(lost);
  // The prefix is the fixed part; the text after it is the native library's own message.
  EXPECT_TRUE(lost->starts_with("Destroyed: ")) << *lost;
  EXPECT_GT(lost_service->completion()->count(), signals);
}

TEST_F(DeviceGpuTest, AnEncoderDroppedMidPassReportsNothingAndGivesItsBudgetBack) {
  const ResourceHandle target = texture(8, 8, WGPUTextureFormat_RGBA8Unorm, WGPUTextureUsage_RenderAttachment);
  // Token 1 tags the encoder, and the capture around its removal has to use 1 again. Under another
  // token the handle would not resolve and the removal would do nothing.
  const CaptureScopes made = begin_capture(*device_, 1);
  const auto encoder = insert_command_encoder(*device_, "encoder");
  ASSERT_TRUE(encoder);
  ASSERT_TRUE(end_capture(*device_, made).empty());

  // Refers into the encoder's shared state, so it must not be used after the encoder is removed
  // below. std::get throws if the encoder is in any other stage.
  auto& recording = std::get<EncoderRecording>(device_->table().get<CommandEncoder>(*encoder)->state->stage);
  const NativeTextureView view = adopt_native<NativeTextureView>(
      wgpuTextureCreateView(device_->table().get<Texture>(target)->native->get(), nullptr));
  WGPURenderPassColorAttachment attachment{};
  attachment.view = view->get();
  // A 2D view must leave the depth slice undefined. The zero from the initialiser would name slice
  // 0 and fail validation.
  attachment.depthSlice = WGPU_DEPTH_SLICE_UNDEFINED;
  attachment.loadOp = WGPULoadOp_Clear;
  attachment.storeOp = WGPUStoreOp_Store;
  WGPURenderPassDescriptor pass{};
  pass.colorAttachmentCount = 1;
  pass.colorAttachments = &attachment;
  // The pass is begun and never ended, which is the state the removal has to cope with.
  recording.render_pass =
      adopt_native<NativeRenderPass>(wgpuCommandEncoderBeginRenderPass(recording.encoder->get(), &pass));
  // The command's lease goes into the recording's own list, so dropping the recording must be
  // enough to bring the count from 1 back to 0.
  ASSERT_TRUE(charge_command(*device_, recording.leases, recording.shader_work, 256, 3));
  EXPECT_EQ(in_use(*device_)[BudgetCounter::Commands], 1u);

  const CaptureScopes dropping = begin_capture(*device_, 1);
  device_->table().remove(*encoder);
  EXPECT_TRUE(end_capture(*device_, dropping).empty());
  EXPECT_EQ(in_use(*device_)[BudgetCounter::Commands], 0u);
  EXPECT_EQ(in_use(*device_)[BudgetCounter::CommandObjects], 0u);
}

TEST_F(DeviceGpuTest, ReadBackGivesTheTexelsOrNothing) {
  const ResourceHandle source =
      texture(64, 4, WGPUTextureFormat_RGBA8Unorm, WGPUTextureUsage_CopySrc | WGPUTextureUsage_CopyDst);
  // A row is 64 texels of 4 bytes, exactly 256. There is no padding, so the whole read-back can be
  // compared with the source.
  std::vector<uint8_t> texels(256 * 4);
  // Multiplying by 7 modulo 256 gives 256 different bytes within a row, so a read shifted sideways
  // does not match. Byte 37, for example, is 259 - 256 = 3.
  for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 7);
  write_texture(source, texels.data(), 256, 64, 4);
  const auto read = read_texture(*device_, source, {64, 4, 1}, 256);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, texels);
  EXPECT_EQ(in_use(*device_)[BudgetCounter::MappedMemory], 0u) << "given back when the read-back returns";
  EXPECT_FALSE(read_texture(*device_, source, {64, 4, 1}, 100)) << "not a multiple of 256";
  // A row of 65 texels needs 260 bytes, so 512 is a valid stride and the width is the one thing
  // wrong.
  EXPECT_FALSE(read_texture(*device_, source, {65, 4, 1}, 512)) << "wider than the texture";

  // A copy the device refuses must not answer the zeroed staging buffer as the picture.
  const ResourceHandle unreadable = texture(64, 4, WGPUTextureFormat_RGBA8Unorm, WGPUTextureUsage_CopyDst);
  // The texture lacks CopySrc, which makes the copy invalid although its size and stride are the
  // same as in the successful read.
  EXPECT_FALSE(read_texture(*device_, unreadable, {64, 4, 1}, 256));
}

TEST_F(DeviceGpuTest, ReadBackIsBoundedByTripleMappedMemory) {
  const ResourceHandle admitted = texture(2048, 2048, WGPUTextureFormat_RGBA8Unorm, WGPUTextureUsage_CopySrc);
  const auto read = read_texture(*device_, admitted, {2048, 2048, 1}, 8192);
  ASSERT_TRUE(read);
  // 8192 * 2048 bytes are 16 MiB, charged three times over as 48 MiB. The refused texture would
  // need 16384 * 4096 = 64 MiB, charged as 192 MiB, although the texture itself was admitted.
  EXPECT_EQ(read->size(), 16777216u);
  const ResourceHandle refused = texture(4096, 4096, WGPUTextureFormat_RGBA8Unorm, WGPUTextureUsage_CopySrc);
  EXPECT_FALSE(read_texture(*device_, refused, {4096, 4096, 1}, 16384));
}

// IEEE half floats, as the canvas texture holds them.
uint16_t to_half(float value) {
  // Encodes just the values this test needs; others become 0. For 0.5 = 2^-1 the exponent field is
  // 15 - 1 = 14, and 14 << 10 is 0x3800.
  if (value == 0.5f) return 0x3800;
  if (value == 0.25f) return 0x3400;
  if (value == 1.0f) return 0x3C00;
  return 0;
}
float from_half(uint16_t half) {
  const int exponent = (half >> 10) & 0x1F;
  const int mantissa = half & 0x3FF;
  const float sign = (half & 0x8000) ? -1.0f : 1.0f;
  // Exponent 0 marks zero and the subnormals, which have no implied leading 1: 0x0001 is 2^-24. A
  // normal value such as 0x3400 has exponent 13 and mantissa 0, giving 2^-2 = 0.25.
  if (exponent == 0) return sign * std::ldexp(static_cast<float>(mantissa), -24);
  return sign * std::ldexp(1.0f + mantissa / 1024.0f, exponent - 15);
}

TEST_F(DeviceGpuTest, TheCanvasConversionLinearisesAndKeepsPremultipliedValues) {
  const ResourceHandle source = texture(3, 1, WGPUTextureFormat_RGBA16Float,
                                        WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopyDst);
  std::vector<uint16_t> texels(128, 0);  // one row of 256 bytes
  // The three texels are half-transparent white (0.5 in all four channels), half-transparent grey
  // (0.25 with alpha 0.5) and opaque red, all stored premultiplied.
  for (int c = 0; c < 4; ++c) texels[c] = to_half(0.5f);
  for (int c = 0; c < 3; ++c) texels[4 + c] = to_half(0.25f);
  texels[7] = to_half(0.5f);
  texels[8] = to_half(1.0f);  // opaque red
  texels[11] = to_half(1.0f);
  write_texture(source, texels.data(), 256, 3, 1);

  // Converts the source and returns the 12 channel values of its three texels. A failed step gives
  // an empty list, so callers check the size before they index it.
  const auto pixels_of = [&](bool opaque, bool display_p3 = false) {
    const auto target = convert_canvas_colors(*device_, source, std::nullopt, opaque, display_p3);
    EXPECT_TRUE(target);
    std::vector<float> values;
    if (!target) return values;
    const auto read = read_texture(*device_, *target, {3, 1, 1}, 256);
    EXPECT_TRUE(read);
    if (!read) return values;
    for (std::size_t i = 0; i < 12; ++i) {
      uint16_t half = 0;
      // The read-back is a plain byte array, so each half is copied out rather than read through a
      // cast pointer. The 12 halves fill 24 bytes; the rest of the row is padding.
      std::memcpy(&half, read->data() + 2 * i, 2);
      values.push_back(from_half(half));
    }
    return values;
  };
  const std::vector<float> premultiplied = pixels_of(false);
  ASSERT_EQ(premultiplied.size(), 12u);
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(premultiplied[c], 0.5f, 0.002f) << c;
  // The colour is divided by alpha before it is linearised: 0.25 / 0.5 = 0.5, which becomes 0.214,
  // and times 0.5 again gives 0.107. For the first texel 0.5 / 0.5 = 1 stays 1, so it returns to
  // 0.5.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(premultiplied[4 + c], 0.107f, 0.002f) << c;
  EXPECT_NEAR(premultiplied[7], 0.5f, 0.002f);

  const std::vector<float> opaque = pixels_of(true);
  ASSERT_EQ(opaque.size(), 12u);
  // Opaque mode ignores the stored alpha of 0.5 and writes 1. No division takes place, so the
  // colour 0.5 goes straight to 0.214.
  EXPECT_NEAR(opaque[3], 1.0f, 0.002f);
  EXPECT_NEAR(opaque[7], 1.0f, 0.002f);
  EXPECT_NEAR(opaque[0], 0.214f, 0.002f) << "the stored value itself, linearised";
  // Display P3 red lies outside sRGB: its negative components survive, unclipped.
  const std::vector<float> wide = pixels_of(false, true);
  ASSERT_EQ(wide.size(), 12u);
  EXPECT_NEAR(wide[8], 1.2249f, 0.002f);
  EXPECT_NEAR(wide[9], -0.0421f, 0.002f);
  EXPECT_NEAR(wide[10], -0.0196f, 0.002f);
  EXPECT_NEAR(wide[0], 0.5f, 0.002f) << "grey stays grey";
  // The three conversions used three different pairs of flags, and each pair has its own pipeline.
  EXPECT_EQ(device_->conversion_pipelines().size(), 3u);
}

TEST_F(DeviceGpuTest, AConversionRefusedAtSubmissionLeavesNoCanvasTexture) {
  GpuPolicy policy = GpuPolicy::standard();
  // With a limit of 0 there is no earlier submission to wait for, so the conversion is certain to
  // be refused.
  policy.page_limits[BudgetCounter::Submissions] = 0;
  auto device = device_with(policy);
  auto source = create_texture(*device, {.width = 4, .height = 4, .usage = WGPUTextureUsage_TextureBinding}, "");
  ASSERT_TRUE(source);
  EXPECT_FALSE(convert_canvas_colors(*device, *source, std::nullopt, false, false));
  // The source alone may remain. A canvas texture left behind by the refused conversion would make
  // both counts 2.
  EXPECT_EQ(device->table().live_count(), 1u);
  EXPECT_EQ(in_use(*device)[BudgetCounter::Textures], 1u);
}


TEST_F(DeviceGpuTest, AWindowEndingTakesOnlyItsOwnDeviceOutOfTheSlot) {
  // Empties the slot first, so the install below does not depend on what an earlier test left
  // there.
  reset_gpu_device_service();
  install_gpu_device_service(service_);
  release_gpu_device_service_of(nullptr);
  EXPECT_EQ(gpu_device_service(), service_) << "another device leaves the slot alone";
  // Counted while the slot holds its reference. The temporary returned in the check above is
  // already gone, so the release must lower the count by exactly one.
  const long held = service_.use_count();
  release_gpu_device_service_of(service_->device());
  EXPECT_EQ(gpu_device_service(), nullptr);
  EXPECT_EQ(service_.use_count(), held - 1) << "the slot's reference is dropped, not kept elsewhere";
}

}  // namespace
}  // namespace morva::gpu
