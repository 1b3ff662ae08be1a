// Stage window/input: the window's events into the runner, its scene and its page, and native input below SDL.
// The runner's side of the installed page's input: the host the page input asks to tick and commit, the page's
// hit geometry (built from the live document, kept until the page changes), and the navigations the page's links
// asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "morva-scene/input/page_geometry.h"
#include "morva-scene/input/web_input.h"
#include "morva-scene/page/runtime/page_runtime.h"
#include "morva-scene/text/text_metrics.h"

namespace morva::scene {

class RunnerState;

class RunnerWebInput final : public WebInputHost {
 public:
  explicit RunnerWebInput(RunnerState& state) : state_(state), input_(*this) {}

  [[nodiscard]] WebInput& input() { return input_; }
  // What input reaches now, the hit geometry built again when the page changed since.
  [[nodiscard]] WebInputFrame frame();

  [[nodiscard]] InputClock::time_point now() override { return InputClock::now(); }
  TickStats run_tick() override;
  bool run_media_control(const std::string& target, const MediaControlAction& action) override;
  void refresh_hit_geometry() override { stale_ = true; }
  void request_frame() override;
  void reset_caret_blink() override;
  [[nodiscard]] bool trace_enabled() override;
  void trace(std::string_view line) override;
  [[nodiscard]] std::string flush_probes(std::string_view reason) override;
  [[nodiscard]] TraceElementGeometry trace_element_geometry(web::NodeId node) override;
  void set_window_cursor(CursorIcon icon) override;
  [[nodiscard]] const web::TextMeasurer* text_measurer() override;
  [[nodiscard]] const zog::draw::TextProvider* text_provider() override;
  void eval_in_page(const std::string& script) override;
  [[nodiscard]] zog::text::Clipboard& clipboard() override;
  void page_changed() override;
  [[nodiscard]] double now_seconds() override;
  [[nodiscard]] bool page_scripts() override;
  bool press_in_frame(InputPoint document_point, std::int32_t button, const js::Modifiers& modifiers) override;
  bool release_in_frame(InputPoint document_point, std::int32_t button, const js::Modifiers& modifiers) override;
  bool move_in_frame(InputPoint document_point, const js::Modifiers& modifiers) override;
  std::optional<bool> wheel_in_frame(InputPoint document_point, const WheelStep& step,
                                     const js::Modifiers& modifiers) override;

  // The document's text selection as the frame highlights it; none without one.
  [[nodiscard]] std::optional<TextSelection> paint_selection() const;

  // The page's geometry as input last built it; none before the first input.
  [[nodiscard]] PageGeometry& geometry() { return geometry_; }

  // Builds the hit geometry again from the page's live document at once (a commit that laid out or repainted
  // it), for the view epoch and document generation it has now; nothing without a page.
  void rebuild_geometry();
  // The same after a commit that changed only what its node sets and style changes name: when the geometry was
  // built for the document just before the commit (the previous view epoch), only that is worked out again.
  void update_geometry(const web::CommitNodeSets& sets, std::span<const web::StyleChange> style_changes);
  // A script scrolled a container of the page to `offset`: the geometry moves the container's boxes in place,
  // and its next build or update keeps the offset.
  void container_scrolled(web::NodeId node, zog::draw::Vec2 offset);
  // The document moved from generation `previous` to `next`. Geometry built for `previous` is carried to `next`
  // instead of being built again when it was built from the document as it is now (this view epoch), or, with
  // `geometry_unchanged`, when only the commit's own repaint came since (one view epoch back): its boxes still
  // hold.
  void restamp_generation(std::uint64_t previous, std::uint64_t next, bool geometry_unchanged);
  // The document generation the hit geometry was last built for (or carried to).
  [[nodiscard]] std::uint64_t geometry_generation() const { return hit_generation_; }

  // Hands the hit geometry of the frame just rendered, with the page's scroll and viewport size, to the page's
  // runtime (for `elementFromPoint`): the geometry input keeps, shared, never copied; later commits' builds and
  // updates reach the runtime with it.
  void publish_pointer_geometry(PageRuntimeDriver& runtime);

 private:
  // The flush line's paint probe of an open context menu; "disabled" unless MORVA_WEB_INPUT_TRACE_PAINT is set.
  [[nodiscard]] std::string paint_probe();

  RunnerState& state_;
  WebInput input_;
  PageGeometry geometry_;
  std::optional<ProviderTextMeasurer> measurer_;
  void build_geometry(Page& page, zog::draw::Vec2 scroll);
  // Stamps the geometry as built for the page now, and counts one geometry rebuild.
  void geometry_built(Page& page);

  std::uint64_t hit_epoch_ = UINT64_MAX;
  std::uint64_t hit_generation_ = UINT64_MAX;
  const void* hit_page_ = nullptr;
  bool stale_ = true;
};

}  // namespace morva::scene
