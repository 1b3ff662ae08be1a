#include "morva-scene/paint/replay.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/segment.h"
#include "morva-base/svg_path.h"
#include "morva-base/utf8.h"
#include "morva-scene/paint/box_paint.h"
#include "morva-scene/paint/controls/control_popup.h"
#include "morva-scene/paint/controls/text_control.h"
#include "morva-scene/paint/glyph_runs.h"
#include "morva-scene/paint/media_controls.h"
#include "morva-scene/paint/painter_helpers.h"
#include "morva-scene/paint/replay_state.h"
#include "morva-scene/paint/text_paint.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-web/paint/paint_commands.h"
#include "morva-web/paint/paint_subtrees.h"

namespace morva::scene {

void ReplayState::push_fixed(bool fixed) {
  fixed_stack.push_back(fixed);
  if (fixed) ++fixed_open;
}

void ReplayState::pop_fixed() {
  if (fixed_stack.empty()) return;
  if (fixed_stack.back()) --fixed_open;
  fixed_stack.pop_back();
}

namespace {

namespace pc = web::paint_command;

// Runs shorter than this are drawn whole; longer ones are measured for the band in chunks of about this size.
constexpr std::size_t kSliceFromBytes = 4096;
constexpr std::size_t kSliceChunkBytes = 256;
using zog::draw::Painter;
using zog::draw::PaintRect;
using zog::draw::RoundedRect;
using zog::draw::SolidBrush;
using zog::draw::Transform2D;
using zog::draw::Vec2;

constexpr std::uint32_t kSelectionColor = 45u | (112u << 8) | (220u << 16) | (150u << 24);
constexpr std::uint32_t kFocusRingColor = 37u | (99u << 8) | (235u << 16) | (150u << 24);
constexpr std::string_view kLiveVideoScheme = "morva-live-video:";
constexpr const char* kLogUnsupportedSwitch = "MORVA_LOG_UNSUPPORTED_WEB_PAINT";
constexpr std::string_view kReplayLogTarget = "morva_scene::ir_renderer::web_render::paint_command_replay";

PaintRect paint_rect(const web::Rect& r) { return {r.x, r.y, r.width, r.height}; }

bool has_area(const web::Rect& r) { return r.width > 0.0f && r.height > 0.0f; }

bool any_positive(const std::array<float, 4>& radii) {
  return std::ranges::any_of(radii, [](float r) { return r > 0.0f; });
}

Transform2D translation(float x, float y) { return {1, 0, 0, 1, x, y}; }

Transform2D transform_of(const web::TransformOp& op) {
  const auto& v = op.values;
  switch (op.kind) {
    case web::TransformOpKind::Rotate: {
      const float c = std::cos(v[0]);
      const float s = std::sin(v[0]);
      return {c, s, -s, c, 0, 0};
    }
    case web::TransformOpKind::Scale: return {v[0], 0, 0, v[1], 0, 0};
    case web::TransformOpKind::Matrix: return {v[0], v[1], v[2], v[3], v[4], v[5]};
    case web::TransformOpKind::Translate: break;
  }
  return translation(v[0], v[1]);
}

using web::decoration_ink_bounds;
using web::for_each_line_rect;

// One replay call: the walk over one document's command list.
class Replay {
 public:
  Replay(Painter& painter, const ReplayInputs& inputs, std::vector<ScrollContainerRecord>& scroll_containers)
      : painter_(painter), in_(inputs), scroll_containers_(scroll_containers), doc_(to_string(inputs.document)) {
    bands_.push_back({inputs.band, painter.scroll_depth, painter.current_transform(), true});
    state_.z_stack.push_back(inputs.base_z);
    state_.first_command = painter.commands.size();
    // A subtree passed over is not logged.
    may_pass_over_ = inputs.band.has_value() && inputs.text != nullptr && !base::env_present(kLogUnsupportedSwitch);
  }

  Vec2 run(std::span<const web::WebPaintCommand> commands) {
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const web::WebPaintCommand& command = commands[i];
      if (may_pass_over_ && command.type() == web::WebPaintCommandType::BeginNode) {
        const web::SubtreeSummary& subtree = std::get<pc::BeginNode>(command.kind).subtree;
        if (passes_over(subtree, commands, i)) {
          i += subtree.count - 1;
          continue;
        }
      }
      if (!state_.inside_fixed()) {
        if (const auto* text = web::command_as<pc::TextRun>(command)) {
          // Line by line: the extent reaches each line's own right and bottom edges.
          for_each_line_rect(text->get(), [this](const web::Rect& line) { extend(line); });
        } else if (const std::optional<web::Rect> bounds = paint_command_bounds(command)) {
          extend(*bounds);
        }
      }
      execute(command);
    }
    for (zog::draw::DrawList& overlay : state_.overlays) painter_.append_commands(std::move(overlay));
    return state_.extent;
  }

 private:
  [[nodiscard]] std::int32_t z() const { return state_.z(); }

