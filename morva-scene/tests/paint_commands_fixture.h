// Hand-built web paint command lists for the replay's tests, and a text provider with fixed advances.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "morva-scene/paint/replay.h"
#include "morva-web/paint/paint_commands.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene::testing {

namespace pc = web::paint_command;

// A command of kind C carrying `payload`, shared when the kind shares its payloads.
template <class C, class T>
web::WebPaintCommand cmd(T payload, web::NodeId node = 1) {
  if constexpr (web::kPayloadByValue<T>) {
    return {C{payload}, node, 0};
  } else {
    return {C{std::make_shared<const T>(std::move(payload))}, node, 0};
  }
}

template <class C>
web::WebPaintCommand closing(web::NodeId node = 1) {
  return {C{}, node, 0};
}

inline web::WebPaintCommand begin_node(web::NodeId node, std::int32_t order, bool fixed = false) {
  return cmd<pc::BeginNode>(web::NodeItem{order, fixed}, node);
}

inline web::WebPaintCommand background(web::Rect rect, web::NodeId node = 1) {
  return cmd<pc::BackgroundColor>(web::BackgroundColorItem{.rect = rect, .color = css::Color::rgba(0, 0, 255)}, node);
}

inline web::PaintStream stream_of(std::vector<web::WebPaintCommand> commands) {
  web::PaintStream stream;
  stream.commands = std::make_shared<const std::vector<web::WebPaintCommand>>(std::move(commands));
  return stream;
}

// Every character is `advance` px wide at 16 px; ascent 12, descent 4.
class FixedTextProvider final : public zog::draw::TextProvider {
 public:
  explicit FixedTextProvider(float advance = 10.0f) : advance_(advance) {}

  std::vector<std::pair<std::uint32_t, float>> glyph_advances(std::string_view, float) const override { return {}; }
  std::uint64_t font_generation() const override { return 0; }
  std::optional<zog::draw::LineMetrics> line_metrics(float) const override {
    return zog::draw::LineMetrics{12.0f, 4.0f, 0.0f};
  }
  std::optional<zog::draw::LineMetrics> family_line_metrics(float size, const std::optional<std::string>&,
                                                            std::uint16_t, bool) const override {
    return line_metrics(size);
  }
  float measure_run(const zog::draw::TextRunRequest& request) const override;
  morva::base::Result<bool> register_font_bytes(const std::string&, std::vector<std::uint8_t>, std::uint16_t,
                                                bool) override {
    return false;
  }

 private:
  float advance_;
};

// Replays `commands` into `painter` with `inputs`, returning the extent; the containers met go to `records`.
zog::draw::Vec2 replay(zog::draw::Painter& painter, std::vector<web::WebPaintCommand> commands,
                       const ReplayInputs& inputs = {}, std::vector<ScrollContainerRecord>* records = nullptr);

// The commands of one kind, in order.
template <class T>
std::vector<const T*> all_of(const zog::draw::DrawList& commands) {
  std::vector<const T*> out;
  for (const zog::draw::DrawCmd& c : commands) {
    if (const auto* found = std::get_if<T>(&c)) out.push_back(found);
  }
  return out;
}

}  // namespace morva::scene::testing
