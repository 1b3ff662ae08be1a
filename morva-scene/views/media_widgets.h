// The media widgets of a precompiled view: an image from its `src`; a video player with its poster, picture and
// control bar; an audio player box with its waveform and control bar; a camera preview; and a microphone level
// meter or visualisation. Players and captures are the shared records of media_players.h, created on an element's
// first paint; the built-in buttons register their hit regions and the action texts their clicks run.
#pragma once

#include <cstdint>

#include "morva-css/computed_style.h"
#include "morva-ir/view_node.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace morva::scene {

struct ElementPaintContext;

void paint_image_widget(ElementPaintContext& context, const ir::IrViewNode& node, const css::ComputedStyle& style,
                        const zog::draw::PaintRect& rect, std::int32_t z);
void paint_video_widget(ElementPaintContext& context, const ir::IrViewNode& node, const css::ComputedStyle& style,
                        const zog::draw::PaintRect& rect, std::int32_t z);
void paint_audio_widget(ElementPaintContext& context, const ir::IrViewNode& node, const zog::draw::PaintRect& rect,
                        std::int32_t z);
void paint_camera_widget(ElementPaintContext& context, const ir::IrViewNode& node, const css::ComputedStyle& style,
                         const zog::draw::PaintRect& rect, std::int32_t z);
void paint_microphone_widget(ElementPaintContext& context, const ir::IrViewNode& node,
                             const zog::draw::PaintRect& rect, std::int32_t z);

// The fit of a picture for the element's `object-fit`: cover and fill as named, every other value contain.
[[nodiscard]] std::uint8_t media_fit_mode(css::ObjectFit fit);

}  // namespace morva::scene
