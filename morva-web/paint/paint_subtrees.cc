/*
 * Sums up what one node of a paint command list paints, from its BeginNode to its EndNode: an ink
 * box, the right and bottom extent, the top paint order, the text runs and a count of what holds a
 * replay. summarize_subtree walks the node's own commands and passes their rectangles to a
 * Summing, which keeps the open clips. A child is not walked again: the summary stored in its
 * BeginNode is folded in and its commands are skipped, so children must be summarized before their
 * parent. Clips cut the extent but never the ink, which may therefore be larger than what shows.
 */
#include "morva-web/paint/paint_subtrees.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <variant>

namespace morva::web {
namespace {

namespace pc = paint_command;

// How far past its rectangle a box decoration may paint, with a pixel of anti-aliasing to spare: a shadow by its
// offset, blur and spread, an outline by its width and offset, a collapsed border by its widest side (drawn across
// the cell's edge).
constexpr float kInkSlack = 2.0f;

// The reach is the largest over all shadows, taken the same on all four sides. A negative blur or
// spread counts as 0 and so never shrinks it. Offsets 3 and -5 with blur 4 and spread 2 give 5 + 8
// + 2 = 15.
float shadow_reach(const std::vector<css::BoxShadow>& shadows) {
  float reach = 0.0f;
  for (const css::BoxShadow& shadow : shadows) {
    const float offset = std::fmax(std::fabs(shadow.offset_x), std::fabs(shadow.offset_y));
    reach = std::fmax(reach, offset + 2.0f * std::fmax(shadow.blur, 0.0f) + std::fmax(shadow.spread, 0.0f));
  }
  return reach;
}

Rect inflated(const Rect& r, float by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

// The summary being worked out for one node, with the clips the node itself has open.
class Summing {
 public:
  explicit Summing(SubtreeSummary& out) : out_(out) {}

  // One edge that is not finite leaves the whole box out and raises the held count instead, so the
  // ink box never takes in a NaN or an infinity.
  void unite_ink(float left, float top, float right, float bottom) {
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) {
      ++out_.held;  // a replay could not tell where it lies
      return;
    }
    out_.ink_left = std::min(out_.ink_left, left);
    out_.ink_top = std::min(out_.ink_top, top);
    out_.ink_right = std::max(out_.ink_right, right);
    out_.ink_bottom = std::max(out_.ink_bottom, bottom);
  }

  // The replay's extent step: each edge cut by the clips open around it.
  void extend(const Rect& r) {
    // Written as negated comparisons so that a NaN size is turned away together with zero and
    // negative ones.
    if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
    extend_edges(r.x + r.width, r.y + r.height);
  }

  void extend_edges(float right, float bottom) {
    // Tested before the clips because fmin and fmax drop a NaN operand, which would hide the bad
    // edge.
    if (std::isnan(right) || std::isnan(bottom)) {
      ++out_.held;
      return;
    }
    // Every open clip is applied, so nested clips need no stored intersection: a right edge of 300
    // under clips ending at 200 and 150 counts as 150.
    for (std::size_t i = 0; i < clips_; ++i) {
      right = std::fmin(right, clip_right_[i]);
      bottom = std::fmin(bottom, clip_bottom_[i]);
    }
    out_.extent_right = std::fmax(out_.extent_right, right);
    out_.extent_bottom = std::fmax(out_.extent_bottom, bottom);
  }

  // The clip's own rectangle counts as ink, and as it is not cut by the clips around it, neither
  // is anything else in the ink box.
  void push_clip(const Rect& r) {
    unite_ink(r.x, r.y, r.x + r.width, r.y + r.height);
    if (clips_ == clip_right_.size()) {
      ++out_.held;  // more than a node opens; never met in a built list
      return;
    }
    clip_right_[clips_] = r.x + r.width;
    clip_bottom_[clips_] = r.y + r.height;
    ++clips_;
  }

  void pop_clip() {
    if (clips_ > 0) --clips_;
  }

  // Call this while the clips around the child are still open, since its extent is cut by them
  // here. A fixed child still gives its ink, text runs, order and held count.
  void fold_child(const SubtreeSummary& child, bool fixed) {
    out_.held += child.held;
    out_.text_runs += child.text_runs;
    out_.top_order = std::max(out_.top_order, child.top_order);
    if (child.inked()) unite_ink(child.ink_left, child.ink_top, child.ink_right, child.ink_bottom);
    // What a fixed subtree paints adds nothing to the extent.
    if (!fixed && child.extent_right > -std::numeric_limits<float>::infinity()) {
      extend_edges(child.extent_right, child.extent_bottom);
    }
  }

 private:
  // Refers to the caller's summary, which must outlive this object; summarize_subtree also writes
  // to it directly during the walk.
  SubtreeSummary& out_;
  std::array<float, 4> clip_right_{};
  std::array<float, 4> clip_bottom_{};
  // Number of clips open; entries of the two arrays from this index on are leftovers and must not
  // be read.
  std::size_t clips_ = 0;
};

// The index past the EndNode of the node opened at `begin`, found by counting its BeginNodes and EndNodes.
std::uint32_t end_of(std::span<const WebPaintCommand> commands, std::uint32_t begin) {
  // The command at `begin` must be the node's BeginNode, so that the depth is 1 before any EndNode
  // lowers it. Without a matching EndNode the result is the end of the list.
  const NodeId id = commands[begin].node_id;
  std::size_t depth = 0;
  for (std::uint32_t i = begin; i < commands.size(); ++i) {
    if (commands[i].node_id != id) continue;
    if (commands[i].type() == WebPaintCommandType::BeginNode) ++depth;
    if (commands[i].type() == WebPaintCommandType::EndNode && --depth == 0) return i + 1;
  }
  return static_cast<std::uint32_t>(commands.size());
}

}  // namespace

// For a font size of 16, a normal line height gives 19.2 and the number 1.5 gives 24; a length is
// returned as it is, whatever the font size.
float text_line_height(const css::ComputedStyle& style) {
  switch (style.line_height.kind) {
    case css::LineHeight::Kind::Normal: return 1.2f * style.font.size;
    case css::LineHeight::Kind::Number: return style.line_height.value * style.font.size;
    case css::LineHeight::Kind::Length: return style.line_height.value;
  }
  return 1.2f * style.font.size;
}

// Gives the plain rectangle, without the reach of shadows or outlines that decoration_ink_bounds
// adds. An overflow clip has no bounds here, while a clip path has.
std::optional<Rect> paint_command_bounds(const WebPaintCommand& command) {
  return std::visit(
      [](const auto& kind) -> std::optional<Rect> {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, pc::PushClipPath> || std::is_same_v<K, pc::BackdropFilter> ||
                      std::is_same_v<K, pc::ReplacedImage> || std::is_same_v<K, pc::BoxShadows> ||
                      std::is_same_v<K, pc::BackgroundColor> || std::is_same_v<K, pc::BoxBorder> ||
                      std::is_same_v<K, pc::CollapsedCellBorder> || std::is_same_v<K, pc::Outline> ||
                      std::is_same_v<K, pc::Canvas> || std::is_same_v<K, pc::MediaControls> ||
                      std::is_same_v<K, pc::FormControl> || std::is_same_v<K, pc::ElementText> ||
                      std::is_same_v<K, pc::ListItemMarker>) {
          return kind.get().rect;
        } else if constexpr (std::is_same_v<K, pc::BackgroundImageLayer>) {
          return kind.get().painting_rect;
        } else if constexpr (std::is_same_v<K, pc::Iframe>) {
          return kind.get().content_rect;
        } else if constexpr (std::is_same_v<K, pc::TextRun>) {
          // The union of the lines that paint something: those with no width or height count for nothing.
          std::optional<Rect> bounds;
          for_each_line_rect(kind.get(), [&bounds](const Rect& line) {
            if (!bounds) {
              bounds = line;
              return;
            }
            // The far edges are worked out before x and y move, because the old width is measured
            // from the old x. Lines spanning 10 to 60 and 0 to 30 give x 0 and width 60.
            const float right = std::fmax(bounds->x + bounds->width, line.x + line.width);
            const float bottom = std::fmax(bounds->y + bounds->height, line.y + line.height);
            bounds->x = std::fmin(bounds->x, line.x);
            bounds->y = std::fmin(bounds->y, line.y);
            bounds->width = right - bounds->x;
            bounds->height = bottom - bounds->y;
          });
          return bounds;
        } else {
          return std::nullopt;
        }
      },
      command.kind);
}

