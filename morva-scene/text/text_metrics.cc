#include "morva-scene/text/text_metrics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "morva-base/segment.h"
#include "morva-base/utf8.h"
#include "morva-web/paint/paint_subtrees.h"
#include "zog-draw/text/system_text_provider.h"

namespace morva::scene {
namespace {

// 0 for v ≤ 0 (and for not-a-number), else v rounded up to a multiple of 1/64.
float c64(float v) {
  if (!(v > 0.0f)) return 0.0f;
  return std::ceil(v * 64.0f) / 64.0f;
}

float valid_scale(float scale) { return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f; }

std::uint64_t mix(std::uint64_t seed, std::uint64_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

// The identity of a run style's font at one scale for one provider and its fonts.
struct FontMetricsKey {
  std::uint64_t provider_serial = 0;
  std::uint64_t font_generation = 0;
  std::uint64_t family_hash = 0;
  std::uint32_t size_bits = 0;
  std::uint32_t weight_bits = 0;
  std::uint32_t scale_bits = 0;
  std::uint8_t style = 0;

  friend bool operator==(const FontMetricsKey&, const FontMetricsKey&) = default;

  [[nodiscard]] std::uint64_t hash() const {
    std::uint64_t h = mix(provider_serial, font_generation);
    h = mix(h, family_hash);
    h = mix(h, (static_cast<std::uint64_t>(size_bits) << 32) | weight_bits);
    return mix(h, (static_cast<std::uint64_t>(scale_bits) << 8) | style);
  }
};

// Layout asks with one family text many times in a row: the last text and its hash (of the text trimmed, when
// `Trimmed`) are kept per thread, so that a repeat costs one comparison and neither a trimming nor a hashing.
template <bool Trimmed>
std::uint64_t kept_family_hash(std::string_view family) {
  thread_local std::string last_family;
  thread_local std::uint64_t last_hash = std::hash<std::string_view>{}("");
  if (family != last_family) {
    last_family.assign(family);
    last_hash = std::hash<std::string_view>{}(Trimmed ? base::trim_white_space(family) : family);
  }
  return last_hash;
}

std::uint64_t family_hash(std::string_view family) { return kept_family_hash<false>(family); }

FontMetricsKey font_metrics_key(const zog::draw::TextProvider& provider, const TextRunStyle& style) {
  return {provider.serial(),
          provider.font_generation(),
          family_hash(style.family ? std::string_view(*style.family) : std::string_view()),
          std::bit_cast<std::uint32_t>(style.size),
          std::bit_cast<std::uint32_t>(style.weight),
          std::bit_cast<std::uint32_t>(style.scale),
          style.style};
}

// The hash of the computed family text, trimmed (of an empty text when the style names none).
std::uint64_t style_family_hash(const css::ComputedStyle& style) {
  return kept_family_hash<true>(style.font.family ? std::string_view(*style.font.family) : std::string_view());
}

// The key of `text_style_from_computed(style)` at `scale`, read without copying the family.
FontMetricsKey style_font_key(const zog::draw::TextProvider& provider, const css::ComputedStyle& style,
                              float scale) {
  return {provider.serial(),
          provider.font_generation(),
          style_family_hash(style),
          std::bit_cast<std::uint32_t>(std::max(style.font.size, 1.0f)),
          std::bit_cast<std::uint32_t>(style.font.weight.value),
          std::bit_cast<std::uint32_t>(valid_scale(scale)),
          static_cast<std::uint8_t>(style.font.style)};
}

// A width is kept under the text itself, so two texts never share one; lookups take a view of the text and
// copy it only when a new width is stored.
template <typename Text>
struct BasicTextWidthKey {
  FontMetricsKey font;
  Text text;
  std::uint32_t letter_spacing_bits = 0;
  std::uint32_t word_spacing_bits = 0;
};
using TextWidthKey = BasicTextWidthKey<std::string>;
using TextWidthView = BasicTextWidthKey<std::string_view>;

struct FontMetricsKeyHash {
  std::size_t operator()(const FontMetricsKey& key) const { return key.hash(); }
};
struct TextWidthKeyHash {
  using is_transparent = void;
  template <typename Text>
  std::size_t operator()(const BasicTextWidthKey<Text>& key) const {
    std::uint64_t h = mix(key.font.hash(), std::hash<std::string_view>{}(key.text));
    return mix(h, (static_cast<std::uint64_t>(key.letter_spacing_bits) << 32) | key.word_spacing_bits);
  }
};
struct TextWidthKeyEqual {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const BasicTextWidthKey<A>& a, const BasicTextWidthKey<B>& b) const {
    return a.font == b.font && a.letter_spacing_bits == b.letter_spacing_bits &&
           a.word_spacing_bits == b.word_spacing_bits && std::string_view(a.text) == std::string_view(b.text);
  }
};

// Ascent, descent, line gap and x-height in CSS pixels, before rounding, with the provider's metrics of the
// font at its device size, which a normal line height is made of.
struct RawFontMetrics {
  float ascent = 0.0f;
  float descent = 0.0f;
  float line_gap = 0.0f;
  float x_height = 0.0f;
  std::optional<zog::draw::LineMetrics> device;
};

// Both caches are emptied whole when full, which keeps memory flat without tracking use.
constexpr std::size_t kFontMetricsCacheLimit = 1024;
constexpr std::size_t kMeasureTextCacheLimit = 8192;

template <typename Key, typename Value, typename Hash, typename Equal = std::equal_to<Key>>
struct LockedCache {
  std::mutex mutex;
  std::unordered_map<Key, Value, Hash, Equal> map;

