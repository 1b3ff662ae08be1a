// Placeholder definitions so the library links while its painters are written in parallel branches. Each
// branch deletes the definitions it implements; the file goes when the branches are merged.
#include "morva-scene/paint/box_paint.h"
#include "morva-scene/paint/image_paint.h"
#include "morva-scene/paint/painter_helpers.h"
#include "morva-scene/paint/replay.h"
#include "morva-scene/paint/scroll_containers.h"
#include "morva-scene/paint/text_paint.h"

namespace morva::scene {

// helpers (text branch)
zog::draw::PaintColor rgba8_to_paint_color(const css::Color&) { return {}; }
float resolve_length_percentage(const css::LengthPercentage&, float) { return 0.0f; }
float resolve_corner_radius(const css::LengthPercentage&, float, float) { return 0.0f; }
std::array<float, 4> resolve_border_radii(const css::Corners<css::LengthPercentage>&, float, float) { return {}; }

// text (text branch)
void paint_text_run(zog::draw::Painter&, const css::ComputedStyle&, std::string_view, const zog::draw::PaintRect&,
                    std::int32_t, const zog::draw::TextProvider&, std::optional<zog::draw::PaintRect>,
                    std::optional<std::span<const TextFragment>>, bool, float) {}


// replay and scroll containers (replay branch)
std::string to_string(const WebDocumentId&) { return {}; }
ScrollTarget ScrollTarget::for_frame_viewport(const std::vector<std::uint32_t>&) { return {}; }
bool ScrollTarget::is_frame_viewport() const { return false; }
std::string scroll_key(const ScrollTarget&) { return {}; }
ScrollState ScrollState::make(const zog::draw::PaintRect&, const zog::draw::PaintRect&, float, float, float, float) {
  return {};
}
void ScrollState::set_offset(float, float) {}
zog::draw::Vec2 replay_web_paint_commands(zog::draw::Painter&, const web::PaintStream&, const ReplayInputs&,
                                          std::vector<ScrollContainerRecord>&) {
  return {};
}

}  // namespace morva::scene
