// Stage window/runner: the runner state every later window stage works on, and the records it holds.
// The window runner's state: everything of the window for the whole run, owned by the event loop on the UI thread.
// Dropping it is the orderly shutdown.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-base/channel.h"
#include "morva-base/locked.h"
#include "morva-ir/json_value.h"
#include "morva-scene/animation/frame_clock.h"
#include "morva-scene/database/page_database.h"
#include "morva-scene/input/page_geometry.h"
#include "morva-scene/input/window_input.h"
#include "morva-scene/page/transfer/cursor_icon.h"
#include "morva-scene/loader/iframe_loader.h"
#include "morva-scene/loader/web_font_requests.h"
#include "morva-scene/loader/web_fonts.h"
#include "morva-scene/page/tick/file_pick.h"
#include "morva-scene/page/sources/frame_sources.h"
#include "morva-scene/page/runtime/page.h"
#include "morva-scene/page/tick/http_callbacks.h"
#include "morva-web/runtime/commit/commit_node_sets.h"
#include "morva-web/runtime/commit/style_change.h"
#include "morva-scene/page/runtime/page_runtime.h"
#include "morva-scene/page/navigation/navigation_request.h"
#include "morva-scene/page/navigation/runtime_host.h"
#include "morva-scene/page/navigation/reload.h"
#include "morva-scene/loader/url_sources.h"
#include "morva-scene/paint/canvas3d_pass.h"
#include "morva-scene/window/snapshots/agent_requests.h"
#include "morva-scene/window/runner/canvas3d_hooks.h"
#include "morva-scene/window/loop/event_loop.h"
#include "morva-scene/window/loop/frame_pacing.h"
#include "morva-scene/window/frames/frame_renderer.h"
#include "morva-scene/window/runner/native_drag.h"
#include "morva-scene/window/runner/page_loads.h"
#include "morva-scene/window/runner/runner_script.h"
#include "morva-scene/window/frames/scene_handler.h"
#include "morva-scene/window/runner/window_preferences.h"
#include "platform/file_dialog/file_dialog.h"
#include "zog-draw/paint_color.h"

struct SDL_Window;
struct SDL_KeyboardEvent;
union SDL_Event;

namespace platform {
struct TouchpadSample;
}  // namespace platform

namespace zog::draw {
class TextProvider;
}
namespace morva::web {
struct CommitOutcome;
}
namespace zog::text {
class Clipboard;
}

namespace morva::scene {

class RunnerWebInput;
struct StateChange;
class PageGeometry;
struct LayoutFlushShared;
struct FrameRuntimeRequest;

// An inline frame under a page point: the frame's node and the point inside its content box.
struct FramePoint {
  uint32_t frame_id = 0;
  float x = 0.0f;
  float y = 0.0f;
};

// The element of a frame's document that a page point lands on: the frame, the target's key (its node id as
// text, "document" when the point hits no element), the point in the frame's content box and the point within
// the target's box.
struct FramePointerTarget {
  uint32_t frame_id = 0;
  std::string target;
  float x = 0.0f, y = 0.0f;
  float local_x = 0.0f, local_y = 0.0f;
};

// A wheel step as a frame's page gets it: the scroll in page directions (CSS px, or pages when `pages`), the
// deltas its wheel event reports with their DOM mode, and the keys held.
struct FrameWheelStep {
  float dx = 0.0f, dy = 0.0f;
  bool pages = false;
  double event_dx = 0.0, event_dy = 0.0;
  std::uint32_t mode = 0;
  js::Modifiers modifiers;
};

// A press a frame took, while its button is held: the frame and the element of its document that the press
// landed on, which the moves and the release go to wherever the pointer and the frame are then.
struct FramePointerRecord {
  uint32_t frame_id = 0;
  uint64_t registration = 0;
  std::int32_t button = 0;
  std::string target;
  // The last point in the frame's content box, for the movement of the next move.
  float x = 0.0f, y = 0.0f;
};

// Whether a commit moved or resized boxes, or may have changed what is hit where: a layout ran or was planned,
// styles changed, or nodes were removed. A commit that only repainted keeps the hit geometry's boxes.
[[nodiscard]] bool outcome_changes_geometry(const web::CommitOutcome& outcome);

// Notes in `dirty` that the next commit restyles the document whole and lays it out whole again (new fonts, a new
// content size): `root` is the document's root.
void note_whole_document_relayout(web::DirtySet& dirty, web::NodeId root);

// The pictures of the page's videos give the elements their natural size (and aspect ratio) when it differs from
// the one they have: the number of elements changed, each of which needs a new layout.
std::size_t apply_video_natural_sizes(web::ViewDocument& document,
                                      const std::unordered_map<std::string, MediaFrame>& pictures);

// The window as the runner asks it things; the SDL window in the program, a stand-in in tests.
struct NativeInput;

class RunnerWindow {
 public:
  virtual ~RunnerWindow() = default;
  // The inner size in physical pixels.
  [[nodiscard]] virtual std::pair<uint32_t, uint32_t> physical_size() const = 0;
  // The window's own scale factor (device pixels per logical pixel), always finite and positive.
  [[nodiscard]] virtual double scale_factor() const = 0;
  [[nodiscard]] virtual bool is_minimized() const = 0;
  [[nodiscard]] virtual bool is_maximized() const = 0;
  virtual void request_redraw() = 0;
  [[nodiscard]] virtual RefreshRate refresh_rate() const = 0;
  // The SDL window identifier events carry; 0 for a stand-in.
  [[nodiscard]] virtual uint32_t id() const { return 0; }
  // Shows the mouse cursor's shape over the window.
  virtual void set_cursor(CursorIcon /*icon*/) {}
  // Shows the system's default pointer over the window.
  virtual void show_default_cursor() {}
  // Where the input method shows its candidates, in logical pixels.
  virtual void set_ime_cursor_area(const Rect& /*area*/) {}
  // Asks for a new inner size in physical pixels; the window reports the size it took as a resize.
  virtual void request_inner_size(uint32_t /*width*/, uint32_t /*height*/) {}
  // Shows the window, restores it when minimised and raises it with the input focus.
  virtual void reveal() {}
  // The window's X11 id, for a view laid over it; 0 for a stand-in or a window of another system.
  [[nodiscard]] virtual std::uint64_t x11_window() const { return 0; }
};

// Owns an SDL window and asks its event loop for redraws.
class SdlRunnerWindow final : public RunnerWindow {
 public:
  SdlRunnerWindow(SDL_Window* window, EventLoop* loop) : window_(window), loop_(loop) {}
  ~SdlRunnerWindow() override;
  SdlRunnerWindow(const SdlRunnerWindow&) = delete;
  SdlRunnerWindow& operator=(const SdlRunnerWindow&) = delete;