  template <typename Probe>
  std::optional<Value> find(const Probe& key) {
    std::lock_guard lock(mutex);
    auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
  }
  void insert(Key key, Value value, std::size_t limit) {
    std::lock_guard lock(mutex);
    if (map.size() >= limit && !map.contains(key)) map.clear();
    map.insert_or_assign(std::move(key), value);
  }
  std::size_t size() {
    std::lock_guard lock(mutex);
    return map.size();
  }
};

LockedCache<FontMetricsKey, RawFontMetrics, FontMetricsKeyHash>& font_metrics_cache() {
  static auto* cache = new LockedCache<FontMetricsKey, RawFontMetrics, FontMetricsKeyHash>();
  return *cache;
}

LockedCache<TextWidthKey, float, TextWidthKeyHash, TextWidthKeyEqual>& measure_text_cache() {
  static auto* cache = new LockedCache<TextWidthKey, float, TextWidthKeyHash, TextWidthKeyEqual>();
  return *cache;
}

// How far the fallback fonts of a text reach above and below the baseline, each with its line gap shared above
// and below; none when the text takes no fallback font.
struct FallbackReach {
  float ascent = 0.0f;
  float descent = 0.0f;
  bool any = false;
};

LockedCache<TextWidthKey, FallbackReach, TextWidthKeyHash, TextWidthKeyEqual>& fallback_reach_cache() {
  static auto* cache = new LockedCache<TextWidthKey, FallbackReach, TextWidthKeyHash, TextWidthKeyEqual>();
  return *cache;
}

// The last few answers this thread took, by key, the oldest giving way to a new one: layout asks about the
// same few fonts over and over (a page's texts taking turns between their regular, bold and italic faces), and
// these answer without a shared cache's lock. Every key used here names its answer for good.
template <typename Key, typename Value, std::size_t Count>
class RecentAnswers {
 public:
  [[nodiscard]] const Value* find(const Key& key) const {
    for (const Entry& entry : entries_) {
      if (entry.filled && entry.key == key) return &entry.value;
    }
    return nullptr;
  }
  void store(const Key& key, const Value& value) {
    entries_[next_] = {key, value, true};
    next_ = (next_ + 1) % Count;
  }