// Nothing is returned for text, whose ink summarize_subtree adds itself, run by run.
std::optional<Rect> decoration_ink_bounds(const WebPaintCommand& command) {
  return std::visit(
      [](const auto& kind) -> std::optional<Rect> {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, pc::BackgroundColor> || std::is_same_v<K, pc::BoxBorder> ||
                      std::is_same_v<K, pc::ListItemMarker>) {
          return inflated(kind.get().rect, kInkSlack);
        } else if constexpr (std::is_same_v<K, pc::BackgroundImageLayer>) {
          return inflated(kind.get().painting_rect, kInkSlack);
        } else if constexpr (std::is_same_v<K, pc::BoxShadows>) {
          return inflated(kind.get().rect, shadow_reach(kind.get().shadows) + kInkSlack);
        } else if constexpr (std::is_same_v<K, pc::Outline>) {
          const OutlineItem& item = kind.get();
          // A width of 3 and an offset of 4 grow the box by 6 + 4 + 2 = 12 on each side. A
          // negative offset widens it too, which can only overstate the ink.
          return inflated(item.rect, 2.0f * std::fabs(item.width) + std::fabs(item.offset) + kInkSlack);
        } else if constexpr (std::is_same_v<K, pc::CollapsedCellBorder>) {
          const CollapsedCellBorderItem& item = kind.get();
          const float widest = std::fmax(std::fmax(item.top.width, item.bottom.width),
                                         std::fmax(item.left.width, item.right.width));
          return inflated(item.rect, std::fmax(widest, 0.0f) + kInkSlack);
        } else {
          return std::nullopt;
        }
      },
      command.kind);
}

