// Canvas export and bitmap resizing on a 1024 x 1024 canvas of smooth gradients with some noise, the work a
// page's toBlob / toDataURL and createImageBitmap(resize) calls cost.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "morva-js/assets/decode.h"
#include "morva-js/assets/encode.h"

namespace morva::js {
namespace {

// Both benchmarks draw one 1024 x 1024 bitmap before timing starts and hand that same bitmap to
// every iteration, so only the encoder or the resizer is measured. The parameters travel as a JSON
// request built once: the MIME type for encode_canvas, the target size and quality for
// decode_image_bitmap.
RgbaBitmap canvas(std::uint32_t side) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side * 4);
  std::uint32_t state = 7;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * side + x) * 4];
      // The seed is fixed and unsigned arithmetic wraps, so every run gets the same noise. The
      // first state is 3429651764, whose top byte is 204, and its low four bits give a blue of 12.
      state = state * 1103515245u + 12345u;
      p[0] = static_cast<std::uint8_t>(x * 255 / side);
      p[1] = static_cast<std::uint8_t>(y * 255 / side);
      p[2] = static_cast<std::uint8_t>((state >> 24) & 15);
      p[3] = 255;
    }
  }
  RgbaBitmap b;
  b.width = side;
  b.height = side;
  // With alpha at 255 throughout, premultiplied and straight colours are equal, so the flag fits
  // the pixels as written.
  b.premultiplied = true;
  b.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
  return b;
}

void BM_EncodeCanvas(benchmark::State& state, const char* type) {
  const RgbaBitmap snapshot = canvas(1024);
  const nlohmann::json request = {{"type", type}, {"kind", "canvas-encode"}};
  for (auto _ : state) benchmark::DoNotOptimize(encode_canvas(request, snapshot));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024 * 1024 * 4);
}
BENCHMARK_CAPTURE(BM_EncodeCanvas, png, "image/png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeCanvas, jpeg, "image/jpeg")->Unit(benchmark::kMillisecond);

void BM_ResizeBitmap(benchmark::State& state, const char* quality) {
  const RgbaBitmap source = canvas(1024);
  const nlohmann::json request = {{"options", {{"resizeWidth", 300}, {"resizeHeight", 300}, {"resizeQuality", quality}}}};
  for (auto _ : state) benchmark::DoNotOptimize(decode_image_bitmap(request, std::nullopt, source));
}
BENCHMARK_CAPTURE(BM_ResizeBitmap, low, "low")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResizeBitmap, high, "high")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva::js