  // Whether the subtree opened at `at` draws nothing here, so that it is passed over whole: it holds nothing that
  // is drawn or reported wherever the view is, and all it can paint lies outside the band. What walking it would
  // have left in the replay's state is taken from its summary: its extent, its text runs, its top order for the
  // open scroll containers, the note that something was left out.
  bool passes_over(const web::SubtreeSummary& subtree, std::span<const web::WebPaintCommand> commands,
                   std::size_t at) {
    if (!subtree.known() || subtree.held > 0 || subtree.count > commands.size() - at) return false;
    const web::WebPaintCommand& last = commands[at + subtree.count - 1];
    if (last.type() != web::WebPaintCommandType::EndNode || last.node_id != commands[at].node_id) return false;
    if (subtree.inked() &&
        !left_out_of_band(subtree.ink_left, subtree.ink_top, subtree.ink_right, subtree.ink_bottom)) {
      return false;
    }
    if (!state_.inside_fixed()) {
      if (subtree.extent_right > -std::numeric_limits<float>::infinity()) {
        float right = subtree.extent_right;
        float bottom = subtree.extent_bottom;
        for (const PaintRect& clip : state_.clip_rects) {
          right = std::fmin(right, clip.x + clip.width);
          bottom = std::fmin(bottom, clip.y + clip.height);
        }
        state_.extent.x = std::fmax(state_.extent.x, std::fmax(right, 0.0f));
        state_.extent.y = std::fmax(state_.extent.y, std::fmax(bottom, 0.0f));
      }
      if (subtree.top_order != std::numeric_limits<std::int32_t>::min()) {
        const std::int32_t order = saturating_z(state_.z_stack.front(), subtree.top_order);
        for (OpenScrollContainer& open : state_.scroll_stack) open.max_z = std::max(open.max_z, order);
      }
    }
    state_.text_run_index += subtree.text_runs;
    return true;
  }

  void extend(const web::Rect& r) {
    if (!has_area(r)) return;
    float right = r.x + r.width;
    float bottom = r.y + r.height;
    for (const PaintRect& clip : state_.clip_rects) {
      right = std::fmin(right, clip.x + clip.width);
      bottom = std::fmin(bottom, clip.y + clip.height);
    }
    state_.extent.x = std::fmax(state_.extent.x, std::fmax(right, 0.0f));
    state_.extent.y = std::fmax(state_.extent.y, std::fmax(bottom, 0.0f));
  }

  void execute(const web::WebPaintCommand& command) {
    if (in_.met_backdrop_filter != nullptr && command.type() == web::WebPaintCommandType::BackdropFilter) {
      *in_.met_backdrop_filter = true;
    }
    if (hidden_clips_ > 0 && hidden_by_clip(command)) return;
    if (in_.band) {
      if (const std::optional<web::Rect> ink = decoration_ink_bounds(command);
          ink && left_out_of_band(ink->x, ink->y, ink->x + ink->width, ink->y + ink->height)) {
        return;
      }
    }
    const web::NodeId node = command.node_id;
    std::visit(
        [&](const auto& kind) {
          using K = std::decay_t<decltype(kind)>;
          if constexpr (std::is_same_v<K, pc::BeginNode>) {
            begin_node(node, kind.get());
          } else if constexpr (std::is_same_v<K, pc::EndNode>) {
            end_node();
          } else if constexpr (std::is_same_v<K, pc::PushOpacity>) {
            push_opacity(kind.get().opacity);
          } else if constexpr (std::is_same_v<K, pc::PopOpacity>) {
            pop_scope(state_.opacity_stack, [&] { painter_.pop_opacity(); });
          } else if constexpr (std::is_same_v<K, pc::PushTransform>) {
            push_transform(kind.get());
          } else if constexpr (std::is_same_v<K, pc::PopTransform>) {
            pop_transform(kind.get());
          } else if constexpr (std::is_same_v<K, pc::PushClipPath>) {
            push_clip(kind.get().rect, kind.get().radii);
          } else if constexpr (std::is_same_v<K, pc::PushOverflowClip>) {
            push_clip(kind.get().rect, kind.get().radii);
          } else if constexpr (std::is_same_v<K, pc::PopClipPath> || std::is_same_v<K, pc::PopOverflowClip>) {
            pop_clip();
          } else if constexpr (std::is_same_v<K, pc::BackdropFilter>) {
            backdrop_blur(kind.get());
          } else if constexpr (std::is_same_v<K, pc::BoxShadows>) {
            const web::BoxShadowsItem& item = kind.get();
            std::optional<PaintRect> padding;
            if (item.padding_rect) padding = paint_rect(*item.padding_rect);
            paint_box_shadows(painter_, item.shadows, item.border_radius, paint_rect(item.rect), z(), padding);
          } else if constexpr (std::is_same_v<K, pc::BackgroundColor>) {
            background_color(kind.get());
          } else if constexpr (std::is_same_v<K, pc::BackgroundImageLayer>) {
            // Gradients and images size themselves against text metrics; a replay without fonts skips them.
            if (in_.text != nullptr) paint_background_layer(painter_, kind.get(), z(), *in_.text, in_.resolve_image);
          } else if constexpr (std::is_same_v<K, pc::BoxBorder>) {
            const web::BoxBorderItem& item = kind.get();
            paint_border(painter_, item.sides, item.border_radius, paint_rect(item.rect), z());
          } else if constexpr (std::is_same_v<K, pc::CollapsedCellBorder>) {
            const web::CollapsedCellBorderItem& item = kind.get();
            paint_border(painter_, css::Sides<css::Border>{item.top, item.right, item.bottom, item.left},
                         CornerLengths{}, paint_rect(item.rect), z());
          } else if constexpr (std::is_same_v<K, pc::TextRun>) {
            text_run(kind.get());
          } else if constexpr (std::is_same_v<K, pc::ReplacedImage>) {
            replaced(node, kind.get());
          } else if constexpr (std::is_same_v<K, pc::Canvas>) {
            canvas(node, kind.get());
          } else if constexpr (std::is_same_v<K, pc::Iframe>) {
            nested_document(node, kind.get());
          } else if constexpr (std::is_same_v<K, pc::SvgPath>) {
            svg_path(kind.get());
          } else if constexpr (std::is_same_v<K, pc::MediaControls>) {
            media_controls(node, kind.get());
          } else if constexpr (std::is_same_v<K, pc::FormControl>) {
            replay_overlay_paths(state_, painter_, kind.get(), in_.text);
          } else if constexpr (std::is_same_v<K, pc::ElementText>) {
            text_control(kind.get());
          } else if constexpr (std::is_same_v<K, pc::ListItemMarker>) {
            marker_text(kind.get());
          } else if constexpr (std::is_same_v<K, pc::Outline>) {
            const web::OutlineItem& item = kind.get();
            paint_outline(painter_, item.width, item.style, item.color, item.offset, item.border_radius,
                          paint_rect(item.rect), z());
          } else if constexpr (std::is_same_v<K, pc::BeginScrollContainer>) {
            begin_scroll_container(state_, painter_, in_, node, kind.get(), scroll_containers_);
            open_container_band(kind.get());
          } else if constexpr (std::is_same_v<K, pc::EndScrollContainer>) {
            close_container_band();
            end_scroll_container(state_, painter_);
          } else if constexpr (std::is_same_v<K, pc::Unsupported>) {
            unsupported(node, kind.get());
          } else {
            static_assert(sizeof(K) == 0, "every command kind is replayed");
          }
        },
        command.kind);
  }

