// WebGPU canvas contexts on a host whose logical device only counts: configuration checks, the current texture's
// lifetime (one per task, a new one after expiry or a resize) and the answers of every operation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-js/webgpu/state/asynchronous.h"
#include "morva-js/webgpu/state/canvas.h"
#include "morva-js/webgpu/state/canvas_composition.h"
#include "morva-js/webgpu/state/custody.h"
#include "morva-js/webgpu/state/devices.h"
#include "morva-js/webgpu/state/textures.h"

namespace morva::js {
namespace {

using base::json::Json;

// Drives the canvas context operations on a hand-built host, without a script engine or a native
// GPU device. The constructor requests an adapter and then a device; tests then send an action
// name, a snapshot of the canvas element and a configuration, and compare the JSON answers. State
// lives in host.canvases, keyed by the snapshot's id, and a texture can be acquired once the
// canvas is configured. The later tests place hand-made pending frames in a context's two slots
// and then advance, compose or poll, so that each test decides when the GPU work is done.
struct CanvasFixture {
  // Declared before the host, so on destruction the host and its logical device go before the
  // fixture lets go of the governance.
  std::shared_ptr<gpu::GpuGovernance> governance = gpu::GpuGovernance::create(gpu::GpuPolicy::standard());
  WebGpuHost host;
  GpuToken device = kInvalidGpuToken;
  // Canvas ids in the order the host announced them. Tests clear the list to observe one step on
  // its own.
  std::vector<std::string> notified;

