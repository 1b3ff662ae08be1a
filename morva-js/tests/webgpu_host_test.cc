// The page WebGPU host without an engine: tokens and custody, adapters and devices, buffers and mapping, and the
// completion poll, over logical devices that only count (no native device).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "morva-js/webgpu/state/asynchronous.h"
#include "morva-js/webgpu/state/buffers.h"
#include "morva-js/webgpu/state/custody.h"
#include "morva-js/webgpu/state/devices.h"

namespace morva::js {
namespace {

using base::json::Json;

// Builds an adapter whose limits leave room on both sides of the defaults, so tests can ask for
// less than a default, more than it, or more than the adapter has. The argument replaces only the
// maxBindGroups value.
gpu::AdapterDescription adapter_with_bind_groups(uint64_t max_bind_groups) {
  gpu::AdapterDescription adapter;
  adapter.vendor = "test";
  const auto rows = webgpu::webgpu_limit_rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // For a Max limit a larger value is better, so the adapter offers double the default. The
    // other limits are better when smaller, and 64 is the lowest value a request may name for
    // them.
    adapter.limits[i] = rows[i].direction == webgpu::LimitDirection::Max ? rows[i].default_value * 2 : 64;
    if (rows[i].name == "maxBindGroups") adapter.limits[i] = max_bind_groups;
    // The maximum buffer size stays at its default instead of being doubled like the other Max
    // limits.
    if (rows[i].name == "maxBufferSize") adapter.limits[i] = rows[i].default_value;
  }
  adapter.features.insert(gpu::GpuFeature::ShaderF16);
  // The feature is given twice, as an enum value and as a string. Device requests and their
  // answers spell it as the string.
  adapter.feature_names = {"shader-f16"};
  return adapter;
}

// A host with an adapter and, optionally, a logical device that counts without a native device.
struct HostFixture {
  // Declared before host, so it is destroyed after it: members go in reverse order, and the host's
  // logical device was created from this governance.
  std::shared_ptr<gpu::GpuGovernance> governance = gpu::GpuGovernance::create(gpu::GpuPolicy::standard());
  WebGpuHost host;