  // ---- Scopes.

  void begin_node(web::NodeId node, const web::NodeItem& item) {
    // The paint order is already the node's rank in the whole document's stacking, so it is added to the
    // document's base alone: adding the parents' values as well would sink children below their parents.
    const std::int32_t order = saturating_z(state_.z_stack.front(), item.paint_order);
    state_.z_stack.push_back(order);
    if (item.fixed_root) {
      painter_.begin_scroll_layer("web/" + doc_ + "/fixed/" + std::to_string(node),
                                  "web/" + doc_ + "/viewport-offset", in_.fixed_offset, {1.0f, 1.0f});
    }
    state_.fixed_layer_stack.push_back(item.fixed_root);
    bool sticky = false;
    if (in_.paint_sticky != nullptr) {
      if (const auto found = in_.paint_sticky->find(node); found != in_.paint_sticky->end()) {
        // The output already holds the paint-time shift: take it back out and let the layer apply the live one.
        painter_.push_transform(translation(-found->second.first, -found->second.second));
        Vec2 live;
        if (in_.live_sticky != nullptr) {
          if (const auto now = in_.live_sticky->find(node); now != in_.live_sticky->end()) {
            live = {now->second.first, now->second.second};
          }
        }
        const std::string key = "web/" + doc_ + "/sticky/" + std::to_string(node);
        painter_.begin_scroll_layer(key, key, live, {1.0f, 1.0f});
        sticky = true;
      }
    }
    state_.sticky_layer_stack.push_back(sticky);
    state_.push_fixed(item.fixed_root);
    if (!state_.inside_fixed()) {
      for (OpenScrollContainer& open : state_.scroll_stack) open.max_z = std::max(open.max_z, order);
    }
  }

  void end_node() {
    state_.pop_fixed();
    pop_scope(state_.sticky_layer_stack, [&] {
      painter_.end_scroll_layer();
      painter_.pop_transform();
    });
    pop_scope(state_.fixed_layer_stack, [&] { painter_.end_scroll_layer(); });
    if (state_.z_stack.size() >= 2) state_.z_stack.pop_back();
  }

  // Pops one entry and undoes what its push did on the painter; nothing on an empty stack.
  template <class Undo>
  static void pop_scope(std::vector<bool>& stack, Undo&& undo) {
    if (stack.empty()) return;
    const bool pushed = stack.back();
    stack.pop_back();
    if (pushed) undo();
  }

  void push_opacity(float opacity) {
    const bool group = opacity < 1.0f;  // NaN opens none
    if (group) painter_.push_opacity(std::max(opacity, 0.0f));
    state_.opacity_stack.push_back(group);
  }

  void push_transform(const web::TransformItem& item) {
    if (item.operations.empty()) {
      state_.transform_stack.push_back(false);
      return;
    }
    painter_.push_transform(translation(item.origin_x, item.origin_y));
    for (const web::TransformOp& op : item.operations) painter_.push_transform(transform_of(op));
    painter_.push_transform(translation(-item.origin_x, -item.origin_y));
    state_.transform_stack.push_back(true);
  }

  void pop_transform(const web::TransformItem& item) {
    pop_scope(state_.transform_stack, [&] {
      for (std::size_t i = 0; i < item.operations.size() + 2; ++i) painter_.pop_transform();
    });
  }

