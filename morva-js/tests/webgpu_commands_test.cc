// Command recording without an engine, over logical devices that only count (no native device): the command
// scope around every action, encoders, compute passes, queue submission and the decoding of render commands.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "morva-js/webgpu/state/buffers.h"
#include "morva-js/webgpu/state/commands.h"
#include "morva-js/webgpu/state/custody.h"
#include "morva-js/webgpu/state/devices.h"
#include "morva-js/webgpu/state/pipeline.h"
#include "morva-js/webgpu/state/render_commands.h"
#include "morva-js/webgpu/state/textures.h"

namespace morva::js {
namespace {

using base::json::Json;
namespace rc = gpu::render_command;

// Sends JSON command requests to gpu_command and its decoders, on a device that counts objects and
// charges without drawing. The usual path creates an encoder, records into it or into a pass
// opened on it, finishes it into a command buffer and submits that on the queue. Objects are named
// by tokens, and a failed creation can still answer with a token that later calls refuse. A
// refused command invalidates its encoder, so error cases take a fresh encoder or fixture. Budget
// counters and the table's live count show what was charged and what was given back.
constexpr uint32_t kCopySrc = 0x4;
constexpr uint32_t kCopyDst = 0x8;

struct CommandFixture {
  // Takes the policy as an argument because the governance is built from it, so a test has to
  // lower a limit before constructing the fixture.
  explicit CommandFixture(gpu::GpuPolicy policy = gpu::GpuPolicy::standard())
      : governance(gpu::GpuGovernance::create(std::move(policy))) {
    host.adapter = gpu::AdapterDescription{};
    const auto rows = webgpu::webgpu_limit_rows();
    // Gives the adapter WebGPU's default limits, so that the device request and later size checks
    // have real bounds to work with.
    for (std::size_t i = 0; i < rows.size(); ++i) host.adapter->limits[i] = rows[i].default_value;
    host.logical_device = gpu::LogicalDevice::create_without_device(governance);
    const base::Result<double> adapter = request_adapter(host, "{}");
    const Json made = request_device(host, static_cast<GpuToken>(*adapter), "{}");
    device = made.at("device").get<GpuToken>();
    queue = made.at("queue").get<GpuToken>();
  }

  // Arguments are serialised and passed as text, the form gpu_command takes, so its parsing is
  // covered as well.
  Json command(GpuToken token, std::string_view action, const Json& args = Json::object()) {
    return gpu_command(host, token, action, args.dump());
  }
  GpuToken encoder() { return command(device, "create").at("token").get<GpuToken>(); }
  // By default the buffer can be either side of a copy. Tests that need another role pass the
  // usage bits themselves.
  GpuToken buffer(uint64_t size, uint32_t usage = kCopySrc | kCopyDst) {
    const Json made = create_buffer(host, device, Json{{"size", size}, {"usage", usage}}.dump());
    EXPECT_EQ(made.at("result"), "ok") << made.dump();
    return made.at("token").get<GpuToken>();
  }
  // Four by four texels, one layer and one mip level: the 16 texels behind the copy charges below.
  // Usage 0x1F sets the five lowest usage bits, so one texture serves as attachment and as copy
  // source or destination.
  GpuToken texture(const char* format = "rgba8unorm") {
    const Json made =
        create_texture(host, device, Json{{"width", 4},
                                                {"height", 4},
                                                {"depthOrArrayLayers", 1},
                                                {"mipLevelCount", 1},
                                                {"sampleCount", 1},
                                                {"dimension", "2d"},
                                                {"format", format},
                                                {"usage", 0x1F}}
                                               .dump());
    EXPECT_EQ(made.at("result"), "ok") << made.dump();
    return made.at("token").get<GpuToken>();
  }
  GpuToken view(GpuToken texture) {
    const Json made = create_texture_view(host, texture, "{}");
    EXPECT_EQ(made.at("result"), "ok") << made.dump();
    return made.at("token").get<GpuToken>();
  }
  // A complete attachment, clear value included, because the reader demands one even when the load
  // operation is not clear.
  Json color(GpuToken view) {
    return Json{{"view", view}, {"loadOp", "clear"}, {"storeOp", "store"}, {"clearValue", {0, 0, 0, 1}}};
  }
  // A pass on a new encoder; the encoder's token in `encoder`.
  Json pass(GpuToken& encoder, Json args) {
    // The out parameter hides the member function of the same name, hence the explicit this.
    encoder = this->encoder();
    return command(encoder, "beginRenderPass", args);
  }
  // An owner without recorded usage reads as zero counters, so a test can ask before anything has
  // been charged.
  uint64_t in_use(gpu::BudgetCounter counter) {
    return governance->owner_in_use(host.logical_device->account().owner).value_or(gpu::GpuBudgetCounters{})[counter];
  }
  // Successful creations carry a null error and plain successes carry none. Both become empty
  // text, so "" means the command was accepted.
  std::string error_of(const Json& answer) {
    return answer.contains("error") && answer.at("error").is_string() ? answer.at("error").get<std::string>() : "";
  }