  [[nodiscard]] std::pair<uint32_t, uint32_t> physical_size() const override;
  [[nodiscard]] double scale_factor() const override { return 1.0; }  // X11 windows are sized in device pixels
  [[nodiscard]] bool is_minimized() const override;
  [[nodiscard]] bool is_maximized() const override;
  void request_redraw() override;
  [[nodiscard]] RefreshRate refresh_rate() const override;
  [[nodiscard]] uint32_t id() const override;
  void set_cursor(CursorIcon icon) override;
  void show_default_cursor() override;
  void set_ime_cursor_area(const Rect& area) override;
  void request_inner_size(uint32_t width, uint32_t height) override;
  void reveal() override;
  [[nodiscard]] std::uint64_t x11_window() const override;
  [[nodiscard]] SDL_Window* sdl_window() const { return window_; }

 private:
  SDL_Window* window_;
  EventLoop* loop_;
};

// The text caret's blink schedule (530 ms per phase).
struct CaretBlink {
  static constexpr std::chrono::milliseconds kInterval{530};
  bool active = false;
  bool visible = true;
  Instant next_toggle{};
  // Moves the schedule to `now` for a focused text control or none; true when the caret must be repainted.
  bool advance(Instant now, bool focused);
};

// One console entry for the scene handler: source, message, level.
struct ConsoleLogEntry {
  std::string source;
  std::string message;
  uint8_t level = 0;
};

// What the runner is given at start-up.
struct RunnerParts {
  std::unique_ptr<RunnerWindow> window;
  std::unique_ptr<FrameRenderer> renderer;
  std::unique_ptr<SceneHandler> scene_handler;
  PageDatabaseHandle database;  // may be absent
  std::shared_ptr<zog::draw::TextProvider> text_provider;  // may be absent (no page layout then)
  WindowPreferences saved_geometry;
  bool light = true;
  float ui_scale = 1.0f;
  PageLoadSpawner spawn_page_load;
  FormSubmissionSpawner spawn_form_submission;
  // The precompiled view the window shows while no web page is installed; none for a web app.
  std::optional<LoadedView> view;
};

class RunnerState final : public EventLoopHandler {
 public:
  explicit RunnerState(RunnerParts parts);
  ~RunnerState() override;

  // Event-loop entry points.
  void event(EventLoop& loop, const SDL_Event& event) override;
  void woken(EventLoop& loop) override;
  void redraw(EventLoop& loop) override;
  ControlFlow about_to_wait(EventLoop& loop) override;
  void exiting(EventLoop& loop) override;
  // The first resume reveals the window (unless the app was launched in the background); every resume makes the
  // pages visible and tells the scene (window_reveal.cc).
  void resumed(EventLoop& loop) override;
  void resume_window();
  void reveal_window();
  // A wake-up: a pending reveal request reveals the window, and a redraw is asked for.
  void handle_wake();

