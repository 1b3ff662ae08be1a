/*
 * Paints the image that follows the pointer during a drag, or captures it into pixels of its own.
 * For a page, the dragged node's slice of paint commands is found, measured and replayed with an
 * offset that carries it from its page position to the record's. A view without a page gets a
 * drawn card instead. On-screen painting and capture share the same search, bounds and replay, and
 * media frames can come from a lookup that remembers the last good frame of each node.
 */
#include "morva-scene/paint/controls/drag_ghost.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <spdlog/logger.h>

#include "morva-base/log.h"
#include "morva-scene/paint/frame_encode.h"
#include "morva-scene/paint/glyph_runs.h"
#include "morva-scene/paint/page_render.h"
#include "zog-draw/gpu/image_draws.h"
#include "zog-draw/gpu/render_offscreen.h"

#include "morva-scene/paint/box_paint.h"
#include "morva-scene/paint/controls/fixed_colors.h"
#include "morva-scene/paint/controls/overlay_order.h"
#include "morva-web/paint/paint_commands.h"

namespace morva::scene {
namespace {

using zog::draw::PaintRect;
using zog::draw::Painter;
using zog::draw::RoundedRect;

// Packs red into the lowest byte and alpha into the highest: 37, 99, 235, 220 becomes 0xDCEB6325.
// Each part must stay within 0 to 255 or it spills into its neighbour.
zog::draw::SolidBrush rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return {zog::draw::srgba8_to_linear_premul(r | (g << 8) | (b << 16) | (a << 24))};
}

zog::draw::Transform2D translation(float x, float y) { return {1, 0, 0, 1, x, y}; }

void paint_web_ghost(Painter& painter, const DragGhostRecord& record, const web::PaintStream& page,
                     const ContentArea& area, const zog::draw::TextProvider* text, const ImageResolver& resolve_image,
                     const MediaFrameSource& media_frame) {
  // NaN sizes fail these comparisons too, and a stream without commands has nothing to search.
  if (!(record.rw > 0.0f) || !(record.rh > 0.0f) || !page.commands) return;
  const std::span<const web::WebPaintCommand> commands = find_drag_ghost_commands(*page.commands, record.node);
  if (commands.empty()) return;
  const std::optional<DragGhostBounds> bounds = drag_ghost_bounds(commands, record);
  if (!bounds) return;
  const auto [gx, gy, gw, gh] = bounds->rect;
  const auto [ox, oy] = bounds->offset;

  // Room for the ghost's own shadow, widened to every outer box shadow of the node moved with it.
  float left = gx - 12;
  // The margins match the lift shadow drawn below, with blur 12 and a downward offset of 3: 12 at
  // the sides, 12 - 3 = 9 above and 12 + 3 = 15 beneath. A change to that shadow needs new
  // margins, or the clip cuts it off.
  float top = gy - 9;
  float right = gx + gw + 12;
  float bottom = gy + gh + 15;
  for (const web::WebPaintCommand& command : commands) {
    const auto* shadows = web::command_as<web::paint_command::BoxShadows>(command);
    if (shadows == nullptr) continue;
    const web::BoxShadowsItem& item = shadows->get();
    for (const css::BoxShadow& shadow : item.shadows) {
      // An inset shadow stays inside its box and needs no extra room.
      if (shadow.inset) continue;
      const float grow = shadow.blur + shadow.spread;
      // Shadow rectangles are in page coordinates, hence the ghost's offset: a box at x 100 with
      // shadow offset 2, ghost offset 30, blur 8 and spread 1 reaches left to 100 + 2 + 30 - 9 =
      // 123.
      left = std::min(left, item.rect.x + shadow.offset_x + ox - grow);
      top = std::min(top, item.rect.y + shadow.offset_y + oy - grow);
      right = std::max(right, item.rect.x + item.rect.width + shadow.offset_x + ox + grow);
      bottom = std::max(bottom, item.rect.y + item.rect.height + shadow.offset_y + oy + grow);
    }
  }

  // Everything from here on is in the content area's coordinates. The first clip keeps the ghost
  // inside that area, the second inside its own bounds and shadows; the two clips and the
  // transform are popped again in reverse order.
  painter.push_transform(translation(area.x, area.y));
  painter.push_clip_rect({0, 0, area.width, area.height});
  painter.push_clip_rect({left, top, right - left, bottom - top});
  const css::BoxShadow lift{0.0f, 3.0f, 12.0f, 0.0f, css::Color::rgba(0, 0, 0, 56), false};
  // One order value under the replay's base, so the shadow lies beneath the node's own painting.
  paint_box_shadows(painter, std::span(&lift, 1), CornerLengths::all(css::LengthPercentage::px(6.0f)),
                    {gx, gy, gw, gh}, kDragGhostZ - 1);
  replay_drag_ghost(painter, commands, *bounds, text, resolve_image, media_frame);
  painter.pop_clip();
  painter.pop_clip();
  painter.pop_transform();
}

void paint_view_ghost(Painter& painter, const DragGhostRecord& record, const ContentArea& area) {
  const float x = record.rx;
  const float y = record.ry;
  const float w = record.rw;
  const float h = record.rh;
  painter.push_transform(translation(area.x, area.y));
  painter.push_clip_rect({0, 0, area.width, area.height});
  // The shadow is a plain translucent copy of the card, shifted by 4 and 5 px, with no blur.
  painter.fill_rounded_rect_clipped(RoundedRect{{x + 4, y + 5, w, h}, {6, 6, 6, 6}}, rgba(15, 23, 42, 50),
                                    kDragGhostZ - 1);
  painter.fill_rounded_rect_clipped(RoundedRect{{x, y, w, h}, {6, 6, 6, 6}}, rgba(255, 255, 255, 218), kDragGhostZ);
  painter.stroke_rounded_rect_clipped(RoundedRect{{x, y, w, h}, {6, 6, 6, 6}}, 1.5f, rgba(37, 99, 235, 220),
                                      kDragGhostZ + 1);
  // An 18 px badge in the card's lower right corner; its radius of 9 makes it a circle. The two
  // white bars both centre on its point (9, 9) and form a plus sign.
  const float bx = x + w - 18;
  const float by = y + h - 18;
  painter.fill_rounded_rect_clipped(RoundedRect{{bx, by, 18, 18}, {9, 9, 9, 9}}, rgba(37, 99, 235, 238),
                                    kDragGhostZ + 2);
  painter.fill_rect_clipped({bx + 5, by + 8, 8, 2}, rgba(255, 255, 255, 255), kDragGhostZ + 3);
  painter.fill_rect_clipped({bx + 8, by + 5, 2, 8}, rgba(255, 255, 255, 255), kDragGhostZ + 3);
  painter.pop_clip();
  painter.pop_transform();
}

}  // namespace

