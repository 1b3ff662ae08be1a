// The text back end of the drawing library: one shared provider measures runs, reports line metrics and glyph
// advances, and registers font data under family names at run time (web fonts).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "zog-draw/paint_color.h"

namespace zog::draw {

// One run of text to measure or draw.
struct TextRunRequest {
  std::string text;
  // A CSS font-family value; none when the run names no family.
  std::optional<std::string> family;
  // Travels with the request for its callers; the provider reads neither.
  std::uint64_t fill_word = 0;
  PaintColor color;
  // Font size in device pixels.
  float size = 16;
  // Font size in CSS pixels; 0 or a non-finite value means unknown.
  float logical_size = 0;
  // CSS weight (100–900 expected, any value accepted).
  float weight = 400;
  bool italic = false;
};

// In the units of the size given; descent is a positive distance.
struct LineMetrics {
  float ascent = 0;
  float descent = 0;
  float line_gap = 0;

  friend bool operator==(const LineMetrics&, const LineMetrics&) = default;
};

// The provider's operations; every one may be called from any thread.
class TextProvider {
 public:
  TextProvider() : serial_(next_serial()) {}
  TextProvider(const TextProvider&) = delete;
  TextProvider& operator=(const TextProvider&) = delete;
  virtual ~TextProvider() = default;

  // Unique among the providers of the process, never reused: caches of measurements key by it, where an
  // address could be taken over by a later provider.
  [[nodiscard]] std::uint64_t serial() const { return serial_; }

  // (cluster, advance) of every glyph of the text laid out in the default face.
  [[nodiscard]] virtual std::vector<std::pair<std::uint32_t, float>> glyph_advances(std::string_view text,
                                                                                    float size) const = 0;
  // Grows by one with every registration; caches of measurements keep it in their keys.
  [[nodiscard]] virtual std::uint64_t font_generation() const = 0;
  [[nodiscard]] virtual std::optional<LineMetrics> line_metrics(float size) const = 0;
  [[nodiscard]] virtual std::optional<LineMetrics> family_line_metrics(float size,
                                                                       const std::optional<std::string>& family,
                                                                       std::uint16_t weight, bool italic) const = 0;
  // The advance width of the run, with font fallback.
  [[nodiscard]] virtual float measure_run(const TextRunRequest& request) const = 0;
  // Whether the face was added; an error when the bytes are not a font.
  [[nodiscard]] virtual morva::base::Result<bool> register_font_bytes(const std::string& name,
                                                                      std::vector<std::uint8_t> data,
                                                                      std::uint16_t weight, bool italic) = 0;

 private:
  static std::uint64_t next_serial() {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
  }

  const std::uint64_t serial_;
};

}  // namespace zog::draw
