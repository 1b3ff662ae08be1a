#include "morva-scene/animation/page_animations.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_set>

#include "morva-scene/animation/style_values.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/style/cascade/style_table.h"

namespace morva::scene {
namespace {

// The node id of a key of the top-level document; none for keys of inline-frame documents.
std::optional<web::NodeId> node_of(std::string_view key) {
  web::NodeId id = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), id);
  if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
  return id;
}

// A note that makes the node a style root of the next commit; the style changes the restyle finds decide what
// is laid out.
web::MutationNote restyle_note(web::NodeId id) {
  return web::MutationNote{.kind = {web::MutationKind::StyleText{.layout = 0}},
                           .node = id,
                           .flags = web::mutation_flags::kStyle | web::mutation_flags::kInheritedStyle};
}

struct NodeValues {
  web::NodeId id = 0;
  AnimatedStyleValues values;
};

// The host and the node id of a key of a node of a static frame document directly inside the page
// ("frame-<host>/<id>"); none for any other key.
std::optional<std::pair<web::NodeId, web::NodeId>> frame_node_of(std::string_view key) {
  constexpr std::string_view kFrame = "frame-";
  if (!key.starts_with(kFrame)) return std::nullopt;
  key.remove_prefix(kFrame.size());
  const std::size_t slash = key.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<web::NodeId> host = node_of(key.substr(0, slash));
  const std::optional<web::NodeId> node = node_of(key.substr(slash + 1));
  if (!host || !node) return std::nullopt;
  return std::pair{*host, *node};
}

// The static document node `host` shows, when it shows one.
web::ViewDocument* static_frame_of(const web::ViewDocument& document, web::NodeId host) {
  const web::ViewNode* node = document.node(host);
  const web::IframeDocument* held = node != nullptr ? node->iframe_document.get() : nullptr;
  const auto* fixed = held != nullptr ? std::get_if<web::IframeDocument::Static>(&held->value) : nullptr;
  return fixed != nullptr ? fixed->document.get() : nullptr;
}

// The inherited paint values (colour, visibility) a node's animation changed reach the descendants that inherit
// them: those whose own value is the one their parent had without the animation.
void overlay_inherited(const web::ViewDocument& document, const web::ViewNode& root, const css::ComputedStyle& painted,
                       web::PaintStyleOverlay& overlay) {
  struct Work {
    web::NodeId id;
    css::Color parent_color;
    css::Visibility parent_visibility;
    css::Color color;
    css::Visibility visibility;
  };
  const css::ComputedStyle& own = root.computed_style;
  if (own.color == painted.color && own.visibility == painted.visibility) return;
  std::vector<Work> work;
  for (const web::NodeId child : root.children) {
    work.push_back({child, own.color, own.visibility, painted.color, painted.visibility});
  }
  while (!work.empty()) {
    const Work next = work.back();
    work.pop_back();
    const web::ViewNode* node = document.node(next.id);
    if (node == nullptr) continue;
    const css::ComputedStyle& style = node->computed_style;
    const bool takes_color = style.color == next.parent_color && !(next.color == next.parent_color);
    const bool takes_visibility =
        style.visibility == next.parent_visibility && next.visibility != next.parent_visibility;
    if (!takes_color && !takes_visibility) continue;
    css::ComputedStyle changed = overlay.style_of(*node);
    if (takes_color) changed.color = next.color;
    if (takes_visibility) changed.visibility = next.visibility;
    for (const web::NodeId child : node->children) {
      work.push_back({child, style.color, style.visibility, changed.color, changed.visibility});
    }
    overlay.set(next.id, std::move(changed));
  }
}

