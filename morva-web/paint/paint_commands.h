// The web paint commands: a document's paint stream in the form frame painting replays on every frame. Where
// the stream lists every node's items flat in paint order, the command list follows the document tree: it opens
// and closes each node, wraps the node's drawing in its opacity, transform and clip scopes, nests the children
// (siblings in paint order) inside them, and reports as explicit commands the properties the stream holds no
// drawing payload for.
//
// A command never points into the document. Its payload is the paint-stream item it comes from: plain records
// are copied, and records that own lists, texts or shared styles are shared as immutable records, since neither
// the stream nor the list changes them after the build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "morva-web/paint/stream_items.h"

namespace morva::web {

// The kinds, numbered in this order; the replay dispatches on the number.
#define MORVA_WEB_PAINT_COMMAND_TYPE(X)                                                                       \
  X(BeginNode) X(EndNode) X(PushOpacity) X(PopOpacity) X(PushTransform) X(PopTransform) X(PushClipPath)          \
  X(PopClipPath) X(BackdropFilter) X(BoxShadows) X(BackgroundColor) X(BackgroundImageLayer) X(BoxBorder)          \
  X(CollapsedCellBorder) X(TextRun) X(ReplacedImage) X(Canvas) X(Iframe) X(SvgPath) X(MediaControls) X(FormControl) \
  X(ElementText) X(ListItemMarker) X(Outline) X(PushOverflowClip) X(PopOverflowClip) X(BeginScrollContainer)       \
  X(EndScrollContainer) X(Unsupported)
MORVA_WEB_NAMED_ENUM(WebPaintCommandType, MORVA_WEB_PAINT_COMMAND_TYPE)

// The property family an `Unsupported` command names; the enumerator names are also its text in the log.
#define MORVA_WEB_UNSUPPORTED_PAINT_FAMILY(X) \
  X(BackgroundImage) X(Border) X(BoxShadow) X(ClipPath) X(ControlText) X(FormControl) X(ListMarker) X(Outline) X(TableBorder)
MORVA_WEB_NAMED_ENUM(UnsupportedPaintFamily, MORVA_WEB_UNSUPPORTED_PAINT_FAMILY)

// Whether a command holds an item's payload by value: a small plain record. A large one (a border's four sides, an
// outline) is shared like a record owning further data, which keeps the list dense: every frame that records a
// long page walks all its commands, most of them only to find them outside the view.
template <class T>
inline constexpr bool kPayloadByValue = std::is_trivially_copyable_v<T> && sizeof(T) <= 56;

// How a command holds an item's payload: a small plain record by value, anything else shared.
template <class T>
using CommandPayload = std::conditional_t<kPayloadByValue<T>, T, std::shared_ptr<const T>>;

// A command that carries the payload of one paint-stream item.
template <WebPaintCommandType K, class T>
struct Carrying {
  using Payload = T;
  CommandPayload<T> payload;

  [[nodiscard]] const T& get() const {
    if constexpr (kPayloadByValue<T>) {
      return payload;
    } else {
      return *payload;
    }
  }
};

// A command that only closes what its node opened.
template <WebPaintCommandType K>
struct Closing {};

// The canvas element's current image drawn into its replaced rectangle. `image` is filled by the canvas
// executor for the frame; while it is empty nothing is drawn.
struct CanvasPaint {
  std::optional<std::uint64_t> image;
  Rect rect;                // the replaced rectangle, moved by the node's own sticky translation
  std::optional<Rect> clip;  // the replaced clip, moved the same way

  friend bool operator==(const CanvasPaint&, const CanvasPaint&) = default;
};

// A property the stream holds no payload for: nothing is drawn, the replay may log it.
struct UnsupportedPaint {
  std::string_view message;  // one of the fixed texts of `unsupported_paint_message`
  UnsupportedPaintFamily family = UnsupportedPaintFamily::BackgroundImage;

  friend bool operator==(const UnsupportedPaint&, const UnsupportedPaint&) = default;
};

// The fixed text an `Unsupported` command of `family` carries.
[[nodiscard]] std::string_view unsupported_paint_message(UnsupportedPaintFamily family);

// What the commands of a node's subtree (its BeginNode to its EndNode) hold, kept in its BeginNode so that a replay
// drawing only part of the page can pass over a subtree that lies wholly outside it. `count` is 0 where nobody
// worked it out (a list made by hand): such a subtree is always walked.
struct SubtreeSummary {
  std::uint32_t count = 0;  // commands, the BeginNode and EndNode included
  // Commands that draw or register something wherever the view is (see `holds_replay`): while any is there, the
  // subtree is walked.
  std::uint32_t held = 0;
  std::uint32_t text_runs = 0;  // positioned text fragments, as the replay counts them for the selection
  std::int32_t top_order = std::numeric_limits<std::int32_t>::min();  // highest paint order of its nodes
  // Everything its drawing commands may paint and every clip it opens (left, top, right, bottom; empty while
  // left > right). After a partial rebuild it may be larger than its content, never smaller.
  float ink_left = std::numeric_limits<float>::infinity();
  float ink_top = std::numeric_limits<float>::infinity();
  float ink_right = -std::numeric_limits<float>::infinity();
  float ink_bottom = -std::numeric_limits<float>::infinity();
  // The farthest right and bottom edges it adds to the content extent, clipped by its own clips only.
  float extent_right = -std::numeric_limits<float>::infinity();
  float extent_bottom = -std::numeric_limits<float>::infinity();

