/*
 * Reduces the @font-face rules of a page's sheets to one rule per family, weight and style. Each
 * face first gets a single URL source, resolved against its sheet or the page, and then a rating
 * of its unicode-range. Faces with the same key compete on that rating, and the winners come out
 * in the order in which their keys first appeared.
 */
#include "morva-scene/loader/font_faces.h"

#include <limits>
#include <map>
#include <optional>
#include <tuple>

#include "morva-base/env.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-web/runtime/dom_api/read.h"

namespace morva::scene {

namespace {

// klass outranks count: 3 means no unicode-range, 2 a range touching printable ASCII, 1 other
// readable ranges and 0 nothing readable. count breaks ties and counts overlapping ranges twice.
struct Coverage {
  int klass = 0;
  std::int64_t count = 0;
};

std::optional<std::pair<std::uint32_t, std::uint32_t>> hex_bounds(std::string_view value) {
  if (value.empty() || value.size() > 8) return std::nullopt;
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  for (const char c : value) {
    if (c == '?') {
      low = low * 16;
      high = high * 16 + 15;
      continue;
    }
    const auto digit = base::hex_digit_value(c);
    if (!digit) return std::nullopt;
    low = low * 16 + *digit;
    high = high * 16 + *digit;
  }
  return std::pair{low, high};
}

Coverage rate_coverage(const std::optional<std::string>& unicode_range) {
  if (!unicode_range) return {3, std::numeric_limits<std::int64_t>::max()};
  bool parsed_any = false;
  bool touches_ascii = false;
  std::int64_t count = 0;
  for (std::string_view raw : base::split_at(*unicode_range, ',')) {
    const std::string part = base::ascii_lowercase(base::trim_ascii(raw));
    if (!part.starts_with("u+")) continue;
    const std::string_view body = std::string_view(part).substr(2);
    const auto dash = body.find('-');
    std::optional<std::pair<std::uint32_t, std::uint32_t>> first;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> last;
    if (dash == std::string_view::npos) {
      first = last = hex_bounds(body);
    } else {
      first = hex_bounds(body.substr(0, dash));
      last = hex_bounds(body.substr(dash + 1));
    }
    if (!first || !last) continue;
    parsed_any = true;
    const std::uint32_t low = first->first;
    const std::uint32_t high = last->second;
    if (high < low) continue;
    const std::int64_t span = static_cast<std::int64_t>(high) - low + 1;
    // The sum stops at the largest value instead of overflowing, which would be undefined for a
    // signed type.
    count = count > std::numeric_limits<std::int64_t>::max() - span ? std::numeric_limits<std::int64_t>::max()
                                                                    : count + span;
    if (low < 127 && high > 31) touches_ascii = true;
  }
  if (touches_ascii) return {2, count};
  if (parsed_any) return {1, count};
  return {0, 0};
}

FontStyle style_of(std::string_view text) {
  if (text == "italic") return FontStyle::Italic;
  if (text == "oblique") return FontStyle::Oblique;
  return FontStyle::Normal;
}

FontDisplay display_of(std::string_view text) {
  if (text == "block") return FontDisplay::Block;
  if (text == "swap") return FontDisplay::Swap;
  if (text == "fallback") return FontDisplay::Fallback;
  if (text == "optional") return FontDisplay::Optional;
  return FontDisplay::Auto;
}

std::string joined_or_as_written(const base::Url& base, const std::string& reference) {
  auto joined = base::Url::parse(reference, &base);
  return joined ? joined->href() : reference;
}

}  // namespace

std::vector<FontFaceRule> parse_font_faces(const std::vector<PageStyleSheet>& sheets, std::string_view page_url) {
  const auto page = base::Url::parse(page_url);
  if (!page) return {};
  struct Candidate {
    FontFaceRule rule;
    Coverage coverage;
  };
  using Key = std::tuple<std::string, std::uint16_t, FontStyle>;
  // Maps a key to an index into chosen, not to a pointer, because the vector may move its elements
  // as it grows.
  std::map<Key, std::size_t> slots;
  std::vector<Candidate> chosen;

  for (const PageStyleSheet& sheet : sheets) {
    base::Url base = *page;
    if (sheet.source != "inline") {
      if (auto parsed = base::Url::parse(sheet.source)) base = std::move(*parsed);
    }
    for (const web::FontFaceSpec& face : web::font_faces_from_css(sheet.css)) {
      if (face.family.empty()) continue;
      const web::FontFaceSource* source = nullptr;
      // The outer loop goes over the formats, so a woff2 source wins even when a woff source is
      // listed before it. Failing both, the next loop takes the first URL source of any format.
      for (const char* format : {"woff2", "woff"}) {
        for (const auto& s : face.sources) {
          if (!source && s.kind == web::FontFaceSource::Kind::Url && s.format == std::optional<std::string>(format)) {
            source = &s;
          }
        }
      }
      for (const auto& s : face.sources) {
        if (!source && s.kind == web::FontFaceSource::Kind::Url) source = &s;
      }
      if (!source) continue;
      FontFaceRule rule;
      rule.family = face.family;
      // If the join with the sheet's own address fails, the reference comes back as written and is
      // tried against the page. If that fails too, the written text is kept.
      rule.url = joined_or_as_written(*page, joined_or_as_written(base, source->text));
      rule.weight = face.weight_min;
      rule.weight_min = face.weight_min;
      rule.weight_max = face.weight_max;
      rule.style = style_of(face.style);
      rule.display = display_of(face.display);
      const Coverage coverage = rate_coverage(face.unicode_range);
      // Only the lower weight is in the key, so a face for 400 to 700 and one for 400 alone
      // compete for the same slot.
      const Key key{base::ascii_lowercase(rule.family), rule.weight, rule.style};
      const auto [slot, fresh] = slots.try_emplace(key, chosen.size());
      if (fresh) {
        chosen.push_back({std::move(rule), coverage});
        continue;
      }
      Candidate& held = chosen[slot->second];
      // On a full tie the later face wins. A replacement takes over the held slot, so the output
      // order does not change.
      const bool better = coverage.klass > held.coverage.klass ||
                          (coverage.klass == held.coverage.klass && coverage.count >= held.coverage.count);
      if (better) held = {std::move(rule), coverage};
    }
  }
  std::vector<FontFaceRule> rules;
  rules.reserve(chosen.size());
  for (auto& candidate : chosen) rules.push_back(std::move(candidate.rule));
  return rules;
}

}  // namespace morva::scene