// The layout values into the style stage's records of `doc`: a note for each node whose record changed, and for
// each whose values went away. `written` keeps what each node's record holds; `compared` (the top document's
// transition state) learns the style a node had before its first values.
std::vector<web::MutationNote> write_layout_values(web::ViewDocument& doc, const std::vector<NodeValues>& animated,
                                                   std::unordered_map<web::NodeId, web::AnimatedLayoutValues>& written,
                                                   WebTransitionState* compared) {
  std::vector<web::MutationNote> notes;
  web::StyleTable& table = web::style_table(doc);
  std::unordered_set<web::NodeId> laid;
  for (const NodeValues& entry : animated) {
    const web::ViewNode* node = doc.node(entry.id);
    if (node == nullptr || !entry.values.has_layout_values()) continue;
    web::AnimatedLayoutValues values = layout_values_of(entry.values);
    if (values.empty()) continue;
    laid.insert(entry.id);
    const auto held = written.find(entry.id);
    if (held != written.end() && held->second == values) continue;
    if (compared != nullptr && table.animated_layout(entry.id) == nullptr) {
      compared->last_compared.insert_or_assign(entry.id, node->computed_style);
    }
    table.set_animated_layout(entry.id, values, node->computed_style);
    written.insert_or_assign(entry.id, std::move(values));
    notes.push_back(restyle_note(entry.id));
  }
  for (auto it = written.begin(); it != written.end();) {
    if (laid.contains(it->first)) {
      ++it;
      continue;
    }
    if (doc.contains(it->first)) {
      table.clear_animated_layout(it->first);
      notes.push_back(restyle_note(it->first));
    }
    it = written.erase(it);
  }
  return notes;
}

// The paint values as per-node styles (their descendants too, for inherited values).
web::PaintStyleOverlay paint_overlay_of(const web::ViewDocument& doc, const std::vector<NodeValues>& animated) {
  web::PaintStyleOverlay next;
  for (const NodeValues& entry : animated) {
    const web::ViewNode* node = doc.node(entry.id);
    if (node == nullptr || !entry.values.has_paint_values()) continue;
    css::ComputedStyle painted = next.style_of(*node);
    apply_paint_values(painted, entry.values);
    overlay_inherited(doc, *node, painted, next);
    if (!(painted == *node->computed_style)) next.set(entry.id, std::move(painted));
  }
  return next;
}

// The content box a frame's document is laid out in.
web::ViewportSize frame_viewport(const web::ViewDocument& document, web::NodeId host) {
  const web::NodeGeometry& box = web::geometry(document, host);
  if (box.layout_fragment) return {box.layout_fragment->content_rect.width, box.layout_fragment->content_rect.height};
  return {box.width, box.height};
}

}  // namespace

FrameOverlaysInPlace PageAnimations::frame_overlays_in_place(web::ViewDocument& document) {
  FrameOverlaysInPlace in_place;
  for (auto& [host, values] : frames_) {
    if (values.overlay.empty()) continue;
    if (web::ViewDocument* frame = static_frame_of(document, host)) {
      in_place.held_.push_back(std::make_unique<web::StyleOverlayInPlace>(*frame, values.overlay));
    }
  }
  return in_place;
}

void PageAnimations::apply_static_frames(web::ViewDocument& document, web::PaintTable& paint,
                                         const web::TextMeasurer& measurer, AnimationFrame& frame) {
  std::unordered_map<web::NodeId, std::vector<NodeValues>> by_host;
  engine_.for_each_animated_key([&](std::string_view key) {
    if (const auto node = frame_node_of(key)) {
      by_host[node->first].push_back({node->second, animated_values_for(engine_, key)});
    }
  });
  // A frame whose values went away has them taken out.
  for (const auto& [host, values] : frames_) by_host.try_emplace(host);
  for (const auto& [host, animated] : by_host) {
    web::ViewDocument* nested = static_frame_of(document, host);
    if (nested == nullptr) {
      frames_.erase(host);
      continue;
    }
    StaticFrameValues& values = frames_[host];
    std::vector<web::MutationNote> notes = write_layout_values(*nested, animated, values.layout_written, nullptr);
    if (!notes.empty()) {
      // The frame's document and paint records are lent to one commit of their own and taken back.
      web::NodePaint& row = paint.records(host);
      if (!values.paint || row.frame.get() != values.paint.get()) {
        values.paint = std::make_shared<web::PaintTable>(row.frame ? web::PaintTable(*row.frame) : web::PaintTable());
        row.frame = values.paint;
      }
      base::SharedCell<web::ViewDocument> lent(std::move(*nested));
      base::SharedCell<web::PaintTable> lent_paint(std::move(*values.paint));
      base::SharedCell<web::DirtySet> dirty(web::DirtySet(lent.borrow()->nodes.size()));
      {
        auto pending = dirty.borrow_mut();
        for (web::MutationNote& note : notes) pending->note_mutation(std::move(note));
      }
      (void)web::document_commit(lent, lent_paint, dirty, frame_viewport(document, host), measurer);
      *nested = std::move(*lent.borrow_mut());
      *values.paint = std::move(*lent_paint.borrow_mut());
    }
    web::PaintStyleOverlay next = paint_overlay_of(*nested, animated);
    const bool repaint = !notes.empty() || !next.empty() || !values.overlay.empty();
    values.overlay = std::move(next);
    if (repaint) frame.repaint.push_back(host);
    if (animated.empty() && values.layout_written.empty() && values.overlay.empty()) frames_.erase(host);
  }
}