  // Sets `frame_needed` and asks the window for a redraw.
  void request_frame();
  // The window's new inner size in physical pixels.
  void on_resized(uint32_t width, uint32_t height);
  // Tells the page's runtime and every live frame's the window's scale factor (each tells its page only a change).
  void tell_device_pixel_ratio();
  // The window's new outer position in physical pixels.
  void on_moved(int32_t x, int32_t y);
  void set_pages_visible(bool visible);
  void sync_shell_state();
  // A window event for the scene first (with the host it may read and edit the page through): true when the
  // scene took it, so the page does not see it (shell_driver.cc).
  bool dispatch_scene_event(const SceneEvent& event);
  // The scene's form of a pointer button, motion or wheel, in logical pixels with the last frame's hit region;
  // none for other events (shell_driver.cc).
  [[nodiscard]] std::optional<SceneEvent> scene_pointer_event(const SDL_Event& event) const;
  // What a scene handler reads of the window during one call: the viewport and its scroll, the shown view's
  // documents and its laid-out boxes (shell_driver.cc).
  [[nodiscard]] RuntimeHost::Parts scene_host_parts();
  // While the scene handler reads it, the live page's element snapshot is made again once the page changed since
  // the last one; never while a frame paints (scene_page_host.cc).
  void refresh_page_snapshot();
  // Applies the scene's answer: its viewport, then its commands in order, then the redraw it asked for.
  void shell_driver(const SceneOutput& output);
  void notify_scene_handler(const HostNotification& notification);
  void notify_page_changed(const std::string& url, uint32_t value);
  // The close request: pages hidden, the loop asked to exit.
  void close_requested(EventLoop& loop);
  // Fires pagehide in the page, then in its inline frames in document order, each once, and drops the frames.
  void close_pages();
  // Starts a background load of a web URL.
  // `initiator`: the URL of the page that asked for the load, whose network guard its requests pass (empty: the
  // shell or the user).
  void start_web_load(const std::string& url, const std::string& initiator = {});

  // Navigation (shell_navigation.cc). The one entry of every navigation the window carries out, whoever asked: the
  // sign-in redirect finished, a page's request for what it may not open refused, an app-scheme URL mapped onto
  // the app's files, a link resolved against the shown page; then a web load or a package document shown.
  // False when the request was refused (nothing changed); true otherwise.
  bool complete_in_window_login(const std::string& url, const NavigationSource& source);
  // Shows a URL: a web URL loads in the background, a package URL's document is shown at once.
  void navigate_to(const std::string& url);
  // A package document shown in place of the page at `url`, with its script runtime when it carries script; the
  // shell state and the scene handler are told.
  void install_ir_document(LoadedIrDocument document, const std::string& url);
  // The runtime of the package just shown at `url` (package_runtime_boot.cc): the navigation recorded, the
  // package's script detected, and, with script, a runtime over the view's nodes with its first scripts run and
  // its inline handlers installed.
  void boot_package_runtime(const std::string& url);
  // A new document was installed: the scene hears of it with the runtime host, then the shell state is synced.
  void notify_scene_navigation(const std::string& url, bool installed);
  // Ctrl+R: the shown document reloaded from its source.
  void reload_page();
  enum class ReloadTrigger : std::uint8_t { Keyboard, HotReload };
  void reload_current_document(ReloadTrigger trigger);
  // The URL the window shows or is loading.
  [[nodiscard]] std::optional<std::string> runner_current_url() const;

  // The installed page's own input (page_input_glue.cc): pointer buttons, keys and typed text into its event
  // queue; the tick of a page without a script runtime, which runs its default actions and commits what they
  // changed; and the loads its links asked for.
  void page_input_event(const SDL_Event& event);
  TickStats tick_page_input();
  // Below the window library on X11: the XDND drop target and touchpad gestures (nothing elsewhere), and a
  // touchpad sample applied as the page's wheel or pinch.
  void install_native_input(SDL_Window* window);
  // The window library's own drop events, where no XDND target took their place.
  void library_drop_event(const SDL_Event& event);
  void apply_touchpad_sample(const platform::TouchpadSample& sample);
  // The page drag in progress leaves the window: its description for the system's drag (the "[web-dnd]" line),
  // none without a page drag.
  std::optional<std::string> prepare_outgoing_drag(std::string_view reason);
  // The ghost of the page drag in progress, asked of the page every frame of the drag; none without one.
  [[nodiscard]] std::optional<DragGhostRecord> page_drag_ghost();
  void take_page_navigations();
  // A file input the page's click asked files for (file_input_pick.cc): the open dialog with the input's accepted
  // extensions, then the chosen files read on a worker; what comes back is handed to the page's input.
  void start_file_input_pick();
  void apply_file_input_picks();
  // The location changes the page's scripts made go through the navigation entry; a reload raises the hot-reload
  // flag.
  void take_script_navigations();