 private:
  struct Entry {
    Key key{};
    Value value{};
    bool filled = false;
  };
  std::array<Entry, Count> entries_{};
  std::size_t next_ = 0;
};

// Whether a font has every printable ASCII character, so that ASCII text takes no fallback font.
LockedCache<FontMetricsKey, bool, FontMetricsKeyHash>& ascii_coverage_cache() {
  static auto* cache = new LockedCache<FontMetricsKey, bool, FontMetricsKeyHash>();
  return *cache;
}

// The leading `gap` adds above the font's ascent; the rest goes below its descent.
float leading_above(float gap) { return std::floor(gap * 0.5f); }

zog::draw::TextRunRequest run_request(std::string text, const TextRunStyle& style, float device_size) {
  zog::draw::TextRunRequest request;
  request.text = std::move(text);
  request.family = style.family;
  request.size = device_size;
  request.logical_size = style.size;
  request.weight = style.weight;
  request.italic = style.style != 0;
  return request;
}

// The weight a provider is asked for: clamped to 100..900 and rounded.
std::uint16_t provider_weight(float weight) {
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
  if (!font) font = provider.line_metrics(style.size);

  RawFontMetrics raw;
  raw.ascent = font ? font->ascent : (sample ? -sample->top : 0.0f);
  raw.descent = font ? font->descent : (sample ? sample->bottom : 0.0f);
  raw.line_gap = font ? font->line_gap : 0.0f;
  raw.ascent = std::max(raw.ascent, 0.0f);
  raw.descent = std::max(raw.descent, 0.0f);
  raw.line_gap = std::max(raw.line_gap, 0.0f);
  if (x_sample) {
    raw.x_height = std::max(x_sample->bottom - x_sample->top, 0.0f);
  } else if (sample) {
    raw.x_height = std::max(sample->bottom - sample->top, 0.0f);
  }
  return raw;
}


// Calls `visit(word)` for the pieces of `text` between runs of Unicode white space, in order, until it returns
// false.
// An ASCII byte is its own character, and white space only as a space or a tab to carriage return: layout
// measures mostly ASCII texts, so those bytes skip the decoder and the property lookup.
template <typename Visit>
void for_each_word(std::string_view text, Visit&& visit) {
  std::size_t start = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    bool space = false;
    std::size_t length = 1;
    if (byte < 0x80) {
      space = base::is_ascii_white_space(byte);
    } else {
      const base::Utf8Char c = base::decode_utf8_at(text, i);
      space = base::is_unicode_white_space(c.code_point);
      length = c.length;
    }
    if (space && in_word && !visit(text.substr(start, i - start))) return;
    if (!space && !in_word) start = i;
    in_word = !space;
    i += length;
  }
  if (in_word) visit(text.substr(start));
}

bool has_two_words(std::string_view text) {
  int words = 0;
  for_each_word(text, [&](std::string_view) { return ++words < 2; });
  return words >= 2;
}

// The width of a text the cache does not hold, from the provider's advance with letter and word spacing.
// Texts longer than this are measured in pieces cut at grapheme clusters, and not kept in the shared cache: shaping
// one long unbroken word (a base64 text, minified JSON) then holds buffers for one piece at a time, and no copy of
// the whole text is kept. The pieces' widths add up, with the letter spacing between them.
constexpr std::size_t kMeasurePieceBytes = 16 * 1024;

float uncached_piece_width(const zog::draw::TextProvider& provider, std::string_view text, const TextRunStyle& run);

// Each printable ASCII character's advance alone, and what shaping a pair of them adds to or takes from their two
// advances (kerning), in device pixels, for one font.
constexpr std::size_t kPrintableAscii = 0x7F - 0x20;
struct AsciiAdvances {
  std::array<float, kPrintableAscii> advance{};
  std::array<std::array<float, kPrintableAscii>, kPrintableAscii> pair{};
};

// A table is about 36 KB; long texts come in few fonts.
constexpr std::size_t kAsciiAdvanceCacheLimit = 16;

LockedCache<FontMetricsKey, std::shared_ptr<const AsciiAdvances>, FontMetricsKeyHash>& ascii_advance_cache() {
  static auto* cache = new LockedCache<FontMetricsKey, std::shared_ptr<const AsciiAdvances>, FontMetricsKeyHash>();
  return *cache;
}

bool is_printable_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::shared_ptr<const AsciiAdvances> measure_ascii_advances(const zog::draw::TextProvider& provider,
                                                            const TextRunStyle& run) {
  auto table = std::make_shared<AsciiAdvances>();
  const auto device_advance = [&](std::string text) {
    const float advance = provider.measure_run(run_request(std::move(text), run, run.size * run.scale));
    return std::isfinite(advance) ? advance : 0.0f;
  };
  for (std::size_t a = 0; a < kPrintableAscii; ++a) table->advance[a] = device_advance(std::string(1, char(0x20 + a)));
  for (std::size_t a = 0; a < kPrintableAscii; ++a) {
    for (std::size_t b = 0; b < kPrintableAscii; ++b) {
      const float both = device_advance(std::string{char(0x20 + a), char(0x20 + b)});
      table->pair[a][b] = both - table->advance[a] - table->advance[b];
    }
  }
  return table;
}

// The width of a long printable ASCII text from its characters' advances and the kerning of each neighbouring
// pair: shaping it piece by piece costs about a microsecond a character (a 50 MB word would take most of a
// minute), while the tables cost two reads a character once they are made (about 9,000 short runs, once per
// font). Only what reaches past a pair (a ligature of three letters) is left out. Every printable ASCII character
// is one grapheme cluster, and only the space takes word spacing.
float ascii_advance_width(const zog::draw::TextProvider& provider, std::string_view text, const TextRunStyle& run) {
  const FontMetricsKey font = font_metrics_key(provider, run);
  std::shared_ptr<const AsciiAdvances> table = ascii_advance_cache().find(font).value_or(nullptr);
  if (table == nullptr) {
    table = measure_ascii_advances(provider, run);
    ascii_advance_cache().insert(font, table, kAsciiAdvanceCacheLimit);
  }
  // Summed in doubles: a float rounds small advances away once the total reaches millions of pixels.
  double device = 0.0;
  std::size_t spaces = 0;
  std::size_t previous = kPrintableAscii;
  for (const char c : text) {
    const auto index = static_cast<std::size_t>(c - 0x20);
    device += table->advance[index];
    if (previous < kPrintableAscii) device += table->pair[previous][index];
    previous = index;
    spaces += c == ' ' ? 1 : 0;
  }
  double width = std::max(device, 0.0) / run.scale;
  width += static_cast<double>(run.letter_spacing) * static_cast<double>(text.size() - 1);
  width += static_cast<double>(run.word_spacing) * static_cast<double>(spaces);
  return c64(static_cast<float>(width));
}

float uncached_width(const zog::draw::TextProvider& provider, std::string_view text, const TextRunStyle& run) {
  if (text.size() <= kMeasurePieceBytes) return uncached_piece_width(provider, text, run);
  if (is_printable_ascii(text)) return ascii_advance_width(provider, text, run);
  float width = 0.0f;
  std::size_t pieces = 0;
  for (std::size_t at = 0; at < text.size(); ++pieces) {
    const std::string_view window = text.substr(at, kMeasurePieceBytes + 64);
    const std::size_t length =
        window.size() <= kMeasurePieceBytes ? window.size() : base::next_grapheme_start(window, kMeasurePieceBytes - 1);
    width += uncached_piece_width(provider, text.substr(at, length), run);
    at += length;
  }
  return c64(width + run.letter_spacing * static_cast<float>(pieces - 1));
}

float uncached_piece_width(const zog::draw::TextProvider& provider, std::string_view text, const TextRunStyle& run) {
  const float advance = provider.measure_run(run_request(std::string(text), run, run.size * run.scale));
  // Without spacing the clusters need no counting (segmenting a long text costs more than shaping it).
  if (run.letter_spacing == 0.0f && run.word_spacing == 0.0f) return c64(std::max(advance, 0.0f) / run.scale);
  std::size_t clusters = 0;
  std::size_t spacing_clusters = 0;
  std::size_t start = 0;
  for (const std::size_t end : base::grapheme_cluster_ends(text)) {
    ++clusters;
    if (is_spacing_cluster(text.substr(start, end - start))) ++spacing_clusters;
    start = end;
  }
  float width = std::max(advance, 0.0f) / run.scale;
  if (clusters > 0) width += run.letter_spacing * static_cast<float>(clusters - 1);
  width += run.word_spacing * static_cast<float>(spacing_clusters);
  return c64(width);
}

// The widths this thread asked for last, by the hash of their keys, one per slot: layout measures the same
// words again and again (their intrinsic widths, then their lines), and this answers most of those questions
// without the shared cache's lock. A key names its width for good (a provider's serial is never reused, and
// its fonts changing changes the generation), so an entry never goes stale.
class RecentWidths {
 public:
  static constexpr std::size_t kLongestText = 30;