  // A clip that lies wholly outside the band shows nothing of what it holds while the view stays inside the band:
  // it is recorded with nothing in it (neither the clip nor its content), so that what moves inside it (the rest
  // of a box whose text wrapped anew, say) leaves the recording as it was. Scopes and nested documents inside are
  // still walked for what they register (scroll containers, the z order); the side lists they grow are kept.
  struct HiddenClip {
    std::size_t first_command = 0;
    zog::draw::ContentCounts counts{};
  };

  void push_clip(const web::Rect& rect, const std::array<float, 4>& radii) {
    const PaintRect r = paint_rect(rect);
    std::optional<HiddenClip> hidden;
    if (in_.band && left_out_of_band(r.x, r.y, r.x + r.width, r.y + r.height)) {
      hidden = HiddenClip{painter_.commands.size(), painter_.content_counts()};
      ++hidden_clips_;
    }
    if (any_positive(radii)) {
      painter_.push_clip_rounded_rect(RoundedRect{r, radii});
    } else {
      painter_.push_clip_rect(r);
    }
    state_.clip_rects.push_back(r);
    hidden_clip_stack_.push_back(hidden);
  }

  void pop_clip() {
    if (state_.clip_rects.empty()) return;
    state_.clip_rects.pop_back();
    painter_.pop_clip();
    const std::optional<HiddenClip> hidden = hidden_clip_stack_.back();
    hidden_clip_stack_.pop_back();
    if (!hidden) return;
    --hidden_clips_;
    if (painter_.content_counts() == hidden->counts && hidden->first_command <= painter_.commands.size()) {
      painter_.commands.resize(hidden->first_command);
    }
  }

  // Whether the command only draws, and so is left out inside a hidden clip; a control with its popup open draws
  // outside every clip and is kept. A text run still counts its runs for the selection.
  bool hidden_by_clip(const web::WebPaintCommand& command) {
    using K = web::WebPaintCommandType;
    switch (command.type()) {
      case K::BackdropFilter:
      case K::BoxShadows:
      case K::BackgroundColor:
      case K::BackgroundImageLayer:
      case K::BoxBorder:
      case K::CollapsedCellBorder:
      case K::ReplacedImage:
      case K::Canvas:
      case K::SvgPath:
      case K::MediaControls:
      case K::ElementText:
      case K::ListItemMarker:
      case K::Outline:
        return true;
      case K::TextRun:
        state_.text_run_index += static_cast<std::uint32_t>(web::command_as<pc::TextRun>(command)->get().runs.size());
        return true;
      case K::FormControl: {
        const web::FormControlItem& item = web::command_as<pc::FormControl>(command)->get();
        return !item.paint || !has_open_popup(*item.paint);
      }
      default:
        return false;
    }
  }

  // ---- Drawing.

  void backdrop_blur(const web::BackdropFilterItem& item) {
    float radius = 0.0f;
    for (const css::FilterFunction& filter : item.filters) {
      if (filter.kind == css::FilterFunction::Kind::Blur && std::isfinite(filter.amount)) {
        radius = std::max(radius, filter.amount);
      }
    }
    if (!(radius > 0.0f) || !has_area(item.rect)) return;
    const PaintRect rect = paint_rect(item.rect);
    if (const auto clip = painter_.local_clip_rect(); clip && !zog::draw::intersect_rects(*clip, rect)) return;
    painter_.add_backdrop_blur(painter_.current_transform(), {zog::draw::BlurFilter{radius}}, rect,
                               painter_.clip_rects.back(), z());
  }

  void background_color(const web::BackgroundColorItem& item) {
    if (!has_area(item.rect) || item.color.a == 0) return;
    const SolidBrush brush{rgba8_to_paint_color(item.color)};
    if (any_positive(item.radii)) {
      painter_.fill_rounded_rect_clipped(RoundedRect{paint_rect(item.rect), item.radii}, brush, z());
    } else {
      painter_.fill_rect_clipped(paint_rect(item.rect), brush, z());
    }
  }

  void text_run(const web::TextRunItem& item) {
    if (!item.style || in_.text == nullptr) {
      state_.text_run_index += static_cast<std::uint32_t>(item.runs.size());
      return;
    }
    // The line height only serves the band test; across the line, glyphs may reach past the run's advance (a
    // slanted or overhanging glyph) by less than it.
    const float line_height = in_.band ? std::max(web::text_line_height(*item.style), 0.0f) : 0.0f;
    for (const web::PositionedTextFragment& run : item.runs) {
      if (!left_out_of_band(run.x - line_height, run.y, run.x + run.width + line_height, run.y + line_height)) {
        selection_highlight(item, run);
        if (!run.text.empty()) {
          const PaintRect box{item.origin_x, item.origin_y, item.box_width, item.box_height};
          const TextSlice slice = slice_in_band(run, *item.style, line_height);
          const TextFragment fragment{std::string_view(run.text).substr(slice.begin, slice.end - slice.begin),
                                      run.x + slice.x - item.origin_x, run.y - item.origin_y, slice.width};
          std::optional<PaintRect> gradient;
          if (item.gradient) gradient = paint_rect(*item.gradient);
          paint_text_run(painter_, *item.style, run.text, box, z(), *in_.text, gradient,
                         std::span<const TextFragment>(&fragment, 1), item.ellipsis_limit.has_value(),
                         item.ellipsis_limit.value_or(0.0f));
        }
      }
      ++state_.text_run_index;
    }
  }

