// The canvas rasteriser on the CPU: solid 10 × 10 rectangles, filled circles of radius 10, the same circles
// stroked 2 wide, thick polylines with round joins and caps, and hairlines drawn into an 800 × 600 canvas, and blurred
// shadows, reported per draw; an opaque colour blended through a text-like coverage mask; and a layer composited
// onto the canvas.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "zog-draw/canvas2d/raster/blend.h"
#include "zog-draw/canvas2d/raster/byte_blend.h"
#include "zog-draw/canvas2d/raster/effects.h"
#include "zog-draw/canvas2d/raster/pixels.h"
#include "zog-draw/canvas2d/records.h"

namespace zog::draw::canvas2d {
namespace {

constexpr std::uint32_t kWidth = 800;
constexpr std::uint32_t kHeight = 600;

Draw solid_fill(PathCommands path, std::size_t i) {
  Draw d;
  d.path = std::move(path);
  d.rule = "nonzero";
  d.paint.color = {(i % 7) / 6.0, (i % 5) / 4.0, (i % 3) / 2.0, 1};
  return d;
}

// A circle as the canvas script sends an arc: cubic curves of π/8 each.
PathCommands circle(double cx, double cy, double r) {
  constexpr int kParts = 16;
  const double step = 2 * std::numbers::pi / kParts;
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  PathCommands path{{0, cx + r, cy}};
  for (int i = 0; i < kParts; ++i) {
    const double a0 = i * step, a1 = (i + 1) * step;
    path.push_back({3, cx + r * (std::cos(a0) - k * std::sin(a0)), cy + r * (std::sin(a0) + k * std::cos(a0)),
                    cx + r * (std::cos(a1) + k * std::sin(a1)), cy + r * (std::sin(a1) - k * std::cos(a1)),
                    cx + r * std::cos(a1), cy + r * std::sin(a1)});
  }
  path.push_back({4});
  return path;
}

std::vector<Draw> rectangles(std::size_t count) {
  std::vector<Draw> draws;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>((i * 37) % (kWidth - 10)), y = static_cast<double>((i * 53) % (kHeight - 10));
    draws.push_back(solid_fill({{0, x, y}, {1, x + 10, y}, {1, x + 10, y + 10}, {1, x, y + 10}, {4}}, i));
  }
  return draws;
}

std::vector<Draw> circles(std::size_t count) {
  std::vector<Draw> draws;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = 10.5 + static_cast<double>((i * 37) % (kWidth - 21));
    const double y = 10.5 + static_cast<double>((i * 53) % (kHeight - 21));
    draws.push_back(solid_fill(circle(x, y, 10), i));
  }
  return draws;
}

std::vector<Draw> strokes(std::vector<Draw> draws, double width, const char* cap, const char* join) {
  for (Draw& d : draws) d.stroke = StrokeStyle{width, cap, join, 10, {}, 0};
  return draws;
}

// Zigzags of eight lines 40 pixels long.
std::vector<Draw> zigzags(std::size_t count) {
  std::vector<Draw> draws;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = 20 + static_cast<double>((i * 37) % (kWidth - 360));
    const double y = 20 + static_cast<double>((i * 53) % (kHeight - 60));
    PathCommands path{{0, x, y}};
    for (int k = 1; k <= 8; ++k) path.push_back({1, x + 40.0 * k, y + (k % 2 == 1 ? 30 : 0)});
    draws.push_back(solid_fill(std::move(path), i));
  }
  return draws;
}