  // With false, host.logical_device stays null. Devices and buffers are still issued tokens, but a
  // buffer's record then says "real": false.
  explicit HostFixture(bool with_logical_device = true) {
    host.adapter = adapter_with_bind_groups(8);
    if (with_logical_device) host.logical_device = gpu::LogicalDevice::create_without_device(governance);
  }
  // Issues a fresh adapter token on each call. A refusal arrives as the value -1 and not as an
  // error, hence the check for >= 0. EXPECT is used because the fatal ASSERT macros can't be used
  // in a function that returns a value.
  GpuToken adapter() {
    const base::Result<double> token = request_adapter(host, "{}");
    EXPECT_TRUE(token && *token >= 0);
    return static_cast<GpuToken>(*token);
  }
  // Takes a new adapter each time, because an adapter makes only one device. Two calls therefore
  // give two independent devices on the same host.
  Json device(std::string_view descriptor = "{}") { return request_device(host, adapter(), descriptor); }
  // Reads the member with at(), which throws when the request was refused and the answer has no
  // "device", so a failed setup cannot go on with a made-up token.
  GpuToken device_token() { return device().at("device").get<GpuToken>(); }
  // Returns the whole creation record and not just the token, so a test can look at the result,
  // the error, the map state or "real" as well.
  Json buffer(GpuToken device, uint64_t size, uint32_t usage, bool mapped = false) {
    Json descriptor{{"size", size}, {"usage", usage}, {"mappedAtCreation", mapped}, {"label", "b"}};
    return create_buffer(host, device, descriptor.dump());
  }
};

TEST(WebGpuCustodyTest, TokenArgumentsOutsideTheRangeNameNothing) {
  // Exactly representable as a double, and one more than the largest uint64_t, so a check that
  // only rejects values above this one would let an overflowing conversion through.
  const double two_to_64 = 18446744073709551616.0;
  const struct {
    double value;
    GpuToken token;
  } cases[] = {{-1, kInvalidGpuToken},
               {std::nan(""), kInvalidGpuToken},
               {INFINITY, kInvalidGpuToken},
               {two_to_64, kInvalidGpuToken},
               {1e20, kInvalidGpuToken},
               {2.5, 2},
               {3.9, 3},
               {-0.0, 0}};
  // Fractions are cut off, not rounded: 3.9 names token 3. Negative zero compares equal to zero,
  // so it is token 0 and not a negative argument.
  for (const auto& c : cases) EXPECT_EQ(token_from_number(c.value), c.token) << c.value;
}

TEST(WebGpuCustodyTest, AFailedCreationReleasesItsTokenAndForeignDevicesObjectsStayInvisible) {
  HostFixture f;
  const GpuToken a = f.device_token();
  const GpuToken b = f.device_token();
  // Usage 0 makes the descriptor invalid while the device itself is fine, so this creation does
  // take a token before it fails.
  const Json invalid = f.buffer(a, 16, 0);
  EXPECT_EQ(invalid.at("result"), "invalid");
  EXPECT_EQ(invalid.at("error"), "buffer usage must not be zero");
  const GpuToken released = invalid.at("token").get<GpuToken>();
  // The failed record still carries its token number. That set_label finds nothing under it shows
  // the token was released.
  EXPECT_FALSE(set_label(f.host, released, "x"));
  // The next creation takes the next token: tokens are never reused.
  const Json ok = f.buffer(a, 16, 0x8);
  ASSERT_EQ(ok.at("result"), "ok");
  EXPECT_EQ(ok.at("token").get<GpuToken>(), released + 1);
  EXPECT_EQ(ok.at("real"), true);

  // A's buffer does not resolve while a call runs for B (B's queue is the writing scope's device).
  const GpuToken b_queue = b + 1;
  // The test counts on a device request taking two tokens in a row, the device and then its queue,
  // so b + 1 is B's queue. The refusal reads as if the buffer did not exist, and the owning device
  // is not mentioned.
  const Json foreign = write_buffer(f.host, ok.at("token").get<GpuToken>(), 0, 4, std::vector<uint8_t>(4), b_queue);
  EXPECT_EQ(foreign.at("error"), "writeBuffer destination is not a valid buffer");
  // Outside any scope it does, and a buffer's token serves as its device's.
  EXPECT_EQ(f.buffer(ok.at("token").get<GpuToken>(), 4, 0x8).at("result"), "ok");
}

TEST(WebGpuCustodyTest, CreatingOnANeverMadeDeviceReportsTheLostDeviceAndIssuesNoToken) {
  HostFixture f;
  const GpuToken before = f.host.next_token;
  const Json record = f.buffer(12345, 16, 0x8);
  // Comparing the dumped text pins the set of members and their order. There is no "token" member
  // here, unlike the answer for an invalid descriptor on a live device.
  EXPECT_EQ(record.dump(),
            R"({"result":"invalid","lost":true,"error":"device is destroyed or resource belongs to another realm",)"
            R"("gpuError":{"kind":"validation","message":"device is destroyed or resource belongs to another realm"}})");
  EXPECT_EQ(f.host.next_token, before);
  // The logical device set aside for the call is back.
  EXPECT_NE(f.host.logical_device, nullptr);
}

TEST(WebGpuCustodyTest, ATokenWithNoNativeObjectIsAFailedCreationAndABudgetRefusalIsOutOfMemory) {
  gpu::GpuPolicy policy = gpu::GpuPolicy::standard();
  // One buffer per page, so the second identical request is refused by the budget alone and not by
  // its size or usage.
  policy.page_limits[gpu::BudgetCounter::Buffers] = 1;
  HostFixture f;
  // The fixture has already built a logical device under the standard policy. It is dropped and
  // replaced before any device is requested, so everything in this test is counted against the
  // limit of one.
  f.host.logical_device.reset();
  f.governance = gpu::GpuGovernance::create(policy);
  f.host.logical_device = gpu::LogicalDevice::create_without_device(f.governance);
  const GpuToken device = f.device_token();
  ASSERT_EQ(f.buffer(device, 16, 0x8).at("result"), "ok");
  const Json refused = f.buffer(device, 16, 0x8);
  EXPECT_EQ(refused.at("result"), "invalid");
  // The kind sets this apart from a bad descriptor, which reports "validation". The page sees
  // "invalid" as the result in both cases.
  EXPECT_EQ(refused.at("gpuError").at("kind"), "out-of-memory");
  // Only the first buffer is counted; the refused one left no entry in the table.
  EXPECT_EQ(f.host.logical_device->table().live_count(), 1u);
}

TEST(WebGpuDevicesTest, RequiredLimitsAndFeaturesAreGrantedOrRefusedByTheAdaptersValues) {
  // The adapter supports 8 bind groups and the default is 4. Asking for 2 still grants 4, since a
  // request never lowers a device below the default; 6 is granted as asked; 9 is above 8 and
  // refused. For the alignment, 32 is below the adapter's 64. 96 is above it but refused too, as
  // WebGPU requires alignments to be powers of two.
  const struct {
    // Malformed input is not always an error: a feature entry that is not a string is skipped, and
    // text that does not parse as JSON acts like an empty descriptor. Both end in a device with
    // default limits.
    const char* descriptor;
    // A granted row shows maxBindGroups even when it asked for something else, so "4" there means
    // that limit kept its default.
    const char* expect;  // the granted maxBindGroups, or the refusal "name: error"
  } cases[] = {
      {R"({"requiredLimits":{"maxBindGroups":2}})", "4"},
      {R"({"requiredLimits":{"maxBindGroups":6}})", "6"},
      {R"({"requiredLimits":{"maxBindGroups":9}})",
       "OperationError: limit \"maxBindGroups\" requested 9 but adapter supports 8"},
      {R"({"requiredLimits":{"maxBindGroups":null}})",
       "OperationError: limit maxBindGroups must have a finite numeric value"},
      {R"({"requiredLimits":{"maxBindGroups":"4"}})",
       "OperationError: limit maxBindGroups must have a finite numeric value"},
      {R"({"requiredLimits":{"maxBindGroups":4.5}})",
       "OperationError: limit \"maxBindGroups\" value 4.5 is not a valid limit value"},
      {R"({"requiredLimits":{"maxBindGroups":-1}})",
       "OperationError: limit \"maxBindGroups\" value -1 is not a valid limit value"},
      {R"({"requiredLimits":{"maxWidgets":1}})", "OperationError: \"maxWidgets\" is not a supported limit"},
      {R"({"requiredLimits":{"minUniformBufferOffsetAlignment":512}})", "4"},
      {R"({"requiredLimits":{"minUniformBufferOffsetAlignment":96}})",
       "OperationError: limit \"minUniformBufferOffsetAlignment\" requested 96 but adapter supports 64"},
      {R"({"requiredLimits":{"minUniformBufferOffsetAlignment":32}})",
       "OperationError: limit \"minUniformBufferOffsetAlignment\" requested 32 but adapter supports 64"},
      {R"({"requiredFeatures":["wgpu-shader-f64"]})",
       "TypeError: feature \"wgpu-shader-f64\" is not supported by this adapter"},
      {R"({"requiredFeatures":["shader-f16",7]})", "4"},
      {"not json", "4"},
  };
  for (const auto& c : cases) {
    HostFixture f;
    // The token is kept in a variable, not taken through f.device(), so that a refused request can
    // be repeated on the same adapter.
    const GpuToken adapter = f.adapter();
    const Json answer = request_device(f.host, adapter, c.descriptor);
    std::string seen;
    if (answer.at("ok") == true) {
      seen = std::to_string(answer.at("limits").at("maxBindGroups").get<uint64_t>());
      // The answer lists the full set of limits, whatever the descriptor named.
      EXPECT_EQ(answer.at("limits").size(), 36u);
    } else {
      seen = answer.at("name").get<std::string>() + ": " + answer.at("error").get<std::string>();
      // Nothing of a failed request stays: the adapter still makes a device.
      EXPECT_EQ(request_device(f.host, adapter, "{}").at("ok"), true) << c.descriptor;
    }
    EXPECT_EQ(seen, c.expect) << c.descriptor;
  }
  HostFixture f;
  const Json granted = f.device(R"({"requiredFeatures":["shader-f16"],"requiredLimits":{"minUniformBufferOffsetAlignment":512}})");
  EXPECT_EQ(granted.at("features").dump(), R"(["shader-f16"])");
  // Smaller is better for this limit, so asking for 512 gives the default 256, just as asking for
  // 2 bind groups gives 4.
  EXPECT_EQ(granted.at("limits").at("minUniformBufferOffsetAlignment"), 256);
}

TEST(WebGpuDevicesTest, AdaptersAreOneUseAndPowerPreferenceIsChecked) {
  HostFixture f;
  // An unknown enum string is an error result. The fallback request further down succeeds with the
  // value -1, meaning that there is no adapter.
  EXPECT_EQ(request_adapter(f.host, R"({"powerPreference":"fast"})").error().one_line(),
            "invalid value \"fast\" for enum GPUPowerPreference");
  // An empty string and a non-string value are not held against the enum; both requests get
  // through without an error.
  EXPECT_TRUE(request_adapter(f.host, R"({"powerPreference":""})").has_value());
  EXPECT_TRUE(request_adapter(f.host, R"({"powerPreference":3})").has_value());
  EXPECT_EQ(*request_adapter(f.host, R"({"forceFallbackAdapter":true})"), -1);
  // Both adapters are outstanding at once, so using up the first must leave the second usable.
  const GpuToken first = f.adapter();
  const GpuToken second = f.adapter();
  EXPECT_NE(first, second);
  EXPECT_EQ(request_device(f.host, first, "{}").at("ok"), true);
  EXPECT_EQ(request_device(f.host, first, "{}").at("error"), "adapter has already been used to create a device");
  EXPECT_EQ(request_device(f.host, second, "{}").at("ok"), true);
  // A token that names no adapter gets a different message from one whose adapter is already
  // spent.
  EXPECT_EQ(request_device(f.host, kInvalidGpuToken, "{}").at("error"), "adapter is invalid");
}

TEST(WebGpuDevicesTest, DestroyAndTeardownEndDevicesAndTheirObjects) {
  HostFixture f;
  const Json device = f.device();
  const GpuToken token = device.at("device").get<GpuToken>();
  const GpuToken queue = device.at("queue").get<GpuToken>();
  // The queue token is live, as the later set_label on it shows, but the check asks for a usable
  // device and so answers true for an object of another kind.
  EXPECT_TRUE(device_unusable(f.host, queue)) << "a queue is not a device";
  const GpuToken buffer = f.buffer(token, 16, 0x8).at("token").get<GpuToken>();
  EXPECT_EQ(f.host.logical_device->table().live_count(), 1u);
  EXPECT_TRUE(destroy_device(f.host, token));
  // Destroying twice is harmless: the second call returns false because there is nothing left to
  // end.
  EXPECT_FALSE(destroy_device(f.host, token));
  EXPECT_TRUE(device_unusable(f.host, token));
  // The buffer was never destroyed by itself; ending its device removed it from the table and made
  // its token stop resolving.
  EXPECT_EQ(f.host.logical_device->table().live_count(), 0u);
  EXPECT_FALSE(set_label(f.host, buffer, "gone"));
  EXPECT_TRUE(set_label(f.host, queue, "queue stays"));
  EXPECT_EQ(f.buffer(token, 16, 0x8).at("lost"), true);

  const GpuToken live = f.device_token();
  // Taken just before teardown to show that the counter is not reset. If it started over, a token
  // the page still holds could come to name a new object.
  const GpuToken counter = f.host.next_token;
  teardown_webgpu(f.host);
  EXPECT_EQ(*request_adapter(f.host, "{}"), -1);
  EXPECT_EQ(adapter_info_json(f.host).dump(), "{}");
  EXPECT_EQ(adapter_limits_json(f.host).dump(), "{}");
  EXPECT_FALSE(set_label(f.host, live, "x"));
  EXPECT_EQ(f.host.next_token, counter);
  EXPECT_EQ(f.host.logical_device, nullptr);
}

TEST(WebGpuBuffersTest, BufferRulesAnswerTheirMessages) {
  // The bits are WebGPU's: MAP_READ 1, MAP_WRITE 2, COPY_SRC 4, COPY_DST 8. 0x40B also breaks the
  // mapping rule, but undefined bits are checked first and only 0x400 is reported. 0x3 sets both
  // map bits and is caught by the MAP_READ rule. The size limit is inclusive: 268435456 passes and
  // one byte more fails.
  const struct {
    uint32_t usage;
    uint64_t size;
    const char* message;  // empty: valid
  } cases[] = {
      {0x400, 4, "buffer usage 0x400 sets undefined bits 0x400"},
      {0x40B, 4, "buffer usage 0x40b sets undefined bits 0x400"},
      {0, 4, "buffer usage must not be zero"},
      {0x3, 4, "buffer usage MAP_READ may only be combined with COPY_DST"},
      {0x9, 4, ""},
      {0x6, 4, ""},
      {0x12, 4, "buffer usage MAP_WRITE may only be combined with COPY_SRC"},
      {0x8, 268435456, ""},
      {0x8, 268435457, "buffer size 268435457 exceeds device maxBufferSize 268435456"},
  };
  for (const auto& c : cases) {
    // A valid descriptor yields no message, and value_or turns that into the empty string used in
    // the table.
    EXPECT_EQ(buffer_validation_message(c.usage, c.size, 268435456).value_or(""), c.message) << c.usage;
  }
  HostFixture f;
  const GpuToken device = f.device_token();
  const GpuToken before = f.host.next_token;
  // An unaligned size with mappedAtCreation has a result of its own, "range", and is refused
  // before a token is taken: 6 is not a multiple of 4.
  EXPECT_EQ(f.buffer(device, 6, 0x8, true).dump(),
            R"({"result":"range","error":"mappedAtCreation buffer size 6 must be a multiple of 4"})");
  EXPECT_EQ(f.host.next_token, before);
  const Json mapped = f.buffer(device, 8, 0x6, true);
  EXPECT_EQ(mapped.at("mapState"), "mapped");
  EXPECT_EQ(mapped.at("real"), true);
  // An invalid buffer mapped at creation still hands out writable ranges.
  EXPECT_EQ(f.buffer(device, 8, 0x3, true).at("mapState"), "mapped");
}

TEST(WebGpuBuffersTest, WritesAndMapsAreCheckedInOrder) {
  HostFixture f;
  const GpuToken device = f.device_token();
  const GpuToken queue = device + 1;
  const GpuToken copy_dst = f.buffer(device, 16, 0x8).at("token").get<GpuToken>();
  // 0x9 is MAP_READ with COPY_DST, so this buffer can be both mapped for reading and written
  // through the queue, which the pending-map checks below need.
  const GpuToken readable = f.buffer(device, 16, 0x9).at("token").get<GpuToken>();
  const std::vector<uint8_t> four(4);
  EXPECT_EQ(write_buffer(f.host, copy_dst, 2, 4, four, queue).at("error"),
            "writeBuffer bufferOffset 2 and size 4 must be multiples of 4");
  // Offset 16 is aligned but already at the end: 16 + 4 = 20 is past the 16 bytes.
  EXPECT_EQ(write_buffer(f.host, copy_dst, 16, 4, four, queue).at("error"),
            "writeBuffer range [16, 16+4) exceeds buffer size 16");
  // Offset and size are valid here, so the missing bytes are the only reason left to refuse.
  EXPECT_EQ(write_buffer(f.host, copy_dst, 0, 4, std::nullopt, queue).at("error"),
            "writeBuffer byte transfer is unavailable on this JS backend (P35-T3f)");
  EXPECT_EQ(write_buffer(f.host, copy_dst, 0, 4, four, queue).dump(), R"({"ok":true})");

  // Mode 1 is READ and 2 is WRITE, so 3 asks for both. Mode 2 fails because the buffer lacks
  // MAP_WRITE. Offset 4 is a multiple of 4 but not of 8. The last row is aligned but ends at 8 +
  // 12 = 20, past 16.
  const struct {
    double mode, offset, size;
    const char* error;
  } maps[] = {
      {3, 0, 16, "mapAsync mode must be exactly one of READ or WRITE"},
      {2, 0, 16, "buffer usage is missing MAP_READ or MAP_WRITE"},
      {1, 4, 4, "mapAsync offset must be a multiple of 8 and size a multiple of 4"},
      {1, 0, 2, "mapAsync offset must be a multiple of 8 and size a multiple of 4"},
      {1, 8, 12, "mapAsync range exceeds the buffer size"},
  };
  for (const auto& m : maps) {
    EXPECT_EQ(map_buffer_async(f.host, readable, m.mode, m.offset, m.size).at("error"), m.error) << m.error;
  }
  // This succeeds only because none of the refused calls above left a pending map on the buffer.
  const Json first = map_buffer_async(f.host, readable, 1, 0, 16);
  ASSERT_EQ(first.at("ok"), true);
  EXPECT_EQ(map_buffer_async(f.host, readable, 1, 0, 16).at("error"), "buffer is already mapped or has a pending map");
  // A pending map already blocks queue writes, even though no poll has run and the buffer is not
  // yet mapped.
  EXPECT_EQ(write_buffer(f.host, readable, 0, 4, four, queue).at("error"), "writeBuffer destination must be unmapped");
  EXPECT_TRUE(has_pending_gpu_work(f.host));
  // Unmapped before the poll: the request comes out cancelled and the buffer stays unmapped.
  EXPECT_TRUE(unmap_buffer(f.host, readable));
  const Json records = poll_completions(f.host);
  ASSERT_EQ(records.size(), 1u);
  // The cancelled request is still answered, under the number map_buffer_async returned, so the
  // page can settle the promise waiting on it.
  EXPECT_EQ(records[0].dump(), R"({"request":)" + std::to_string(first.at("request").get<uint64_t>()) +
                                   R"(,"ok":false,"error":"mapping was cancelled","name":"AbortError"})");
  EXPECT_EQ(resolve_record<BufferRecord>(f.host, readable)->map_state, MapState::Unmapped);
  EXPECT_FALSE(has_pending_gpu_work(f.host));
}

TEST(WebGpuBuffersTest, WithoutGpuAccessMapsSucceedAndRangesAreNeverReadFromNothing) {
  HostFixture f(/*with_logical_device=*/false);
  const GpuToken device = f.device_token();
  const Json created = f.buffer(device, 16, 0x9);
  EXPECT_EQ(created.at("real"), false);
  const GpuToken buffer = created.at("token").get<GpuToken>();
  // With no native buffer behind the token the write is still validated and answered as a success.
  EXPECT_EQ(write_buffer(f.host, buffer, 0, 4, std::vector<uint8_t>(4), device + 1).at("ok"), true);
  ASSERT_EQ(map_buffer_async(f.host, buffer, 1, 0, 16).at("ok"), true);
  const Json records = poll_completions(f.host);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].at("ok"), true);
  // The map completes only in the poll, which also moves the buffer's state to Mapped.
  EXPECT_EQ(resolve_record<BufferRecord>(f.host, buffer)->map_state, MapState::Mapped);
  // No native buffer: there is no mapping to copy from or into.
  EXPECT_FALSE(mapped_range(f.host, buffer, 0, 16).has_value());
  EXPECT_FALSE(write_mapped_range(f.host, buffer, 0, std::vector<uint8_t>(4)));
}

