// The window's pointer buttons and keys on their way into the installed web page: the runner keeps the cursor
// position, counts clicks with a clock of its own, decides which element a press and a release reach (a release
// still inside the pressed element's box stays with it), queues the pointer, mouse, click, double-click and
// context-menu records, runs the media controls a press hits, turns key presses into keydown and keyup with the
// default action behind them, and after each input ticks the page at once so that its listeners and defaults run
// before the next frame.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/geometry.h"
#include "morva-js/dom_shim/events/event_records.h"
#include "morva-scene/input/edit_command.h"
#include "morva-scene/input/hit_target.h"
#include "morva-scene/input/page_geometry.h"
#include "morva-scene/input/text_selection.h"
#include "morva-scene/input/web_input_trace.h"
#include "morva-scene/page/input/keyboard.h"
#include "morva-scene/page/runtime/page.h"
#include "morva-scene/page/transfer/cursor_icon.h"
#include "morva-scene/paint/web_page_painting.h"
#include "morva-web/paint/hit_test.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace zog::text {
class Clipboard;
}
namespace zog::draw {
class TextProvider;
}

namespace morva::scene {

using InputClock = std::chrono::steady_clock;
using InputPoint = zog::draw::Vec2;

// The window's mouse buttons.
enum class WindowButton : std::uint8_t { Left, Right, Middle, Back, Forward, Other };

// A media element's control bar action.
struct MediaControlAction {
  enum class Kind : std::uint8_t { Play, Pause, Stop, ToggleMute, Seek };
  Kind kind = Kind::Play;
  float fraction = 0;  // for Seek, 0 to 1

  friend bool operator==(const MediaControlAction&, const MediaControlAction&) = default;
};
// "Play", "Pause", "Stop", "ToggleMute" or "Seek(0.5)".
[[nodiscard]] std::string media_control_name(const MediaControlAction& action);

// The control bar action a press at `local` (within a media element of `width` × `height`) hits, if any: the
// bar is where the controls paint it.
[[nodiscard]] std::optional<MediaControlAction> media_control_at(bool video, float width, float height,
                                                                 InputPoint local);

struct WheelStep;

// What the runner does for its page's input.
class WebInputHost {
 public:
  virtual ~WebInputHost() = default;
  [[nodiscard]] virtual InputClock::time_point now() = 0;
  // One tick of the page (its runtime, else its input with no listeners) and the commit of what it changed.
  virtual TickStats run_tick() = 0;
  // Runs a media element's control through the page's script; true when it did.
  virtual bool run_media_control(const std::string& target, const MediaControlAction& action) = 0;
  // Builds the page's hit geometry again from the live document.
  virtual void refresh_hit_geometry() = 0;
  virtual void request_frame() = 0;
  // Restarts the caret blink.
  virtual void reset_caret_blink() = 0;
  // The input trace: whether it is on, and one line ("[web-input] " and `line`) when it is.
  [[nodiscard]] virtual bool trace_enabled() = 0;
  virtual void trace(std::string_view line) = 0;
  // The flush trace's probes of the page's script side for this reason: "listeners=... contextmenu_dom=...
  // contextmenu_paint=...".
  [[nodiscard]] virtual std::string flush_probes(std::string_view reason) = 0;