  // Null when `text` is too long to be kept here.
  [[nodiscard]] static RecentWidths* for_text(std::string_view text) {
    if (text.size() > kLongestText) return nullptr;
    thread_local std::unique_ptr<RecentWidths> table;
    if (table == nullptr) table = std::make_unique<RecentWidths>();
    return table.get();
  }

  [[nodiscard]] std::optional<float> find(const TextWidthView& key, std::uint64_t hash) const {
    const Entry& entry = entries_[hash & (kSlots - 1)];
    if (entry.length == 0 || entry.hash != hash || !same_key(entry, key)) return std::nullopt;
    return entry.width;
  }
  void store(const TextWidthView& key, std::uint64_t hash, float width) {
    Entry& entry = entries_[hash & (kSlots - 1)];
    entry.hash = hash;
    entry.font = key.font;
    entry.letter_spacing_bits = key.letter_spacing_bits;
    entry.word_spacing_bits = key.word_spacing_bits;
    entry.length = static_cast<std::uint8_t>(key.text.size());
    std::copy(key.text.begin(), key.text.end(), entry.text.begin());
    entry.width = width;
  }

 private:
  static constexpr std::size_t kSlots = 2048;
  struct Entry {
    std::uint64_t hash = 0;
    FontMetricsKey font;
    std::uint32_t letter_spacing_bits = 0;
    std::uint32_t word_spacing_bits = 0;
    float width = 0.0f;
    std::uint8_t length = 0;  // 0 for a slot never filled: an empty text is never measured
    std::array<char, kLongestText> text{};
  };
  static bool same_key(const Entry& entry, const TextWidthView& key) {
    return entry.font == key.font && entry.letter_spacing_bits == key.letter_spacing_bits &&
           entry.word_spacing_bits == key.word_spacing_bits &&
           std::string_view(entry.text.data(), entry.length) == key.text;
  }

