/*
 * Measures text and fonts for layout, giving widths, line metrics and x-heights in CSS pixels from
 * what a text provider reports. A computed style is reduced to a run style, which together with
 * the provider's serial and font generation forms the key into two process-wide caches, one for
 * raw font metrics and one for text widths. The measurer's methods go through these caches and add
 * word splitting, the width of a space and the search for the longest prefix that fits. Widths are
 * rounded up to 1/64 pixel, so that rounding never makes a text look narrower than it measured.
 */
#include "morva-scene/ir_renderer/text_metrics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "morva-base/segment.h"
#include "morva-base/siphash.h"
#include "morva-base/utf8.h"
#include "zog-draw/text/system_text_provider.h"

namespace morva::scene {
namespace {

// 0 for v ≤ 0 (and for not-a-number), else v rounded up to a multiple of 1/64.
float c64(float v) {
  // The negated test also catches not-a-number, which fails every comparison. As an example of the
  // rounding, 10.01 * 64 = 640.64 goes up to 641, giving 10.015625; a value already on the grid
  // stays as it is.
  if (!(v > 0.0f)) return 0.0f;
  return std::ceil(v * 64.0f) / 64.0f;
}

// Zero, negative, infinite and not-a-number scales become 1, because callers divide by the result.
float valid_scale(float scale) { return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f; }

std::uint64_t mix(std::uint64_t seed, std::uint64_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

// The identity of a run style's font at one scale for one provider and its fonts.
struct FontMetricsKey {
  std::uint64_t provider_serial = 0;
  std::uint64_t font_generation = 0;
  std::uint64_t family_hash = 0;
  // Floats are kept as their bit patterns, so that equality and hash agree exactly; a not-a-number
  // compared as a float would never match its own entry.
  std::uint32_t size_bits = 0;
  std::uint32_t weight_bits = 0;
  std::uint32_t scale_bits = 0;
  std::uint8_t style = 0;

  friend bool operator==(const FontMetricsKey&, const FontMetricsKey&) = default;

  [[nodiscard]] std::uint64_t hash() const {
    std::uint64_t h = mix(provider_serial, font_generation);
    h = mix(h, family_hash);
    h = mix(h, (static_cast<std::uint64_t>(size_bits) << 32) | weight_bits);
    // The scale's 32 bits are shifted past the 8 bits of the style, so the two do not overlap.
    return mix(h, (static_cast<std::uint64_t>(scale_bits) << 8) | style);
  }
};

// Layout asks for one family many times in a row: the last family's hash is kept per thread.
std::uint64_t family_hash(const std::optional<std::string>& family) {
  thread_local std::string last_family;
  thread_local std::uint64_t last_hash = base::siphash13("");
  const std::string_view text = family ? std::string_view(*family) : std::string_view();
  // The remembered text and hash must change together, or a later call would return the hash of
  // another family. An absent family is looked up as empty text.
  if (text != last_family) {
    last_family.assign(text);
    last_hash = base::siphash13(text);
  }
  return last_hash;
}

FontMetricsKey font_metrics_key(const zog::draw::TextProvider& provider, const TextRunStyle& style) {
  return {provider.serial(),
          provider.font_generation(),
          family_hash(style.family),
          std::bit_cast<std::uint32_t>(style.size),
          std::bit_cast<std::uint32_t>(style.weight),
          std::bit_cast<std::uint32_t>(style.scale),
          style.style};
}

// Identifies a measured width by everything that goes into it. The text itself is represented by
// its hash and byte length, so the cache holds no copies of strings.
struct TextWidthKey {
  FontMetricsKey font;
  std::uint64_t text_hash = 0;
  std::size_t text_length = 0;
  std::uint32_t letter_spacing_bits = 0;
  std::uint32_t word_spacing_bits = 0;

  friend bool operator==(const TextWidthKey&, const TextWidthKey&) = default;
};

struct FontMetricsKeyHash {
  std::size_t operator()(const FontMetricsKey& key) const { return key.hash(); }
};
struct TextWidthKeyHash {
  std::size_t operator()(const TextWidthKey& key) const {
    std::uint64_t h = mix(key.font.hash(), key.text_hash);
    h = mix(h, key.text_length);
    return mix(h, (static_cast<std::uint64_t>(key.letter_spacing_bits) << 32) | key.word_spacing_bits);
  }
};

// Ascent, descent, line gap and x-height in CSS pixels, before rounding.
struct RawFontMetrics {
  float ascent = 0.0f;
  float descent = 0.0f;
  float line_gap = 0.0f;
  float x_height = 0.0f;
};

// Both caches are emptied whole when full, which keeps memory flat without tracking use.
constexpr std::size_t kFontMetricsCacheLimit = 1024;
constexpr std::size_t kMeasureTextCacheLimit = 8192;

template <typename Key, typename Value, typename Hash>
struct LockedCache {
  std::mutex mutex;
  std::unordered_map<Key, Value, Hash> map;

  std::optional<Value> find(const Key& key) {
    std::lock_guard lock(mutex);
    auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    // The value is copied out under the lock, so the caller is unaffected when another thread
    // empties the map.
    return it->second;
  }
  void insert(const Key& key, Value value, std::size_t limit) {
    std::lock_guard lock(mutex);
    // Replacing an existing key does not grow the map, so only a new key empties a full one.
    if (map.size() >= limit && !map.contains(key)) map.clear();
    map.insert_or_assign(key, value);
  }
  std::size_t size() {
    std::lock_guard lock(mutex);
    return map.size();
  }
};

LockedCache<FontMetricsKey, RawFontMetrics, FontMetricsKeyHash>& font_metrics_cache() {
  // Allocated once and never freed, so threads still measuring while the process exits do not meet
  // a destroyed cache.
  static auto* cache = new LockedCache<FontMetricsKey, RawFontMetrics, FontMetricsKeyHash>();
  return *cache;
}

LockedCache<TextWidthKey, float, TextWidthKeyHash>& measure_text_cache() {
  static auto* cache = new LockedCache<TextWidthKey, float, TextWidthKeyHash>();
  return *cache;
}

zog::draw::TextRunRequest run_request(std::string text, const TextRunStyle& style, float device_size) {
  zog::draw::TextRunRequest request;
  request.text = std::move(text);
  request.family = style.family;
  // The provider gets both sizes: the device size, which includes the scale, and the unscaled CSS
  // size.
  request.size = device_size;
  request.logical_size = style.size;
  request.weight = style.weight;
  request.italic = style.style != 0;
  return request;
}

// The weight a provider is asked for: clamped to 100..900 and rounded.
std::uint16_t provider_weight(float weight) {
  // Has to come before the clamp, which lets not-a-number through to a rounding with no defined
  // result. Otherwise 450.6 becomes 451 and 1000 becomes 900.
  if (std::isnan(weight)) return 400;
  return static_cast<std::uint16_t>(std::lround(std::clamp(weight, 100.0f, 900.0f)));
}

struct InkBounds {
  float top = 0.0f;
  float bottom = 0.0f;
};

// The ink of the first sample that has any, in CSS pixels from the baseline (y downward).
std::optional<InkBounds> sample_ink(const zog::draw::TextProvider& provider, const TextRunStyle& style,
                                    std::initializer_list<const char*> samples) {
  const float device_size = std::max(style.size * style.scale, 1.0f);
  for (const char* sample : samples) {
    const std::optional<zog::draw::RunInkBounds> ink =
        zog::draw::run_ink_bounds(provider, run_request(sample, style, device_size));
    if (!ink || !std::isfinite(ink->top) || !std::isfinite(ink->bottom)) continue;
    // Shaping ran at device size, so the scale is divided out: at scale 2, a top of -23 device
    // pixels becomes -11.5 CSS pixels.
    return InkBounds{ink->top / style.scale, ink->bottom / style.scale};
  }
  return std::nullopt;
}

RawFontMetrics compute_raw_metrics(const zog::draw::TextProvider& provider, const TextRunStyle& style) {
  // The samples are shaped first: shaping resolves the family in the provider, whose metrics query only
  // answers for families it has resolved (a family asked for first would get the default face's metrics,
  // and the cache would keep them).
  const std::optional<InkBounds> sample = sample_ink(provider, style, {"HgÅyp", "Hgjy", "Mg"});
  const std::optional<InkBounds> x_sample = sample_ink(provider, style, {"x", "e", "o"});

  std::optional<zog::draw::LineMetrics> font =
      provider.family_line_metrics(style.size, style.family, provider_weight(style.weight), style.style != 0);
  // Sources are tried from specific to general: the family's own metrics, the provider's general
  // ones, then the ink of the sample.
  if (!font) font = provider.line_metrics(style.size);

  RawFontMetrics raw;
  // With y pointing down, ink above the baseline has a negative top, hence the change of sign for
  // the ascent.
  raw.ascent = font ? font->ascent : (sample ? -sample->top : 0.0f);
  raw.descent = font ? font->descent : (sample ? sample->bottom : 0.0f);
  raw.line_gap = font ? font->line_gap : 0.0f;
  raw.ascent = std::max(raw.ascent, 0.0f);
  raw.descent = std::max(raw.descent, 0.0f);
  raw.line_gap = std::max(raw.line_gap, 0.0f);
  if (x_sample) {
    raw.x_height = std::max(x_sample->bottom - x_sample->top, 0.0f);
  } else if (sample) {
    // Without ink for any of the small letters, the full height of the larger sample stands in for
    // the x-height.
    raw.x_height = std::max(sample->bottom - sample->top, 0.0f);
  }
  return raw;
}

// True when the cluster consists solely of tabs, spaces and no-break spaces; an empty cluster does
// not count. Word spacing is added once for each such cluster.
bool is_spacing_cluster(std::string_view cluster) {
  for (std::size_t i = 0; i < cluster.size();) {
    const base::Utf8Char c = base::decode_utf8_at(cluster, i);
    if (c.code_point != U'\t' && c.code_point != U' ' && c.code_point != 0x00A0) return false;
    i += c.length;
  }
  return !cluster.empty();
}

// The pieces of `text` between runs of Unicode white space.
std::vector<std::string_view> split_words(std::string_view text) {
  // The pieces are views into the caller's text and live only as long as it does. Runs of white
  // space, also at either end, yield no empty pieces.
  std::vector<std::string_view> words;
  std::size_t start = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size();) {
    const base::Utf8Char c = base::decode_utf8_at(text, i);
    const bool space = base::is_unicode_white_space(c.code_point);
    if (space && in_word) words.push_back(text.substr(start, i - start));
    if (!space && !in_word) start = i;
    in_word = !space;
    i += c.length;
  }
  if (in_word) words.push_back(text.substr(start));
  return words;
}

}  // namespace

TextRunStyle text_style_from_computed(const css::ComputedStyle& style) {
  TextRunStyle run;
  if (style.font.family) {
    const std::string_view trimmed = base::trim_white_space(*style.font.family);
    // A family of nothing but white space is treated as unset.
    if (!trimmed.empty()) run.family = std::string(trimmed);
  }
  run.size = std::max(style.font.size, 1.0f);
  run.weight = style.font.weight.value;
  run.letter_spacing = style.text.letter_spacing;
  run.word_spacing = style.text.word_spacing;
  // The computed style knows nothing of the display scale, so callers that need one set it
  // afterwards.
  run.scale = 1.0f;
  run.style = static_cast<std::uint8_t>(style.font.style);
  return run;
}

// A number multiplies the font size (1.5 at 16 px gives 24 px), while a length is taken as it is.
// Negative values are not clamped here. For a normal line height, the styled measurement uses the
// font's metrics instead of the 1.2 factor.
float line_height_px(const css::ComputedStyle& style) {
  switch (style.line_height.kind) {
    case css::LineHeight::Kind::Normal: return 1.2f * style.font.size;
    case css::LineHeight::Kind::Number: return style.line_height.value * style.font.size;
    case css::LineHeight::Kind::Length: return style.line_height.value;
  }
  return 1.2f * style.font.size;
}

FontLineMetrics measure_styled_text(const zog::draw::TextProvider& provider, const css::ComputedStyle& style,
                                    float scale) {
  TextRunStyle run = text_style_from_computed(style);
  run.scale = valid_scale(scale);
  const FontMetricsKey key = font_metrics_key(provider, run);
  // The lock is never held while the provider works: two threads missing on one key both compute it and
  // store equal values.
  std::optional<RawFontMetrics> raw = font_metrics_cache().find(key);
  if (!raw) {
    raw = compute_raw_metrics(provider, run);
    font_metrics_cache().insert(key, *raw, kFontMetricsCacheLimit);
  }

  FontLineMetrics metrics;
  metrics.ascent = c64(raw->ascent);
  metrics.descent = c64(raw->descent);
  float line_height = 0.0f;
  if (style.line_height.kind == css::LineHeight::Kind::Normal) {
    // These device metrics are asked for on every call, even on a cache hit. The raw lookup above
    // has to come first, because a miss there shapes the samples and so resolves the family this
    // query depends on.
    const float device_size = std::max(run.size * run.scale, 1.0f);
    const std::optional<zog::draw::LineMetrics> device =
        provider.family_line_metrics(device_size, run.family, provider_weight(run.weight), run.style != 0);
    if (device) {
      // Each metric is rounded to a whole CSS pixel, as the normal line height of the platform's text stack.
      // The ascent and descent themselves are the rounded ones: with the unrounded ones a font whose metrics
      // round down (12.99 + 3.30 px giving a 16 px line) would make every line taller than its line height.
      metrics.ascent = std::round(std::fabs(device->ascent) / run.scale);
      metrics.descent = std::round(std::fabs(device->descent) / run.scale);
      line_height = metrics.ascent + metrics.descent + std::round(std::fabs(device->line_gap) / run.scale);
    } else {
      // Without family metrics the line is just ascent plus descent, which leaves no leading.
      line_height = c64(metrics.ascent + metrics.descent);
    }
  } else {
    // The declared line height has a floor of ascent, descent and line gap: with 12, 4 and 0 px, a
    // declared 10 px still gives 16 px, and 20 px leaves a leading of 4 px.
    line_height = std::max(c64(std::max(line_height_px(style), 0.0f)),
                           c64(metrics.ascent + metrics.descent + c64(raw->line_gap)));
  }
  metrics.leading = c64(std::max(line_height - metrics.ascent - metrics.descent, 0.0f));
  metrics.x_height = c64(raw->x_height);
  return metrics;
}

// Returns the width in CSS pixels with letter and word spacing included. Both spacings are part of
// the cache key because the cached value is the finished width.
float measure_text(const zog::draw::TextProvider& provider, std::string_view text, const TextRunStyle& style) {
  if (text.empty()) return 0.0f;
  TextRunStyle run = style;
  run.scale = valid_scale(style.scale);
  const TextWidthKey key{font_metrics_key(provider, run), base::siphash13(text), text.size(),
                         std::bit_cast<std::uint32_t>(run.letter_spacing),
                         std::bit_cast<std::uint32_t>(run.word_spacing)};
  if (const std::optional<float> width = measure_text_cache().find(key)) return *width;

  const float advance = provider.measure_run(run_request(std::string(text), run, run.size * run.scale));
  std::size_t clusters = 0;
  std::size_t spacing_clusters = 0;
  std::size_t start = 0;
  for (const std::size_t end : base::grapheme_cluster_ends(text)) {
    ++clusters;
    if (is_spacing_cluster(text.substr(start, end - start))) ++spacing_clusters;
    start = end;
  }
  // The scale is divided out before the spacings are added, since these are already in CSS pixels.
  // Letter spacing goes between clusters, not after the last: an advance of 60 at scale 2 with
  // three clusters and 1 px spacing gives 30 + 2 = 32.
  float width = std::max(advance, 0.0f) / run.scale;
  if (clusters > 0) width += run.letter_spacing * static_cast<float>(clusters - 1);
  width += run.word_spacing * static_cast<float>(spacing_clusters);
  // Negative spacing can push the sum below zero; the rounding turns that into 0.
  width = c64(width);
  measure_text_cache().insert(key, width, kMeasureTextCacheLimit);
  return width;
}

std::size_t font_metrics_cache_size() { return font_metrics_cache().size(); }
std::size_t measure_text_cache_size() { return measure_text_cache().size(); }

TextRunStyle ProviderTextMeasurer::run_style(const css::ComputedStyle& style) const {
  TextRunStyle run = text_style_from_computed(style);
  run.scale = valid_scale(scale_);
  return run;
}

float ProviderTextMeasurer::measure_text_for_layout(std::string_view text, const css::ComputedStyle& style) const {
  const TextRunStyle run = run_style(style);
  const css::WhiteSpace mode = style.text.white_space;
  const bool collapsing =
      mode == css::WhiteSpace::Normal || mode == css::WhiteSpace::Nowrap || mode == css::WhiteSpace::PreLine;
  const std::vector<std::string_view> words = split_words(text);
  // Where white space is preserved, each space counts, so the text is measured whole. Otherwise a
  // run of spaces between words counts as one, and measuring word by word lets repeated words hit
  // the cache.
  if (words.size() < 2 || !collapsing) return measure_text(provider_, text, run);
  float width = 0.0f;
  for (const std::string_view word : words) width += measure_text(provider_, word, run);
  return width + static_cast<float>(words.size() - 1) * space_width(style);
}

float ProviderTextMeasurer::space_width(const css::ComputedStyle& style) const {
  const TextRunStyle run = run_style(style);
  // Taking the space between two letters also captures the spacing around it: the three clusters
  // of "x x" carry two letter spacings, a lone "x" none. With 1 px spacing, "ab cd" gets 1 + 1
  // from its words and 2 from the space, the same 4 as its five clusters measured whole.
  return c64(std::max(measure_text(provider_, "x x", run) - 2.0f * measure_text(provider_, "x", run), 0.0f));
}

web::LineMetrics ProviderTextMeasurer::line_metrics(const css::ComputedStyle& style) const {
  const FontLineMetrics metrics = measure_styled_text(provider_, style, scale_);
  return {metrics.ascent, metrics.descent, metrics.leading};
}

// Finds the longest prefix, cut at a grapheme cluster boundary, that fits the width, and returns
// its byte length and width. Empty text, or a maximum that is not above zero, gives the default
// result.
web::TextPrefixFit ProviderTextMeasurer::fit_text_prefix(std::string_view text, const css::ComputedStyle& style,
                                                         float max_width) const {
  if (text.empty() || !(max_width > 0.0f)) return {};
  const float whole = measure_text_for_layout(text, style);
  if (whole <= max_width) return {text.size(), whole};
  const std::vector<std::size_t> ends = base::grapheme_cluster_ends(text);
  web::TextPrefixFit best;
  std::size_t low = 0;
  std::size_t high = ends.size();
  // Binary search over the cluster ends, relying on a longer prefix not being narrower. With five
  // clusters of 10 px and a maximum of 35, it tries 3 (30, fits), 5 (50) and 4 (40), and keeps 3.
  // If not even the first cluster fits, the default result remains.
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const float width = measure_text_for_layout(text.substr(0, ends[middle]), style);
    if (width <= max_width) {
      best = {ends[middle], width};
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return best;
}

float ProviderTextMeasurer::x_height(const css::ComputedStyle& style) const {
  return measure_styled_text(provider_, style, scale_).x_height;
}

}  // namespace morva::scene