  // Shows the cursor shape on the window.
  virtual void set_window_cursor(CursorIcon /*icon*/) {}
  // The system clipboard (a stand-in in tests).
  [[nodiscard]] virtual zog::text::Clipboard& clipboard();
  // What text is measured with, as it is laid out and painted; none without fonts (no text positions then).
  [[nodiscard]] virtual const web::TextMeasurer* text_measurer() { return nullptr; }
  [[nodiscard]] virtual const zog::draw::TextProvider* text_provider() { return nullptr; }
  // Evaluates a script in the page's script runtime, its result and errors dropped; nothing without one.
  virtual void eval_in_page(const std::string& /*script*/) {}
  // Something the page paints changed outside a commit (its hover styles): its paint output is built again.
  virtual void page_changed() { request_frame(); }
  // Seconds since the runner started, for scrollbar fades.
  [[nodiscard]] virtual double now_seconds() { return 0.0; }
  // Whether the page has script listeners: the wheel and scroll events only reach a page that runs scripts.
  [[nodiscard]] virtual bool page_scripts() { return true; }
  // What the page runtime's element geometry cache holds for the node (the hover trace's record).
  [[nodiscard]] virtual TraceElementGeometry trace_element_geometry(web::NodeId /*node*/) { return {}; }
  // A page element was scrolled by input to (x, y): the page's script side learns the new offsets.
  virtual void element_scrolled(web::NodeId /*node*/, float /*x*/, float /*y*/) {}
  // A press at a document point inside an inline frame that runs a page of its own goes to that page, and so
  // does its release: true when a frame took it (the shown page then sees nothing of it). `button` is the DOM
  // button number.
  virtual bool press_in_frame(InputPoint /*document_point*/, std::int32_t /*button*/,
                              const js::Modifiers& /*modifiers*/) {
    return false;
  }
  virtual bool release_in_frame(InputPoint /*document_point*/, std::int32_t /*button*/,
                                const js::Modifiers& /*modifiers*/) {
    return false;
  }
  // A move while a frame holds a press goes to that frame's page: true when it did.
  virtual bool move_in_frame(InputPoint /*document_point*/, const js::Modifiers& /*modifiers*/) { return false; }
  // A wheel step at a document point over such a frame goes to that frame's page: none when no frame lies
  // there, true when the frame took it, false when it scrolled nothing (the shown page then scrolls, without a
  // wheel event of its own).
  virtual std::optional<bool> wheel_in_frame(InputPoint /*document_point*/, const WheelStep& /*step*/,
                                             const js::Modifiers& /*modifiers*/) {
    return std::nullopt;
  }
};

// One wheel step: the delta the page sees (the window's negated), the window's delta (y up scrolls towards the
// top), the DOM delta mode and whether the scroll it causes animates.
struct WheelStep {
  double page_dx = 0, page_dy = 0;
  float dx = 0, dy = 0;
  std::uint32_t mode = 0;
  bool smooth = false;
};
// The step of SDL wheel notches (SDL's signs: x right, y up): three lines of 33.333332 px each, smooth.
[[nodiscard]] WheelStep wheel_step_from_notches(float notches_x, float notches_y);
// A touchpad pinch's magnification change as a wheel delta: -100 ln(1 + m); none for m <= -1 or not finite.
[[nodiscard]] std::optional<double> pinch_wheel_delta(double magnification);

// What the runner's input reaches this time.
struct WebInputFrame {
  Page* page = nullptr;
  base::Rect viewport;        // where the page is shown, logical px
  float scale_factor = 1.0f;  // device pixels per logical pixel, finite and above 0
  InputPoint scroll;          // the page viewport's scroll offset
  // The page's hit geometry and layout rectangles; none while it has none.
  PageGeometry* geometry = nullptr;
  // What the last frame painted of the page; none before the first frame.
  const web::PaintOutput* paint_output = nullptr;
  // The page viewport's scroll and the size of what it scrolls over (CSS px); none without a page.
  SmoothScroll* viewport_scroll = nullptr;
  InputPoint content_size;
  // The page's scroll containers as frame painting keeps them.
  WebScrollRegistry* scroll_registry = nullptr;
};

// Where a wheel step went: the label of its route.
enum class WheelRoute : std::uint8_t { None, Canceled, WebElement, WebElementAtPoint, Viewport, Frame };
[[nodiscard]] std::string_view wheel_route_label(WheelRoute route);

// A key press or release as the window reports it.
struct KeyInput {
  std::string code;  // the physical key's UI Events code; empty when the window gives none
  std::optional<std::string> text;  // what the press typed
  js::Modifiers modifiers;
};

class WebInput {
 public:
  explicit WebInput(WebInputHost& host) : host_(host) {}