void PageAnimations::start_transitions(const web::ViewDocument& document, const web::CommitOutcome& outcome) {
  start_transitions_for_commit(engine_, transitions_, document, outcome);
}

void PageAnimations::advance(float dt_ms, const web::ViewDocument& document) {
  if (transitions_.skip_next_advance) {
    transitions_.skip_next_advance = false;
  } else {
    engine_.advance(std::max(dt_ms, 0.0f));
  }
  sync_css_animations(signatures_, engine_, document);
  drop_finished_exit_ghosts(transitions_, engine_);
}

AnimationFrame PageAnimations::apply(const base::SharedCell<web::ViewDocument>& document,
                                     const base::SharedCell<web::PaintTable>& paint,
                                     const base::SharedCell<web::DirtySet>& dirty, web::ViewportSize viewport,
                                     const web::TextMeasurer& measurer) {
  AnimationFrame frame;
  const bool active_now = engine_.has_live_records();
  // Once everything has settled, one full build brings hit regions and everything else up to date.
  frame.rebuild = was_active_ && !active_now;
  was_active_ = active_now;
  if (!has_values()) return frame;

  std::vector<NodeValues> animated;
  engine_.for_each_animated_key([&](std::string_view key) {
    if (const std::optional<web::NodeId> id = node_of(key)) {
      animated.push_back({*id, animated_values_for(engine_, key)});
    }
  });

  // Layout values: into the style stage's records, each changed node a style root of one commit.
  std::vector<web::MutationNote> notes =
      write_layout_values(*document.borrow_mut(), animated, layout_written_, &transitions_);
  if (!notes.empty()) {
    {
      auto pending = dirty.borrow_mut();
      for (web::MutationNote& note : notes) pending->note_mutation(std::move(note));
    }
    std::optional<web::CommitOutcome> outcome = web::document_commit(document, paint, dirty, viewport, measurer);
    dirty.borrow_mut()->clear();
    if (outcome) {
      frame.committed = true;
      start_transitions(*document.borrow(), *outcome);
      const web::CommitNodeSets& sets = outcome->node_sets;
      if (sets.whole_document || !sets.removed.empty()) {
        frame.rebuild = true;
      } else {
        sets.changed.for_each([&](web::NodeId id) { frame.repaint.push_back(id); });
        sets.ancestors.for_each([&](web::NodeId id) { frame.repaint.push_back(id); });
      }
    }
  }

  // Paint values: a style per node (its descendants too, for inherited values), in place while paint builds.
  web::PaintStyleOverlay next = paint_overlay_of(*document.borrow(), animated);
  const auto differs = [](const css::ComputedStyle* a, const css::ComputedStyle* b) {
    return (a == nullptr) != (b == nullptr) || (a != nullptr && !(*a == *b));
  };
  next.for_each_id([&](web::NodeId id) {
    if (differs(next.find(id), overlay_.find(id))) frame.repaint.push_back(id);
  });
  overlay_.for_each_id([&](web::NodeId id) {
    if (next.find(id) == nullptr) frame.repaint.push_back(id);
  });
  overlay_ = std::move(next);
  // The static frame documents inside the page: their iframes are painted again with their values.
  apply_static_frames(*document.borrow_mut(), *paint.borrow_mut(), measurer, frame);
  std::ranges::sort(frame.repaint);
  const auto repeats = std::ranges::unique(frame.repaint);
  frame.repaint.erase(repeats.begin(), repeats.end());
  return frame;
}

void PageAnimations::document_replaced() {
  layout_written_.clear();
  frames_.clear();
  overlay_ = {};
  transitions_.last_compared.clear();
  transitions_.seen.clear();
  transitions_.seen_initialised = false;
}

}  // namespace morva::scene