TEST(WebGpuCompletionsTest, WorkDoneWaitsBehindAPendingRequestOfItsDevice) {
  HostFixture f;
  const GpuToken device = f.device_token();
  // The test keeps the sending ends, so it decides when each request finishes and can finish them
  // out of order.
  auto [first_sender, first_receiver] = base::channel<gpu::CompletionMessage>();
  auto [second_sender, second_receiver] = base::channel<gpu::CompletionMessage>();
  PendingGpuRequest first{.kind = PendingGpuRequest::Kind::QueueWorkDone, .receiver = std::move(first_receiver),
                          .device = device};
  PendingGpuRequest second{.kind = PendingGpuRequest::Kind::QueueWorkDone, .receiver = std::move(second_receiver),
                           .device = device};
  const uint64_t a = enqueue_completion(f.host, std::move(first));
  const uint64_t b = enqueue_completion(f.host, std::move(second));
  (void)second_sender.send(gpu::CompletionCompleted{});
  // The second request has its answer, but the first on the same device has not, so neither is
  // reported. Reporting the second would tell the page that later work finished before earlier
  // work.
  EXPECT_EQ(poll_completions(f.host).size(), 0u);
  (void)first_sender.send(gpu::CompletionCompleted{});
  const Json records = poll_completions(f.host);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].at("request"), a);
  EXPECT_EQ(records[1].at("request"), b);
  // A sender gone without an answer.
  auto [gone_sender, gone_receiver] = base::channel<gpu::CompletionMessage>();
  // The sender is destroyed at the end of the small block below, which closes the channel while
  // the request waits. The poll must answer with an error, or the request would stay pending
  // forever.
  enqueue_completion(f.host, {.kind = PendingGpuRequest::Kind::QueueWorkDone, .receiver = std::move(gone_receiver),
                              .device = device});
  { auto dropped = std::move(gone_sender); }
  EXPECT_EQ(poll_completions(f.host)[0].at("error"), "GPU completion channel closed");
}