  std::array<Entry, kSlots> entries_{};
};

// The cached width of `text` under `font` and the spacings; `make_run` gives the run style only on a miss.
template <typename MakeRun>
float cached_width(const zog::draw::TextProvider& provider, std::string_view text, const FontMetricsKey& font,
                   float letter_spacing, float word_spacing, MakeRun&& make_run) {
  if (text.empty()) return 0.0f;
  const TextWidthView key{font, text, std::bit_cast<std::uint32_t>(letter_spacing),
                          std::bit_cast<std::uint32_t>(word_spacing)};
  RecentWidths* recent = RecentWidths::for_text(text);
  const std::uint64_t hash = recent != nullptr ? TextWidthKeyHash{}(key) : 0;
  if (recent != nullptr) {
    if (const std::optional<float> width = recent->find(key, hash)) return *width;
  }
  if (text.size() > kMeasurePieceBytes) return uncached_width(provider, text, make_run());
  std::optional<float> width = measure_text_cache().find(key);
  if (!width) {
    width = uncached_width(provider, text, make_run());
    measure_text_cache().insert(
        TextWidthKey{key.font, std::string(text), key.letter_spacing_bits, key.word_spacing_bits}, *width,
        kMeasureTextCacheLimit);
  }
  if (recent != nullptr) recent->store(key, hash, *width);
  return *width;
}

// The cached width of `text` in a computed style whose key is `font`.
float style_width(const zog::draw::TextProvider& provider, std::string_view text, const css::ComputedStyle& style,
                  const FontMetricsKey& font) {
  return cached_width(provider, text, font, style.text.letter_spacing, style.text.word_spacing, [&] {
    TextRunStyle run = text_style_from_computed(style);
    run.scale = std::bit_cast<float>(font.scale_bits);
    return run;
  });
}

}  // namespace

