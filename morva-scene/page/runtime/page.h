// One page shown in the window: the live document built from a finished load, with the paint records and the dirty
// set beside it (shared cells that the page's script runtime and the commit pipeline borrow), its paint output, its
// URL, how far its load lifecycle has come, and its scroll. The markup it was built from is not kept: the page is
// laid out again (another viewport, new fonts) by restyling the live document whole through the commit.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/shared_cell.h"
#include "morva-scene/animation/page_animations.h"
#include "morva-scene/loader/page_loader.h"
#include "morva-scene/page/input/page_input.h"
#include "morva-scene/page/runtime/page_runtime.h"
#include "morva-scene/paint/image_source.h"
#include "morva-web/dom/dirty_set.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/layout/text_measurer.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/paint/paint_refresh.h"
#include "morva-web/paint/paint_table.h"
#include "morva-web/runtime/commit/commit_node_sets.h"
#include "morva-web/runtime/commit/document_pipeline.h"

namespace morva::scene {

// The content area's smooth scroll: wheel notches move the target, each frame eases the offset towards it, and a
// fast scroll paints a band beyond the viewport.
struct SmoothScroll {
  float x = 0, y = 0;
  float target_x = 0, target_y = 0;
  bool animating = false;
  float previous_y = 0;
  float speed = 0;
  float overscan = 0;  // px painted beyond the viewport while scrolling fast
  // Advances by dt seconds; true when the scroll moved.
  bool advance(float dt);
};

// A linked style sheet: the href the page wrote and its text, its imports already inlined by the loader.
using PageSheet = std::pair<std::string, std::string>;

// The focus painting shows: the focused element, and the element whose focus is to be shown (`:focus-visible`).
struct PaintedFocus {
  std::optional<web::NodeId> focused;
  std::optional<web::NodeId> visible;

  friend bool operator==(const PaintedFocus&, const PaintedFocus&) = default;
};

// Whether an attribute's name makes an event handler of its value (`onclick`, `onload`, `onerror`, ...).
[[nodiscard]] inline bool names_event_handler(std::string_view name) {
  return name.size() > 2 && name.starts_with("on");
}

// Whether a newly installed page gets a script runtime: with its scripts run (it has scripts or an element with an
// event handler attribute), without them (an a, button, iframe, input, select or textarea element), or none (a
// static page stays cheap).
enum class PageRuntimeNeed : std::uint8_t { None, RunScripts, WithoutScripts };
[[nodiscard]] PageRuntimeNeed page_runtime_need(const web::ViewDocument& document, bool has_scripts);

class Page {
 public:
  // A page over a document already built, with the form-control states made with it.
  Page(std::string url, web::ViewDocument document, web::PaintTable paint, web::FormControlStates form_controls = {});

  // Builds the live document of a finished load (its HTML with the linked sheets) at `viewport` (CSS pixels),
  // measured with `measurer`; images that can be read at once (data and file sources) are sized before the first
  // frame through `images`. Writes the "[morva-web] parsed N view nodes ..." line. The result must hold HTML; the
  // document is built from its parse tree when it carries one, which stays in `result` for the page's runtime; a
  // page that will have no runtime (`page_runtime_need`) takes the markup and the parse out of `result` and drops
  // them before it is laid out.
  [[nodiscard]] static std::unique_ptr<Page> install(std::string url, PageLoadResult& result,
                                                     web::ViewportSize viewport, const web::TextMeasurer& measurer,
                                                     const std::shared_ptr<ImageSourceState>& images);

  // The document's paint output, built again when `view_epoch` is not the one it was last built at, with the
  // running animations' paint values in place. The iframes that `frames` holds a live document for paint that
  // document; the others paint the document built from what was fetched for them, if any.
  [[nodiscard]] const web::PaintOutput* paint_output(std::uint64_t view_epoch,
                                                     const web::FrameDocuments& frames = {});
  // The same for an animation frame: only the frame's nodes are painted again, unless the frame or a node's
  // changed commands ask for the whole output.
  [[nodiscard]] const web::PaintOutput* animated_paint_output(std::uint64_t view_epoch, const AnimationFrame& frame,
                                                              const web::FrameDocuments& frames = {});
  // Tells the paint output what moved the view epoch from `from_epoch` to `to_epoch`: a commit that changed the
  // nodes of `sets`. When every move since the output was built is told so, the next paint output builds the
  // commands of those nodes again alone; any other move of the epoch builds the whole output.
  void note_changed_nodes(std::uint64_t from_epoch, std::uint64_t to_epoch, const web::CommitNodeSets& sets);

  [[nodiscard]] const std::string& url() const { return url_; }
  [[nodiscard]] const base::SharedCell<web::ViewDocument>& document() const { return document_; }
  [[nodiscard]] const base::SharedCell<web::PaintTable>& paint() const { return paint_; }
  [[nodiscard]] const base::SharedCell<web::DirtySet>& dirty() const { return dirty_; }
  [[nodiscard]] const base::SharedCell<web::FormControlStates>& form_controls() const { return form_controls_; }
  // The page's input: its event queue, focus and default actions. The page's script runtime keeps a share of it.
  [[nodiscard]] PageInput& input() { return *input_; }
  [[nodiscard]] const std::shared_ptr<PageInput>& input_handle() const { return input_; }

  // The document's CSS transitions and animations.
  PageAnimations animations;
  // The hovered element and its ancestors: their hover styles are painted over their own.
  std::vector<web::NodeId> hover_set;
  // The focus whose styles are painted over the document (its focus, focus-within and focus-visible styles).
  PaintedFocus painted_focus;
  DocumentReadiness readiness = DocumentReadiness::Loading;
  SmoothScroll scroll;
  // The viewport width (CSS pixels) the document was last laid out at.
  float layout_width = 0;

 private:
  std::string url_;
  base::SharedCell<web::ViewDocument> document_;
  base::SharedCell<web::PaintTable> paint_;
  base::SharedCell<web::DirtySet> dirty_;
  base::SharedCell<web::FormControlStates> form_controls_;
  std::shared_ptr<PageInput> input_;
  std::unique_ptr<web::PaintOutput> output_;
  std::uint64_t output_epoch_ = UINT64_MAX;
  web::PaintCommandIndex output_index_;
  // The nodes changed since the output was built, and the epoch the notes reach.
  web::CommitNodeSets output_changes_;
  std::uint64_t output_changes_epoch_ = UINT64_MAX;

  void build_paint_output(std::uint64_t view_epoch, const web::FrameDocuments& frames);
  // Brings the output to `view_epoch`: refreshed for the changed nodes when the notes reach it, else built whole
  // (true).
  bool update_paint_output(std::uint64_t view_epoch, const web::FrameDocuments& frames);
  // The styles painting lays over the document: the hover and focus states', with the running animations' values
  // over them.
  void refresh_painted_overlay();
  web::PaintStyleOverlay painted_overlay_;
};

}  // namespace morva::scene