TEST(WebGpuCompletionsTest, ALostServiceReportsEachLiveDeviceOnceBeforeCompletions) {
  HostFixture f;
  const GpuToken one = f.device_token();
  const GpuToken two = f.device_token();
  const GpuToken buffer = f.buffer(one, 16, 0x9).at("token").get<GpuToken>();
  ASSERT_EQ(map_buffer_async(f.host, buffer, 1, 0, 16).at("ok"), true);
  (void)f.host.logical_device->lost()->replace(std::string("Unknown: gone"));
  EXPECT_TRUE(has_pending_gpu_work(f.host));
  const Json records = poll_completions(f.host);
  // One loss record for each of the two devices, in the order they were made, then the map that
  // was pending on the first, ended with AbortError.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].dump(), R"({"lost":true,"device":)" + std::to_string(one) +
                                   R"(,"reason":"unknown","message":"Unknown: gone"})");
  EXPECT_EQ(records[1].at("device"), two);
  EXPECT_EQ(records[2].at("name"), "AbortError");
  // The loss stays set on the logical device, so an empty second poll shows that each device
  // remembers it has been reported.
  EXPECT_EQ(poll_completions(f.host).size(), 0u);
  EXPECT_FALSE(has_pending_gpu_work(f.host));
}

TEST(WebGpuCustodyTest, ForgottenObjectsLeaveNothingBehind) {
  HostFixture f;
  const GpuToken device = f.device_token();
  for (int round = 0; round < 100000; ++round) {
    // Tokens keep growing over the 100000 rounds, but the storage behind them must be reused.
    const GpuToken buffer = f.buffer(device, 16, 0x8).at("token").get<GpuToken>();
    // Half the buffers are dropped by the page without a destroy().
    if (round % 2 == 0) {
      ASSERT_TRUE(destroy_buffer(f.host, buffer));
    }
    // On odd rounds this is the only release, so it must also free the buffer's entry in the
    // logical device's table; on even rounds it must still work after destroy_buffer.
    ASSERT_TRUE(forget_object(f.host, buffer));
  }
  // The bound is loose because the device and its queue still hold entries; what matters is that
  // it does not grow with the rounds.
  EXPECT_LT(f.host.objects.slot_count(), 10u);
  EXPECT_LT(f.host.token_map.size(), 10u);
  EXPECT_EQ(f.host.logical_device->table().live_count(), 0u);
  EXPECT_FALSE(forget_object(f.host, device)) << "a device's custody holds its objects";
}

