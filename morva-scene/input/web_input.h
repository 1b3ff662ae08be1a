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
#include "morva-js/dom_shim/event_records.h"
#include "morva-scene/page/keyboard.h"
#include "morva-scene/page/page.h"
#include "morva-web/paint/hit_test.h"
#include "zog-draw/display_list/draw_cmd.h"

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

// The seek bar of a media element's controls in its own coordinates (left and width); none when narrower than
// 32 px.
struct SeekBar {
  float left = 0;
  float width = 0;
};
[[nodiscard]] std::optional<SeekBar> seek_bar_rect(bool video, float width, float height);
// The control bar action a press at `local` (within a media element of `width` × `height`) hits, if any.
[[nodiscard]] std::optional<MediaControlAction> media_control_at(bool video, float width, float height,
                                                                 InputPoint local);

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
};

// What the runner's input reaches this time.
struct WebInputFrame {
  Page* page = nullptr;
  base::Rect viewport;        // where the page is shown, logical px
  float scale_factor = 1.0f;  // device pixels per logical pixel, finite and above 0
  InputPoint scroll;          // the page viewport's scroll offset
  // The page's hit geometry, topmost first; none while it has none.
  const std::vector<web::HitTestRect>* hit_rects = nullptr;
};

// A key press or release as the window reports it.
struct KeyInput {
  std::string code;  // the physical key's UI Events code; empty when the window gives none
  std::optional<std::string> text;  // what the press typed
  js::Modifiers modifiers;
};

class WebInput {
 public:
  explicit WebInput(WebInputHost& host) : host_(host) {}

  // The cursor moved to a physical position; only the position is kept here.
  void cursor_moved(const WebInputFrame& frame, double x, double y);
  // A button went down or up.
  void mouse_input(const WebInputFrame& frame, bool pressed, WindowButton button, std::uint16_t other = 0);
  void key_down(const WebInputFrame& frame, const KeyInput& key);
  void key_up(const WebInputFrame& frame, const KeyInput& key);
  // Text an input method committed (not behind a key press).
  void text_committed(const WebInputFrame& frame, std::string_view text);
  // Ticks the page at once (and up to twice more while changes are still to commit), with the trace line.
  void flush_web_input(const WebInputFrame& frame, std::string_view reason, std::optional<InputPoint> point);

  js::Modifiers modifiers;
  std::optional<InputPoint> cursor_position;  // physical px; none until the first move
  InputPoint cursor_logical;
  std::uint32_t click_count = 0;
  std::optional<InputClock::time_point> last_click_at;
  InputClock::duration double_click_interval = std::chrono::milliseconds(500);
  std::optional<std::int32_t> pressed_button;  // the DOM button code of the press the page took
  std::optional<std::string> pressed_target;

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

  WebInputHost& host_;
};

// The page element under a document point from the hit geometry (inline frames passed over) and the point within
// its box: the first hit-testable entry whose rectangle and clips hold the point. An open popup counts as its
// control, with the point taken within the control's own box.
struct HitTarget {
  std::string target;
  InputPoint local;
};
[[nodiscard]] std::optional<HitTarget> hit_list_target(const web::ViewDocument& document,
                                                       const std::vector<web::HitTestRect>& rects,
                                                       InputPoint document_point);

// One line that tells a page element apart in traces: "<tag#id.class> node=<id>", or the text as given when it
// names no element.
[[nodiscard]] std::string describe_input_target(const web::ViewDocument* document, std::string_view target);

}  // namespace morva::scene