bool is_spacing_cluster(std::string_view cluster) {
  for (std::size_t i = 0; i < cluster.size();) {
    const base::Utf8Char c = base::decode_utf8_at(cluster, i);
    if (c.code_point != U'\t' && c.code_point != U' ' && c.code_point != 0x00A0) return false;
    i += c.length;
  }
  return !cluster.empty();
}

TextRunStyle text_style_from_computed(const css::ComputedStyle& style) {
  TextRunStyle run;
  if (style.font.family) {
    const std::string_view trimmed = base::trim_white_space(*style.font.family);
    if (!trimmed.empty()) run.family = std::string(trimmed);
  }
  run.size = std::max(style.font.size, 1.0f);
  run.weight = style.font.weight.value;
  run.letter_spacing = style.text.letter_spacing;
  run.word_spacing = style.text.word_spacing;
  run.scale = 1.0f;
  run.style = static_cast<std::uint8_t>(style.font.style);
  return run;
}

float line_height_px(const css::ComputedStyle& style) { return web::text_line_height(style); }

namespace {

FontLineMetrics styled_metrics(const zog::draw::TextProvider& provider, const css::ComputedStyle& style,
                               float run_scale, const FontMetricsKey& key) {
  // The lock is never held while the provider works: two threads missing on one key both compute it and
  // store equal values.
  std::optional<RawFontMetrics> raw = font_metrics_cache().find(key);
  if (!raw) {
    TextRunStyle run = text_style_from_computed(style);
    run.scale = run_scale;
    raw = compute_raw_metrics(provider, run);
    // Asked after the samples are shaped, when the provider has resolved the family.
    raw->device = provider.family_line_metrics(std::max(run.size * run.scale, 1.0f), run.family,
                                               provider_weight(run.weight), run.style != 0);
    font_metrics_cache().insert(key, *raw, kFontMetricsCacheLimit);
  }

  FontLineMetrics metrics;
  metrics.ascent = c64(raw->ascent);
  metrics.descent = c64(raw->descent);
  const std::optional<zog::draw::LineMetrics>& device = raw->device;
  if (device) {
    // The font's ascent and descent are whole CSS pixels, as the platform's text stack rounds them, whatever the
    // line height: the baseline then sits on a whole pixel, where a fractional ascent would put the glyphs a row
    // off, and a font whose metrics round down (12.99 + 3.30 px) keeps its 16 px normal line.
    metrics.ascent = std::round(std::fabs(device->ascent) / run_scale);
    metrics.descent = std::round(std::fabs(device->descent) / run_scale);
  }
  float line_height = 0.0f;
  if (style.line_height.kind == css::LineHeight::Kind::Normal) {
    if (device) {
      // Each metric is rounded to a whole CSS pixel, as the normal line height of the platform's text stack.
      line_height = metrics.ascent + metrics.descent + std::round(std::fabs(device->line_gap) / run_scale);
    } else {
      line_height = c64(metrics.ascent + metrics.descent);
    }
  } else {
    line_height = std::max(c64(std::max(line_height_px(style), 0.0f)),
                           c64(metrics.ascent + metrics.descent + c64(raw->line_gap)));
  }
  metrics.leading = c64(std::max(line_height - metrics.ascent - metrics.descent, 0.0f));
  metrics.x_height = c64(raw->x_height);
  return metrics;
}

}  // namespace