TEST(WebGpuBabylonTest, RefusalsUnderTheProfileAreReportedByTheContract) {
  HostFixture f;
  f.host.babylon = std::make_shared<BabylonDiagnostics>();
  BabylonDiagnostics& record = *f.host.babylon;
  record.target_id = "desktop";
  // The actual and required backends match, so the refusal below comes from the fallback request
  // alone.
  record.actual_backend = 1;
  record.required_backend = 1;
  ::testing::internal::CaptureStderr();
  // googletest allows one stderr capture at a time, so every capture in this test is collected
  // before the next begins.
  EXPECT_EQ(*request_adapter(f.host, R"({"forceFallbackAdapter":true})"), -1);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // rfind with position 0 can match only at the start, so a result of 0 means the output begins
  // with this text.
  EXPECT_EQ(printed.rfind(R"([babylon-webgpu] {"severity":"error","code":"MORVA-BWG-RUNTIME-FALLBACK-REQUESTED")", 0),
            0u)
      << printed;
  ASSERT_EQ(record.diagnostics.size(), 1u);
  const Json first = Json::parse(record.diagnostics[0]);
  EXPECT_EQ(first.at("message"),
            "Fallback adapters are forbidden by the Morva Babylon release profile. Construct WebGPUEngine directly, "
            "request webgpu, and use WGSL; remove Engine, EngineFactory and fallback transitions.");
  EXPECT_EQ(first.at("backend"), "Vulkan");
  EXPECT_EQ(first.at("adapter_fallback"), false);
  EXPECT_EQ(record.first_failure->code, "MORVA-BWG-RUNTIME-FALLBACK-REQUESTED");

  // With the required backend present a plain request is granted; a refused limit is reported first.
  const GpuToken adapter = f.adapter();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(request_device(f.host, adapter, R"({"requiredLimits":{"maxBindGroups":null}})").at("ok"), false);
  (void)::testing::internal::GetCapturedStderr();
  const Json limit = Json::parse(record.diagnostics.back());
  EXPECT_EQ(limit.at("code"), "MORVA-BWG-RUNTIME-LIMIT-UNSUPPORTED");
  EXPECT_EQ(limit.at("requested_limit"), "maxBindGroups");
  // The rejected value is passed on as the page gave it, null included.
  EXPECT_TRUE(limit.at("requested_value").is_null());

  // No backend reported gives no backend member; with none required every adapter request is a downgrade.
  record.actual_backend = kNoGpuBackend;
  record.required_backend = kNoGpuBackend;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(*request_adapter(f.host, "{}"), -1);
  const std::string downgrade = babylon_runtime_diagnostics(record, "downgrade-after-webgpu-failure", Json::object());
  (void)::testing::internal::GetCapturedStderr();
  // Entry 0 is the fallback refusal, 1 the limit and 2 this downgrade. The granted adapter request
  // in between added nothing.
  const Json backendless = Json::parse(record.diagnostics[2]);
  EXPECT_EQ(backendless.at("code"), "MORVA-BWG-RUNTIME-ADAPTER-DOWNGRADE");
  EXPECT_FALSE(backendless.contains("backend"));
  EXPECT_EQ(backendless.at("adapter_fallback"), false);
  EXPECT_EQ(downgrade.rfind("MORVA-BWG-RUNTIME-SILENT-DOWNGRADE: ", 0), 0u);
  // The first failure is kept once and attached to this later report, so it still names the
  // fallback request although two other refusals came after it.
  EXPECT_EQ(Json::parse(record.diagnostics[3]).at("first_failure").at("code"), "MORVA-BWG-RUNTIME-FALLBACK-REQUESTED");

  // Diagnostics past the 256th are printed, not kept.
  ::testing::internal::CaptureStderr();
  // Each call adds one entry until the cap, so the loop ends with the list exactly full and the
  // next report is the first that is not kept.
  while (record.diagnostics.size() < kMaxKeptBabylonDiagnostics) {
    (void)babylon_runtime_diagnostics(record, "adapter-unavailable", Json::object());
  }
  (void)::testing::internal::GetCapturedStderr();
  ::testing::internal::CaptureStderr();
  (void)babylon_runtime_diagnostics(record, "adapter-unavailable", Json::object());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("MORVA-BWG-RUNTIME-ADAPTER-UNAVAILABLE"), std::string::npos);
  EXPECT_EQ(record.diagnostics.size(), kMaxKeptBabylonDiagnostics);
  EXPECT_EQ(gpu_backend_name(3), "Dx12");
  EXPECT_EQ(gpu_backend_name(9), "Noop");
}

}  // namespace
}  // namespace morva::js