  // Passing false leaves the logical device unset while the adapter and device requests still go
  // through, so a canvas can be configured for a device that has nothing native behind it.
  explicit CanvasFixture(bool with_logical_device = true) {
    gpu::AdapterDescription adapter;
    adapter.vendor = "test";
    const auto rows = webgpu::webgpu_limit_rows();
    // The adapter offers WebGPU's default limits, and the size checks depend on them:
    // maxTextureDimension2D defaults to 8192, so a canvas 8193 high is refused.
    for (std::size_t i = 0; i < rows.size(); ++i) adapter.limits[i] = rows[i].default_value;
    host.adapter = adapter;
    if (with_logical_device) host.logical_device = gpu::LogicalDevice::create_without_device(governance);
    // The adapter's token comes back as a double and has to be cast before the device request can
    // name it.
    const base::Result<double> token = request_adapter(host, "{}");
    device = request_device(host, static_cast<GpuToken>(*token), "{}").at("device").get<GpuToken>();
    // The callback captures this, so a fixture must stay where it was built; a copy would still
    // report into the original's list.
    host.canvas_changed = [this](const std::string& canvas) { notified.push_back(canvas); };
  }
  // Static because it serves as a default argument of the member functions below, where this is
  // not available.
  static Json snapshot(std::uint64_t width = 64, std::uint64_t height = 32, std::uint64_t revision = 0,
                       std::string_view mode = "webgpu") {
    return Json{{"id", "7"}, {"width", width}, {"height", height}, {"revision", revision}, {"mode", mode}};
  }
  // The default usage, 16, is the render attachment bit of WebGPU's texture usage flags. The
  // device token comes from the fixture, so a configuration belongs to the fixture that made it.
  Json configuration(std::string_view format = "rgba8unorm", std::uint32_t usage = 16,
                     std::vector<std::string> views = {}) const {
    return Json{{"alphaMode", "opaque"}, {"colorSpace", "srgb"}, {"device", device},
                {"format", format},      {"usage", usage},       {"viewFormats", views}};
  }
  Json run(std::string_view action, const Json& snap = snapshot(), const Json& config = Json()) {
    return canvas_context_operation(host, action, snap, config);
  }
  Json configure(const Json& config, const Json& snap = snapshot()) { return run("configure", snap, config); }
  // A token that no longer resolves gives false. A true result therefore says two things: the
  // texture record still exists, and it is marked destroyed.
  bool texture_destroyed(const Json& record) {
    const TextureRecord* texture = resolve_record<TextureRecord>(host, record.at("token").get<GpuToken>());
    return texture != nullptr && texture->destroyed;
  }
};

// A refusal that names an exception, in contrast to failure below, which answers ok false and
// names none.
Json type_error(std::string_view message) { return Json{{"exception", "TypeError"}, {"error", message}}; }
Json failure(std::string_view message) { return Json{{"ok", false}, {"error", message}}; }

TEST(WebGpuCanvasTest, ConfigureRefusesBadConfigurationsOutrightAndChangesNothing) {
  CanvasFixture f;
  // The rows also pin the order of the checks: bc1-rgba-unorm is reported for its missing feature
  // before its unsuitability for a canvas matters. Usage 48 is 16 plus 32, the second being the
  // refused transient bit.
  const struct {
    Json configuration;
    std::string message;
  } cases[] = {
      {Json{{"format", "rgba8unorm"}}, "GPUDevice required"},
      {Json{{"device", 999}, {"format", "rgba8unorm"}}, "configuration requires a GPUDevice from this realm"},
      {f.configuration("bogus"), "invalid GPUTextureFormat"},
      {f.configuration("bc1-rgba-unorm"), "texture format requires a feature not enabled on this device"},
      {f.configuration("rgba8unorm", 16, {"bogus"}), "invalid GPUTextureFormat"},
      {f.configuration("rgba8unorm-srgb"), "unsupported canvas context format"},
      {f.configuration("r8unorm"), "unsupported canvas context format"},
      {f.configuration("rgba8unorm", 48), "TRANSIENT_ATTACHMENT is not permitted on canvas textures"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(f.configure(c.configuration), type_error(c.message)) << c.configuration.dump();
    // Reading the configuration back gives null, so the refused one was not stored. The rows share
    // one fixture, and a leftover from one would show up in the next.
    EXPECT_TRUE(f.run("configuration").is_null()) << c.configuration.dump();
  }
  // Even a refused configure says the canvas's picture may have changed.
  EXPECT_EQ(f.notified.size(), std::size(cases));
}

TEST(WebGpuCanvasTest, DeviceDependentProblemsConfigureTheCanvasButFailEveryAcquire) {
  // Each row has one fault: a zero width, a height one past the limit, no usage bits, 0x18 (render
  // attachment 0x10 plus storage binding 0x08), or a view format that differs from the canvas's by
  // more than srgb encoding.
  const struct {
    Json snapshot;
    std::string format;
    std::uint32_t usage;
    std::vector<std::string> views;
    std::string message;
  } cases[] = {
      {CanvasFixture::snapshot(0), "rgba8unorm", 16, {}, "canvas texture size is zero or exceeds maxTextureDimension2D"},
      {CanvasFixture::snapshot(64, 8193), "rgba8unorm", 16, {},
       "canvas texture size is zero or exceeds maxTextureDimension2D"},
      {CanvasFixture::snapshot(), "rgba8unorm", 0, {},
       "canvas usage is empty, unknown, or unsupported by the format/device features"},
      // Storage binding on bgra8unorm needs a feature the device lacks.
      {CanvasFixture::snapshot(), "bgra8unorm", 0x18, {},
       "canvas usage is empty, unknown, or unsupported by the format/device features"},
      {CanvasFixture::snapshot(), "rgba8unorm", 16, {"bgra8unorm"},
       "canvas view format is not compatible with its texture format"},
  };
  for (const auto& c : cases) {
    // A fresh fixture for each row, because these configurations are kept despite the failure and
    // would carry over.
    CanvasFixture f;
    const Json config = f.configuration(c.format, c.usage, c.views);
    // The answer names no exception, and the next check finds the configuration stored. The
    // problem then resurfaces at acquire, as a texture record with result "invalid" and the same
    // message.
    EXPECT_EQ(f.configure(config, c.snapshot), failure(c.message)) << c.message;
    EXPECT_EQ(f.run("configuration", c.snapshot), config);
    const Json texture = f.run("acquire", c.snapshot);
    EXPECT_EQ(texture.at("result"), "invalid") << c.message;
    EXPECT_EQ(texture.at("error"), c.message);
    EXPECT_EQ(texture.at("real"), false);
  }
}

TEST(WebGpuCanvasTest, SrgbViewsOfTheCanvasFormatAreAccepted) {
  CanvasFixture f;
  EXPECT_EQ(f.configure(f.configuration("rgba8unorm", 16, {"rgba8unorm-srgb"})), (Json{{"ok", true}}));
  // 0x1F minus 0x08 is 0x17: the copy, texture binding and render attachment bits without storage
  // binding.
  EXPECT_EQ(f.configure(f.configuration("rgba16float", 0x1F - 0x08)), (Json{{"ok", true}}));
}

TEST(WebGpuCanvasTest, ACanvasWithoutANativeDeviceCannotHaveATexture) {
  CanvasFixture f(false);
  EXPECT_EQ(f.configure(f.configuration()), failure("canvas texture requires a native GPU device"));
}

TEST(WebGpuCanvasTest, TheCurrentTextureLastsUntilTheTaskEnds) {
  CanvasFixture f;
  // Usage 17 is render attachment (16) plus copy source (1).
  ASSERT_EQ(f.configure(f.configuration("bgra8unorm", 17)), (Json{{"ok", true}}));
  const Json first = f.run("acquire");
  EXPECT_EQ(first.at("result"), "ok");
  EXPECT_EQ(first.at("width"), 64);
  EXPECT_EQ(first.at("height"), 32);
  EXPECT_EQ(first.at("format"), "bgra8unorm");
  EXPECT_EQ(first.at("usage"), 17);
  EXPECT_EQ(first.at("real"), true);
  // Within one task a second acquire returns the identical record, token included.
  EXPECT_EQ(f.run("acquire"), first);

  // Stands for the end of the task. It covers the canvases as a whole, so it needs no snapshot.
  EXPECT_EQ(f.run("expire-all", Json()), (Json{{"ok", true}}));
  EXPECT_TRUE(f.texture_destroyed(first));
  const Json second = f.run("acquire");
  EXPECT_NE(second.at("token"), first.at("token"));
  // Two textures and one repeated acquire leave the revision at 2, not 3: handing out the same
  // texture again does not count as a new picture.
  EXPECT_EQ(f.host.canvases.at("7").revision, 2u);
}

TEST(WebGpuCanvasTest, AWriteIntoTheCurrentTextureChangesTheCanvasPicture) {
  CanvasFixture f;
  // Usage 18 adds copy destination (2) to render attachment, which the write into the texture
  // below needs.
  ASSERT_EQ(f.configure(f.configuration("rgba8unorm", 18)), (Json{{"ok", true}}));
  const Json texture = f.run("acquire");
  // An ordinary texture on the same device, as the control: writing into it must leave the
  // canvas's revision and notifications alone.
  const Json other = create_texture(
      f.host, f.device, Json{{"format", "rgba8unorm"}, {"width", 1}, {"height", 1}, {"usage", 2}}.dump());
  ASSERT_EQ(f.host.canvases.at("7").revision, 1u);
  f.notified.clear();
  // Relies on request_device handing out the queue's token directly after the device's.
  const GpuToken queue = f.device + 1;
  const auto write = [&](const Json& target) {
    const Json meta{{"queue", queue}, {"texture", target.at("token")}, {"size", {1, 1, 1}}, {"bytesPerRow", 256}};
    return write_texture(f.host, meta.dump(), std::vector<std::uint8_t>(4, 0xFF));
  };
  EXPECT_EQ(write(other).value("ok", false), true);
  EXPECT_EQ(f.host.canvases.at("7").revision, 1u);
  EXPECT_TRUE(f.notified.empty());
  EXPECT_EQ(write(texture).value("ok", false), true);
  EXPECT_EQ(f.host.canvases.at("7").revision, 2u);
  EXPECT_EQ(f.notified, std::vector<std::string>{"7"});
}

TEST(WebGpuCanvasTest, AResizedCanvasGetsATextureOfItsNewSize) {
  CanvasFixture f;
  ASSERT_EQ(f.configure(f.configuration()), (Json{{"ok", true}}));
  const Json before = f.run("acquire");
  // A weak reference to the context's liveness marker. It expires when the context replaces or
  // drops the marker, which tells a holder that what it saw of the context is out of date.
  const std::weak_ptr<int> marker = f.host.canvases.at("7").liveness;
  f.notified.clear();

  // The width goes from 64 to 128. Sync alone destroys the old texture, without waiting for the
  // next acquire.
  EXPECT_EQ(f.run("sync", CanvasFixture::snapshot(128)), (Json{{"ok", true}}));
  EXPECT_TRUE(f.texture_destroyed(before));
  EXPECT_TRUE(marker.expired());
  EXPECT_EQ(f.notified, std::vector<std::string>{"7"});
  EXPECT_EQ(f.run("acquire", CanvasFixture::snapshot(128)).at("width"), 128);

  // A new revision of the element (its content was replaced) expires the texture too; an unchanged snapshot not.
  const Json current = f.run("acquire", CanvasFixture::snapshot(128));
  EXPECT_EQ(f.run("acquire", CanvasFixture::snapshot(128)), current);
  // The size is unchanged and the element's revision goes from 0 to 1, which is enough for a new
  // token.
  EXPECT_NE(f.run("acquire", CanvasFixture::snapshot(128, 32, 1)).at("token"), current.at("token"));
}

TEST(WebGpuCanvasTest, OperationsAnswerForTheCanvasTheyFind) {
  CanvasFixture f;
  const Json unavailable{{"exception", "InvalidStateError"}, {"error", "canvas context is unavailable"}};
  const Json not_configured{{"exception", "InvalidStateError"}, {"error", "GPUCanvasContext is not configured"}};
  for (const char* action : {"configure", "unconfigure", "sync", "acquire", "configuration"}) {
    EXPECT_EQ(f.run(action, CanvasFixture::snapshot(64, 32, 0, "2d"), f.configuration()), unavailable) << action;
    // A snapshot without id, size or revision gets the same answer as one for a 2d canvas.
    EXPECT_EQ(f.run(action, Json{{"mode", "webgpu"}}, f.configuration()), unavailable) << action;
  }
  EXPECT_EQ(f.run("expire-all", CanvasFixture::snapshot(64, 32, 0, "2d")), (Json{{"ok", true}}));

  EXPECT_TRUE(f.run("configuration").is_null());
  EXPECT_EQ(f.run("acquire"), not_configured);
  // The configuration check comes before the action is recognised, so an unknown action reports
  // "not configured" here and "invalid canvas operation" once a configuration exists.
  EXPECT_EQ(f.run("present"), not_configured);
  ASSERT_EQ(f.configure(f.configuration()), (Json{{"ok", true}}));
  EXPECT_EQ(f.run("present"), type_error("invalid canvas operation"));

  const Json texture = f.run("acquire");
  EXPECT_EQ(f.run("unconfigure"), (Json{{"ok", true}}));
  EXPECT_TRUE(f.texture_destroyed(texture));
  EXPECT_EQ(f.run("acquire"), not_configured);
}

TEST(WebGpuCanvasTest, DisposeDestroysEveryCurrentTextureAndForgetsTheCanvases) {
  CanvasFixture f;
  ASSERT_EQ(f.configure(f.configuration()), (Json{{"ok", true}}));
  // The second snapshot differs in its id alone, which is enough to make it a separate canvas.
  Json other = CanvasFixture::snapshot();
  other["id"] = "8";
  ASSERT_EQ(f.configure(f.configuration(), other), (Json{{"ok", true}}));
  const Json a = f.run("acquire");
  const Json b = f.run("acquire", other);
  EXPECT_EQ(f.run("dispose", Json()), (Json{{"ok", true}}));
  // The texture records still resolve after dispose, marked destroyed, although the canvases that
  // owned them are gone.
  EXPECT_TRUE(f.texture_destroyed(a));
  EXPECT_TRUE(f.texture_destroyed(b));
  EXPECT_TRUE(f.host.canvases.empty());
}

}  // namespace
}  // namespace morva::js

// Composition on the same counting host: frames settled by hand-made checks and signals, and the slot choice.
namespace morva::js {
namespace {

// Adds direct access to the context and the logical device, and a way to plant frames that did not
// come from a composition. The context is looked up by id and throws if the canvas was not
// configured, so configure_and_acquire has to run first.
struct FrameFixture : CanvasFixture {
  GpuCanvasContext& context() { return host.canvases.at("7"); }
  gpu::LogicalDevice& logical() { return *host.logical_device; }
  // A pending frame in `slot` whose error checks have answered, with its own frame texture; the signal's sender
  // is handed back so that the test decides when the GPU is done.
  gpu::CompletionSender pend(std::size_t slot, std::uint64_t sequence, bool produced = true,
                             std::vector<gpu::CapturedError> errors = {}) {
    CanvasFrame& frame = context().frames[slot];
    if (!frame.native_present) {
      // Made for the canvas's device, as a composition makes it.
      logical().table().open_capture(device);
      // The insert sits between open_capture and close_capture so that the texture is booked to
      // the page's device and goes when that device is destroyed. A slot that already has a
      // texture keeps it.
      frame.native_handle = logical().table().insert(gpu::CanvasTexture{}, 0);
      logical().table().close_capture();
      frame.native_present = true;
    }
    // Orders the frames: a higher sequence is a newer picture, whichever slot it is in.
    frame.sequence = sequence;
    auto [sender, receiver] = base::channel<gpu::CompletionMessage>();
    PendingCanvasFrame pending;
    pending.produced = produced;
    // A frame without an image gets no receiver, since there is no GPU work to wait for.
    if (produced) pending.signal = std::move(receiver);
    pending.checks = gpu::end_capture_deferred(logical(), {});
    pending.errors = std::move(errors);
    frame.pending = std::move(pending);
    // A structured binding is not moved implicitly on return, hence the explicit move.
    return std::move(sender);
  }
  // A failed ASSERT returns from this helper and not from the test that called it, and it requires
  // the helper to return void.
  void configure_and_acquire() {
    ASSERT_EQ(configure(configuration()), (Json{{"ok", true}}));
    ASSERT_EQ(run("acquire").at("real"), true);
  }
};

TEST(WebGpuCanvasFramesTest, AFrameSettlesOnlyOnceItsChecksAndItsSignalAreIn) {
  const struct {
    const char* name;
    bool produced;
    std::vector<gpu::CapturedError> errors;
    std::optional<gpu::CompletionMessage> signal;
    bool shown;
    std::vector<gpu::CapturedError> reported;
  } cases[] = {
      {"completed", true, {}, gpu::CompletionCompleted{}, true, {}},
      {"still running", true, {}, std::nullopt, false, {}},
      {"refused", true, {{"GPU resource budget exhausted (textures)", "out-of-memory"}}, std::nullopt, false,
       {{"GPU resource budget exhausted (textures)", "out-of-memory"}}},
      {"no image", false, {}, std::nullopt, false, {{"canvas capture produced no image", "internal"}}},
      {"failed work", true, {}, gpu::CompletionFailed{"device went away"}, false, {{"device went away", "internal"}}},
  };
  for (const auto& c : cases) {
    FrameFixture f;
    f.configure_and_acquire();
    gpu::CompletionSender sender = f.pend(0, 1, c.produced, c.errors);
    if (c.signal) (void)sender.send(*c.signal);
    // The handle is read before advancing, because a failed frame gives up its texture and the
    // slot no longer has it.
    const gpu::ResourceHandle texture = f.context().frames[0].native_handle;
    const AdvancedCanvasFrames advanced = advance_canvas_frames(f.context(), &f.logical());
    EXPECT_EQ(advanced.presented_changed, c.shown) << c.name;
    EXPECT_EQ(advanced.errors, c.reported) << c.name;
    EXPECT_EQ(f.context().presented, c.shown ? std::optional<std::size_t>(0) : std::nullopt) << c.name;
    // A frame settles when its signal has arrived or an error is known. "Still running" is the one
    // row with neither, so it alone stays pending.
    const bool settled = c.signal || !c.reported.empty();
    EXPECT_EQ(f.context().frames[0].pending.has_value(), !settled) << c.name;
    // A failed frame's texture goes; a completed or running one keeps it.
    EXPECT_EQ(f.logical().table().get<gpu::CanvasTexture>(texture) != nullptr, c.reported.empty()) << c.name;
    EXPECT_EQ(f.context().frames[0].native_present, c.reported.empty()) << c.name;
  }
}

TEST(WebGpuCanvasFramesTest, AnOlderFrameNeverReplacesANewerOneOnShow) {
  FrameFixture f;
  f.configure_and_acquire();
  // The frames finish in reverse order: slot 1 with sequence 2 first, then slot 0 with sequence 1.
  // The late one is settled and its slot freed, but slot 1 stays on show.
  gpu::CompletionSender older = f.pend(0, 1);
  gpu::CompletionSender newer = f.pend(1, 2);
  (void)newer.send(gpu::CompletionCompleted{});
  EXPECT_TRUE(advance_canvas_frames(f.context(), &f.logical()).presented_changed);
  EXPECT_EQ(f.context().presented, 1u);
  (void)older.send(gpu::CompletionCompleted{});
  EXPECT_FALSE(advance_canvas_frames(f.context(), &f.logical()).presented_changed);
  EXPECT_EQ(f.context().presented, 1u);
  EXPECT_FALSE(f.context().frames[0].pending) << "the older frame settled, idle";
}

TEST(WebGpuCanvasFramesTest, WithBothSlotsPendingACompositionIsSkippedAndCounted) {
  FrameFixture f;
  f.configure_and_acquire();
  (void)f.pend(0, 1);
  (void)f.pend(1, 2);
  // Set by hand, because planted frames bypass the composition that would have counted them.
  f.context().composed_count = 2;
  compose_canvas(f.host, "7");
  EXPECT_EQ(f.context().skipped_count, 1u);
  EXPECT_EQ(f.context().composed_count, 2u);
  // The same picture is not composed again, so not skipped again either.
  compose_canvas(f.host, "7");
  EXPECT_EQ(f.context().skipped_count, 1u);
  EXPECT_TRUE(has_pending_gpu_work(f.host));
}

TEST(WebGpuCanvasFramesTest, ACompositionThatDrewNothingIsReportedToThePageDevice) {
  FrameFixture f;
  f.configure_and_acquire();
  f.notified.clear();
  // The counting device draws nothing: the frame fails when it is settled, and the poll reports it.
  EXPECT_EQ(f.run("expire-all", Json()), (Json{{"ok", true}}));
  // Expiring the texture composes its picture first, so a frame is already pending in slot 0 when
  // the texture goes.
  EXPECT_EQ(f.context().composed_count, 1u);
  ASSERT_TRUE(f.context().frames[0].pending);
  const Json records = poll_completions(f.host);
  const Json expected{{"device", f.device},
                      {"canvasError", {{"kind", "internal"}, {"message", "canvas capture produced no image"}}}};
  EXPECT_EQ(records, Json::array({expected}));
  EXPECT_FALSE(f.context().frames[0].pending);
  EXPECT_FALSE(has_pending_gpu_work(f.host));
  EXPECT_TRUE(f.notified.empty()) << "no frame is shown, so no canvas changed";
  // With the texture expired there is nothing left to compose.
  compose_canvas(f.host, "7");
  EXPECT_EQ(f.context().composed_count, 1u);
}

TEST(WebGpuCanvasFramesTest, ADestroyedDeviceLeavesItsCanvasTheFrameItShowed) {
  FrameFixture f;
  f.configure_and_acquire();
  (void)f.pend(0, 1).send(gpu::CompletionCompleted{});
  (void)f.pend(1, 2);
  const gpu::ResourceHandle shown = f.context().frames[0].native_handle;
  const std::weak_ptr<int> marker = f.context().liveness;
  const gpu::ResourceHandle other = f.context().frames[1].native_handle;
  f.notified.clear();
  // Slot 0's completion has been sent but nothing has advanced the frames yet, so destroying the
  // device has to settle them itself to find out which one to retain.
  EXPECT_TRUE(destroy_device(f.host, f.device));
  EXPECT_EQ(f.notified, std::vector<std::string>{"7"});
  // The texture moves from its frame slot to retained_texture, so the canvas keeps its last
  // picture after the frames are reset.
  EXPECT_EQ(f.context().retained_texture, std::optional(shown));
  EXPECT_TRUE(marker.expired()) << "the frames were reset";
  // The device's objects went with it, the shown frame's texture excepted.
  EXPECT_NE(f.logical().table().get<gpu::CanvasTexture>(shown), nullptr);
  EXPECT_EQ(f.logical().table().get<gpu::CanvasTexture>(other), nullptr);
  EXPECT_FALSE(f.context().frames[1].native_present);
  // Unconfiguring lets the retained texture go.
  EXPECT_EQ(f.run("unconfigure"), (Json{{"ok", true}}));
  EXPECT_EQ(f.logical().table().get<gpu::CanvasTexture>(shown), nullptr);
}

}  // namespace
}  // namespace morva::js