  // The part of a run drawn: its byte range, and where that starts from the run's start and how wide it is.
  struct TextSlice {
    std::size_t begin = 0;
    std::size_t end = 0;
    float x = 0.0f;
    float width = 0.0f;
  };

  // A long run that reaches beside the page's band (one unbroken word many screens wide, a long base64 text) is
  // cut to the grapheme clusters that reach into the band, `margin` around it, measured chunk by chunk from the
  // run's start: the glyphs shaped and every buffer built for the run then grow with the band, not with the run.
  // What is cut off counts as left out. Text that may hold right-to-left characters is drawn whole, as is any
  // run drawn where the band does not bound it.
  TextSlice slice_in_band(const web::PositionedTextFragment& run, const css::ComputedStyle& style, float margin) {
    const std::string_view text = run.text;
    const TextSlice whole{0, text.size(), 0.0f, run.width};
    const Band& band = bands_.back();
    if (text.size() < kSliceFromBytes || !band.rect || !band.across || painter_.scroll_depth != band.depth ||
        !(painter_.current_transform() == band.transform) || in_.text == nullptr) {
      return whole;
    }
    const float from = band.rect->x - margin - run.x;
    const float to = band.rect->x + band.rect->width + margin - run.x;
    if (from <= 0.0f && to >= run.width) return whole;
    if (style.direction == css::Direction::Rtl || may_hold_right_to_left(text)) return whole;
    const float scale =
        std::isfinite(painter_.scale_factor) && painter_.scale_factor > 0.0f ? painter_.scale_factor : 1.0f;
    const ProviderTextMeasurer measurer(*in_.text, scale);
    TextSlice slice{text.size(), text.size(), run.width, 0.0f};
    float x = 0.0f;
    for (std::size_t at = 0; at < text.size() && x <= to;) {
      // A chunk ends at a cluster start found in a window just past it, so no cluster is split.
      const std::string_view window = text.substr(at, kSliceChunkBytes * 2);
      const std::size_t length =
          window.size() <= kSliceChunkBytes ? window.size() : base::next_grapheme_start(window, kSliceChunkBytes - 1);
      const float width = measurer.measure_text_for_layout(text.substr(at, length), style);
      if (x + width >= from && slice.begin == text.size()) {
        slice.begin = at;
        slice.x = x;
      }
      at += length;
      x += width;
      if (slice.begin != text.size()) slice.end = at;
    }
    if (slice.begin == text.size()) return TextSlice{0, 0, 0.0f, 0.0f};
    slice.width = x - slice.x;
    if (slice.begin > 0 || slice.end < text.size()) note_left_out();
    return slice;
  }

  // Something drawn straight into the innermost band was left out of the recording.
  void note_left_out() {
    if (bands_.size() == 1 && in_.left_out != nullptr) *in_.left_out = true;
    bands_.back().left_out = true;
  }

  // Whether what spans `left` to `right` and `top` to `bottom` lies wholly outside the band the recording is made
  // for, drawn straight into the page or into the innermost scroll container (whose band bounds only the
  // vertical: its content is recorded whole across).
  bool left_out_of_band(float left, float top, float right, float bottom) {
    Band& band = bands_.back();
    if (!band.rect || painter_.scroll_depth != band.depth || !(painter_.current_transform() == band.transform)) {
      return false;
    }
    const PaintRect& r = *band.rect;
    const bool above_or_below = bottom < r.y || top > r.y + r.height;
    const bool beside = band.across && (right < r.x || left > r.x + r.width);
    if (!above_or_below && !beside) return false;
    note_left_out();
    return true;
  }

  // A scroll container's content is recorded for a band around the container's view at its offset now, reaching at
  // least as far as the page's own band; a recording that left some out holds only while the offset stays inside.
  void open_container_band(const web::ScrollContainerItem& item) {
    std::optional<PaintRect> rect;
    if (bands_.front().rect && in_.container_bands != nullptr && !scroll_containers_.empty()) {
      const Vec2 offset = state_.scroll_stack.back().offset;
      const web::Rect& view = item.viewport_rect;
      const float margin = std::fmax(std::fmax(view.height, 0.0f), bands_.front().rect->height);
      if (std::isfinite(offset.y) && std::isfinite(view.y) && std::isfinite(margin)) {
        rect = PaintRect{view.x + offset.x, view.y + offset.y - margin, view.width, view.height + 2 * margin};
        open_containers_.push_back(ContainerBand{scroll_containers_.back().target, offset.y, margin});
      }
    }
    bands_.push_back({rect, painter_.scroll_depth, painter_.current_transform(), false});
  }

  void close_container_band() {
    if (state_.scroll_stack.empty() || bands_.size() < 2) return;
    const Band closed = bands_.back();
    bands_.pop_back();
    if (!closed.rect) return;
    ContainerBand band = std::move(open_containers_.back());
    open_containers_.pop_back();
    if (closed.left_out) in_.container_bands->push_back(std::move(band));
  }