  // Declared ahead of the host, so the host and its logical device are destroyed while the fixture
  // still holds the governance.
  std::shared_ptr<gpu::GpuGovernance> governance;
  WebGpuHost host;
  GpuToken device = kInvalidGpuToken;
  GpuToken queue = kInvalidGpuToken;
};

// ---------------------------------------------------------------------------------------------------------------
// The command scope

TEST(WebGpuCommandScopeTest, ArgumentsThatAreNotJsonReadAsAnEmptyObject) {
  CommandFixture f;
  // A lone brace does not parse, yet the encoder is created with an empty label, just as for an
  // empty object.
  const Json made = gpu_command(f.host, f.device, "create", "{");
  // Compared as text to fix the order of the members. The token is taken from the answer because
  // its value is not part of the check.
  EXPECT_EQ(made.dump(), R"({"ok":true,"token":)" + made.at("token").dump() + R"(,"label":"","error":null})");
  EXPECT_EQ(f.command(made.at("token").get<GpuToken>(), "finish").at("ok"), true);
}

TEST(WebGpuCommandScopeTest, ATokenThatNamesNothingIsALostDevice) {
  CommandFixture f;
  // The failure still answers with a token, and has the message twice: as error, and inside
  // gpuError together with its kind.
  const Json answer = f.command(kInvalidGpuToken, "create", {{"label", "x"}});
  EXPECT_EQ(answer.at("ok"), false);
  EXPECT_EQ(answer.at("lost"), true);
  EXPECT_EQ(answer.at("error"), kLostDeviceMessage);
  EXPECT_EQ(answer.at("gpuError"), (Json{{"kind", "validation"}, {"message", kLostDeviceMessage}}));
  // The token it answered belongs to no device: lost too.
  EXPECT_EQ(f.command(answer.at("token").get<GpuToken>(), "finish").at("lost"), true);
}

TEST(WebGpuCommandScopeTest, QueueDoneAnswersWithoutTheScope) {
  CommandFixture f;
  // An unknown token gets a short answer here, without the lost flag, token or gpuError that the
  // command scope adds in the test above.
  EXPECT_EQ(f.command(12345, "queue:done").dump(), R"({"ok":false,"error":"invalid queue"})");
  // Request ids count upwards by one, and asking again makes a new request instead of sharing the
  // waiting one.
  const uint64_t first = f.command(f.queue, "queue:done").at("request").get<uint64_t>();
  EXPECT_EQ(f.command(f.queue, "queue:done").at("request").get<uint64_t>(), first + 1);
  EXPECT_EQ(f.command(f.queue, "queue:frob").at("error"), "invalid queue operation");
}

TEST(WebGpuCommandScopeTest, ObjectsOfADestroyedDeviceAreLost) {
  CommandFixture f;
  // Made before the device is destroyed, so the token did name a real encoder. The loss comes from
  // the device, not from an unknown token.
  const GpuToken encoder = f.encoder();
  EXPECT_TRUE(destroy_device(f.host, f.device));
  const Json answer = f.command(encoder, "pushDebugGroup", {{"label", "g"}});
  EXPECT_EQ(answer.at("lost"), true);
  EXPECT_EQ(answer.at("error"), kLostDeviceMessage);
}

// ---------------------------------------------------------------------------------------------------------------
// Command encoders

TEST(WebGpuEncoderTest, ARefusedCommandKillsTheEncoder) {
  // One refusal of each sort: a broken recording rule, an unknown action, a token that names
  // nothing and an incomplete argument list. The consequence for the encoder is the same in each
  // case.
  const struct {
    const char* action;
    Json args;
    const char* error;
  } cases[] = {
      {"popDebugGroup", Json::object(), "debug group stack is empty"},
      {"frob", Json::object(), "unknown command encoder operation"},
      {"clearBuffer", {{"buffer", 999}, {"offset", 0}}, "invalid buffer"},
      {"copyBufferToBuffer", {{"source", 0}}, "invalid buffer"},
  };
  for (const auto& c : cases) {
    CommandFixture f;
    const GpuToken encoder = f.encoder();
    EXPECT_EQ(f.command(encoder, c.action, c.args).dump(),
              Json({{"ok", false}, {"error", c.error}}).dump()) << c.action;
    // Finish reports the encoder's state and does not repeat the error that caused it.
    const Json finished = f.command(encoder, "finish");
    EXPECT_EQ(finished.at("error"), "command encoder is finished or invalid") << c.action;
    // The encoder's record leaves the device's table at the refusal, so a page that abandons a
    // broken encoder does not keep it alive.
    EXPECT_EQ(f.host.logical_device->table().live_count(), 0u) << c.action << ": the record went";
  }
}

TEST(WebGpuEncoderTest, FinishRefusesOpenPassesAndGroupsAndACommandAfterItLeavesTheBufferUsable) {
  CommandFixture f;
  const GpuToken open = f.encoder();
  ASSERT_EQ(f.command(open, "compute:begin").at("ok"), true);
  // The message says "render pass" although a compute pass is open: the encoder has one lock for
  // both kinds.
  EXPECT_EQ(f.error_of(f.command(open, "finish")), "finish cannot run while a render pass is active");

  const GpuToken grouped = f.encoder();
  ASSERT_EQ(f.command(grouped, "pushDebugGroup", {{"label", "g"}}).at("ok"), true);
  EXPECT_EQ(f.error_of(f.command(grouped, "finish")), "finish requires an empty debug group stack");

  const GpuToken encoder = f.encoder();
  const Json buffer = f.command(encoder, "finish", {{"label", "cb"}});
  ASSERT_EQ(buffer.at("ok"), true) << buffer.dump();
  EXPECT_EQ(buffer.at("label"), "cb");
  // Here the refused command comes after a successful finish. The command buffer is separate by
  // then, so the submission below still goes through.
  EXPECT_EQ(f.error_of(f.command(encoder, "insertDebugMarker", {{"label", "late"}})),
            "command encoder is finished or invalid");
  EXPECT_EQ(f.command(f.queue, "queue:submit", {{"buffers", {buffer.at("token")}}}).dump(), R"({"ok":true})");
}

TEST(WebGpuEncoderTest, CommandsAreRefusedWhileAPassLocksTheEncoder) {
  CommandFixture f;
  const GpuToken encoder = f.encoder();
  ASSERT_EQ(f.command(encoder, "compute:begin").at("ok"), true);
  EXPECT_EQ(f.error_of(f.command(encoder, "pushDebugGroup", {{"label", "g"}})),
            "command encoder is locked by an active render pass");
}

TEST(WebGpuEncoderTest, ACopyWithoutASizeIsChargedTheWholeSourceAsWork) {
  // With offset 8 just 56 bytes remain to be copied, yet the charge is 64 in both rounds, because
  // a copy without a size is charged for the whole source buffer.
  for (const uint64_t offset : {0u, 8u}) {
    CommandFixture f;
    const GpuToken source = f.buffer(64);
    const GpuToken destination = f.buffer(64);
    const GpuToken encoder = f.encoder();
    const Json args{{"source", source}, {"sourceOffset", offset}, {"destination", destination}, {"destinationOffset", 0}};
    ASSERT_EQ(f.command(encoder, "copyBufferToBuffer", args).at("ok"), true);
    EXPECT_EQ(f.in_use(gpu::BudgetCounter::ShaderWork), 64u) << offset;
    Json sized = args;
    sized["size"] = 16;
    ASSERT_EQ(f.command(encoder, "copyBufferToBuffer", sized).at("ok"), true);
    // The explicit size adds 16 to the 64 already charged. Charges build up on the encoder as
    // commands are recorded.
    EXPECT_EQ(f.in_use(gpu::BudgetCounter::ShaderWork), 80u) << offset;
  }
}

TEST(WebGpuEncoderTest, TextureCopiesChargeSixteenPerTexelAndSaturate) {
  CommandFixture f;
  const GpuToken texture = f.texture();
  const GpuToken buffer = f.buffer(1024);
  const Json source{{"texture", texture}, {"mipLevel", 0}, {"origin", {0, 0, 0}}};
  const Json destination{{"buffer", buffer}, {"offset", 0}, {"bytesPerRow", 256}};
  const GpuToken encoder = f.encoder();
  ASSERT_EQ(f.command(encoder, "copyTextureToBuffer",
                      {{"source", source}, {"destination", destination}, {"size", {4, 4, 1}}}).at("ok"), true);
  // Four by four by one is 16 texels, charged 16 each, so 256.
  EXPECT_EQ(f.in_use(gpu::BudgetCounter::ShaderWork), 16u * 16u);
  // 2^22 on each side makes 2^66 texels, more than 64 bits can hold. A product that wrapped would
  // come out as zero and cost nothing, so the arithmetic has to saturate.
  const uint64_t huge = uint64_t{1} << 22;
  const Json answer =
      f.command(encoder, "copyTextureToBuffer", {{"source", source}, {"destination", destination}, {"size", {huge, huge, huge}}});
  // 2^64 − 1 of work is more than any page may have: refused, never wrapped into a small charge.
  EXPECT_EQ(answer.at("ok"), false);
  EXPECT_EQ(f.in_use(gpu::BudgetCounter::ShaderWork), 0u) << "the dead encoder gave its charges back";
}

// ---------------------------------------------------------------------------------------------------------------
// Compute passes

TEST(WebGpuComputePassTest, RefusedPassCommandsKillTheEncoder) {
  // 4294967296 is 2^32, one past the largest 32-bit offset. A list that is absent, a number given
  // as text and a negative count are reported by the argument's name, which tells a page author
  // where to look.
  const struct {
    const char* name;
    Json args;
    const char* error;
  } cases[] = {
      {"setBindGroup", {{"index", 0}, {"offsets", {4294967296ull}}}, "invalid offset"},
      {"setBindGroup", {{"index", 0}}, "invalid offsets"},
      {"setBindGroup", {{"index", "0"}, {"offsets", Json::array()}}, "invalid index"},
      {"setPipeline", {{"pipeline", 0}}, "invalid compute pipeline"},
      {"popDebugGroup", Json::object(), "empty compute debug stack"},
      {"dispatchWorkgroups", {{"x", 1}, {"y", -1}, {"z", 1}}, "invalid y"},
      {"frob", Json::object(), "unknown compute operation"},
  };
  for (const auto& c : cases) {
    CommandFixture f;
    const GpuToken encoder = f.encoder();
    // The pass has its own token, and its commands carry the "compute:" prefix. An error on that
    // token also invalidates the encoder the pass was opened on.
    const GpuToken pass = f.command(encoder, "compute:begin").at("token").get<GpuToken>();
    EXPECT_EQ(f.error_of(f.command(pass, std::string("compute:") + c.name, c.args)), c.error) << c.name;
    EXPECT_EQ(f.error_of(f.command(encoder, "finish")), "command encoder is finished or invalid") << c.name;
  }
}

TEST(WebGpuComputePassTest, EndingTwiceOrWithAnOpenGroupIsRefused) {
  CommandFixture f;
  const GpuToken encoder = f.encoder();
  const GpuToken pass = f.command(encoder, "compute:begin", {{"label", "p"}}).at("token").get<GpuToken>();
  // 2 × 3 × 4 is 24 workgroups at 256 units of work each, so 6144. The charge falls when the
  // dispatch is recorded, before anything is submitted.
  EXPECT_EQ(f.command(pass, "compute:dispatchWorkgroups", {{"x", 2}, {"y", 3}, {"z", 4}}).at("ok"), true);
  EXPECT_EQ(f.in_use(gpu::BudgetCounter::ShaderWork), 2u * 3u * 4u * 256u);
  EXPECT_EQ(f.command(pass, "compute:end").dump(), R"({"ok":true})");
  // The first end released the encoder, but ending again is an error in its own right, and it
  // invalidates an encoder that could otherwise have been finished.
  EXPECT_EQ(f.error_of(f.command(pass, "compute:end")), "compute pass ended or device destroyed");
  EXPECT_EQ(f.error_of(f.command(encoder, "finish")), "command encoder is finished or invalid");

  const GpuToken second = f.encoder();
  const GpuToken grouped = f.command(second, "compute:begin").at("token").get<GpuToken>();
  EXPECT_EQ(f.command(grouped, "compute:pushDebugGroup", {{"label", "g"}}).at("ok"), true);
  EXPECT_EQ(f.error_of(f.command(grouped, "compute:end")), "compute pass has open debug groups");

  const GpuToken busy = f.encoder();
  ASSERT_EQ(f.command(busy, "compute:begin").at("ok"), true);
  // The refused begin still answers with a token. That token names no pass, so ending it reports
  // an invalid pass and not one that has ended.
  const Json refused = f.command(busy, "compute:begin");
  EXPECT_EQ(refused.at("error"), "encoder has an active pass");
  EXPECT_EQ(f.error_of(f.command(refused.at("token").get<GpuToken>(), "compute:end")), "invalid compute pass");
}

TEST(WebGpuComputePassTest, ALayoutOfSomethingThatIsNoPipelineIsRefusedInTheCreationShape) {
  CommandFixture f;
  const GpuToken buffer = f.buffer(16);
  const Json compute = f.command(buffer, "compute:layout", {{"index", 0}});
  // The result is "ok" although an error is set: the answer has the shape of a creation, whose
  // error member tells the caller that the layout is unusable.
  EXPECT_EQ(compute.at("result"), "ok");
  EXPECT_EQ(compute.at("error"), "invalid compute pipeline");
  EXPECT_EQ(f.command(buffer, "pipeline:layout", {{"index", 0}}).at("error"), "invalid pipeline");
}

// ---------------------------------------------------------------------------------------------------------------
// Queue submission

TEST(WebGpuSubmissionTest, ListedCommandBuffersAreConsumedWhateverTheOutcome) {
  CommandFixture f;
  // Makes a command buffer that is empty but valid, so a refusal below comes from how the buffers
  // are listed and not from what they contain.
  const auto finished = [&] { return f.command(f.encoder(), "finish").at("token").get<GpuToken>(); };
  EXPECT_EQ(f.command(f.queue, "queue:submit", {{"buffers", Json::array()}}).dump(), R"({"ok":true})");

  const GpuToken a = finished();
  // Listing a buffer twice fails the submission and still uses it up, as the next attempt with the
  // same buffer shows.
  EXPECT_EQ(f.error_of(f.command(f.queue, "queue:submit", {{"buffers", {a, a}}})),
            "duplicate command buffer in submission");
  EXPECT_EQ(f.error_of(f.command(f.queue, "queue:submit", {{"buffers", {a}}})),
            "command buffer is invalid or already submitted");

  const GpuToken b = finished();
  const GpuToken not_a_buffer = f.buffer(16);
  // The valid buffer b stands before the wrong token in the list. It is consumed too, so a page
  // cannot drop the bad entry and submit b again.
  EXPECT_EQ(f.error_of(f.command(f.queue, "queue:submit", {{"buffers", {b, not_a_buffer}}})), "invalid command buffer");
  EXPECT_EQ(f.error_of(f.command(f.queue, "queue:submit", {{"buffers", {b}}})),
            "command buffer is invalid or already submitted");

  const GpuToken dead = f.encoder();
  (void)f.command(dead, "popDebugGroup");
  // Finishing a dead encoder fails but still answers with a token, and submitting that token is
  // reported like a buffer that was already used.
  const GpuToken from_failed_finish = f.command(dead, "finish").at("token").get<GpuToken>();
  EXPECT_EQ(f.error_of(f.command(f.queue, "queue:submit", {{"buffers", {from_failed_finish}}})),
            "command buffer is invalid or already submitted");
  EXPECT_EQ(f.error_of(f.command(f.queue, "queue:submit", {{"buffers", 1}})), "command buffers required");
  // What remains is the buffer that was listed by mistake. The command buffers left the table even
  // though their submissions failed.
  EXPECT_EQ(f.host.logical_device->table().live_count(), 1u) << "only the buffer is left";
}

TEST(WebGpuSubmissionTest, EverySubmissionIsChargedEvenAnEmptyOne) {
  gpu::GpuPolicy policy = gpu::GpuPolicy::standard();
  // With no submissions allowed, the charge itself is what fails. The list is empty, so nothing
  // else in the request could be refused.
  policy.page_limits[gpu::BudgetCounter::Submissions] = 0;
  CommandFixture f(policy);
  const Json refused = f.command(f.queue, "queue:submit", {{"buffers", Json::array()}});
  EXPECT_EQ(refused.at("ok"), false);
  EXPECT_EQ(refused.at("error"), "GPU resource budget exhausted (submissions)");
  EXPECT_EQ(refused.at("gpuError").at("kind"), "out-of-memory");
}

TEST(WebGpuSubmissionTest, WaitingRequestsCountSuccessfulSubmissionsAndTheObserverHearsOfEachPendingOne) {
  CommandFixture f;
  std::vector<uint64_t> heard;
  f.host.pending_observer = [&](uint64_t id) { heard.push_back(id); };
  const uint64_t first = f.command(f.queue, "queue:done").at("request").get<uint64_t>();
  const uint64_t second = f.command(f.queue, "queue:done").at("request").get<uint64_t>();
  ASSERT_EQ(f.host.pending.size(), 2u);
  // Requests are looked up by position in host.pending, which follows the order in which they were
  // made.
  const auto seen = [&](std::size_t at) { return f.host.pending.at(at).submissions_seen; };

  ASSERT_EQ(f.command(f.queue, "queue:submit", {{"buffers", Json::array()}}).dump(), R"({"ok":true})");
  EXPECT_EQ(seen(0), 1u);
  EXPECT_EQ(seen(1), 1u);
  EXPECT_EQ(heard, (std::vector<uint64_t>{first, second}));

  // A failed submission is no submission; a settled request waits no more.
  heard.clear();
  EXPECT_EQ(f.error_of(f.command(f.queue, "queue:submit", {{"buffers", {12345}}})), "invalid command buffer");
  EXPECT_TRUE(heard.empty());
  // Set by hand in place of a real completion. The request stays in host.pending, so the observer
  // still hears its id after the next submission, while its own count stays at 1 and the second
  // request's goes to 2.
  f.host.pending.at(0).status = PendingGpuRequest::Status::Succeeded;
  ASSERT_EQ(f.command(f.queue, "queue:submit", {{"buffers", Json::array()}}).dump(), R"({"ok":true})");
  EXPECT_EQ(seen(0), 1u);
  EXPECT_EQ(seen(1), 2u);
  EXPECT_EQ(heard, (std::vector<uint64_t>{first, second}));
}

// ---------------------------------------------------------------------------------------------------------------
// Render commands

TEST(WebGpuRenderCommandTest, CommandsDecodeOrSayWhichArgumentIsWrong) {
  CommandFixture f;
  const GpuToken buffer = f.buffer(64, 0x20);
  const GpuToken texture = f.texture();
  // The rows tell absent, null and wrong values apart. A null buffer or group means unbinding and
  // decodes, but a missing offsets list does not. A viewport needs six numbers: five are refused,
  // and a seventh is ignored.
  const struct {
    const char* name;
    Json args;
    const char* error;  // "" when it decodes
  } cases[] = {
      {"setVertexBuffer", {{"slot", 1}, {"buffer", nullptr}, {"offset", 0}}, ""},
      {"setVertexBuffer", {{"slot", 1}, {"buffer", texture}, {"offset", 0}}, "invalid buffer"},
      {"setVertexBuffer", {{"slot", 1}, {"buffer", buffer}, {"offset", -1}}, "invalid offset"},
      {"setBindGroup", {{"index", 0}, {"group", nullptr}, {"offsets", Json::array()}}, ""},
      {"setBindGroup", {{"index", 0}, {"group", nullptr}}, "invalid offsets"},
      {"setBindGroup", {{"index", 0}, {"offsets", {4294967296ull}}}, "invalid offset"},
      {"setBindGroup", {{"index", 0}, {"group", buffer}, {"offsets", Json::array()}}, "invalid bind group"},
      {"draw", {{"count", 3}, {"instances", 1}, {"first", 0}, {"firstInstance", 0}, {"size", "x"}}, "invalid size"},
      {"draw", {{"count", 3}, {"instances", 1}, {"first", 0}}, "invalid firstInstance"},
      {"setViewport", {{"values", {0, 0, 4, 4, 0}}}, "invalid floating argument"},
      {"setViewport", {{"values", {0, 0, 4, 4, 0, 1, 7}}}, ""},
      {"setScissorRect", {{"values", {0, 0, -1, 4}}}, "invalid coordinate"},
      {"setBlendConstant", {{"values", {1, 1, "1", 1}}}, "invalid floating argument"},
      {"setIndexBuffer", {{"buffer", buffer}, {"format", "uint8"}, {"offset", 0}},
       "invalid enum value \"uint8\" for GPUIndexFormat"},
      {"setPipeline", {{"pipeline", buffer}}, "invalid render pipeline"},
      {"executeBundles", {{"bundles", {"1"}}}, "invalid bundle"},
      {"executeBundles", {{"bundles", 1}}, "invalid bundles"},
      {"beginOcclusionQuery", {{"index", 2}}, ""},
      {"frob", Json::object(), "unknown render command"},
  };
  for (const auto& c : cases) {
    // Decoding needs a device but no pass or encoder, so these errors concern the arguments alone.
    // Rules that depend on the state of a pass are checked later, when the command is recorded.
    const Checked<gpu::RenderCommand> decoded = decode_render_command(f.host, f.device, c.name, c.args);
    EXPECT_EQ(decoded ? "" : decoded.error(), c.error) << c.name << " " << c.args.dump();
  }
}

TEST(WebGpuRenderCommandTest, DecodedFieldsKeepTheirValues) {
  CommandFixture f;
  const GpuToken buffer = f.buffer(64, 0x20);
  const auto decoded = [&](const char* name, const Json& args) {
    const Checked<gpu::RenderCommand> command = decode_render_command(f.host, f.device, name, args);
    EXPECT_TRUE(command.has_value()) << name << ": " << (command ? "" : command.error());
    return command ? *command : gpu::RenderCommand{};
  };
  // The offset of 8 is kept even though no buffer is bound. Decoding accepts the combination, and
  // the pass refuses it when the command is recorded.
  const auto unbound = std::get<rc::SetVertexBuffer>(decoded("setVertexBuffer", {{"slot", 2}, {"buffer", nullptr}, {"offset", 8}}));
  EXPECT_EQ(unbound.slot, 2u);
  EXPECT_FALSE(unbound.buffer.has_value());
  const auto bound =
      std::get<rc::SetVertexBuffer>(decoded("setVertexBuffer", {{"slot", 0}, {"buffer", buffer}, {"offset", 8}, {"size", 16}}));
  EXPECT_TRUE(bound.buffer.has_value());
  EXPECT_EQ(bound.size, 16u);
  // Indexed and plain draws share one type. The flag tells them apart, and the base vertex, which
  // may be negative, defaults to 0 when it is left out.
  const auto indexed = std::get<rc::Draw>(
      decoded("drawIndexed", {{"count", 6}, {"instances", 2}, {"first", 1}, {"baseVertex", -3}, {"firstInstance", 4}}));
  EXPECT_TRUE(indexed.indexed);
  EXPECT_EQ(indexed.base_vertex, -3);
  EXPECT_EQ(indexed.first_instance, 4u);
  EXPECT_EQ(std::get<rc::Draw>(decoded("drawIndexed", {{"count", 6}, {"instances", 1}, {"first", 0}, {"firstInstance", 0}}))
                .base_vertex,
            0);
  const auto viewport = std::get<rc::SetViewport>(decoded("setViewport", {{"values", {1, 2, 3, 4, 0.25, 0.75}}}));
  // 0.25 and 0.75 are exact in binary, so the narrowing from double to float can be compared for
  // equality.
  EXPECT_EQ(viewport.min_depth, 0.25f);
  EXPECT_EQ(viewport.max_depth, 0.75f);
  // 4294967298 is 2^32 + 2, and cutting it to 32 bits leaves 2. Bind group offsets, mip levels and
  // bytesPerRow are stricter and refuse such values.
  EXPECT_EQ(std::get<rc::BeginOcclusionQuery>(decoded("beginOcclusionQuery", {{"index", 4294967298ull}})).index, 2u)
      << "32-bit fields keep the low bits";
}

TEST(WebGpuRenderCommandTest, AttachmentsCopiesAndTimestampWritesAreChecked) {
  CommandFixture f;
  const GpuToken texture = f.texture();
  const Json view = create_texture_view(f.host, texture, "{}");
  ASSERT_EQ(view.at("result"), "ok") << view.dump();
  // The load operation keeps the existing contents, yet a clear colour is still required. The
  // refusal below shows that the reader does not look at loadOp before asking for it.
  const Json load_without_clear{{"view", view.at("token")}, {"loadOp", "load"}, {"storeOp", "store"}};
  auto attachment = read_color_attachment(f.host, load_without_clear, f.device);
  EXPECT_EQ(attachment ? "" : attachment.error(), "invalid clear color");
  Json three = load_without_clear;
  three["clearValue"] = {0, 0, 0};
  attachment = read_color_attachment(f.host, three, f.device);
  EXPECT_EQ(attachment ? "" : attachment.error(), "invalid clear color");
  Json whole = load_without_clear;
  whole["clearValue"] = {0, 0, 0, 1};
  attachment = read_color_attachment(f.host, whole, f.device);
  ASSERT_TRUE(attachment.has_value()) << attachment.error();
  EXPECT_EQ((*attachment)->clear_value.a, 1.0);
  // Two layers: the read itself succeeds, and the optional inside it is empty, which leaves a gap
  // in the list of colour attachments.
  EXPECT_FALSE(read_color_attachment(f.host, nullptr, f.device)->has_value()) << "an empty slot";
  whole["storeOp"] = "keep";
  attachment = read_color_attachment(f.host, whole, f.device);
  EXPECT_EQ(attachment ? "" : attachment.error(), "invalid attachment storeOp");

  const auto copy_error = [&](const Json& copy) {
    const auto read = read_texture_copy(f.host, copy, f.device);
    return read ? std::string() : read.error();
  };
  // The mip level is 2^32. It is refused as an overflow, since cutting it to 32 bits would
  // silently select level 0.
  EXPECT_EQ(copy_error({{"texture", texture}, {"mipLevel", 4294967296ull}, {"origin", {0, 0, 0}}}), "mipLevel overflow");
  EXPECT_EQ(copy_error({{"texture", texture}, {"mipLevel", 0}, {"origin", {0, 0}}}), "invalid copy extent/origin");
  EXPECT_EQ(copy_error({{"texture", texture}, {"mipLevel", 0}, {"origin", {0, 0, 0}}, {"aspect", "color"}}),
            "invalid enum value \"color\" for GPUTextureAspect");
  EXPECT_EQ(copy_error({{"texture", texture}, {"mipLevel", 0}, {"origin", {0, 0, 0}}}), "");
  const auto rows = read_buffer_copy(f.host, {{"buffer", f.buffer(16)}, {"offset", 0}, {"bytesPerRow", 4294967296ull}},
                                     f.device);
  EXPECT_EQ(rows ? "" : rows.error(), "bytesPerRow overflow");

  const auto writes = read_timestamp_writes(f.host, f.device, {{"timestampWrites", {{"query", 999}}}});
  EXPECT_EQ(writes ? "" : writes.error(), "timestamp-query was not enabled") << "before the query set is looked at";
  // Leaving the writes out is allowed and gives an empty optional, so a pass without timestamps
  // needs no feature.
  EXPECT_FALSE(read_timestamp_writes(f.host, f.device, Json::object())->has_value());
}

// ---------------------------------------------------------------------------------------------------------------
// Render passes and query sets

TEST(WebGpuRenderPassTest, AttachmentsAreCheckedBeforeThePassBegins) {
  CommandFixture f;
  const GpuToken target = f.view(f.texture());
  // A depth format without stencil, so a row can name a stencil operation for an aspect the view
  // does not have.
  const GpuToken depth = f.view(f.texture("depth24plus"));
  // Each row has one fault in its attachments or timestamp writes. Depth and stencil follow one
  // rule: a writable aspect names its operations, and a read-only or absent one must not.
  const struct {
    const char* what;
    Json args;
    const char* error;
  } cases[] = {
      {"no colors", Json::object(), "colorAttachments are required"},
      {"a colour without its clear value", {{"colors", {{{"view", target}, {"loadOp", "load"}, {"storeOp", "store"}}}}},
       "invalid clear color"},
      {"depth cleared to 1.5",
       {{"colors", Json::array()},
        {"depthStencil", {{"view", depth}, {"depthLoadOp", "clear"}, {"depthStoreOp", "store"}, {"depthClearValue", 1.5}}}},
       "depth clear value must be provided and between 0 and 1"},
      {"a read-only depth with an operation",
       {{"colors", Json::array()}, {"depthStencil", {{"view", depth}, {"depthReadOnly", true}, {"depthLoadOp", "load"}}}},
       "read-only or absent aspect must not specify load/store operations"},
      {"a stencil operation on a depth-only format",
       {{"colors", Json::array()},
        {"depthStencil",
         {{"view", depth}, {"depthLoadOp", "load"}, {"depthStoreOp", "store"}, {"stencilLoadOp", "load"}}}},
       "read-only or absent aspect must not specify load/store operations"},
      {"a writable depth without a store", {{"colors", Json::array()}, {"depthStencil", {{"view", depth}, {"depthLoadOp", "load"}}}},
       "writable aspect requires storeOp"},
      {"timestamps without the feature", {{"colors", Json::array()}, {"timestampWrites", {{"query", 0}}}},
       "timestamp-query was not enabled"},
  };
  for (const auto& c : cases) {
    GpuToken encoder = kInvalidGpuToken;
    const Json answer = f.pass(encoder, c.args);
    EXPECT_EQ(f.error_of(answer), c.error) << c.what;
    EXPECT_EQ(f.error_of(f.command(answer.at("token").get<GpuToken>(), "draw:draw",
                                   {{"count", 3}, {"instances", 1}, {"first", 0}, {"firstInstance", 0}})),
              "invalid render pass")
        << c.what << ": the failed pass's token names nothing";
    // Failing to begin a pass counts as a refused command, so the encoder cannot be finished even
    // though no pass was ever open on it.
    EXPECT_EQ(f.error_of(f.command(encoder, "finish")), "command encoder is finished or invalid") << c.what;
  }
  GpuToken encoder = kInvalidGpuToken;
  // A null entry is a gap between colour slots and is accepted. The fixture still works after the
  // failures above because each of them spoilt its own encoder.
  EXPECT_EQ(f.pass(encoder, {{"colors", {f.color(target), nullptr}}}).at("ok"), true);
}

TEST(WebGpuRenderPassTest, DrawsGroupsQueriesAndTheEndAreCountedAndChecked) {
  CommandFixture f;
  const GpuToken target = f.view(f.texture());
  const Json draw{{"count", 3}, {"instances", 1}, {"first", 0}, {"firstInstance", 0}};
  GpuToken encoder = kInvalidGpuToken;
  // With a limit of 2, the first two draws are accepted and the third is refused, whatever the
  // number of vertices in each.
  const GpuToken limited =
      f.pass(encoder, {{"colors", {f.color(target)}}, {"maxDrawCount", 2}}).at("token").get<GpuToken>();
  EXPECT_EQ(f.command(limited, "draw:draw", draw).at("ok"), true);
  EXPECT_EQ(f.command(limited, "draw:draw", draw).at("ok"), true);
  EXPECT_EQ(f.error_of(f.command(limited, "draw:draw", draw)), "render pass exceeds maxDrawCount");

  // Runs the steps on a new pass with its own encoder and returns the error of the last one.
  // Earlier steps are not checked, so they have to be commands that succeed.
  const auto failing = [&](const std::vector<std::pair<std::string, Json>>& steps) {
    GpuToken owner = kInvalidGpuToken;
    const GpuToken pass = f.pass(owner, {{"colors", {f.color(target)}}}).at("token").get<GpuToken>();
    std::string last;
    for (const auto& [action, args] : steps) last = f.error_of(f.command(pass, action, args));
    return last;
  };
  EXPECT_EQ(failing({{"draw:popDebugGroup", Json::object()}}), "empty render debug stack");
  EXPECT_EQ(failing({{"draw:pushDebugGroup", {{"label", "g"}}}, {"endRenderPass", Json::object()}}),
            "render pass ends with an open debug group or occlusion query");
  EXPECT_EQ(failing({{"draw:beginOcclusionQuery", {{"index", 0}}}, {"draw:beginOcclusionQuery", {{"index", 1}}}}),
            "occlusion query already active");
  EXPECT_EQ(failing({{"draw:endOcclusionQuery", Json::object()}}), "no active occlusion query");
  // The decoder lets this offset through, so the refusal comes from the pass itself.
  EXPECT_EQ(failing({{"draw:setVertexBuffer", {{"slot", 0}, {"buffer", nullptr}, {"offset", 4}}}}),
            "unbinding a vertex buffer requires zero offset and size");
  // The first vertex is 2^32 − 1 and the count is 2, so the range would end at 2^32 + 1, past what
  // 32 bits can hold.
  EXPECT_EQ(failing({{"draw:draw", {{"count", 2}, {"instances", 1}, {"first", 4294967295u}, {"firstInstance", 0}}}}),
            "draw range overflow");

  GpuToken ended = kInvalidGpuToken;
  const GpuToken twice = f.pass(ended, {{"colors", {f.color(target)}}}).at("token").get<GpuToken>();
  EXPECT_EQ(f.command(twice, "endRenderPass").dump(), R"({"ok":true})");
  // A second end is refused and spoils the encoder, although the first one had closed the pass
  // properly.
  EXPECT_EQ(f.error_of(f.command(twice, "endRenderPass")), "render pass is already ended");
  EXPECT_EQ(f.error_of(f.command(ended, "finish")), "command encoder is finished or invalid");

  GpuToken busy = kInvalidGpuToken;
  ASSERT_EQ(f.pass(busy, {{"colors", {f.color(target)}}}).at("ok"), true);
  // An open render pass blocks a compute pass just as another compute pass would: an encoder has
  // one active pass at a time.
  EXPECT_EQ(f.error_of(f.command(busy, "compute:begin")), "encoder has an active pass");
}

TEST(WebGpuQuerySetTest, QuerySetsAreChargedByCountAndResolvedInRange) {
  CommandFixture f;
  const Json full = f.command(f.device, "query:create", {{"type", "occlusion"}, {"count", 4096}, {"label", "q"}});
  ASSERT_EQ(full.at("ok"), true) << full.dump();
  // Each query takes 8 bytes, so 4096 of them are charged as 32768.
  EXPECT_EQ(f.in_use(gpu::BudgetCounter::GpuMemory), 32768u);
  EXPECT_EQ(f.error_of(f.command(f.device, "query:create", {{"type", "occlusion"}, {"count", 4097}})),
            "query count exceeds the WebGPU maximum of 4096");
  EXPECT_EQ(f.error_of(f.command(f.device, "query:create", {{"type", "timestamp"}, {"count", 1}})),
            "timestamp-query was not enabled");

  const GpuToken empty = f.command(f.device, "query:create", {{"type", "occlusion"}, {"count", 0}}).at("token").get<GpuToken>();
  // Usage 0x200 is WebGPU's query resolve bit, which the destination of a resolve must have.
  const GpuToken resolve = f.buffer(1024, 0x200);
  // Each call records into a new encoder, so a refused resolve does not affect the next check.
  const auto resolved = [&](GpuToken set, uint64_t count, uint64_t offset) {
    return f.error_of(f.command(f.encoder(), "resolveQuerySet",
                                {{"query", set}, {"first", 0}, {"count", count}, {"buffer", resolve}, {"offset", offset}}));
  };
  EXPECT_EQ(resolved(empty, 0, 0), "") << "nothing to resolve, and no native set needed";
  // One query at offset 128 would fit in the 1024 bytes. The offset is what is wrong, as WebGPU
  // requires a multiple of 256.
  EXPECT_EQ(resolved(full.at("token").get<GpuToken>(), 1, 128), "invalid query resolve range, buffer usage or offset");
  // Asks for one query more than the set of 4096 holds.
  EXPECT_EQ(resolved(full.at("token").get<GpuToken>(), 4097, 0), "invalid query resolve range, buffer usage or offset");

  EXPECT_EQ(f.command(full.at("token").get<GpuToken>(), "query:destroy").dump(), R"({"ok":true})");
  // Left: the resolve buffer and the one recorded (successful) resolve.
  EXPECT_EQ(f.in_use(gpu::BudgetCounter::GpuMemory), 1024u + 256u) << "the set's bytes went with it";
  // Destroying a set again succeeds and changes nothing, but using it afterwards is an error, as
  // the next check shows.
  EXPECT_EQ(f.command(full.at("token").get<GpuToken>(), "query:destroy").dump(), R"({"ok":true})");
  EXPECT_EQ(resolved(full.at("token").get<GpuToken>(), 1, 0), "render object is finished, destroyed, or invalid");
}

TEST(WebGpuBundleTest, BundlesKeepOnlyTheirCommandsAndTheirDrawsCountInThePass) {
  CommandFixture f;
  // The next token is remembered to show that a type error uses none up, while the missing format
  // list below fails and still answers with a token.
  const GpuToken next = f.host.next_token;
  EXPECT_EQ(f.command(f.device, "bundle:create", {{"colorFormats", {"bogus"}}}).dump(),
            R"({"typeError":true,"error":"invalid color format"})");
  EXPECT_EQ(f.host.next_token, next) << "a type error makes nothing";
  const Json none = f.command(f.device, "bundle:create");
  EXPECT_EQ(none.dump(), R"({"ok":false,"token":)" + none.at("token").dump() +
                             R"(,"label":"","error":"colorFormats required"})");

  // The null in the format list stands for an unused colour slot and is accepted, as it is in a
  // pass.
  const auto bundle_encoder = [&] {
    const Json made = f.command(f.device, "bundle:create", {{"colorFormats", {"rgba8unorm", nullptr}}});
    EXPECT_EQ(made.at("ok"), true) << made.dump();
    return made.at("token").get<GpuToken>();
  };
  // The viewport belongs to the pass, not to a bundle. Refusing it also ends the bundle encoder,
  // which is why finishing it fails next.
  const GpuToken refused = bundle_encoder();
  EXPECT_EQ(f.error_of(f.command(refused, "draw:setViewport", {{"values", {0, 0, 1, 1, 0, 1}}})),
            "command is not valid in a render bundle");
  EXPECT_EQ(f.error_of(f.command(refused, "bundle:finish")), "render object is finished, destroyed, or invalid");
  EXPECT_EQ(f.error_of(f.command(bundle_encoder(), "draw:popDebugGroup")), "empty bundle debug stack");

  const GpuToken drawing = bundle_encoder();
  const Json draw{{"count", 3}, {"instances", 1}, {"first", 0}, {"firstInstance", 0}};
  // Two draws are recorded here, and the bundle carries that count with it into a pass.
  ASSERT_EQ(f.command(drawing, "draw:draw", draw).at("ok"), true);
  ASSERT_EQ(f.command(drawing, "draw:draw", draw).at("ok"), true);
  const Json bundle = f.command(drawing, "bundle:finish", {{"label", "b"}});
  ASSERT_EQ(bundle.at("ok"), true) << bundle.dump();
  EXPECT_EQ(f.error_of(f.command(drawing, "draw:draw", draw)), "render object is finished, destroyed, or invalid")
      << "a finished encoder records no more";

  const GpuToken target = f.view(f.texture());
  GpuToken encoder = kInvalidGpuToken;
  // With a limit of 3, running the two-draw bundle once brings the count to 2. A second run would
  // make it 4 and is refused, so the limit covers draws inside bundles and not the number of
  // bundles.
  const GpuToken pass = f.pass(encoder, {{"colors", {f.color(target)}}, {"maxDrawCount", 3}}).at("token").get<GpuToken>();
  EXPECT_EQ(f.command(pass, "draw:executeBundles", {{"bundles", {bundle.at("token")}}}).at("ok"), true);
  EXPECT_EQ(f.error_of(f.command(pass, "draw:executeBundles", {{"bundles", {bundle.at("token")}}})),
            "render pass exceeds maxDrawCount");
  GpuToken second = kInvalidGpuToken;
  const GpuToken other = f.pass(second, {{"colors", {f.color(target)}}}).at("token").get<GpuToken>();
  // The token names a bundle encoder and not a finished bundle, so it is refused by type.
  EXPECT_EQ(f.error_of(f.command(other, "draw:executeBundles", {{"bundles", {refused}}})),
            "render object has wrong device or type");
}

// ---------------------------------------------------------------------------------------------------------------
// Render pipeline requests

TEST(WebGpuRenderPipelineTest, NamesAreCheckedInTheOrderTheRequestIsRead) {
  CommandFixture f;
  // Where a request has two bad names, the answer shows which is read first: topology before
  // cullMode although the text has them the other way round, and the colour blend before the alpha
  // blend. A wrong name is a type error, but a layout that cannot be used answers ok false. Names
  // are case-sensitive, so "Instance" is refused.
  const struct {
    const char* request;
    const char* answer;
  } cases[] = {
      {R"({"vertex":{"buffers":[null,{"stepMode":"Instance"}]}})",
       R"({"result":"type-error","error":"invalid enum value \"Instance\" for stepMode"})"},
      {R"({"vertex":{"buffers":[{"attributes":[{"offset":0}]}]}})",
       R"({"result":"type-error","error":"invalid GPUVertexFormat \"\""})"},
      {R"({"fragment":{"targets":[null,{"format":"bogus"}]}})",
       R"({"result":"type-error","error":"invalid GPUTextureFormat \"bogus\""})"},
      {R"({"fragment":{"targets":[{"format":"rgba8unorm","blend":{"color":{"srcFactor":"x"},"alpha":{"operation":"y"}}}]}})",
       R"({"result":"type-error","error":"invalid enum value \"x\" for srcFactor"})"},
      {R"({"primitive":{"cullMode":"sideways","topology":"loops"}})",
       R"({"result":"type-error","error":"invalid enum value \"loops\" for topology"})"},
      {R"({"depthStencil":{"format":"depth24plus","stencilBack":{"passOp":"bump"}}})",
       R"({"result":"type-error","error":"invalid enum value \"bump\" for passOp"})"},
      {R"({"depthStencil":{}})", R"({"result":"type-error","error":"invalid GPUTextureFormat \"\""})"},
      {R"({"layout":"Auto"})", R"({"ok":false,"error":"invalid or cross-device pipeline layout"})"},
      {R"({"layout":-1})", R"({"ok":false,"error":"invalid or cross-device pipeline layout"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(create_render_pipeline(f.host, f.device, c.request).dump(), c.answer) << c.request;
  // Empty names take their defaults; without a vertex module nothing is made, which the creation reports.
  const Json made = create_render_pipeline(
      f.host, f.device, R"({"vertex":{"buffers":[{"stepMode":""}]},"primitive":{"cullMode":""},"multisample":null})");
  // The request passes the name checks, so the failure comes from the creation step, which marks
  // it with the result "invalid" and not with a type error.
  EXPECT_EQ(made.at("result"), "invalid") << made.dump();
  EXPECT_EQ(made.at("error"), kNoNativeObjectMessage);
  // Text that is not JSON reads as an empty request and ends at the same missing native object.
  EXPECT_EQ(create_render_pipeline(f.host, f.device, "x").at("error"), kNoNativeObjectMessage);
}

}  // namespace
}  // namespace morva::js