  [[nodiscard]] bool known() const { return count >= 2; }
  [[nodiscard]] bool inked() const { return ink_left <= ink_right; }
  friend bool operator==(const SubtreeSummary&, const SubtreeSummary&) = default;
};

namespace paint_command {
using T = WebPaintCommandType;
// Opens a node: its node item, whether it is sticky (drawn in a layer of its own), and its subtree's summary.
struct BeginNode {
  using Payload = NodeItem;
  NodeItem payload;
  bool sticky = false;
  SubtreeSummary subtree;

  [[nodiscard]] const NodeItem& get() const { return payload; }
};
using EndNode = Closing<T::EndNode>;
using PushOpacity = Carrying<T::PushOpacity, OpacityItem>;
using PopOpacity = Closing<T::PopOpacity>;
using PushTransform = Carrying<T::PushTransform, TransformItem>;
// Holds the same transform as its push, so the replay pops one step per operation plus the two origin steps.
using PopTransform = Carrying<T::PopTransform, TransformItem>;
using PushClipPath = Carrying<T::PushClipPath, ClipPathInsetItem>;
using PopClipPath = Closing<T::PopClipPath>;
using BackdropFilter = Carrying<T::BackdropFilter, BackdropFilterItem>;
using BoxShadows = Carrying<T::BoxShadows, BoxShadowsItem>;
using BackgroundColor = Carrying<T::BackgroundColor, BackgroundColorItem>;
using BackgroundImageLayer = Carrying<T::BackgroundImageLayer, BackgroundImageLayerItem>;
using BoxBorder = Carrying<T::BoxBorder, BoxBorderItem>;
using CollapsedCellBorder = Carrying<T::CollapsedCellBorder, CollapsedCellBorderItem>;
using TextRun = Carrying<T::TextRun, TextRunItem>;
using ReplacedImage = Carrying<T::ReplacedImage, ReplacedImageItem>;
using Canvas = Carrying<T::Canvas, CanvasPaint>;
using Iframe = Carrying<T::Iframe, IframeItem>;
using SvgPath = Carrying<T::SvgPath, SvgPathItem>;
using MediaControls = Carrying<T::MediaControls, MediaControlsItem>;
using FormControl = Carrying<T::FormControl, FormControlItem>;
using ElementText = Carrying<T::ElementText, ElementTextItem>;
using ListItemMarker = Carrying<T::ListItemMarker, ListItemMarkerItem>;
using Outline = Carrying<T::Outline, OutlineItem>;
using PushOverflowClip = Carrying<T::PushOverflowClip, OverflowClipItem>;
using PopOverflowClip = Closing<T::PopOverflowClip>;
using BeginScrollContainer = Carrying<T::BeginScrollContainer, ScrollContainerItem>;
using EndScrollContainer = Closing<T::EndScrollContainer>;
using Unsupported = Carrying<T::Unsupported, UnsupportedPaint>;
}  // namespace paint_command

// The alternative's index is the command's number.
using WebPaintCommandKind = std::variant<
    paint_command::BeginNode, paint_command::EndNode, paint_command::PushOpacity, paint_command::PopOpacity,
    paint_command::PushTransform, paint_command::PopTransform, paint_command::PushClipPath,
    paint_command::PopClipPath, paint_command::BackdropFilter, paint_command::BoxShadows,
    paint_command::BackgroundColor, paint_command::BackgroundImageLayer, paint_command::BoxBorder,
    paint_command::CollapsedCellBorder, paint_command::TextRun, paint_command::ReplacedImage, paint_command::Canvas,
    paint_command::Iframe, paint_command::SvgPath, paint_command::MediaControls, paint_command::FormControl,
    paint_command::ElementText, paint_command::ListItemMarker, paint_command::Outline,
    paint_command::PushOverflowClip, paint_command::PopOverflowClip, paint_command::BeginScrollContainer,
    paint_command::EndScrollContainer, paint_command::Unsupported>;
static_assert(std::variant_size_v<WebPaintCommandKind> == 29);
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(WebPaintCommandType::Unsupported),
                                                        WebPaintCommandKind>,
                             paint_command::Unsupported>);

// One command. Every command, the closing ones included, carries its node's id and paint order.
struct WebPaintCommand {
  WebPaintCommandKind kind;
  NodeId node_id = 0;
  std::int32_t paint_order = 0;

  [[nodiscard]] WebPaintCommandType type() const { return static_cast<WebPaintCommandType>(kind.index()); }
};
static_assert(sizeof(WebPaintCommand) <= 72, "a command holds no large payload by value");

// Whether the kind only closes what an earlier command of its node opened (EndNode, the pops, the end of a scroll
// container).
[[nodiscard]] constexpr bool is_closing_command(WebPaintCommandType type) {
  switch (type) {
    case WebPaintCommandType::EndNode:
    case WebPaintCommandType::PopOpacity:
    case WebPaintCommandType::PopTransform:
    case WebPaintCommandType::PopClipPath:
    case WebPaintCommandType::PopOverflowClip:
    case WebPaintCommandType::EndScrollContainer: return true;
    default: return false;
  }
}

// The command's alternative, or null.
template <class C>
[[nodiscard]] const C* command_as(const WebPaintCommand& command) {
  return std::get_if<C>(&command.kind);
}

// A copy of an svg path payload: the path data text and the plain fields.
[[nodiscard]] SvgPathItem clone_svg_path_paint(const SvgPathItem& path);

}  // namespace morva::web