  // The script runtime of a page just installed from `result` (page_runtime_boot.cc): the previous page's retired,
  // the new one constructed over the page's documents and input when the page needs one, its blocking scripts run
  // (the others staged for the first tick after the first frame), and what its scripts wrote committed; the
  // construction made its elements' handler attributes their handlers.
  void boot_page_runtime(const std::string& url, const PageLoadResult& result);
  // Called from inside a blocking script of a booting page that has run `ran`: once it has run long, the page's
  // first frame is drawn there (the parsed document with what its scripts wrote so far), so a script that runs
  // on shows the page rather than an empty window until its budget cuts it.
  void draw_first_frame_during_scripts(std::chrono::milliseconds ran);
  // The page's runtime and those of its frames get page hide; the page's is then released and dropped.
  void retire_page_runtime();
  // A drag from outside the window ended (native_drag.h): by a drop, or by leaving the window. The default
  // cursor comes back and a frame is asked for.
  void end_native_drag(bool dropped);
  // The page's iframes' src documents (iframe_fetches.cc): the fetches the page needs now started, and what came
  // back stored on its iframes (true when something was; the page is then laid out again).
  void request_iframe_documents();
  bool apply_iframe_results();
  // Inline frames with pages of their own (frame_runtimes.cc): each laid-out iframe with content gets a runtime
  // after the page's script tick; then every live one is ticked, its viewport kept to its iframe's content box,
  // and those whose iframe went away are retired (an empty reason: removed).
  void create_frame_runtimes();
  void tick_all_frame_runtimes();
  void tick_frame_runtime(FrameRuntime& frame);
  // Whether a frame has not had its load event yet: a live one, one whose src document is still being fetched or
  // one fetched whose runtime is not made yet (each holds the page's for kFrameLoadDelayCap at most, so that a
  // frame whose fetch or scripts never settle cannot hold it for good).
  [[nodiscard]] bool frames_delay_load() const;
  static constexpr std::chrono::seconds kFrameLoadDelayCap{30};
  void retire_frame(FrameRuntime& frame, std::string_view reason);
  // The iframe paints its runtime's document from now on, no longer the one built from its fetched record.
  void serve_frame_live(std::uint32_t frame_id);
  // Retires the frames whose iframe's srcdoc is no longer the one their runtime was made from.
  void retire_navigated_frames();
  // A retired frame's iframe, still in the page, shows what the page builds for it again: the document of its
  // srcdoc or of its current src as fetched, else an empty frame, until a new runtime serves it.
  void serve_frame_from_page(std::uint32_t frame_id);
  void serve_retired_frames_from_page();
  // What a frame's document is measured and drawn with: its own font scope (the page's text without one).
  [[nodiscard]] const zog::draw::TextProvider* frame_text(const FrameRuntime& frame) const;
  // The web fonts the frame's document declares and uses, not asked for before, go to a font worker; its batch
  // comes back under the frame's own key.
  void request_frame_fonts(FrameRuntime& frame);
  // A batch for a live frame is registered in that frame's fonts (true; the frame is laid out again when a face
  // is new); false when the batch is no frame's.
  bool apply_frame_font_batch(const WebFontBatch& batch);
  // The live frames' fonts by document path, for the frame pass.
  [[nodiscard]] DocumentFonts frame_fonts_by_path() const;
  // A scroll offset of a frame's viewport or of a scroll container in its document, as the frame pass paints it.
  void set_frame_scroll_offset(const ScrollTarget& target, float x, float y);
  // The frame's scripts read its layout: the reads lay the frame document out at the frame's viewport and scroll.
  void install_frame_layout_reads(FrameRuntime& frame);
  // The scrolls the frame page's scripts asked for in its tick: the window's, an element's, into view.
  void apply_frame_scroll_commands(FrameRuntime& frame);
  // The frame page's window scroll, clamped to its document; the offset it got.
  std::pair<float, float> set_frame_window_scroll(FrameRuntime& frame, float x, float y);
  // The frame document's scrollable extent, measured once for the runner's clamps and the frame pass alike.
  void measure_frame_extent(FrameRuntime& frame);
  // A commit of the frame's document changed the boxes of `sets`: its extent follows them at its next measure.
  void note_frame_laid_out(FrameRuntime& frame, const web::CommitNodeSets& sets,
                           std::span<const web::StyleChange> style_changes);
  // An element of the frame's document scrolled to (x, y), clamped to its box when the reads know it: the
  // reads, the frame's hit list, the frame pass and the element's page (a scroll event) all see it.
  void scroll_frame_element(FrameRuntime& frame, web::NodeId node, float x, float y);
  // The page's natives reach its frames through the runner's list: it is lent to the page's runtime.
  void lend_frame_list();
  // Frames' own hit geometry (frame_pointer.cc), in the frame document's coordinates: built when the frame is
  // made and after each commit of its document that changed something; none for a frame without a document.
  void rebuild_frame_hit_geometry(const FrameRuntime& frame);
  [[nodiscard]] PageGeometry* frame_hit_geometry(const FrameRuntime& frame);
  // The topmost live frame whose content box holds the page point, edges included.
  [[nodiscard]] std::optional<FramePoint> frame_under_point(float x, float y) const;
  // That frame and the element of its document under the point.
  [[nodiscard]] std::optional<FramePointerTarget> frame_pointer_target(float x, float y);
  // A primary press gives a frame the focus: the page's focused element is blurred first (and its page ticked at
  // once), unless the frame has the focus already.
  void focus_frame_for_pointer(std::uint32_t frame_id);
  // A press at a page point inside a frame goes to the element under it in that frame's page, which is ticked
  // at once: true when a frame took it. The frame and the element are kept while the button is held.
  bool route_pointer_down_to_frame(float x, float y, std::int32_t button, js::Modifiers modifiers);
  // One tick of that frame's page at once (a press or release it took), and a frame asked for.
  void tick_frame_now(std::uint32_t frame_id);
  // While a frame holds a press, a move goes to the element the press landed on, at the page point made
  // relative to the frame's content box as it is now: true when a frame held it (the page then sees nothing).
  bool route_pointer_move_to_frame(float x, float y, js::Modifiers modifiers);
  // The release of the button a frame's press holds goes to that element likewise, and ends the hold: true when
  // a frame held it.
  bool route_pointer_up_to_frame(float x, float y, std::int32_t button, js::Modifiers modifiers);
  // A wheel step (page directions, CSS px) at a page point over a frame: the frame page's wheel event first
  // (its listeners may cancel the step), then the frame document's scrollable element under the point, else its
  // window. None when no frame lies there; false when the frame scrolled nothing and the page takes the step.
  std::optional<bool> route_wheel_to_frame(float x, float y, const FrameWheelStep& step);
  // Hands every HTTP fetch answer that arrived to the page, with one tick after each.
  void deliver_http_callbacks();
  // Commits the page's pending writes (no rebuild from markup); true when the document changed. A commit that laid
  // out or repainted the page builds its hit geometry once and moves it to the next document generation; a
  // frame is asked for when something visible changed.
  bool commit_page_writes();
  // The img elements a commit brought in or changed (every one after a whole-document commit): their sources made
  // absolute against the page, and the natural size of those whose bytes can be read now (data and local files)
  // set, laid out by the next tick; true when one changed size.
  bool refresh_image_natural_sizes(const web::CommitNodeSets& sets);
  // The page's hit geometry built again from its live document at once (one geometry rebuild); with a commit's
  // node sets and style changes, only what the commit changed is worked out again, when the geometry was current
  // before it.
  void rebuild_web_hit_geometry();
  void rebuild_web_hit_geometry(const web::CommitNodeSets& sets, std::span<const web::StyleChange> style_changes);
  // One more document generation; hit geometry that still holds for the new one is carried to it, not rebuilt.
  void advance_document_generation(bool geometry_changed);
  // The hit geometry input uses (none before the page's first input, frame or commit), for the checks.
  [[nodiscard]] const PageGeometry* page_hit_geometry() const;
  // How far the installed page's laid-out document reaches (its scrolling area, painted or not): what the
  // window's wheel, keys, frame clamps and script scrolls all scroll over. Measured once per layout of the page
  // (`note_page_laid_out`) or document generation, or followed from the node sets of the commits between;
  // (0, 0) without a page.
  [[nodiscard]] std::pair<float, float> page_scrolling_area();
  // The installed page's document was laid out again: its scrolling area is measured again at its next use.
  void note_page_laid_out() { scrolling_area_.reset(); }
  // A commit changed the boxes of `sets`: the scrolling area follows them at its next use.
  void note_page_laid_out(const web::CommitNodeSets& sets, std::span<const web::StyleChange> style_changes);
  // How often the page's scrolling area was measured whole, for the checks.
  [[nodiscard]] std::uint64_t page_scrolling_area_measures() const {
    return scrolling_area_ ? scrolling_area_->area.whole_measures() : 0;
  }
  // A fresh layout-read flush hook on the runtime's layout-read record, for one script tick (the page's
  // documents, laid out in the content area at its scroll); none without a page.
  void install_layout_read_flush(PageRuntimeDriver& runtime);
  // After the runtime's tick (script_commit.cc): what the tick's layout reads committed reaches the hit list, the
  // next frame and the transitions; the scrolls the scripts queued are applied.
  void take_layout_flush_results();
  void drain_scroll_commands(PageRuntimeDriver& runtime);
  // The styles a commit changed, for the page's CSS transitions; `removed` are the nodes it took out of the tree.
  void start_style_transitions(std::span<const web::StyleChange> changes, std::span<const web::NodeId> removed);

