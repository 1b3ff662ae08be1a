// Image decoding, the decode pool, SVG rasterisation and recolouring: no GPU involved.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <thread>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "morva-base/text.h"
#include "zog-draw/image/decode.h"
#include "zog-draw/image/decode_pool.h"
#include "zog-draw/image/svg_raster.h"

// The replacement pair below is malloc and free underneath; GCC sees only the free once it inlines a delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// The largest single allocation made while `g_watch` is set: a decode that refuses an image by its header must not
// allocate anything of the image's size first.
namespace {
// Set only around the decode being measured, so that reading files and building test messages stay
// out of the figure. Both variables are atomic because any thread may allocate.
std::atomic<bool> g_watch{false};
// The size of the biggest single request, not a running total; it has to be zeroed before each
// measurement.
std::atomic<std::size_t> g_largest{0};
}  // namespace

// Replaces the global operator new for the whole test program. Nothing in here may allocate
// through new, or it would call itself without end; the atomics and malloc do not.
void* operator new(std::size_t size) {
  if (g_watch.load(std::memory_order_relaxed)) {
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen`, so the loop ends once the size is stored or another thread
    // has stored a larger one. With size 500 and seen 100, a rival store of 800 makes seen 800 and
    // the loop stops.
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
  }
  // malloc(0) may return null, which would look like a failure here, while new must give a
  // non-null pointer even for size 0.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Memory from malloc has to go back to free, so the deletes are replaced together with new. The
// sized form is needed too, since the compiler may call either.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace zog::draw {
namespace {

using ::testing::HasSubstr;

const std::filesystem::path kImages = std::filesystem::path(MORVA_TEST_DATA_DIR) / "images";

// A view, not a copy: the text must outlive the span. A temporary string passed in a call lasts
// until the end of that full expression.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The index counts pixels row by row, y * width + x, so 15 is the last pixel of a 4 x 4 image. It
// must be below the pixel count, as nothing is checked here.
std::array<std::uint8_t, 4> pixel_at(const std::vector<std::uint8_t>& pixels, std::size_t index) {
  return {pixels[index * 4], pixels[index * 4 + 1], pixels[index * 4 + 2], pixels[index * 4 + 3]};
}

TEST(ImageDecodeTest, EveryFormatDecodesToStraightRgba) {
  struct Case {
    const char* file;
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::pair<std::uint32_t, std::array<std::uint8_t, 4>>> pixels;  // index, expected RGBA
  };
  // quad.*: left half red, right half blue; alpha.*: lime, then a fully transparent pixel.
  const std::vector<Case> cases{
      {"quad.png", 4, 4, {{0, {255, 0, 0, 255}}, {15, {0, 0, 255, 255}}}},
      {"quad.gif", 4, 4, {{0, {255, 0, 0, 255}}, {15, {0, 0, 255, 255}}}},
      {"quad.webp", 4, 4, {{0, {255, 0, 0, 255}}, {15, {0, 0, 255, 255}}}},
      {"alpha.png", 2, 1, {{0, {0, 255, 0, 255}}, {1, {0, 0, 0, 0}}}},
      {"alpha.gif", 2, 1, {{0, {0, 255, 0, 255}}, {1, {0, 0, 0, 0}}}},
      {"alpha.webp", 2, 1, {{0, {0, 255, 0, 255}}}},
      // Rows 0-2 red, 3-7 blue, stored in the four interlace passes.
      {"interlaced.gif", 8, 8, {{0, {255, 0, 0, 255}}, {16, {255, 0, 0, 255}}, {24, {0, 0, 255, 255}},
                                {40, {0, 0, 255, 255}}, {63, {0, 0, 255, 255}}}},
      // Animations: the first frame (red), not the second (blue).
      {"anim.gif", 2, 2, {{0, {255, 0, 0, 255}}, {3, {255, 0, 0, 255}}}},
      {"anim.webp", 2, 2, {{0, {255, 0, 0, 255}}, {3, {255, 0, 0, 255}}}},
  };
  for (const Case& c : cases) {
    const auto image = decode_image_file(kImages / c.file);
    ASSERT_TRUE(image.has_value()) << c.file << ": " << image.error().one_line();
    EXPECT_EQ(image->width, c.width) << c.file;
    EXPECT_EQ(image->height, c.height) << c.file;
    // This must stop the test on failure: the loop below indexes into the buffer and would read
    // past the end of a short one.
    ASSERT_EQ(image->pixels.size(), std::size_t{c.width} * c.height * 4) << c.file;
    // In the 8-pixel-wide interlaced.gif, index 16 starts row 2, the last red row, and 24 starts
    // row 3, the first blue one, so rows put back in the wrong order show up here.
    for (const auto& [index, rgba] : c.pixels) {
      EXPECT_EQ(pixel_at(image->pixels, index), rgba) << c.file << " pixel " << index;
    }
  }
  // Lossy JPEG: near the colours, opaque.
  const auto jpeg = decode_image_file(kImages / "quad.jpg");
  ASSERT_TRUE(jpeg.has_value()) << jpeg.error().one_line();
  EXPECT_GT(jpeg->pixels[0], 230);
  EXPECT_LT(jpeg->pixels[2], 30);
  EXPECT_EQ(jpeg->pixels[3], 255);
  // The blue channel of pixel 15, the bottom right one, which is in the blue half.
  EXPECT_GT(jpeg->pixels[15 * 4 + 2], 230);
}

TEST(ImageDecodeTest, HeadersGiveFormatAndSizeWithoutDecoding) {
  struct Case {
    const char* file;
    ImageFormat format;
    std::uint32_t width;
    std::uint32_t height;
  };
  // At 100000 x 100000 bomb.png would take 40 billion bytes as RGBA, so its size can only come
  // from the header.
  for (const Case& c : {Case{"quad.png", ImageFormat::Png, 4, 4}, Case{"quad.jpg", ImageFormat::Jpeg, 4, 4},
                        Case{"anim.gif", ImageFormat::Gif, 2, 2}, Case{"alpha.webp", ImageFormat::WebP, 2, 1},
                        Case{"bomb.png", ImageFormat::Png, 100000, 100000}}) {
    const auto bytes = morva::base::read_file_bytes((kImages / c.file).string());
    ASSERT_TRUE(bytes.has_value()) << c.file;
    const auto header = read_image_header(as_bytes(*bytes));
    ASSERT_TRUE(header) << c.file;
    EXPECT_EQ(header->format, c.format) << c.file;
    EXPECT_EQ(header->width, c.width) << c.file;
    EXPECT_EQ(header->height, c.height) << c.file;
  }
  EXPECT_FALSE(read_image_header(as_bytes("not an image")));
  EXPECT_FALSE(read_image_header(as_bytes(std::string("GIF89a") + std::string(7, '\0'))));  // 0 x 0
}

TEST(ImageDecodeTest, BadInputFailsWithItsReason) {
  EXPECT_EQ(decode_image(as_bytes("not an image at all")).error().message(), "unsupported image format");
  for (const char* file : {"quad.png", "quad.jpg", "quad.gif", "quad.webp"}) {
    const auto bytes = morva::base::read_file_bytes((kImages / file).string());
    ASSERT_TRUE(bytes.has_value());
    // In a PNG, 20 bytes end after the width in the header chunk and before the height; in a GIF
    // they hold the whole 13-byte screen header. The decoders thus fail at different depths.
    const std::string cut = bytes->substr(0, 20);  // the signature survives, the data does not
    const auto image = decode_image(as_bytes(cut));
    ASSERT_FALSE(image.has_value()) << file;
    EXPECT_THAT(image.error().message(), HasSubstr("invalid")) << file;
  }
  // A side above the limit fails; exactly the limit decodes.
  for (const char* file : {"quad.png", "quad.jpg", "quad.gif", "quad.webp"}) {
    // The quad images are 4 x 4, so 3 is one below their side and 4 is exactly the limit. The
    // pixel limit keeps its default.
    const auto big = decode_image_file(kImages / file, {.max_side = 3});
    ASSERT_FALSE(big.has_value()) << file;
    EXPECT_THAT(big.error().one_line(), HasSubstr("is larger than the largest texture side 3")) << file;
    EXPECT_TRUE(decode_image_file(kImages / file, {.max_side = 4}).has_value()) << file;
  }
  const auto missing = decode_image_file(kImages / "missing.png");
  ASSERT_FALSE(missing.has_value());
  EXPECT_THAT(missing.error().message(), HasSubstr("missing.png"));
}

// Small files that declare images too large to have: refused by their header, before anything of their size is
// allocated.
TEST(ImageDecodeTest, OversizedImagesAreRefusedBeforeTheirPixelsAreAllocated) {
  struct Case {
    const char* file;
    DecodeLimits limits;
    const char* reason;
  };
  // wide.png fails on its side alone, having only 200000 pixels. The other two fail on their
  // count: 10 billion against 268435456, and 16 against 15.
  const Case cases[] = {
      {"wide.png", {.max_side = 16384}, "is larger than the largest texture side 16384"},  // 20000 x 10
      {"bomb.png", {}, "has more than 268435456 pixels"},                                   // 100000 x 100000
      {"quad.png", {.max_pixels = 15}, "has more than 15 pixels"},
  };
  for (const Case& c : cases) {
    const auto bytes = morva::base::read_file_bytes((kImages / c.file).string());
    ASSERT_TRUE(bytes.has_value()) << c.file;
    // The input is tiny, so a large allocation below can only come from the size the header
    // declares.
    EXPECT_LT(bytes->size(), 1024u) << c.file;
    // Zeroed before the watch starts, and after the file has been read, so only the decode is
    // counted.
    g_largest = 0;
    g_watch = true;
    const auto image = decode_image(as_bytes(*bytes), c.limits);
    // Switched off before the checks, which may allocate for their messages and may leave the test
    // early with the watch still on.
    g_watch = false;
    ASSERT_FALSE(image.has_value()) << c.file;
    EXPECT_THAT(image.error().message(), HasSubstr(c.reason)) << c.file;
    // One RGBA row of wide.png is already 80000 bytes, above this bound of 65536, so even a row
    // buffer allocated through new would be caught.
    EXPECT_LT(g_largest.load(), 64u * 1024) << c.file;
  }
  // Within the limit the same wide file decodes whole.
  const auto wide = decode_image_file(kImages / "wide.png");
  ASSERT_TRUE(wide.has_value()) << wide.error().one_line();
  // The last pixel, index 199999, shows that the decode reached the end of the image.
  EXPECT_EQ(pixel_at(wide->pixels, 20000 * 10 - 1), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
}

TEST(DecodePoolTest, RunsEveryJobOnAtMostItsWorkers) {
  DecodePool pool(2);
  std::atomic<int> done{0};
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  for (int i = 0; i < 50; ++i) {
    // The jobs hold references to the counters above, so these have to outlive every job that was
    // accepted.
    ASSERT_TRUE(pool.submit([&] {
      const int now = ++running;
      int seen = most.load();
      // Keeps the highest number of jobs seen running at once; a failed exchange reloads `seen`,
      // so a higher peak from another thread is not overwritten.
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      // The pause makes jobs overlap, so that a pool running more than two at a time would be
      // noticed.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      --running;
      ++done;
    }));
  }
  // submit only queues the work; the counters are final once the pool is idle.
  pool.wait_idle();
  EXPECT_EQ(done.load(), 50);
  // An upper bound, since the pool may get by with fewer threads than it is allowed.
  EXPECT_LE(pool.workers(), 2u);
  EXPECT_LE(most.load(), 2);
}

TEST(DecodePoolTest, RefusesWorkWhenNoWorkerCanStart) {
  int attempts = 0;
  // The second argument stands in for starting a thread. Returning nullopt plays a system that
  // cannot start one, and the function handed in is never run.
  DecodePool pool(3, [&](std::function<void()>) -> std::optional<std::thread> {
    ++attempts;
    return std::nullopt;
  });
  bool ran = false;
  EXPECT_FALSE(pool.submit([&] { ran = true; }));
  pool.wait_idle();  // nothing was queued
  EXPECT_FALSE(ran);
  // One failed start is enough to refuse the job, even though three workers are allowed.
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(pool.workers(), 0u);
}

// The rectangle covers x 0 to 50 of 100; the rest is left undrawn and must come out fully
// transparent.
constexpr std::string_view kHalfRed =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50">)"
    R"(<rect width="50" height="50" fill="#ff0000"/></svg>)";

TEST(SvgRasterTest, RendersAtItsOwnOrTheRequestedSize) {
  const auto own = rasterize_svg_bytes(as_bytes(kHalfRed));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->width, 100u);
  EXPECT_EQ(own->height, 50u);
  EXPECT_EQ(pixel_at(*own->pixels, 10), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel_at(*own->pixels, 75), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  // Stretched to 200 x 200: the red half is now 100 pixels wide and every row tall.
  const auto stretched = rasterize_svg_bytes(as_bytes(kHalfRed), std::pair{200u, 200u});
  ASSERT_TRUE(stretched);
  // Row 199, column 95: five pixels inside the red edge at 100. Column 105 below is five pixels
  // outside, so smoothing at the edge affects neither.
  EXPECT_EQ(pixel_at(*stretched->pixels, 199 * 200 + 95), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel_at(*stretched->pixels, 199 * 200 + 105), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  // Half-covered pixels come out premultiplied.
  const auto faint = rasterize_svg_bytes(as_bytes(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="2" height="2"><rect width="2" height="2" fill="#ff0000" )"
      R"(fill-opacity="0.5"/></svg>)"));
  ASSERT_TRUE(faint);
  // Half of 255 is 127.5, hence 128 give or take 1. Straight alpha, which the image decoder
  // returns, would have left red at 255.
  EXPECT_NEAR(pixel_at(*faint->pixels, 0)[0], 128, 1);
  EXPECT_NEAR(pixel_at(*faint->pixels, 0)[3], 128, 1);
}

TEST(SvgRasterTest, SizesOutOfRangeAndNonSvgGiveNothing) {
  const auto thin = rasterize_svg_bytes(
      as_bytes(R"(<svg xmlns="http://www.w3.org/2000/svg" width="0.4" height="3"/>)"));
  ASSERT_TRUE(thin);
  // A width of 0.4 becomes 1, so a document that is merely thin still gives a bitmap.
  EXPECT_EQ(thin->width, 1u);
  EXPECT_EQ(thin->height, 3u);
  // 8193 x 1 is refused for its side, as it has few pixels. 4096 x 1025 is refused for its area of
  // 4198400, while 4096 x 1024, 4194304 pixels, still passes.
  EXPECT_FALSE(rasterize_svg_bytes(as_bytes(kHalfRed), std::pair{8193u, 1u}));
  EXPECT_FALSE(rasterize_svg_bytes(as_bytes(kHalfRed), std::pair{4096u, 1025u}));
  EXPECT_TRUE(rasterize_svg_bytes(as_bytes(kHalfRed), std::pair{4096u, 1024u}));
  // A requested side of 0 is refused, not raised to 1 like a document's own small width.
  EXPECT_FALSE(rasterize_svg_bytes(as_bytes(kHalfRed), std::pair{0u, 10u}));
  EXPECT_FALSE(rasterize_svg_bytes(as_bytes("this is not svg")));
  // Converting NaN or an out-of-range double to an integer is undefined in C++, so both must be
  // caught before the cast: NaN gives 1 and 1e12 stops at the largest 32-bit value.
  EXPECT_EQ(svg_pixel_length(std::numeric_limits<double>::quiet_NaN()), 1u);
  EXPECT_EQ(svg_pixel_length(1e12), std::numeric_limits<std::uint32_t>::max());
}

TEST(SvgRasterTest, ReferencesResolveBesideTheDocument) {
  constexpr std::string_view kImageRef =
      R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="4" height="4">)"
      R"(<image xlink:href="quad.png" width="4" height="4"/></svg>)";
  // The markup comes from memory; the path only says where the document sits, so that quad.png is
  // looked up in the same directory.
  const auto document = SvgDocument::parse(as_bytes(kImageRef), kImages / "icon.svg");
  ASSERT_TRUE(document);
  const auto pixels = document->render(4, 4, 1, 1);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixel_at(*pixels, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel_at(*pixels, 3), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  // Without a document path there is nothing to resolve against: the image is left out.
  const auto unplaced = SvgDocument::parse(as_bytes(kImageRef));
  // An image that cannot be resolved is no parse error: the document still renders, with
  // transparent pixels in its place.
  ASSERT_TRUE(unplaced);
  EXPECT_EQ(pixel_at(*unplaced->render(4, 4, 1, 1), 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(SvgRecolorTest, SubstitutesColoursAndWidths) {
  // Alpha is in the top byte and red in the lowest, so 0xFF0000FF is written out as #ff0000 and
  // 0xFFFF0000 as #0000ff.
  constexpr std::uint32_t kRed = 0xFF0000FF;
  constexpr std::uint32_t kBlue = 0xFFFF0000;
  struct Case {
    const char* name;
    const char* markup;
    // In order: fill, stroke, stroke width. An empty one leaves that attribute as it was.
    SvgRecolor colors;
    const char* expected;
  };
  // The markup is matched as text, and the cases pin down its exact form: a stroke is found in
  // either quote style, but a fill in single quotes stays. A root with a space after <svg gains a
  // fill, one with a newline does not. When a fill value is never closed, replacements made before
  // it are kept and the rest is copied unchanged.
  const Case cases[] = {
      {"stroke in both quote styles; other strokes kept",
       R"(<svg ><path stroke="currentColor"/><path stroke='currentColor'/><path stroke="blue"/></svg>)",
       {std::nullopt, kRed, std::nullopt},
       R"(<svg ><path stroke="#ff0000"/><path stroke='#ff0000'/><path stroke="blue"/></svg>)"},
      {"fill added to a root without one; none kept; others replaced",
       R"(<svg width="4"><path fill="none"/><path fill="#123456"/><path fill="currentColor"/></svg>)",
       {kBlue, std::nullopt, std::nullopt},
       R"(<svg fill="#0000ff" width="4"><path fill="none"/><path fill="#0000ff"/><path fill="#0000ff"/></svg>)"},
      {"a root with a fill is only rewritten",
       R"(<svg fill="red"><path fill='red'/></svg>)",
       {kBlue, std::nullopt, std::nullopt},
       R"(<svg fill="#0000ff"><path fill='red'/></svg>)"},
      {"a root tag broken after <svg gets no fill",
       "<svg\nwidth=\"4\"><path/></svg>",
       {kBlue, std::nullopt, std::nullopt},
       "<svg\nwidth=\"4\"><path/></svg>"},
      {"an unclosed fill ends the pass",
       R"(<svg fill="x"><path fill="red/></svg>)",
       {kBlue, std::nullopt, std::nullopt},
       R"(<svg fill="#0000ff"><path fill="red/></svg>)"},
      {"stroke widths in shortest form",
       R"(<svg ><path stroke-width="1"/><path stroke-width="3.25"/></svg>)",
       {std::nullopt, std::nullopt, 1.5f},
       R"(<svg ><path stroke-width="1.5"/><path stroke-width="1.5"/></svg>)"},
      {"a whole-number width has no decimals",
       R"(<svg ><path stroke-width="1"/></svg>)",
       {std::nullopt, std::nullopt, 2.0f},
       R"(<svg ><path stroke-width="2"/></svg>)"},
  };
  for (const Case& c : cases) {
    const auto out = recolor_svg(c.markup, c.colors);
    ASSERT_TRUE(out) << c.name;
    EXPECT_EQ(*out, c.expected) << c.name;
  }
  // A lone byte e9 followed by a space is not valid UTF-8, and such input gives no result instead
  // of a partly recoloured text.
  EXPECT_FALSE(recolor_svg("<svg ><!-- caf\xe9 --></svg>", {kBlue, std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace zog::draw
