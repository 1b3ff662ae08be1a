// Stand-ins for the window, the frame renderer, the scene handler and a page's script runtime, so that the
// runner's handlers run without a display or a GPU.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morva-scene/window/runner/runner_state.h"

namespace morva::scene::testing {

struct FakeWindowState {
  uint32_t width = 800;
  uint32_t height = 600;
  bool minimized = false;
  bool maximized = false;
  int redraw_requests = 0;
  std::vector<Rect> ime_areas;
  int reveals = 0;
};

class FakeWindow final : public RunnerWindow {
 public:
  explicit FakeWindow(std::shared_ptr<FakeWindowState> state) : state_(std::move(state)) {}
  std::pair<uint32_t, uint32_t> physical_size() const override { return {state_->width, state_->height}; }
  double scale_factor() const override { return 1.0; }
  bool is_minimized() const override { return state_->minimized; }
  bool is_maximized() const override { return state_->maximized; }
  void request_redraw() override { ++state_->redraw_requests; }
  RefreshRate refresh_rate() const override { return {}; }
  void set_ime_cursor_area(const Rect& area) override { state_->ime_areas.push_back(area); }
  void reveal() override { ++state_->reveals; }

 private:
  std::shared_ptr<FakeWindowState> state_;
};

struct FakeRendererState {
  int frames = 0;
  // Failures handed out before frames succeed again.
  std::vector<FrameError> failures;
  std::vector<std::pair<uint32_t, uint32_t>> configured;
  // What a grab of the last frame gives (a failure when unset), and how many grabs there were.
  std::optional<RgbaImage> last_frame;
  int grabs = 0;
  // False while the GPU is still coming up.
  bool ready = true;
  // Sees each frame that succeeds, before it counts.
  std::function<void(const FrameRequest&)> on_frame;
  // What a warm-up does: waits until `warm_up_released` is ready (when it is valid), then fails with
  // `warm_up_failure` (when set); and how many warm-ups there were.
  std::shared_future<void> warm_up_released;
  std::optional<std::string> warm_up_failure;
  int warm_ups = 0;
};

class FakeRenderer final : public FrameRenderer {
 public:
  explicit FakeRenderer(std::shared_ptr<FakeRendererState> state) : state_(std::move(state)) {}
  std::expected<FrameSummary, FrameError> render_frame(const FrameRequest& request) override {
    if (!state_->failures.empty()) {
      FrameError error = state_->failures.front();
      state_->failures.erase(state_->failures.begin());
      return std::unexpected(error);
    }
    if (state_->on_frame) state_->on_frame(request);
    ++state_->frames;
    return FrameSummary{};
  }
  void configure_surface(uint32_t width, uint32_t height) override { state_->configured.emplace_back(width, height); }
  std::expected<RgbaImage, std::string> grab_last_frame_rgba(const CropRequest&) override {
    ++state_->grabs;
    if (state_->last_frame) return *state_->last_frame;
    return std::unexpected(std::string("no frame"));
  }
  WGPUAdapter adapter() const override { return nullptr; }
  bool ready() override { return state_->ready; }
  base::Result<void> warm_up() override {
    if (state_->warm_up_released.valid()) state_->warm_up_released.wait();
    ++state_->warm_ups;
    if (state_->warm_up_failure) return base::fail(*state_->warm_up_failure);
    return {};
  }

 private:
  std::shared_ptr<FakeRendererState> state_;
};

struct FakeHandlerState {
  // What `handle_event` answers, and what it does besides.
  SceneOutput next_output{.pass_on = true};
  bool take_keyboard_focus = false;
  bool keyboard_focus = false;
  std::optional<Rect> ime_area;
  std::shared_ptr<NativeMenuHost> menu_host;
  std::vector<SceneEvent> events;
  // Run with each event and the host it came with, before the answer.
  std::function<void(const SceneEvent&, RuntimeHost&)> on_event;
  int shell_state_calls = 0;
  std::vector<HostNotification> notifications;
  std::vector<std::pair<uint32_t, uint32_t>> resizes;
  // Whether the handler reads the page's element snapshot, and the snapshot its last event's host gave.
  bool reads_page_snapshot = false;
  std::optional<PageSnapshot> seen_snapshot;
};

class FakeSceneHandler final : public SceneHandler {
 public:
  explicit FakeSceneHandler(std::shared_ptr<FakeHandlerState> state) : state_(std::move(state)) {}
  ZoneLayout zone_layout() const override {
    return ZoneLayout{Rect{0, 0, static_cast<float>(width_), static_cast<float>(height_)}};
  }
  SceneOutput handle_event(const SceneEvent& event, RuntimeHost& host) override {
    state_->events.push_back(event);
    if (state_->on_event) state_->on_event(event, host);
    state_->seen_snapshot = host.page_snapshot() ? std::optional(*host.page_snapshot()) : std::nullopt;
    if (state_->take_keyboard_focus) state_->keyboard_focus = true;
    return state_->next_output;
  }
  bool has_keyboard_focus() const override { return state_->keyboard_focus; }
  bool reads_page_snapshot() const override { return state_->reads_page_snapshot; }
  std::optional<Rect> ime_cursor_area() const override { return state_->ime_area; }
  std::shared_ptr<NativeMenuHost> native_menu_host() override { return state_->menu_host; }
  // The scene's own zones changed the page's rectangle (the next viewport answer reads it).
  void set_viewport_size(uint32_t width, uint32_t height) {
    width_ = width;
    height_ = height;
  }
  SceneOutput apply_shell_state(const ShellStateSnapshot&) override {
    ++state_->shell_state_calls;
    return {};
  }
  SceneOutput on_host_notification(const HostNotification& notification) override {
    state_->notifications.push_back(notification);
    return {};
  }
  void resize_surface(uint32_t width, uint32_t height) override {
    width_ = width;
    height_ = height;
    state_->resizes.emplace_back(width, height);
  }