  // The cursor moved to a physical position: the drags under way follow it, the page's hover state, its hover
  // and move events and the window's cursor shape are brought up to date.
  void cursor_moved(const WebInputFrame& frame, double x, double y);
  // Only the position is kept (a button event's, which is where the last move left the cursor).
  void set_cursor_position(const WebInputFrame& frame, double x, double y);
  // A button went down or up.
  void mouse_input(const WebInputFrame& frame, bool pressed, WindowButton button, std::uint16_t other = 0);
  void key_down(const WebInputFrame& frame, const KeyInput& key);
  void key_up(const WebInputFrame& frame, const KeyInput& key);
  // Text an input method committed (not behind a key press).
  void text_committed(const WebInputFrame& frame, std::string_view text);
  // Ticks the page at once (and up to twice more while changes are still to commit), with the trace line.
  void flush_web_input(const WebInputFrame& frame, std::string_view reason, std::optional<InputPoint> point);
  // One wheel step: the page's wheel event first, then the element it scrolls (the chain from the target up, or
  // the scrollable element under the pointer), else the page viewport.
  WheelRoute mouse_wheel(const WebInputFrame& frame, const WheelStep& step);
  // A touchpad pinch step: a control-modified wheel event for the page.
  void pinch_gesture(const WebInputFrame& frame, double delta);
  // The pointer's hover is tested again where it rests once what lies under it moved (the page or a container
  // scrolled beneath it): the hover state, its events and the cursor shape follow without a move of the mouse.
  // Nothing when the pointer never moved over the window or nothing moved under it.
  void retest_hover(const WebInputFrame& frame);

  // The document's text selection: dropped (at a press, a reload, a navigation, a new page); started at a press
  // at a document point with the press's click count; its text; and its mirror in the page.
  void update_document_selection(const WebInputFrame& frame);
  void begin_document_selection(const WebInputFrame& frame, InputPoint document_point, std::uint32_t clicks);
  [[nodiscard]] std::string document_selection_text(const WebInputFrame& frame) const;
  void sync_document_selection(const WebInputFrame& frame);
  // The selection as the replay highlights it; none without one.
  [[nodiscard]] std::optional<std::pair<SelectionPosition, SelectionPosition>> document_selection() const;

  // Copy, cut and paste with control (or the command key) held; false for other keys.
  bool handle_clipboard_shortcut(const WebInputFrame& frame, RunnerKey key, js::Modifiers held);
  // A native Edit command (edit_commands.cc) on the edited text control, else, for copy, the document's
  // selection; the clipboard text reaches the page's mirror and its clipboard event. False when it did nothing
  // (no control, nothing to copy, an empty or unreadable clipboard, a select-all the control refused). Without a
  // page runtime only copy acts, and the page hears nothing of it.
  bool edit_command(const WebInputFrame& frame, EditCommandKind kind, bool page_runtime);

  js::Modifiers modifiers;
  std::optional<InputPoint> cursor_position;  // physical px; none until the first move
  InputPoint cursor_logical;
  std::uint32_t click_count = 0;
  std::optional<InputClock::time_point> last_click_at;
  std::optional<InputPoint> last_click_position;  // physical px, where the last left press was
  InputClock::duration double_click_interval = std::chrono::milliseconds(500);
  // How far (physical px, on each axis) a press may be from the one before and still continue its series: the
  // desktop's double-click distance, so that quick clicks on two items are two single clicks.
  float double_click_distance = 5.0f;
  std::optional<std::int32_t> pressed_button;  // the DOM button code of the press the page took
  std::optional<std::string> pressed_target;

  // Hover: the hovered element's chain as last applied, and the element that last received hover events.
  std::vector<web::NodeId> hover_set;
  std::optional<std::string> hover_target;
  std::optional<CursorIcon> cursor;
  // The viewport point of the last move, for the movement of the next.
  std::optional<InputPoint> last_move;
  // The document point hover was last tested at, and whether a container scrolled under it since.
  std::optional<InputPoint> hover_document_point;
  bool hover_stale = false;
  // A press in a text control: the drag that extends its selection.
  std::optional<std::string> text_control_drag;
  // The document's selection.
  std::optional<SelectionPosition> selection_anchor;
  std::optional<SelectionPosition> selection_focus;
  std::optional<std::pair<SelectionPosition, SelectionPosition>> selection_press_range;
  bool selecting = false;
  SelectionGranularity selection_granularity = SelectionGranularity::Character;
  // The page scroll container (its registry label) whose scrollbar the pointer is over.
  std::optional<std::string> hovered_scroll_container;