std::span<const web::WebPaintCommand> find_drag_ghost_commands(std::span<const web::WebPaintCommand> commands,
                                                               web::NodeId node) {
  // The list's size serves as "not found yet", as no command can have that index.
  std::size_t first = commands.size();
  std::size_t depth = 0;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const web::WebPaintCommand& command = commands[i];
    // Commands of other nodes are passed over here but stay in the slice, so the node's
    // descendants come along.
    if (command.node_id != node) continue;
    if (web::command_as<web::paint_command::BeginNode>(command) != nullptr) {
      if (first == commands.size()) first = i;
      // Counts nested begins of the same node, so an inner end does not close the slice early.
      // Ends before the first begin are ignored.
      ++depth;
    } else if (first != commands.size() && web::command_as<web::paint_command::EndNode>(command) != nullptr) {
      // The slice includes both markers: a begin at 4 and its end at 9 give six commands. A node
      // that is never closed falls through to the empty result.
      if (--depth == 0) return commands.subspan(first, i + 1 - first);
    }
  }
  return {};
}

std::optional<DragGhostBounds> drag_ghost_bounds(std::span<const web::WebPaintCommand> commands,
                                                 const DragGhostRecord& record) {
  std::optional<PaintRect> united;
  for (const web::WebPaintCommand& command : commands) {
    const std::optional<web::Rect> r = paint_command_bounds(command);
    // Commands without bounds or area are skipped, since joining them in could stretch the union
    // towards a point where nothing is painted.
    if (!r || !(r->width > 0.0f) || !(r->height > 0.0f)) continue;
    if (!united) {
      united = PaintRect{r->x, r->y, r->width, r->height};
      continue;
    }
    const float left = std::min(united->x, r->x);
    const float top = std::min(united->y, r->y);
    const float right = std::max(united->x + united->width, r->x + r->width);
    const float bottom = std::max(united->y + united->height, r->y + r->height);
    united = PaintRect{left, top, right - left, bottom - top};
  }
  if (!united) return std::nullopt;
  // The size comes from what was painted, and the record supplies just the position. With a union
  // at (120, 80) and a record at (300, 200), the offset is (180, 120).
  return DragGhostBounds{{record.rx, record.ry, united->width, united->height},
                         {record.rx - united->x, record.ry - united->y}};
}