  // The shown page's paint output at the current view epoch (for an animation frame, with its nodes refreshed):
  // each live frame paints its runtime's committed document; none without a page.
  [[nodiscard]] const web::PaintOutput* page_paint_output(const AnimationFrame* animation_frame = nullptr);
  // One frame, drawn at once when one is needed.
  void handle_redraw();
  // The frame's canvas step: the top page's canvases and those of every inline frame of its stream that runs a
  // page of its own brought onto the renderer, answering their images by document.
  [[nodiscard]] CanvasImages canvas_frame_images(const web::PaintOutput* output, zog::draw::Renderer& renderer);
  // The polling work of a loop pass.
  void handle_about_to_wait();
  // One script tick of the page.
  void about_to_wait_js_tick();
  // Applies at most one finished page load.
  void apply_page_load_result();
  // How long the loop may sleep after this pass.
  [[nodiscard]] SleepPlan plan_sleep(Instant now);

  [[nodiscard]] base::Sender<PageLoadMessage> page_load_sender() const { return page_load_.first; }
  // Where the web-font workers send the fonts of the page they loaded for.
  [[nodiscard]] base::Sender<WebFontBatch> web_font_sender() const { return web_fonts_.first; }
  [[nodiscard]] FrameRenderer& renderer() { return *renderer_; }
  [[nodiscard]] SceneHandler& scene_handler() { return *scene_handler_; }
  // The content area's scroll: the installed page's, else the one of what is shown without a page.
  [[nodiscard]] SmoothScroll& content_scroll() { return page ? page->scroll : view_scroll; }
  [[nodiscard]] const SmoothScroll& content_scroll() const { return page ? page->scroll : view_scroll; }
  [[nodiscard]] base::Locked<std::vector<ConsoleLogEntry>>& console_log() { return console_log_; }

