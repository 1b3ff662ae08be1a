// Recording the costly box decorations into a painter: a dotted and a dashed border along a rounded path (the
// polyline and one polygon or dot per period), a blurred inset shadow (up to 30 rings of four strips), and a
// repeating gradient background of 100 tiles.
#include <benchmark/benchmark.h>

#include <memory>

#include "morva-scene/paint/background_paint.h"
#include "morva-scene/paint/box_paint.h"
#include "morva-scene/paint/image_paint.h"

namespace {

using morva::scene::PaintedBorder;
using morva::scene::PaintedBorderSide;
using zog::draw::PaintColor;
using zog::draw::Painter;

// Argument 0 selects dotted and any other value dashed, so the run reported as dashed:0 is the
// dotted one. The border is built once outside the loop, leaving the painter's construction and
// the recording as the timed work.
void BM_RoundedPatternedBorder(benchmark::State& state) {
  const auto style = state.range(0) == 0 ? morva::css::BorderStyle::Dotted : morva::css::BorderStyle::Dashed;
  const PaintedBorder border = PaintedBorder::all(PaintedBorderSide{2, style, PaintColor{0, 0, 0, 1}});
  std::size_t commands = 0;
  for (auto _ : state) {
    // A fresh painter in each pass starts with its own command list, so no pass pays for commands
    // recorded by an earlier one.
    Painter painter(1, 800, 600);
    morva::scene::paint_border_resolved(painter, border, {12, 12, 12, 12}, {10, 10, 300, 200}, 0);
    // Each pass overwrites the count instead of adding to it, so the counter reports the commands
    // of one border, not a sum over the iterations.
    commands = painter.commands.size();
    benchmark::DoNotOptimize(painter.commands.data());
  }
  state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_RoundedPatternedBorder)->Arg(0)->Arg(1)->ArgNames({"dashed"});

void BM_InsetBlurredShadow(benchmark::State& state) {
  // The span below views this single local without copying it, so the shadow has to stay alive for
  // the whole loop.
  const morva::scene::PaintedBoxShadow shadow{0, 0, 20, 0, PaintColor{0, 0, 0, 0.6f}, true};
  for (auto _ : state) {
    Painter painter(1, 800, 600);
    morva::scene::paint_box_shadows_resolved(painter, std::span(&shadow, 1), {8, 8, 8, 8}, {10, 10, 300, 200}, 0);
    benchmark::DoNotOptimize(painter.commands.data());
  }
}
BENCHMARK(BM_InsetBlurredShadow);

// Satisfies the text provider that the background painter takes as an argument, answering with
// empty lists, zeros or no metrics. It holds no state, so one const instance serves every
// iteration without loading fonts.
class NoText final : public zog::draw::TextProvider {
 public:
  std::vector<std::pair<std::uint32_t, float>> glyph_advances(std::string_view, float) const override { return {}; }
  std::uint64_t font_generation() const override { return 0; }
  std::optional<zog::draw::LineMetrics> line_metrics(float) const override { return std::nullopt; }
  std::optional<zog::draw::LineMetrics> family_line_metrics(float, const std::optional<std::string>&, std::uint16_t,
                                                            bool) const override {
    return std::nullopt;
  }
  float measure_run(const zog::draw::TextRunRequest&) const override { return 0; }
  morva::base::Result<bool> register_font_bytes(const std::string&, std::vector<std::uint8_t>, std::uint16_t,
                                                bool) override {
    return false;
  }
};

void BM_TiledGradientLayer(benchmark::State& state) {
  morva::css::LinearGradient gradient;
  gradient.angle = 45;
  // Neither stop is given a position; under CSS rules the first then falls at 0% and the last at
  // 100% of the gradient line.
  gradient.stops = {{morva::css::Color::black(), std::nullopt}, {morva::css::Color::rgba(255, 0, 0), std::nullopt}};
  morva::web::BackgroundImageLayerItem layer;
  layer.image = std::make_shared<const morva::css::BackgroundImage>(morva::css::BackgroundImage::of(gradient));
  layer.painting_rect = {0, 0, 500, 500};
  layer.positioning_rect = {0, 0, 500, 500};
  // The 500 pixel positioning area holds 500 / 50 = 10 tiles along each axis, 10 × 10 = 100 in
  // total. Because the painting area is the same rectangle and the division is exact, no tile is
  // cut at an edge.
  layer.size = morva::css::BackgroundSize::explicit_size(morva::css::LengthPercentage::px(50),
                                                         morva::css::LengthPercentage::px(50));
  const NoText text;
  for (auto _ : state) {
    Painter painter(1, 800, 600);
    morva::scene::paint_background_layer(painter, layer, 0, text, {});
    benchmark::DoNotOptimize(painter.commands.data());
  }
}
BENCHMARK(BM_TiledGradientLayer);

}  // namespace