bool holds_replay(const WebPaintCommand& command) {
  using K = WebPaintCommandType;
  switch (command.type()) {
    case K::BackdropFilter:
    case K::ReplacedImage:
    case K::Canvas:
    case K::Iframe:
    case K::SvgPath:
    case K::MediaControls:
    case K::FormControl:
    case K::ElementText:
    case K::BeginScrollContainer:
    case K::EndScrollContainer: return true;
    // Full opacity does not hold; the negated test makes a NaN opacity hold as well.
    case K::PushOpacity: return !(std::get<pc::PushOpacity>(command.kind).get().opacity >= 1.0f);
    case K::PushTransform: return !std::get<pc::PushTransform>(command.kind).get().operations.empty();
    default: return false;
  }
}

// The command at `begin` must be a BeginNode, or std::get throws. Returns the index just past the
// node's EndNode, or the list's end if there is none.
std::uint32_t summarize_subtree(std::span<WebPaintCommand> commands, std::uint32_t begin) {
  auto& open = std::get<pc::BeginNode>(commands[begin].kind);
  const NodeId id = commands[begin].node_id;
  SubtreeSummary summary;
  // A fixed root leaves its own paint order out of the top order, though its children's orders are
  // still folded in.
  if (!open.payload.fixed_root) summary.top_order = open.payload.paint_order;
  if (open.payload.fixed_root || open.sticky) ++summary.held;
  Summing sum(summary);
  bool known = true;
  std::uint32_t i = begin + 1;
  while (i < commands.size()) {
    const WebPaintCommand& command = commands[i];
    const WebPaintCommandType type = command.type();
    if (command.node_id == id && type == WebPaintCommandType::EndNode) {
      ++i;
      break;
    }
    if (type == WebPaintCommandType::BeginNode && command.node_id != id) {
      const auto& child = std::get<pc::BeginNode>(command.kind);
      // A child without a usable summary is stepped over by searching for its EndNode. The walk
      // goes on, but this node's count then ends as 0.
      if (!child.subtree.known() || i + child.subtree.count > commands.size()) {
        known = false;
        i = end_of(commands, i);
        continue;
      }
      sum.fold_child(child.subtree, child.payload.fixed_root);
      // The count takes in both BeginNode and EndNode, so this lands on the first command after
      // the child.
      i += child.subtree.count;
      continue;
    }
    if (const auto* text = command_as<pc::TextRun>(command)) {
      const TextRunItem& item = text->get();
      for_each_line_rect(item, [&](const Rect& line) { sum.extend(line); });
      summary.text_runs += static_cast<std::uint32_t>(item.runs.size());
      if (item.style) {
        // The replay's line test: the line's height, and as much again beside the run's advance.
        const float height = std::max(text_line_height(*item.style), 0.0f);
        for (const PositionedTextFragment& run : item.runs) {
          // A run at x 100 with advance 40 and line height 20 inks from 80 to 160. Runs without a
          // style add to the text run count but give no ink.
          sum.unite_ink(run.x - height, run.y, run.x + run.width + height, run.y + height);
        }
      }
    } else if (const std::optional<Rect> bounds = paint_command_bounds(command)) {
      // A clip path passes here before it is pushed below, so its rectangle extends the extent
      // under the outer clips only.
      sum.extend(*bounds);
    }
    if (const std::optional<Rect> ink = decoration_ink_bounds(command)) {
      sum.unite_ink(ink->x, ink->y, ink->x + ink->width, ink->y + ink->height);
    } else if (type == WebPaintCommandType::PushClipPath) {
      sum.push_clip(std::get<pc::PushClipPath>(command.kind).get().rect);
    } else if (type == WebPaintCommandType::PushOverflowClip) {
      sum.push_clip(std::get<pc::PushOverflowClip>(command.kind).get().rect);
    } else if (type == WebPaintCommandType::PopClipPath || type == WebPaintCommandType::PopOverflowClip) {
      sum.pop_clip();
    } else if (holds_replay(command)) {
      ++summary.held;
    }
    ++i;
  }
  // With BeginNode at 10 and EndNode at 14, `i` is 15 and the count is 5.
  summary.count = known ? i - begin : 0;
  // Stored only once complete, in the BeginNode itself, where the parent's walk reads it.
  open.subtree = summary;
  return i;
}

}  // namespace morva::web