  // 3D canvases: the engine that draws them and feeds them from their scene servers; none until the program
  // installs one, and the canvases stay empty.
  void install_canvas3d(std::unique_ptr<Canvas3dService> service);
  [[nodiscard]] Canvas3dService* canvas3d() const { return canvas3d_.get(); }
  // The about-to-wait step's stage for them: the scene servers' messages applied, and a frame when any came or a
  // canvas turns by itself.
  void apply_canvas3d_messages();
  // A playback key for the scene servers, taken while canvases are shown and nothing holds the keyboard focus:
  // whether it was taken (the command sent and a frame requested).
  bool canvas3d_key(const SDL_KeyboardEvent& event);
  // A left press on a canvas starts an orbit drag and is taken; pointer moves during the drag turn its camera and
  // are taken; any release ends it (and goes on). A wheel turn over a canvas zooms its camera and is taken.
  bool canvas3d_pointer(const SDL_Event& event);
  // Reload and shutdown: every scene server's connection stopped, every canvas forgotten, the drag ended.
  void reset_canvas3d();

  // The app's own URL scheme and entry page (AppIdentity), the app-scheme URL last opened, and where the shown
  // document came from (a reload goes back there).
  AppIdentity app;
  std::optional<std::string> app_url_shown;
  std::optional<DocumentSource> document_source;
  // The scene part a reload starts afresh.
  RunnerScene scene_part;

  // Kept from the launch record for the page loader and the in-window sign-in.
  std::optional<std::string> start_url;
  std::optional<std::string> post_login_url;
  std::optional<std::string> post_login_origin;

  ZoneLayout zone_layout;
  bool is_light_theme = true;
  ThemeColourGroup theme_colours;

  // Window and display.
  uint32_t surface_width = 0;
  uint32_t surface_height = 0;
  float scale_factor = 1.0f;
  RefreshRate refresh;

  // Frame scheduling.
  bool frame_needed = true;
  bool tick_pending = false;
  bool closing = false;
  bool visible = true;
  bool awaiting_first_visible_frame = false;
  bool lifecycle_deferred = false;
  bool skip_first_tick = false;
  bool redraw_again = false;
  bool full_repaint = false;
  // The caret blinking is a view text box's: frames paint it in its phase.
  bool view_caret_blinks = false;
  const char* frame_source = "redraw_request";
  // Whether the booting page's first frame was drawn from inside one of its blocking scripts.
  bool first_frame_drawn_during_scripts = false;
  Instant last_frame;
  // The frame clock's instant of the last animation advance; none before the first frame.
  std::optional<FrameClock::Clock::time_point> last_animation_instant;
  Instant last_tick;
  Instant start_instant;
  std::chrono::nanoseconds inpass_redraw_time{0};
  std::optional<Instant> idle_since;
  uint64_t view_epoch = 0;
  uint64_t painted_epoch = UINT64_MAX;
  // The page document's layout generation: one more for every new document and every commit that laid it out or
  // repainted it; never goes back. The hit geometry carries the generation it holds for.
  uint64_t document_generation = 0;
  // What the commits since the last painted frame changed, for that frame; emptied once it is painted.
  web::CommitNodeSets commit_node_sets;
  uint64_t pending_resize_seq = 0;

  // Page: the installed web page (none until a load installs one), its script runtime and those of its inline
  // frames, and the URL being loaded.
  std::unique_ptr<Page> page;
  std::unique_ptr<PageRuntimeDriver> page_runtime;
  // The page's HTTP fetches in flight and their answers, drained on every loop pass.
  HttpCallbackChannel http_callbacks;
  // The files picked for the page's file inputs, on their way back from the reading worker.
  std::pair<base::Sender<FilePickResult>, base::Receiver<FilePickResult>> file_picks = base::channel<FilePickResult>();
  std::vector<FrameRuntime> frame_runtimes;
  // Makes a frame's runtime; none is the page runtime's own construction (tests give stand-ins).
  std::function<base::Result<std::unique_ptr<PageRuntimeDriver>>(const FrameRuntimeRequest&)> frame_runtime_factory;
  // The fetched iframe documents' final URLs and scripts, by the src they were fetched for.
  LoadedFrameDocuments loaded_frame_documents;
  uint64_t frame_registrations = 0;
  // The frame that has the focus, and the press a frame holds.
  std::optional<uint32_t> focused_frame;
  std::optional<FramePointerRecord> pointer_frame;
  // The iframes of frames retired since the page last took them back.
  std::vector<uint32_t> retired_frame_nodes;
  // Each live frame's hit geometry, by the frame's registration.
  std::unordered_map<uint64_t, PageGeometry> frame_hit_lists;
  // A drag from outside the window while it is over the window.
  NativeDragState native_drag;
  std::optional<std::string> pending_web_url;
  // The iframe document fetches: their results' channel, the request keys in flight (each with when it was asked
  // for), and the keys that need no fetch (skipped, refused or failed) for the src they name.
  struct IframeFetches {
    std::pair<base::Sender<IframeResult>, base::Receiver<IframeResult>> results = base::channel<IframeResult>();
    std::map<std::string, Instant> in_flight;
    std::set<std::string> handled;
    // A fetched document was stored on an iframe and the frames have not been made since: its runtime is yet to
    // come, and with it the frame's load event.
    bool awaiting_runtimes = false;
    // The src each iframe node had when last seen.
    std::map<uint32_t, std::string> sources;
  };
  IframeFetches iframe_fetches;
  // The load the user stopped: its result is dropped when it arrives.
  std::optional<std::string> stopped_load;
  // The clipboard the page's edits use; none is the system's.
  zog::text::Clipboard* clipboard = nullptr;
  // Opens an external link with the user's default application, without waiting; none is the desktop's handler
  // (web and mail URLs only).
  std::function<base::Result<void>(const std::string&)> open_external_url;
  // The content area's scroll while no page is installed: the shown view's.
  SmoothScroll view_scroll;
  CaretBlink caret;
  // The playback state of the page's media elements with native controls, by node id, asked each frame.
  std::unordered_map<uint32_t, MediaPlaybackState> media_control_states;
  // The pictures of the page's media elements: the page's host, asked each frame, and the last picture of each.
  MediaFrameResolverState media_frames;
  // Whether the frame on screen shows the capture dot.
  bool capture_dot_shown = false;
  // The frame pass's state kept across frames (recording, hit index, page key, content size), and the hit index
  // of the last frame drawn.
  WebFrameState web_frame;
  std::optional<zog::draw::HitIndex> frame_hit_index;
  // The precompiled view shown (see RunnerParts); painted by the view walk in each frame. One more in
  // `views_installed` for every package document installed in its place.
  std::unique_ptr<ShownView> shown_view;
  std::uint64_t views_installed = 0;
  // Where a view's file input asks for its files: the desktop's open dialog unless replaced.
  std::unique_ptr<platform::FileOpenDialog> file_dialog;