namespace {

// The line metrics of `style` at `run_scale` (a valid scale), whose font key is `key`.
FontLineMetrics styled_text_metrics(const zog::draw::TextProvider& provider, const css::ComputedStyle& style,
                                    float run_scale, const FontMetricsKey& key) {
  // Layout asks for the line metrics of one style many times in a row (each text and each line box): the last
  // answer is kept per thread, under the font's key and the line height and font size the answer reads. A key
  // names its font for good (a provider's serial is never reused, and its fonts changing changes the
  // generation), so the answer never goes stale.
  struct MetricsKey {
    FontMetricsKey font;
    css::LineHeight::Kind line_height_kind = css::LineHeight::Kind::Normal;
    std::uint32_t line_height_bits = 0;
    std::uint32_t font_size_bits = 0;

    bool operator==(const MetricsKey&) const = default;
  };
  thread_local RecentAnswers<MetricsKey, FontLineMetrics, 8> recent;
  const MetricsKey asked{key, style.line_height.kind, std::bit_cast<std::uint32_t>(style.line_height.value),
                         std::bit_cast<std::uint32_t>(style.font.size)};
  if (const FontLineMetrics* known = recent.find(asked)) return *known;
  const FontLineMetrics metrics = styled_metrics(provider, style, run_scale, key);
  recent.store(asked, metrics);
  return metrics;
}

}  // namespace

FontLineMetrics measure_styled_text(const zog::draw::TextProvider& provider, const css::ComputedStyle& style,
                                    float scale) {
  const float run_scale = valid_scale(scale);
  return styled_text_metrics(provider, style, run_scale, style_font_key(provider, style, run_scale));
}

float measure_text(const zog::draw::TextProvider& provider, std::string_view text, const TextRunStyle& style) {
  TextRunStyle run = style;
  run.scale = valid_scale(style.scale);
  return cached_width(provider, text, font_metrics_key(provider, run), run.letter_spacing, run.word_spacing,
                      [&] { return run; });
}

std::size_t font_metrics_cache_size() { return font_metrics_cache().size(); }
std::size_t measure_text_cache_size() { return measure_text_cache().size(); }

namespace {

// The width of one space in `style`, whose font key is `font`.
float space_width_in(const zog::draw::TextProvider& provider, const css::ComputedStyle& style,
                     const FontMetricsKey& font) {
  const std::uint32_t letter_spacing = std::bit_cast<std::uint32_t>(style.text.letter_spacing);
  const std::uint32_t word_spacing = std::bit_cast<std::uint32_t>(style.text.word_spacing);
  // Layout asks for the space of a few fonts many times over (once for each text of several words, a page's
  // texts taking turns between their regular, bold and italic faces), under everything the widths depend on.
  struct SpaceKey {
    FontMetricsKey font;
    std::uint32_t letter_spacing = 0;
    std::uint32_t word_spacing = 0;
    bool operator==(const SpaceKey&) const = default;
  };
  thread_local RecentAnswers<SpaceKey, float, 8> known;
  const SpaceKey key{font, letter_spacing, word_spacing};
  if (const float* width = known.find(key)) return *width;
  const auto width_of = [&](std::string_view piece) { return style_width(provider, piece, style, font); };
  const float width = c64(std::max(width_of("x x") - 2.0f * width_of("x"), 0.0f));
  known.store(key, width);
  return width;
}

}  // namespace

float ProviderTextMeasurer::measure_text_for_layout(std::string_view text, const css::ComputedStyle& style) const {
  const FontMetricsKey font = style_font_key(provider_, style, scale_);
  const auto width_of = [&](std::string_view piece) { return style_width(provider_, piece, style, font); };
  const css::WhiteSpace mode = style.text.white_space;
  const bool collapsing =
      mode == css::WhiteSpace::Normal || mode == css::WhiteSpace::Nowrap || mode == css::WhiteSpace::PreLine;
  if (!collapsing || !has_two_words(text)) return width_of(text);
  float width = 0.0f;
  std::size_t words = 0;
  for_each_word(text, [&](std::string_view word) {
    width += width_of(word);
    ++words;
    return true;
  });
  return width + static_cast<float>(words - 1) * space_width_in(provider_, style, font);
}

