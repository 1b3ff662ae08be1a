// Decoding 100 PNG files of 512 x 512 through the decode pool, with 1 and 4 workers: wall time (real) and the CPU
// time of the whole process (every worker counted).
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "zog-draw/image/decode.h"
#include "zog-draw/image/decode_pool.h"

namespace zog::draw {
namespace {

constexpr int kFiles = 100;
constexpr std::uint32_t kSide = 512;

// The files' folder, removed when the benchmark ends.
struct BenchFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("zog-decode-bench-" + std::to_string(::getpid()));
  BenchFolder() { std::filesystem::create_directories(path); }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// Photos compress less than flat colour: a gradient with noise in every channel.
std::vector<std::filesystem::path> write_pngs() {
  static const BenchFolder bench_folder;
  const std::filesystem::path& folder = bench_folder.path;
  std::vector<std::uint8_t> pixels(std::size_t{kSide} * kSide * 4);
  std::uint32_t seed = 12345;
  std::vector<std::filesystem::path> files;
  for (int f = 0; f < kFiles; ++f) {
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      seed = seed * 1664525 + 1013904223;
      const auto x = static_cast<std::uint32_t>((i / 4) % kSide);
      const auto y = static_cast<std::uint32_t>((i / 4) / kSide);
      pixels[i] = static_cast<std::uint8_t>(x / 2 + (seed >> 28));
      pixels[i + 1] = static_cast<std::uint8_t>(y / 2 + (seed >> 29) + static_cast<std::uint32_t>(f));
      pixels[i + 2] = static_cast<std::uint8_t>((x + y) / 4 + (seed >> 27));
      pixels[i + 3] = 255;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSide;
    image.height = kSide;
    image.format = PNG_FORMAT_RGBA;
    const std::filesystem::path file = folder / ("image-" + std::to_string(f) + ".png");
    png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0, nullptr);
    files.push_back(file);
  }
  return files;
}

void BM_DecodePngsThroughThePool(benchmark::State& state) {
  static const std::vector<std::filesystem::path> files = write_pngs();
  const auto workers = static_cast<std::size_t>(state.range(0));
  std::atomic<int> decoded{0};
  for (auto _ : state) {
    DecodePool pool(workers);
    decoded = 0;
    for (const std::filesystem::path& file : files) {
      const bool queued = pool.submit([&decoded, file] {
        if (decode_image_file(file)) ++decoded;
      });
      if (!queued) state.SkipWithError("no decode worker could start");
    }
    pool.wait_idle();
  }
  if (decoded != kFiles) state.SkipWithError("a PNG failed to decode");
  state.SetItemsProcessed(state.iterations() * kFiles);
  state.SetBytesProcessed(state.iterations() * kFiles * std::int64_t{kSide} * kSide * 4);
}
BENCHMARK(BM_DecodePngsThroughThePool)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace zog::draw