  // Saved geometry: what this run read or last wrote.
  WindowPreferences saved_geometry;
  bool saved_geometry_written = false;
  std::optional<std::pair<double, double>> last_saved_size;
  std::optional<bool> last_saved_maximized;
  std::optional<std::pair<int32_t, int32_t>> last_saved_position;
  std::optional<ShellStateSnapshot> last_shell_snapshot;

  // The playback keys' paused mark (Space sends Pause while it is clear), and the orbit drag under way.
  bool canvas3d_paused = false;
  std::optional<Canvas3dDrag> canvas3d_drag;

  // The script that drives the window (the benchmark script of MORVA_BENCH_SCRIPT, when the program loads one):
  // stepped once per loop pass right after the about-to-wait step; the loop ends with the exit code the script
  // ends with.
  std::unique_ptr<RunnerScript> bench;
  std::optional<int> bench_exit_code;
  // Attached agents and assistive technology (agent_glue.cc): the attach endpoint with the page's agent tools
  // (none until an agent bridge exists), the screenshot requests the next painted frame answers, and the actions
  // assistive technology sends.
  std::unique_ptr<AgentBridge> agent_bridge;
  std::vector<PendingScreenshot> pending_screenshots;
  std::optional<base::Receiver<AtAction>> at_actions;
  // The window's own keys after the 3D canvases' (window_keys.cc): Tab out of the scene ends the handling; the
  // print and reload shortcuts act and let the page have the key.
  bool window_key(const SDL_KeyboardEvent& key);
  // A click on the shown view's node `clicked`, with the href of the bound link it hit (ir_click.cc): the node
  // answering it and its intent (the "[node_lookup]" and "[click]" lines), the intent offered to the scene handler
  // first, then to the built-in commands.
  void handle_ir_click(const std::string& clicked, const std::optional<std::string>& link);
  // The built-in commands of a view intent: navigation, partial views, media commands, the dialogs, state
  // assignments. Also what a scene's dispatched intent runs, without a click.
  void run_view_intent(const std::string& intent, const std::optional<std::string>& args,
                       const std::optional<ir::JsonValue>& payload);
  // A left press on the shown view, once its widgets had it: a script runtime over the view gets pointerdown,
  // pointerup and click at the pressed node, then the click's actions run (unless a widget took the press and
  // nothing else answers it there).
  void view_pressed(const ViewPress& press);
  // The copies a repeat of the shown view made join the registry of the script runtime over the view, with their
  // click handlers installed as at boot, and those it removed leave it.
  void sync_view_runtime_nodes(const ir::IrViewDocument& view, const StateChange& change);
  // "partial:mount" with its payload.
  void mount_partial(const std::optional<ir::JsonValue>& payload);
  // Escape's overlay: the page's topmost open control popup, else the shown view's open popups, else its dialog
  // opened last, closes. False when nothing was open (no frame is needed then).
  bool close_top_overlay();
  // The script tick's agent step over the page runtime the tick holds (none: the requests wait): attach requests,
  // the tool-list revision and accessibility actions.
  void serve_agent_requests(PageRuntimeDriver* runtime);
  // After a painted frame: every pending screenshot request answered from one capture of the content area.
  void answer_screenshots();
  // Web fonts (page_load_result.cc): the shown page's font requests, the batches that arrived before its first
  // visible frame, and how worker threads are started (tests put a failing starter here).
  WebFontRequests web_font_requests;
  std::vector<WebFontBatch> deferred_font_batches;
  ThreadStarter start_thread = start_detached_thread;
  // The requests the page uses and has not asked for yet go to one font worker.
  void dispatch_web_font_loads(const std::string& page_url);
  // After a commit: the @font-face rules of sheets the scripts added, then the dispatch.
  void scan_web_fonts_after_commit();
  // Registers the font batches of the shown page and lays it out again with them; a batch that arrives before
  // the page's first visible frame waits for it, one for another page is dropped.
  void apply_web_font_batches();
  // Set at the first resume: the window was revealed then (or kept hidden for a background launch).
  bool first_resume_done = false;
  void run_bench(EventLoop& loop);