float ProviderTextMeasurer::space_width(const css::ComputedStyle& style) const {
  return space_width_in(provider_, style, style_font_key(provider_, style, scale_));
}

web::LineMetrics ProviderTextMeasurer::line_metrics(const css::ComputedStyle& style) const {
  const FontLineMetrics metrics = measure_styled_text(provider_, style, scale_);
  return {metrics.ascent, metrics.descent, metrics.leading};
}

web::LineMetrics ProviderTextMeasurer::text_line_metrics(std::string_view text, const css::ComputedStyle& style) const {
  // The style's own metrics under the key the fallback questions below take too.
  const FontMetricsKey font = style_font_key(provider_, style, scale_);
  const FontLineMetrics metrics = styled_text_metrics(provider_, style, valid_scale(scale_), font);
  const web::LineMetrics own{metrics.ascent, metrics.descent, metrics.leading};
  if (text.empty()) return own;
  const auto reach_of = [&](std::string_view piece) {
    TextRunStyle run = text_style_from_computed(style);
    run.scale = valid_scale(scale_);
    FallbackReach reach;
    const float device_size = std::max(run.size * run.scale, 1.0f);
    for (const zog::draw::LineMetrics& face :
         zog::draw::run_fallback_line_metrics(provider_, run_request(std::string(piece), run, device_size))) {
      // Whole CSS pixels, as the style's own font metrics are.
      const float gap = std::round(std::fabs(face.line_gap) / run.scale);
      const float above = leading_above(gap);
      reach.ascent = std::max(reach.ascent, std::round(std::fabs(face.ascent) / run.scale) + above);
      reach.descent = std::max(reach.descent, std::round(std::fabs(face.descent) / run.scale) + gap - above);
      reach.any = true;
    }
    return reach;
  };
  const bool ascii = std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    thread_local RecentAnswers<FontMetricsKey, bool, 8> recent_coverage;
    const bool* known = recent_coverage.find(font);
    std::optional<bool> covered = known != nullptr ? std::optional<bool>(*known) : ascii_coverage_cache().find(font);
    if (!covered) {
      std::string printable;
      for (char c = 0x20; c < 0x7F; ++c) printable.push_back(c);
      covered = !reach_of(printable).any;
      ascii_coverage_cache().insert(font, *covered, kFontMetricsCacheLimit);
    }
    if (known == nullptr) recent_coverage.store(font, *covered);
    if (*covered) return own;
  }
  const TextWidthView key{font, text, 0, 0};
  std::optional<FallbackReach> reach = fallback_reach_cache().find(key);
  if (!reach) {
    reach = reach_of(text);
    fallback_reach_cache().insert(TextWidthKey{font, std::string(text), 0, 0}, *reach, kMeasureTextCacheLimit);
  }
  // The style's line gap stays as the line box adds it, half of it over the ascent and half under the descent
  // where the text is drawn: the fallback fonts' reach counts from those edges, so that the line is as tall as
  // the tallest font's ascent and descent, each with its own leading.
  const float above = leading_above(own.line_gap);
  const float below = own.line_gap - above;
  if (!reach->any || (reach->ascent <= own.ascent + above && reach->descent <= own.descent + below)) return own;
  return {std::max(own.ascent, reach->ascent - above), std::max(own.descent, reach->descent - below), own.line_gap};
}

web::TextPrefixFit ProviderTextMeasurer::fit_text_prefix(std::string_view text, const css::ComputedStyle& style,
                                                         float max_width) const {
  if (text.empty() || !(max_width > 0.0f)) return {};
  const float whole = measure_text_for_layout(text, style);
  if (whole <= max_width) return {text.size(), whole};
  const std::vector<std::size_t> ends = base::grapheme_cluster_ends(text);
  web::TextPrefixFit best;
  std::size_t low = 0;
  std::size_t high = ends.size();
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
