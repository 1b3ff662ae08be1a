// The process-wide cache of shaped and rasterised text runs, shared by every provider and thread, and the curve
// that glyph coverage passes through before it is composited.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "zog-draw/painter/painter.h"
#include "zog-draw/text/glyph_raster.h"
#include "zog-draw/text/text_provider.h"

namespace zog::draw {

// One run's glyphs as `rasterize_run` returns them; shared between the cache and every drawer of the run.
using RasterRun = std::vector<RasterGlyph>;
using ShapeRunFn = std::function<RasterRun(const TextProvider&, const TextRunRequest&)>;

// The 64-bit hash of a text as the cache keys it: SipHash-1-3 (keys 0) of its bytes followed by 0xFF.
[[nodiscard]] std::uint64_t text_run_hash(std::string_view text);

class TextRunCache {
 public:
  // The map is emptied whole when it holds this many runs and a new one must be added.
  static constexpr std::size_t kClearAt = 2 * 2048;

  // The cached run for the request through this provider, or the callback's run (called without the lock held,
  // so two threads may shape one run at once; the first insertion wins). Providers are told apart by their
  // serial, never their address, and the provider's font generation is part of the key, so a registration
  // never serves a run shaped before it.
  [[nodiscard]] static std::shared_ptr<const RasterRun> get_or_shape(const TextProvider& provider,
                                                                     const ShapeRunFn& shape,
                                                                     const TextRunRequest& request);
  // Runs held right now.
  [[nodiscard]] static std::size_t size();
};

// The painter's run shaper over the process-wide cache and `rasterize_run`: masks become one-byte coverage (their
// green channel, the glyph's own coverage in both mask kinds), colour glyphs stay RGBA.
class CachedRunShaper final : public TextRunShaper {
 public:
  [[nodiscard]] ShapedRun get_or_shape(const TextRunKey& key, const TextProvider& provider) override;
};

// Drops every cached run; runs still referenced elsewhere stay alive through their references.
void clear_text_run_cache();

// The process-wide coverage flag: set while the render targets already blend text coverage in the space it was
// rasterised for, in which case coverage passes the curve unchanged. Setting a different value empties the run
// cache (its rasters were adjusted for the other value); the result says whether the value changed.
bool set_coverage_flag(bool flag);
[[nodiscard]] bool coverage_flag();

// Partial coverage raised by 1 - L(1 - x) with L the sRGB decoding (0.5 becomes about 0.786); 0, 1 and every
// value while the coverage flag is set pass unchanged. x is clamped to 0..1 first.
[[nodiscard]] float adjust_coverage(float x);
[[nodiscard]] std::uint8_t adjust_coverage_8(std::uint8_t c);

}  // namespace zog::draw