 private:
  void handle_window_event(EventLoop& loop, const SDL_Event& event);
  // What window input reaches now: the page or view shown, the content area, its scroll and the last hit index.
  [[nodiscard]] InputTargets input_targets();
  void record_event_time(uint64_t micros, bool wheel, bool cursor);
  void advance_frame_animations(float& dt, bool& scroll_moved);
  // After a frame: the page's moving video is repainted in the next one; true when one must follow.
  bool after_frame_media_changes();
  // The animation events of the page and of the shown view go to the page's runtime (dropped without one).
  void deliver_animation_events();
  // Lays each live frame's animated values over its document (its layout values committed, its paint values in
  // its overlay), as the page's are.
  void apply_frame_animations();
  // Whether a page or view animation still runs.
  [[nodiscard]] bool animations_running() const;
  void write_frame_record(uint64_t start_us, uint64_t submit_us, bool scroll_only, bool pkg_reused,
                          uint64_t paint_build_us, const FrameSummary& summary);
  // The shell commands (shell_driver.cc).
  void menu_select(uint32_t id);
  void navigate_from_shell(const std::string& url);
  void history_step(bool forward);
  void open_external(const std::string& url);
  void run_file_dialog(const ShellFileDialogRequest& request);
  [[nodiscard]] std::pair<uint32_t, uint32_t> logical_window_size() const;
  // Loads the page's web fonts on a worker that sends one batch and wakes the loop; a worker that cannot start
  // is logged and the page keeps its fallback fonts.
  void spawn_web_font_load(const std::string& page_key, std::vector<FontFaceRule> rules);
  // Lays the installed page out again (a new content area, new fonts, new media features): its live document
  // restyled and laid out whole through the commit in the content area.
  void relayout_page();
  void draw_frame_in_pass();

  friend class RunnerWebInput;
  friend class RunnerDropTarget;
  friend class RunnerBenchHost;
  std::unique_ptr<RunnerWebInput> web_input_;
  // The page's scrolling area and what it was measured for (the page and document generation); none once the
  // page was laid out again.
  struct MeasuredScrollingArea {
    const Page* page = nullptr;
    uint64_t generation = 0;
    DocumentScrollingArea area;
  };
  std::optional<MeasuredScrollingArea> scrolling_area_;
  // What the current tick's layout-read flush hook shares; none without a hook.
  std::shared_ptr<LayoutFlushShared> layout_flush_;
  std::unique_ptr<NativeInput> native_input_;
  // The media pictures of the current drag's ghost (its last good frames), kept for that drag only; the lookup
  // answers the page's current frame of a media element.
  std::unique_ptr<DragGhostMediaFrames> drag_ghost_media_;
  std::string drag_ghost_media_drag_;
  MediaFrameLookup drag_media_lookup;

  // Declared in creation order so that they are dropped in reverse: handler, renderer, window.
  std::unique_ptr<RunnerWindow> window_;
  std::unique_ptr<FrameRenderer> renderer_;
  std::unique_ptr<SceneHandler> scene_handler_;
  PageDatabaseHandle database_;
  std::shared_ptr<zog::draw::TextProvider> text_provider_;
  // The installed page's font scope over `text_provider_` (its web fonts live there); none before a page.
  std::shared_ptr<zog::draw::TextProvider> page_fonts_;
  // What the installed page measures and draws with: its font scope, else the shell's provider; null without one.
  [[nodiscard]] const zog::draw::TextProvider* page_text() const {
    return page_fonts_ ? page_fonts_.get() : text_provider_.get();
  }
  PageLoadSpawner spawn_page_load_;
  FormSubmissionSpawner spawn_form_submission_;
  base::Locked<std::vector<ConsoleLogEntry>> console_log_;
  // The shown view's boxes as the scene handler's host reads them, and the view layout they were built from.
  std::unordered_map<std::string, ElementRect> scene_element_rects_;
  std::uint64_t scene_element_rects_generation_ = 0;
  // The live page's elements for the scene handler, and the page and view epoch they were made from.
  std::unique_ptr<PageSnapshot> page_snapshot_;
  std::pair<const Page*, std::uint64_t> page_snapshot_source_{nullptr, 0};
  std::uint64_t page_snapshots_made_ = 0;  // so that no two snapshots share a generation
  std::pair<base::Sender<PageLoadMessage>, base::Receiver<PageLoadMessage>> page_load_ =
      base::channel<PageLoadMessage>();
  std::pair<base::Sender<WebFontBatch>, base::Receiver<WebFontBatch>> web_fonts_ = base::channel<WebFontBatch>();
  // Last, so that it goes first: its canvases' textures and data sources before the renderer and the window.
  std::unique_ptr<Canvas3dService> canvas3d_;
};

}  // namespace morva::scene