void paint_drag_ghost(Painter& painter, const DragGhostRecord& record, const web::PaintStream* page,
                      const ContentArea& area, const zog::draw::TextProvider* text, const ImageResolver& resolve_image,
                      const MediaFrameSource& media_frame) {
  if (!record.present) return;
  if (page != nullptr) {
    paint_web_ghost(painter, record, *page, area, text, resolve_image, media_frame);
  } else {
    paint_view_ghost(painter, record, area);
  }
}

void replay_drag_ghost(Painter& painter, std::span<const web::WebPaintCommand> commands,
                       const DragGhostBounds& bounds, const zog::draw::TextProvider* text,
                       const ImageResolver& resolve_image, const MediaFrameSource& media_frame) {
  // The commands keep their page coordinates; this transform alone moves them to the ghost's
  // place.
  painter.push_transform(translation(bounds.offset.x, bounds.offset.y));
  ReplayInputs inputs;
  inputs.base_z = kDragGhostZ;
  inputs.text = text;
  inputs.resolve_image = resolve_image;
  inputs.media_frame = media_frame;
  // Reports no playback state for any node, so the ghost is replayed without one.
  inputs.media_state = [](web::NodeId) -> std::optional<MediaPlaybackState> { return std::nullopt; };
  web::PaintStream ghost;
  // The stream holds its commands through a shared pointer, so the slice is copied into a vector
  // of its own.
  ghost.commands = std::make_shared<const std::vector<web::WebPaintCommand>>(commands.begin(), commands.end());
  // A fresh painter's clip list: the slice's own scopes are all that clip it.
  std::vector<ScrollContainerRecord> ignored;
  // Scroll containers recorded during the replay land in a local list and are dropped, so the
  // ghost adds none to the page's.
  replay_web_paint_commands(painter, ghost, inputs, ignored);
  painter.pop_transform();
}

DragGhostMediaFrames::DragGhostMediaFrames(MediaFrameLookup lookup) : lookup_(std::move(lookup)) {}

// Asks the lookup on every call and uses the cache as a fallback, so a moving picture stays
// current while a failed or empty answer repeats the node's last good frame. With no lookup, or no
// good frame so far, the result is empty.
std::optional<MediaFrame> resolve_drag_ghost_media_frame(DragGhostMediaFrames& frames, web::NodeId node) {
  if (!frames.lookup_) return std::nullopt;
  const std::string key = std::to_string(node);
  const auto cached = [&]() -> std::optional<MediaFrame> {
    const auto found = frames.cache_.find(key);
    return found == frames.cache_.end() ? std::nullopt : std::optional<MediaFrame>(found->second);
  };
  base::Result<std::optional<MediaFrame>> answer = frames.lookup_(key);
  if (!answer) {
    base::logger("morva_scene::paint::drag_ghost")
        .warn("failed to resolve native drag image media frame node_id={} error={}", key, answer.error().one_line());
    return cached();
  }
  const std::optional<MediaFrame>& frame = *answer;
  // A frame without width, height or pixels is treated like a missing one and never replaces the
  // cached frame.
  const bool usable = frame && frame->width != 0 && frame->height != 0 && !frame->pixels.empty();
  if (!usable) return cached();
  frames.cache_[key] = *frame;
  return frame;
}