 private:
  struct PagePoints {
    InputPoint logical, viewport, document;
    bool over_page = false;
  };
  [[nodiscard]] std::optional<PagePoints> points(const WebInputFrame& frame) const;
  void left_press(const WebInputFrame& frame, const PagePoints& at);
  void page_release(const WebInputFrame& frame, const std::optional<PagePoints>& at);
  void context_menu_press(const WebInputFrame& frame);
  void dispatch_contextmenu(const WebInputFrame& frame, const std::string& target, const PagePoints& at,
                            InputPoint local, std::string_view source);
  bool press_media_controls(const WebInputFrame& frame, const PagePoints& at);
  [[nodiscard]] std::string describe(const WebInputFrame& frame, std::string_view target) const;
  // The trace's hit entry: its element, then its box, z-index, depth and whether it takes pointer input; and the
  // topmost entry at a document point so described ("none" without one).
  [[nodiscard]] std::string hit_entry_text(const WebInputFrame& frame, const web::HitTestRect& entry) const;
  [[nodiscard]] std::string describe_hit_at_point(const WebInputFrame& frame, InputPoint document_point) const;
  // The trace's hover line of a move and wheel line of a wheel step.
  void trace_hover(const WebInputFrame& frame, InputPoint viewport_point, InputPoint document_point);
  void trace_wheel(const WebInputFrame& frame, InputPoint document_point, InputPoint delta) const;
  // What key and clipboard events go to: the focused element, else the document.
  [[nodiscard]] std::string key_target(const WebInputFrame& frame) const;
  // The element under the pointer: the hit geometry's, else the layout rectangles'.
  [[nodiscard]] std::optional<HitTarget> pointer_target(const WebInputFrame& frame, const PagePoints& at) const;
  void page_hover(const WebInputFrame& frame, const PagePoints& at);
  // The hover state, the hover events and the cursor shape for the point; the hit it found and whether the
  // hovered element changed.
  std::pair<std::optional<HitTarget>, bool> hover_at(const WebInputFrame& frame, const PagePoints& at);
  // The hovered flags of the page's scrollbars follow the pointer; a bar it leaves starts fading from now.
  void scrollbar_hover(const WebInputFrame& frame, const PagePoints& at);
  void drag_text_control(const WebInputFrame& frame, const PagePoints& at);
  void drag_document_selection(const WebInputFrame& frame, const PagePoints& at);
  // A press in a text control (or on a label of one) puts its caret under the pointer; true when it did.
  bool place_caret_on_press(const WebInputFrame& frame, const HitTarget& hit, const PagePoints& at);
  [[nodiscard]] std::vector<SelectionFragment> selection_layout(const WebInputFrame& frame) const;
  // The element a wheel step goes to: the topmost painted box (not the bare document), else the layout's.
  [[nodiscard]] std::optional<HitTarget> wheel_target(const WebInputFrame& frame, const PagePoints& at) const;
  // Scrolls `target`'s chain (or the scrollable element under the pointer); the route, or none.
  [[nodiscard]] std::optional<WheelRoute> scroll_page_element(const WebInputFrame& frame,
                                                              const std::optional<HitTarget>& target,
                                                              const PagePoints& at, float dx, float dy, bool pages);
  void scroll_viewport(const WebInputFrame& frame, float sx, float sy, bool smooth);

  WebInputHost& host_;
  // The last paint output's unscrolled text runs, for the selection's text and script offsets.
  mutable UnscrolledRuns unscrolled_;
};

// The page element under a document point from the hit geometry (inline frames passed over) and the point within
// its box: the first entry that takes pointer input and whose rectangle and clips hold the point, as scrolling
// has moved them. An open popup counts as its control, with the point taken within the control's own box.
[[nodiscard]] std::optional<HitTarget> hit_list_target(const web::ViewDocument& document,
                                                       const WebHitGeometry& geometry, const WebScrollContext& scroll,
                                                       InputPoint document_point);

// One line that tells a page element apart in traces: "<tag#id.class> node=<id>", or the text as given when it
// names no element.
[[nodiscard]] std::string describe_input_target(const web::ViewDocument* document, std::string_view target);

}  // namespace morva::scene