// Reported as "per_draw": seconds a draw.
void per_draw(benchmark::State& state, std::size_t draws) {
  state.counters["per_draw"] = benchmark::Counter(static_cast<double>(draws),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void BM_SolidRectangles(benchmark::State& state) {
  const std::vector<Draw> draws = rectangles(10000);
  CanvasBitmap bitmap = *CanvasBitmap::create(kWidth, kHeight, true);
  for (auto _ : state) {
    for (const Draw& d : draws) raster_canvas_draw(bitmap, d, {});
    benchmark::DoNotOptimize(bitmap.pixels.data());
  }
  per_draw(state, draws.size());
}
BENCHMARK(BM_SolidRectangles)->Unit(benchmark::kMillisecond);

void BM_CircleFills(benchmark::State& state) {
  const std::vector<Draw> draws = circles(1000);
  CanvasBitmap bitmap = *CanvasBitmap::create(kWidth, kHeight, true);
  for (auto _ : state) {
    for (const Draw& d : draws) benchmark::DoNotOptimize(raster_canvas_draw_with_effects(bitmap, d, {}));
    benchmark::DoNotOptimize(bitmap.pixels.data());
  }
  per_draw(state, draws.size());
}
BENCHMARK(BM_CircleFills)->Unit(benchmark::kMillisecond);

// The speed comparison's arcs page as the path natives hand each fill over: the numbers of a plain black fill of
// one whole-turn arc of radius 10 at whole-pixel centres, read into one kept draw and drawn on a 500 × 500 canvas.
void BM_ArcNumberFills(benchmark::State& state) {
  std::vector<std::vector<double>> fills;
  for (int i = 0; i < 1000; ++i) {
    const double x = 10 + (i * 13) % 480, y = 10 + (i * 29) % 480;
    std::vector<double> numbers(kDrawNumbersHead, 0.0);
    numbers[2] = numbers[5] = 1;  // the identity transform
    numbers[11] = numbers[12] = 1;  // opaque black at full global alpha
    numbers.insert(numbers.end(), {0, x + 10, y});
    numbers.insert(numbers.end(), {static_cast<double>(kArcOpcode), x, y, 10, 10, 0, 0, 2 * std::numbers::pi, 1, 0,
                                   0, 1, 0, 0});
    fills.push_back(std::move(numbers));
  }
  CanvasBitmap bitmap = *CanvasBitmap::create(500, 500, true);
  Draw draw;  // read over and over, as the natives read theirs
  for (auto _ : state) {
    for (const std::vector<double>& numbers : fills) {
      if (!read_draw_numbers_into(numbers, draw)) {
        state.SkipWithError("the numbers did not read");
        return;
      }
      benchmark::DoNotOptimize(raster_canvas_draw_with_effects(bitmap, draw, {}));
    }
    benchmark::DoNotOptimize(bitmap.pixels.data());
  }
  per_draw(state, fills.size());
}
BENCHMARK(BM_ArcNumberFills)->Unit(benchmark::kMillisecond);

void run_draws(benchmark::State& state, const std::vector<Draw>& draws) {
  CanvasBitmap bitmap = *CanvasBitmap::create(kWidth, kHeight, true);
  for (auto _ : state) {
    for (const Draw& d : draws) raster_canvas_draw(bitmap, d, {});
    benchmark::DoNotOptimize(bitmap.pixels.data());
  }
  per_draw(state, draws.size());
}

void BM_CircleStrokes(benchmark::State& state) { run_draws(state, strokes(circles(1000), 2, "butt", "miter")); }
BENCHMARK(BM_CircleStrokes)->Unit(benchmark::kMillisecond);

// The same circles as eight quadratics each (their controls where the tangents at their ends meet), as an arc is cut
// for a stroke: each side of each is offset as quadratics.
void BM_QuadraticCircleStrokes(benchmark::State& state) {
  std::vector<Draw> draws = strokes(circles(1000), 2, "butt", "miter");
  for (Draw& d : draws) {
    const double cx = d.path[0][1] - 10, cy = d.path[0][2], reach = 10 / std::cos(std::numbers::pi / 8);
    PathCommands ring{{0, cx + 10, cy}};
    for (int i = 0; i < 8; ++i) {
      const double mid = std::numbers::pi * (2 * i + 1) / 8, end = std::numbers::pi * (i + 1) / 4;
      ring.push_back({2, cx + reach * std::cos(mid), cy + reach * std::sin(mid), cx + 10 * std::cos(end),
                      cy + 10 * std::sin(end)});
    }
    ring.push_back({4});
    d.path = std::move(ring);
  }
  run_draws(state, draws);
}
BENCHMARK(BM_QuadraticCircleStrokes)->Unit(benchmark::kMillisecond);

void BM_ThickRoundStrokes(benchmark::State& state) {
  run_draws(state, strokes(zigzags(200), 12, "round", "round"));
}
BENCHMARK(BM_ThickRoundStrokes)->Unit(benchmark::kMillisecond);

// Strokes one pixel wide, drawn line by line: the zigzags, as a chart's lines are, and the circles.
void BM_HairlineZigzags(benchmark::State& state) { run_draws(state, strokes(zigzags(200), 1, "butt", "miter")); }
BENCHMARK(BM_HairlineZigzags)->Unit(benchmark::kMillisecond);

void BM_HairlineCircles(benchmark::State& state) { run_draws(state, strokes(circles(1000), 1, "butt", "miter")); }
BENCHMARK(BM_HairlineCircles)->Unit(benchmark::kMillisecond);

// Blurred shadows on a 400 × 300 canvas: 20 rectangles of 60 × 40 (blur 12) and 20 rings of radius 30 stroked 6
// wide (blur 6), each shadow in a half-transparent colour.
void BM_BlurredShadows(benchmark::State& state) {
  std::vector<Draw> draws;
  for (std::size_t i = 0; i < 40; ++i) {
    const double x = 40 + static_cast<double>((i * 37) % 300), y = 40 + static_cast<double>((i * 53) % 200);
    Draw d = i % 2 == 0 ? solid_fill({{0, x, y}, {1, x + 60, y}, {1, x + 60, y + 40}, {1, x, y + 40}, {4}}, i)
                        : solid_fill(circle(x, y, 30), i);
    if (i % 2 == 1) d.stroke = StrokeStyle{6, "butt", "miter", 10, {}, 0};
    d.effects.shadow = {0.8, 0, 0, 0.7};
    d.effects.blur = i % 2 == 0 ? 12 : 6;
    d.effects.offset = {4, 3};
    draws.push_back(std::move(d));
  }
  CanvasBitmap bitmap = *CanvasBitmap::create(400, 300, true);
  for (auto _ : state) {
    for (const Draw& d : draws) benchmark::DoNotOptimize(raster_canvas_draw_with_effects(bitmap, d, {}));
    benchmark::DoNotOptimize(bitmap.pixels.data());
  }
  per_draw(state, draws.size());
}
BENCHMARK(BM_BlurredShadows)->Unit(benchmark::kMillisecond);

// 200 draws of an opaque 256 × 256 image scaled to squares of 100 to 298 pixels, smoothed, as drawImage sends
// them (the image page of the speed comparison), on a 500 × 500 canvas.
void BM_ScaledImages(benchmark::State& state) {
  constexpr std::uint32_t kSide = 256;
  auto texels = std::make_shared<std::vector<std::uint8_t>>();
  for (std::uint32_t i = 0; i < kSide * kSide; ++i) {
    texels->insert(texels->end(), {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i / kSide),
                                   static_cast<std::uint8_t>(i % kSide), 255});
  }
  const CanvasImages images{{0, CanvasImage{texels, kSide, kSide}}};
  std::vector<Draw> draws;
  std::uint64_t pixels = 0;
  for (std::size_t i = 0; i < 200; ++i) {
    const double side = static_cast<double>(100 + (i * 7) % 200);
    const double x = static_cast<double>((i * 13) % 300), y = static_cast<double>((i * 29) % 300);
    Draw d = solid_fill({{0, x, y}, {1, x + side, y}, {1, x + side, y + side}, {1, x, y + side}, {4}}, i);
    d.paint.kind = PaintKind::Image;
    d.paint.image = 0;
    d.paint.source = {0, 0, kSide, kSide};
    d.paint.dest = {x, y, side, side};
    draws.push_back(std::move(d));
    pixels += static_cast<std::uint64_t>(side * side);
  }
  CanvasBitmap bitmap = *CanvasBitmap::create(500, 500, true);
  for (auto _ : state) {
    for (const Draw& d : draws) raster_canvas_draw(bitmap, d, images);
    benchmark::DoNotOptimize(bitmap.pixels.data());
  }
  per_draw(state, draws.size());
  state.counters["per_pixel"] = benchmark::Counter(static_cast<double>(pixels),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScaledImages)->Unit(benchmark::kMillisecond);

// An opaque colour through an 800 × 600 mask laid out as lines of text are: runs of uncovered pixels between
// glyph-wide runs of edge coverage and whole pixels, every tenth row empty.
void BM_ByteColourBlend(benchmark::State& state) {
  CoverageMask mask(kWidth, kHeight);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const std::uint32_t cell = (x + 7 * (y / 20)) % 24;
      const std::uint8_t edge = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
      mask.row(y)[x] = y % 10 == 9 || cell >= 14 ? 0 : cell % 5 == 2 ? 255 : edge;
    }
  }
  CanvasBitmap bitmap = *CanvasBitmap::create(kWidth, kHeight, true);
  std::uint8_t shade = 0;
  for (auto _ : state) {
    blend_byte_coverage(bitmap, mask, {0, 0, kWidth, kHeight}, {shade, 40, 200, 255});
    shade = static_cast<std::uint8_t>(shade + 17);
    benchmark::DoNotOptimize(bitmap.pixels.data());
  }
  state.counters["per_pixel"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_ByteColourBlend)->Unit(benchmark::kMicrosecond);

// A 400 × 300 layer of one colour at alphas that change across it, composited whole over a translucent canvas
// with source-over and with multiply.
void BM_CompositeLayer(benchmark::State& state) {
  constexpr std::uint32_t kSide = 400, kDown = 300;
  std::vector<double> data(std::size_t{kSide} * kDown * 4);
  for (std::size_t i = 0; i < std::size_t{kSide} * kDown; ++i) {
    const double a = static_cast<double>(i % 256) / 255.0;
    data[i * 4] = 0.8 * a;
    data[i * 4 + 1] = 0.2 * a;
    data[i * 4 + 2] = 0.4 * a;
    data[i * 4 + 3] = a;
  }
  const LayerView layer{data, kSide, kDown, 0, 0, std::array<std::uint8_t, 3>{204, 51, 102}};
  CoverageMask coverage(kSide, kDown);
  coverage.fill(255);
  CanvasBitmap bitmap = *CanvasBitmap::create(kSide, kDown, true);
  std::fill(bitmap.pixels.begin(), bitmap.pixels.end(), std::uint8_t{90});
  const CanvasBitmap backdrop = bitmap;
  const CompositeOp op = state.range(0) == 0 ? CompositeOp::SourceOver : CompositeOp::Multiply;
  for (auto _ : state) {
    bitmap.pixels = backdrop.pixels;
    composite_layer(bitmap, layer, coverage, op, {0, 0, kSide, kDown});
    benchmark::DoNotOptimize(bitmap.pixels.data());
  }
}
BENCHMARK(BM_CompositeLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zog::draw::canvas2d
