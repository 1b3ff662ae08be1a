#include "morva-scene/page/runtime/page.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-scene/loader/subresources.h"
#include "morva-scene/paint/image_natural_size.h"
#include "morva-web/paint/form_control_paint.h"
#include "morva-web/paint/interaction_styles.h"
#include "morva-web/style/cascade/restyle.h"

namespace morva::scene {

namespace {

// Images whose files can be read at once (data and file sources) lay out at their own size before the first frame.
void size_local_images(web::DocumentPipelineOutput& built, const std::shared_ptr<ImageSourceState>& images,
                       const std::string& page_url, web::ViewportSize viewport, const web::TextMeasurer& measurer) {
  set_image_page(*images, page_url);
  const bool changed = apply_local_image_sizes(
      built.document, [&images](std::string_view source) { return resolve_image_source(*images, source); });
  if (changed) built.layout = web::relayout_document(built.document, built.paint, viewport, measurer);
}

}  // namespace

namespace {
constexpr float kMaxScrollStep = 1.0f / 60.0f;
}  // namespace

bool SmoothScroll::advance(float dt) {
  bool moved = false;
  if (animating) {
    if (std::fabs(target_x - x) < 0.5f && std::fabs(target_y - y) < 0.5f) {
      x = target_x;
      y = target_y;
      animating = false;
    } else {
      // One step moves at most as far as a 60 Hz frame would: a long frame must not jump the scroll.
      const float step = std::min(std::max(dt, 0.0f), kMaxScrollStep);
      const float k = 1.0f - std::exp(-14.0f * step);
      x += (target_x - x) * k;
      y += (target_y - y) * k;
      moved = true;
    }
  }
  if (dt > 0) {
    const float sample = std::fabs(y - previous_y) / dt;
    previous_y = y;
    speed += (sample - speed) * (1.0f - std::exp(-5.0f * dt));
    overscan = std::min(speed / 3000.0f * 400.0f, 400.0f);
  } else {
    overscan = 0;
  }
  return moved;
}

Page::Page(std::string url, web::ViewDocument document, web::PaintTable paint, web::FormControlStates form_controls)
    : url_(std::move(url)),
      document_(std::move(document)),
      paint_(std::move(paint)),
      dirty_(web::DirtySet(document_.borrow()->nodes.size())),
      form_controls_(std::move(form_controls)),
      input_(std::make_shared<PageInput>(SharedDocuments{document_, form_controls_, paint_, dirty_})) {
  input_->navigation.url = url_;
  input_->navigation.history.push_back(url_);
}

PageRuntimeNeed page_runtime_need(const web::ViewDocument& document, bool has_scripts) {
  bool handlers = false;
  bool interactive = false;
  if (document.contains(document.root)) {
    document.visit_live_subtree(document.root, true, [&](web::NodeId, const web::ViewNode& node) {
      if (!node.kind.is_element()) return;
      handlers = handlers || std::ranges::any_of(node.attributes, [](const auto& attribute) {
                   return names_event_handler(attribute.first);
                 });
      using T = web::TagKind;
      const T tag = node.tag.kind();
      // Audio and video play through the page's runtime, which holds its media host.
      if (tag == T::A || tag == T::Button || tag == T::Iframe || tag == T::Input || tag == T::Select ||
          tag == T::Textarea || tag == T::Video || tag == T::Audio) {
        interactive = true;
      }
    });
  }
  if (handlers || has_scripts) return PageRuntimeNeed::RunScripts;
  return interactive ? PageRuntimeNeed::WithoutScripts : PageRuntimeNeed::None;
}

std::unique_ptr<Page> Page::install(std::string url, PageLoadResult& result, web::ViewportSize viewport,
                                    const web::TextMeasurer& measurer,
                                    const std::shared_ptr<ImageSourceState>& images) {
  const auto start = std::chrono::steady_clock::now();
  web::FetchedTexts fetched;
  for (const PageStyleSheet& sheet : result.stylesheets) {
    if (sheet.href) fetched.sheets.emplace(*sheet.href, sheet.css);
  }
  web::BuiltDocument document = result.parsed_html ? web::build_view_document(*result.parsed_html, fetched)
                                                   : web::build_view_document(*result.html, fetched);
  // A page no runtime will run over needs neither its markup nor its parse again: they go before the document
  // is laid out, so a page of one long text holds it twice at most (its node and its laid-out line), not four
  // times.
  if (page_runtime_need(document.document, !result.scripts.empty()) == PageRuntimeNeed::None) {
    result.parsed_html.reset();
    result.html.reset();
  }
  web::DocumentPipelineOutput built = web::process_built_document(std::move(document), viewport, measurer);
  size_local_images(built, images, url, viewport, measurer);
  char line[256];
  std::snprintf(line, sizeof line, "parsed %zu view nodes, 0 data entries, %zu scripts (0 fetched) in %.2fs for ",
                built.document.nodes.size(), result.scripts.size(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  base::progress("morva-web", line + url);
  auto page = std::make_unique<Page>(std::move(url), std::move(built.document), std::move(built.paint),
                                     std::move(built.form_controls));
  page->layout_width = viewport.width;
  // The nodes of the loaded document have their first style: a script's later change to one transitions, a node a
  // script inserts starts nothing with its first.
  mark_live_nodes_seen(page->animations.transitions(), *page->document().borrow());
  return page;
}

void Page::refresh_painted_overlay() {
  if (hover_set.empty() && !painted_focus.focused) {
    painted_overlay_ = animations.overlay();
    return;
  }
  const auto document = document_.borrow();
  painted_overlay_ = web::refresh_paint_for_nodes(*document, hover_set, painted_focus.focused, painted_focus.visible);
  // An animated property shows its current value; the hover state's other properties stay.
  animations.overlay().for_each_id([&](web::NodeId id) {
    const web::ViewNode* node = document->node(id);
    const css::ComputedStyle* animated = animations.overlay().find(id);
    if (node == nullptr || animated == nullptr) return;
    painted_overlay_.apply(*node, web::build_state_diff(*node->computed_style, *animated));
  });
}

void Page::build_paint_output(std::uint64_t view_epoch, const web::FrameDocuments& frames) {
  refresh_painted_overlay();
  {
    auto document = document_.borrow_mut();
    const FrameOverlaysInPlace frames_in_place = animations.frame_overlays_in_place(*document);
    output_ = std::make_unique<web::PaintOutput>(
        web::build_paint_output(*document, *paint_.borrow(), painted_overlay_, frames));
  }
  output_epoch_ = view_epoch;
  output_index_.clear();
  output_changes_ = {};
  output_changes_epoch_ = view_epoch;
}

void Page::note_changed_nodes(std::uint64_t from_epoch, std::uint64_t to_epoch, const web::CommitNodeSets& sets) {
  if (!output_ || output_changes_epoch_ != from_epoch) return;
  output_changes_.merge(sets);
  output_changes_epoch_ = to_epoch;
}

bool Page::update_paint_output(std::uint64_t view_epoch, const web::FrameDocuments& frames) {
  if (output_ && output_epoch_ == view_epoch) return false;
  if (!output_ || output_changes_epoch_ != view_epoch || output_changes_.whole_document) {
    build_paint_output(view_epoch, frames);
    return true;
  }
  std::vector<web::NodeId> changed;
  output_changes_.changed.for_each([&](web::NodeId id) { changed.push_back(id); });
  bool refreshed = false;
  refresh_painted_overlay();
  {
    auto document = document_.borrow_mut();
    // Past a quarter of a page, one walk of the whole document costs less than finding the subtrees.
    if (changed.size() <= std::max<std::size_t>(document->nodes.size() / 4, 64)) {
      const FrameOverlaysInPlace frames_in_place = animations.frame_overlays_in_place(*document);
      const web::StyleOverlayInPlace in_place(*document, painted_overlay_);
      refreshed = web::refresh_paint_output_subtrees(*output_, output_index_, *document, *paint_.borrow(), frames,
                                                     changed);
    }
  }
  if (!refreshed) {
    build_paint_output(view_epoch, frames);
    return true;
  }
  output_epoch_ = view_epoch;
  output_changes_ = {};
  return false;
}

const web::PaintOutput* Page::paint_output(std::uint64_t view_epoch, const web::FrameDocuments& frames) {
  (void)update_paint_output(view_epoch, frames);
  return output_.get();
}

const web::PaintOutput* Page::animated_paint_output(std::uint64_t view_epoch, const AnimationFrame& frame,
                                                   const web::FrameDocuments& frames) {
  if (frame.rebuild) {
    build_paint_output(view_epoch, frames);
    return output_.get();
  }
  // A whole build has painted the frame's nodes as they stand.
  if (update_paint_output(view_epoch, frames) || frame.repaint.empty()) return output_.get();
  bool refreshed = false;
  refresh_painted_overlay();
  {
    auto document = document_.borrow_mut();
    const FrameOverlaysInPlace frames_in_place = animations.frame_overlays_in_place(*document);
    const web::StyleOverlayInPlace in_place(*document, painted_overlay_);
    refreshed = web::refresh_paint_output_nodes(*output_, output_index_, *document, *paint_.borrow(), frames,
                                                frame.repaint);
  }
  if (!refreshed) build_paint_output(view_epoch, frames);
  return output_.get();
}

}  // namespace morva::scene