  // The selected part of this run, filled behind its glyphs.
  void selection_highlight(const web::TextRunItem& item, const web::PositionedTextFragment& run) {
    if (!in_.selection || !in_.selection->anchor || !in_.selection->focus) return;
    const SelectionEndpoint& anchor = *in_.selection->anchor;
    const SelectionEndpoint& focus = *in_.selection->focus;
    const bool anchor_first = std::pair{anchor.run, anchor.offset} <= std::pair{focus.run, focus.offset};
    const SelectionEndpoint& start = anchor_first ? anchor : focus;
    const SelectionEndpoint& end = anchor_first ? focus : anchor;
    const std::uint32_t index = state_.text_run_index;
    if (start == end || index < start.run || index > end.run) return;
    const std::string_view text = run.text;
    const std::size_t s = base::floor_char_boundary(text, index == start.run ? start.offset : 0);
    const std::size_t e = base::floor_char_boundary(text, index == end.run ? end.offset : text.size());
    if (s >= e) return;
    const TextRunStyle style = text_style_from_computed(*item.style);
    const float prefix = measure_text(*in_.text, text.substr(0, s), style);
    const float selected = measure_text(*in_.text, text.substr(s, e - s), style);
    const float height = std::max(web::text_line_height(*item.style), 0.0f);
    painter_.fill_rect_clipped({run.x + prefix, run.y, std::max(selected, 0.0f), height},
                               SolidBrush{zog::draw::srgba8_to_linear_premul(kSelectionColor)}, z());
  }

  void replaced(web::NodeId node, const web::ReplacedImageItem& item) {
    if (in_.media_frame) {
      std::optional<MediaFrame> frame = in_.media_frame(node);
      if (frame && !frame->pixels.empty() && frame->width > 0 && frame->height > 0 && has_area(item.rect)) {
        video_frame(std::move(*frame), item);
        return;
      }
    }
    if (item.source.starts_with(kLiveVideoScheme)) return;
    std::optional<std::string> key = blob_file(node, item.source);
    if (!key && in_.resolve_image) key = in_.resolve_image(item.source);
    std::optional<PaintRect> clip;
    if (item.clip_rect) clip = paint_rect(*item.clip_rect);
    draw_image_source(painter_, item.source, key ? *key : item.source,
                      ImageGeometry{paint_rect(item.rect), clip, item.fit_mode}, z());
  }