 private:
  std::shared_ptr<FakeHandlerState> state_;
  uint32_t width_ = 800;
  uint32_t height_ = 600;
};

// Records what the runner asks of a page runtime, in order, into a shared journal.
class FakeRuntime final : public PageRuntimeDriver {
 public:
  FakeRuntime(std::string name, std::shared_ptr<std::vector<std::string>> journal)
      : name_(std::move(name)), journal_(std::move(journal)) {}

  size_t staged = 0;
  std::optional<uint32_t> focused;
  std::vector<uint32_t> frame_ids;

  size_t staged_script_count() const override { return staged; }
  void promote_deferred_tasks() override {}
  std::vector<ir::IrMutation> tick() override {
    note("tick");
    // A tick runs the staged scripts.
    staged = 0;
    return {};
  }
  const TickStats& last_tick_stats() const override { return stats_; }
  void raise_input_flush() override { note("input flush"); }
  bool tick_has_work() const override { return !hidden_; }
  void set_document_ready_state(const std::string& state) override { note("readyState=" + state); }
  void queue_event(const std::string& type, const std::string& target) override { note(type + "@" + target); }
  void queue_animation_event(const std::string& type, const std::string& target,
                             const std::string& name) override {
    note(type + "@" + target + ":" + name);
  }
  void queue_transition_event(const std::string& type, const std::string& target,
                              const std::string& property) override {
    note(type + "@" + target + ":" + property);
  }
  std::vector<ConsoleEntry> take_console() override { return {}; }
  bool has_deferred_message_tasks() const override { return false; }
  std::optional<std::chrono::steady_clock::time_point> next_wakeup_deadline() const override { return {}; }
  std::optional<uint32_t> focused_text_control_id() const override { return focused; }
  void set_page_visibility(bool visible) override { note(visible ? "visible" : "hidden"); }
  void set_viewport(double, double) override {}
  void dispatch_pagehide() override {
    if (hidden_) return;
    hidden_ = true;
    note("pagehide");
  }
  std::vector<uint32_t> inline_frame_ids() const override { return frame_ids; }

 private:
  void note(const std::string& what) { journal_->push_back(name_ + ":" + what); }
  std::string name_;
  std::shared_ptr<std::vector<std::string>> journal_;
  bool hidden_ = false;
  TickStats stats_;
};

// A runner over the fakes; the states stay reachable through the shared records.
struct FakeRunner {
  std::shared_ptr<FakeWindowState> window = std::make_shared<FakeWindowState>();
  std::shared_ptr<FakeRendererState> renderer = std::make_shared<FakeRendererState>();
  std::shared_ptr<FakeHandlerState> handler = std::make_shared<FakeHandlerState>();
  std::unique_ptr<RunnerState> state;
  // The navigation URLs of the form submissions handed to the submission worker, and whether its thread starts.
  std::shared_ptr<std::vector<std::string>> submitted = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<bool> submission_starts = std::make_shared<bool>(true);

  // With a text provider the runner lays out the pages it is given; `light` is its theme.
  explicit FakeRunner(PageDatabaseHandle database = nullptr,
                      std::shared_ptr<zog::draw::TextProvider> text_provider = nullptr, bool light = true) {
    RunnerParts parts;
    parts.spawn_form_submission = [submitted = submitted, starts = submission_starts](
                                      const FormSubmissionRequest&, const std::string& url,
                                      const base::Sender<PageLoadMessage>&) {
      if (*starts) submitted->push_back(url);
      return *starts;
    };
    parts.window = std::make_unique<FakeWindow>(window);
    parts.renderer = std::make_unique<FakeRenderer>(renderer);
    parts.scene_handler = std::make_unique<FakeSceneHandler>(handler);
    parts.database = std::move(database);
    parts.text_provider = std::move(text_provider);
    parts.light = light;
    state = std::make_unique<RunnerState>(std::move(parts));
  }
};

}  // namespace morva::scene::testing