MediaFrameSource DragGhostMediaFrames::source() {
  // The returned function holds a pointer to this object, which must therefore stay alive and in
  // place for as long as the function is used.
  return [this](web::NodeId node) { return resolve_drag_ghost_media_frame(*this, node); };
}

base::Result<zog::draw::RgbaImage> capture_drag_ghost(std::span<const web::WebPaintCommand> page_commands,
                                                       const DragGhostRecord& record,
                                                       const std::shared_ptr<zog::draw::TextProvider>& text,
                                                       const ImageResolver& resolve_image,
                                                       const MediaFrameSource& media_frame) {
  const std::span<const web::WebPaintCommand> commands = find_drag_ghost_commands(page_commands, record.node);
  if (!(record.rw > 0.0f) || !(record.rh > 0.0f)) return base::fail("drag image rectangle is empty");
  if (commands.empty()) return base::fail("drag image node " + std::to_string(record.node) + " was not painted");
  // Rounds up so that a fractional edge keeps its pixel: 120.3 becomes 121. The cap keeps the
  // value within what a 32-bit integer can hold, because converting a larger float would be
  // undefined.
  const auto width = static_cast<std::uint32_t>(std::ceil(std::min(record.rw, 1.0e9f)));
  const auto height = static_cast<std::uint32_t>(std::ceil(std::min(record.rh, 1.0e9f)));
  // Each pixel takes four bytes, so widths from 268435456 up are refused; the product is formed in
  // 64 bits so that it cannot wrap before the test.
  if (std::uint64_t{4} * width >= (std::uint64_t{1} << 30)) return base::fail("headless readback row size overflow");
  // Moving the record to the origin makes the offset cancel the node's page position: a union at
  // (120, 80) is replayed with (-120, -80) and starts at the image's top left corner.
  DragGhostRecord at_origin = record;
  at_origin.rx = 0;
  at_origin.ry = 0;
  const std::optional<DragGhostBounds> bounds = drag_ghost_bounds(commands, at_origin);
  if (!bounds) return base::fail("drag image node " + std::to_string(record.node) + " paints nothing");

  Painter painter(1.0f, width, height);
  painter.clear_color = zog::draw::PaintColor{};
  painter.text_provider = text;
  // The image has the record's size, not the union's, so painting that reaches beyond it is cut
  // off.
  painter.push_clip_rect({0, 0, static_cast<float>(width), static_cast<float>(height)});
  replay_drag_ghost(painter, commands, *bounds, text.get(), resolve_image, media_frame);
  painter.pop_clip();

  // One renderer over its own device for the process: captures are rare and must not disturb the window's. It is
  // never destroyed: its device may not outlive the GPU library's own teardown at exit.
  static zog::draw::HeadlessRenderer* renderer = nullptr;
  static auto* shaper = new GlyphRunShaper();
  // The pointer is set once creation has succeeded; a failure returns its error and leaves it
  // null, so the next capture tries again.
  if (renderer == nullptr) {
    MORVA_TRY_ASSIGN(std::unique_ptr<zog::draw::HeadlessRenderer> made, zog::draw::HeadlessRenderer::create());
    renderer = made.release();
  }
  // With a text provider the shared frame path draws the image, using the glyph shaper. Without
  // one the commands are prepared and drawn here directly.
  if (text) return render_recorded_frame(*renderer, painter, *shaper, *text);
  const zog::draw::DrawList composed = prepare_for_gpu(painter.commands, painter.scale_factor, logical_frame(painter));
  zog::draw::FrameOptions options;
  // Drawing directly is allowed when the prepared list has no backdrop groups, so they have to be
  // collected from it before the draw.
  options.direct = zog::draw::collect_backdrop_groups(composed).empty();
  MORVA_TRY(renderer->draw(composed, width, height, 1.0f, options));
  return renderer->read_back();
}

}  // namespace morva::scene