  // A video frame fitted into the replaced rectangle the way `object-fit` fits it.
  void video_frame(MediaFrame frame, const web::ReplacedImageItem& item) {
    const web::Rect& r = item.rect;
    PaintRect drawn = paint_rect(r);
    int clips = 0;
    if (item.fit_mode != web::ReplacedFitMode::Fill) {
      const float aspect = static_cast<float>(frame.width) / static_cast<float>(frame.height);
      const bool wider_than_box = r.width / r.height < aspect;
      const bool cover = item.fit_mode == web::ReplacedFitMode::Cover;
      // Cover fills the box in the frame's tighter direction, contain fits its looser one.
      const bool by_height = cover ? wider_than_box : !wider_than_box;
      const float w = by_height ? r.height * aspect : r.width;
      const float h = by_height ? r.height : r.width / aspect;
      drawn = {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
      if (cover) {
        painter_.push_clip_rect(paint_rect(r));
        ++clips;
      }
    }
    if (item.clip_rect) {
      painter_.push_clip_rect(paint_rect(*item.clip_rect));
      ++clips;
    }
    painter_.draw_rgba_image(std::move(frame.pixels), frame.width, frame.height, {drawn.x, drawn.y},
                             {drawn.width, drawn.height}, z());
    for (int i = 0; i < clips; ++i) painter_.pop_clip();
    extend(r);
  }

  void media_controls(web::NodeId node, const web::MediaControlsItem& item) {
    const std::optional<MediaPlaybackState> state =
        in_.media_state ? in_.media_state(node) : std::optional<MediaPlaybackState>();
    paint_media_controls(painter_, paint_rect(item.rect), item.is_video, z(), state);
  }

  // The PNG file the canvas step wrote for a blob: image's node.
  std::optional<std::string> blob_file(web::NodeId node, const std::string& source) const {
    if (in_.canvas_images == nullptr || !source.starts_with("blob:")) return std::nullopt;
    const auto& files = in_.canvas_images->blob_files;
    const auto document = files.find(in_.document.path);
    if (document == files.end()) return std::nullopt;
    const auto found = document->second.find(node);
    if (found == document->second.end()) return std::nullopt;
    return found->second;
  }

  void canvas(web::NodeId node, const web::CanvasPaint& item) {
    std::optional<std::uint64_t> image = item.image;
    if (!image && in_.canvas_images != nullptr) {
      const auto& canvases = in_.canvas_images->canvases;
      if (const auto document = canvases.find(in_.document.path); document != canvases.end()) {
        if (const auto found = document->second.find(node); found != document->second.end()) image = found->second;
      }
    }
    if (!image) return;
    if (item.clip) painter_.push_clip_rect(paint_rect(*item.clip));
    painter_.draw_canvas_surface(paint_rect(item.rect), *image, true, z());
    if (item.clip) painter_.pop_clip();
  }

  void nested_document(web::NodeId node, const web::IframeItem& item) {
    std::vector<std::uint32_t> child_path = in_.document.path;
    child_path.push_back(node);
    const web::Rect& r = item.content_rect;
    if (!has_area(r)) return;
    const PaintRect frame{0.0f, 0.0f, r.width, r.height};
    painter_.push_opacity(1.0f);
    painter_.push_transform(translation(r.x, r.y));
    painter_.push_clip_rect(frame);
    painter_.fill_rect_clipped(frame, SolidBrush{zog::draw::srgba8_to_linear_premul(item.canvas_background)}, z());

    const ScrollTarget target = ScrollTarget::for_frame_viewport(child_path);
    ScrollContext::Entry scroll;
    const web::NodeOffsetMap* live_sticky = &item.offsets;
    if (in_.scroll != nullptr) {
      if (const auto found = in_.scroll->offsets.find(target); found != in_.scroll->offsets.end()) {
        scroll = found->second;
      }
      if (const auto found = in_.scroll->sticky_offsets.find(child_path); found != in_.scroll->sticky_offsets.end()) {
        live_sticky = &found->second;
      }
    }
    const std::string child_doc = to_string(WebDocumentId{child_path});
    painter_.begin_scroll_layer("web/" + child_doc + "/viewport", "web/" + child_doc + "/viewport-offset",
                                {scroll.x, scroll.y}, {-1.0f, -1.0f});
    ReplayInputs child = in_;
    child.band.reset();
    child.base_z = z();
    child.fixed_offset = {scroll.x, scroll.y};
    child.selection.reset();
    child.document = WebDocumentId{child_path};
    child.paint_sticky = &item.offsets;
    child.live_sticky = live_sticky;
    std::shared_ptr<const zog::draw::TextProvider> outer_fonts = painter_.run_fonts;
    if (in_.document_fonts != nullptr) {
      if (const auto found = in_.document_fonts->find(child_path);
          found != in_.document_fonts->end() && found->second) {
        child.text = found->second.get();
        painter_.run_fonts = found->second;
      }
    }
    const web::PaintStream empty;
    const Vec2 content = replay_web_paint_commands(painter_, item.stream ? *item.stream : empty, child,
                                                   scroll_containers_);
    painter_.run_fonts = std::move(outer_fonts);
    painter_.end_scroll_layer();

    Vec2 extent = content;
    if (in_.scroll != nullptr) {
      if (const auto found = in_.scroll->document_extents.find(child_path);
          found != in_.scroll->document_extents.end()) {
        extent = {found->second.first, found->second.second};
      }
    }
    const auto [overflow_x, overflow_y] = root_overflow(item.stream.get());
    ScrollState state = ScrollState::make(frame, frame, r.width, r.height, std::fmax(extent.x, r.width),
                                          std::fmax(extent.y, r.height));
    state.overflow_x = overflow_x;
    state.overflow_y = overflow_y;
    state.set_offset(scroll.x, scroll.y);
    const float fade = std::clamp(scroll.fade, 0.0f, 1.0f);
    const auto bar = [&](css::OverflowKind overflow) { return overflow == css::OverflowKind::Scroll ? 1.0f : fade; };
    paint_scroll_container(painter_, scroll_key(target), state, {}, z(), {bar(overflow_y), bar(overflow_x)});
    scroll_containers_.push_back(ScrollContainerRecord{target, state, {}, 0});
    painter_.pop_clip();
    painter_.pop_transform();
    painter_.pop_opacity();
    extend(r);
  }

  // The overflow of a nested document's root: from its first clip or scroll container, `auto` without one.
  static std::pair<css::OverflowKind, css::OverflowKind> root_overflow(const web::PaintStream* stream) {
    std::pair out{css::OverflowKind::Auto, css::OverflowKind::Auto};
    if (stream == nullptr || !stream->commands || stream->commands->empty()) return out;
    const web::NodeId root = stream->commands->front().node_id;
    for (const web::WebPaintCommand& command : *stream->commands) {
      if (command.node_id != root) continue;
      if (const auto* clip = web::command_as<pc::PushOverflowClip>(command)) {
        return {clip->get().overflow_x, clip->get().overflow_y};
      }
      if (const auto* scroller = web::command_as<pc::BeginScrollContainer>(command)) {
        return {scroller->get().overflow_x, scroller->get().overflow_y};
      }
    }
    return out;
  }

  void svg_path(const web::SvgPathItem& item) {
    const std::vector<base::PathSegment> segments = base::parse_svg_path(item.data);
    if (segments.empty()) return;
    const auto map = [&](const base::PathPoint& p) {
      return Vec2{static_cast<float>(p.x) * item.scale_x + item.svg_box.x,
                  static_cast<float>(p.y) * item.scale_y + item.svg_box.y};
    };
    zog::draw::PaintPath path;
    for (const base::PathSegment& segment : segments) {
      const auto& pts = segment.points;
      switch (segment.kind) {
        case base::PathSegment::Kind::MoveTo: path.move_to(map(pts[0]).x, map(pts[0]).y); break;
        case base::PathSegment::Kind::LineTo: path.line_to(map(pts[0]).x, map(pts[0]).y); break;
        case base::PathSegment::Kind::QuadTo: path.quad_to(map(pts[0]), map(pts[1])); break;
        case base::PathSegment::Kind::CubicTo: path.cubic_to(map(pts[0]), map(pts[1]), map(pts[2])); break;
        case base::PathSegment::Kind::Close: path.close(); break;
      }
    }
    if (item.fill.a != 0) painter_.fill_path_clipped(path, rgba8_to_paint_color(item.fill), z());
    if (item.stroke.a != 0 && item.stroke_width > 0.0f) {
      painter_.stroke_path_clipped(std::move(path), item.stroke_width, rgba8_to_paint_color(item.stroke), z());
    }
  }

  // The control's focus ring, then its text (a button element's label is painted as text runs instead).
  void text_control(const web::ElementTextItem& item) {
    focus_ring(item);
    if (item.is_text_control && item.paint && item.style && in_.text != nullptr) {
      paint_text_control(painter_, *item.paint, *item.style, paint_rect(item.content_rect), z(), *in_.text);
    }
  }

  void focus_ring(const web::ElementTextItem& item) {
    if (!item.paint || !item.paint->focus_ring || !item.style) return;
    const float width = item.paint->focus_ring->width;
    const web::Rect& r = item.rect;
    if (!(width > 0.0f) || !has_area(r)) return;
    std::array<float, 4> radii = resolve_border_radii(item.style->border_radius, r.width, r.height);
    const float d = width / 2 + item.paint->focus_ring->offset;
    const bool rounded = any_positive(radii);
    if (rounded) {
      for (float& radius : radii) radius = std::max(radius + d, 0.0f);
    }
    const PaintRect ring{r.x - d, r.y - d, r.width + 2 * d, r.height + 2 * d};
    const SolidBrush brush{zog::draw::srgba8_to_linear_premul(kFocusRingColor)};
    // The node's own key: keys are unique, so no other node's box ties the ring, and drawn after the node's box
    // it lies above it.
    const std::int32_t ring_z = z();
    if (rounded) {
      painter_.stroke_rounded_rect_clipped(RoundedRect{ring, radii}, width, brush, ring_z);
      return;
    }
    const float side_height = std::max(ring.height - 2 * width, 0.0f);
    painter_.fill_rect_clipped({ring.x, ring.y, ring.width, width}, brush, ring_z);
    painter_.fill_rect_clipped({ring.x, ring.y + ring.height - width, ring.width, width}, brush, ring_z);
    painter_.fill_rect_clipped({ring.x, ring.y + width, width, side_height}, brush, ring_z);
    painter_.fill_rect_clipped({ring.x + ring.width - width, ring.y + width, width, side_height}, brush, ring_z);
  }

  // The marker's text right-aligned in its box and centred on the box's height.
  void marker_text(const web::ListItemMarkerItem& item) {
    if (!has_area(item.rect) || item.text.empty() || !item.style || in_.text == nullptr) return;
    const float scale =
        std::isfinite(painter_.scale_factor) && painter_.scale_factor > 0.0f ? painter_.scale_factor : 1.0f;
    const TextRunStyle style = text_style_from_computed(*item.style);
    const float width = measure_text(*in_.text, item.text, style);
    const FontLineMetrics metrics = measure_styled_text(*in_.text, *item.style, scale);
    const web::Rect& box = item.rect;
    const float x = box.x + std::max(box.width - width, 0.0f);
    const float y =
        box.y + std::max(box.height - (metrics.ascent + metrics.descent + metrics.leading), 0.0f) / 2 + metrics.ascent;
    painter_.draw_text_run({x, y}, item.text, style.size, style.weight, style.style, style.family,
                           rgba8_to_paint_color(item.style->color), z());
  }

  static void unsupported(web::NodeId node, const web::UnsupportedPaint& item) {
    if (!base::env_present(kLogUnsupportedSwitch)) return;
    spdlog::logger& log = base::logger(kReplayLogTarget);
    if (!log.should_log(spdlog::level::debug)) return;
    log.debug("unsupported web paint command: node NodeId({}), family {}: {}", node, web::variant_name(item.family),
              item.message);
  }

  Painter& painter_;
  const ReplayInputs& in_;
  std::vector<ScrollContainerRecord>& scroll_containers_;
  const std::string doc_;
  // The band of the page, then of each open scroll container, with the scroll depth and transform of what is
  // drawn straight into it.
  struct Band {
    std::optional<PaintRect> rect;
    std::uint64_t depth = 0;
    Transform2D transform;
    bool across = false;  // the rectangle bounds what is recorded horizontally too
    bool left_out = false;
  };
  std::vector<Band> bands_;
  std::vector<ContainerBand> open_containers_;  // those of `bands_` with a rectangle, innermost last
  // One entry per open clip, set for those hidden outside the band; how many are.
  std::vector<std::optional<HiddenClip>> hidden_clip_stack_;
  std::size_t hidden_clips_ = 0;
  bool may_pass_over_ = false;
  ReplayState state_;
};

}  // namespace

Vec2 replay_web_paint_commands(Painter& painter, const web::PaintStream& stream, const ReplayInputs& inputs,
                               std::vector<ScrollContainerRecord>& scroll_containers) {
  if (!stream.commands) return {};
  return Replay(painter, inputs, scroll_containers).run(*stream.commands);
}

}  // namespace morva::scene
