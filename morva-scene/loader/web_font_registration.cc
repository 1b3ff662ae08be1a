/*
 * Registers a batch of loaded fonts with a text provider under one or two names and at the weights
 * they cover. register_web_fonts drives the rest: for each font it calls the canvas hook, takes
 * the names and the weights from the two helpers, then registers the same bytes for every pair of
 * them. The second name comes from weight_alias, which tries the lower-cased family against two
 * suffix tables in order. No state is kept between calls.
 */
#include "morva-scene/loader/web_font_registration.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/text.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

namespace {

struct WeightSuffix {
  std::string_view suffix;
  std::uint16_t weight;
};

// Tried first because a single word would match just their tail: "Inter Semi Bold" at 600 gives
// "Inter" here, while " bold" would leave "Inter Semi".
constexpr std::array<WeightSuffix, 6> kMultiWordSuffixes{{
    {" semi bold", 600}, {" demi bold", 600}, {" extra bold", 800},
    {" ultra bold", 800}, {" extra light", 200}, {" ultra light", 200},
}};

// The first match wins, so a compound must stand before the word it ends with: with "bold" ahead
// of "semibold", "InterSemiBold" at 600 would become "InterSemi".
constexpr std::array<WeightSuffix, 17> kSingleWordSuffixes{{
    {"thin", 100}, {"hairline", 100}, {"extralight", 200}, {"ultralight", 200}, {"light", 300},
    {"regular", 400}, {"normal", 400}, {"book", 400}, {"medium", 500}, {"semibold", 600},
    {"demibold", 600}, {"extrabold", 800}, {"ultrabold", 800}, {"bold", 700}, {"heavy", 800},
    {"black", 900}, {"thicccaf", 900},
}};

constexpr std::array<std::uint16_t, 9> kStandardWeights{100, 200, 300, 400, 500, 600, 700, 800, 900};

// A family whose last word disagrees with its declared weight keeps that word: "Foo Black" at 400
// is 500 away and stays whole, "Foo Bold" at 600 is 100 away and may be cut. A distance of exactly
// 250 still passes.
bool close_to(std::uint16_t suffix_weight, std::uint16_t weight) {
  return std::abs(static_cast<int>(suffix_weight) - static_cast<int>(weight)) <= 250;
}

bool is_separator(char c) { return c == ' ' || c == '-' || c == '_'; }

// `family` without an ending (matched on the lower-cased text), separators trimmed from what is left; none when
// the family does not end with it, is not longer, or nothing is left.
std::optional<std::string> strip_ending(std::string_view family, std::string_view lower, std::string_view ending) {
  if (lower.size() <= ending.size() || !lower.ends_with(ending)) return std::nullopt;
  // Lower-casing ASCII keeps the byte count, so a length matched on `lower` cuts `family` at the
  // same place and the original case survives.
  std::string_view rest = family.substr(0, family.size() - ending.size());
  while (!rest.empty() && is_separator(rest.back())) rest.remove_suffix(1);
  if (rest.empty()) return std::nullopt;
  return std::string(rest);
}

const char* style_text(FontStyle style) {
  switch (style) {
    case FontStyle::Italic: return "italic";
    case FontStyle::Oblique: return "oblique";
    case FontStyle::Normal: break;
  }
  return "normal";
}

}  // namespace

std::optional<std::string> weight_alias(std::string_view family, std::uint16_t weight) {
  const std::string lower = base::ascii_lowercase(family);
  for (const WeightSuffix& entry : kMultiWordSuffixes) {
    if (!close_to(entry.weight, weight)) continue;
    if (auto alias = strip_ending(family, lower, entry.suffix)) return alias;
  }
  for (const WeightSuffix& entry : kSingleWordSuffixes) {
    if (!close_to(entry.weight, weight)) continue;
    for (const char separator : {' ', '-', '_'}) {
      if (auto alias = strip_ending(family, lower, std::string(1, separator) + std::string(entry.suffix))) return alias;
    }
    if (auto alias = strip_ending(family, lower, entry.suffix)) return alias;
  }
  return std::nullopt;
}

std::vector<std::string> web_font_names(const std::string& family, std::uint16_t weight) {
  std::vector<std::string> names{family};
  // An alias is the trimmed family with a suffix cut off, so it is shorter and never repeats the family's name.
  const std::string_view trimmed = base::trim_ascii(family);
  if (!trimmed.empty()) {
    if (std::optional<std::string> alias = weight_alias(trimmed, weight)) names.push_back(std::move(*alias));
  }
  return names;
}

std::vector<std::uint16_t> web_font_weights(const LoadedWebFont& font) {
  if (font.weight_min == font.weight_max) return {font.weight};
  std::vector<std::uint16_t> weights;
  for (const std::uint16_t standard : kStandardWeights) {
    // Both bounds count: 350 to 650 gives 400, 500 and 600, while 410 to 490 gives an empty list,
    // and the font is then registered under no name.
    if (standard >= font.weight_min && standard <= font.weight_max) weights.push_back(standard);
  }
  return weights;
}

bool register_web_fonts(zog::draw::TextProvider& provider, const WebFontBatch& batch,
                        const CanvasFontAdmission& admit_canvas) {
  bool registered = false;
  for (const LoadedWebFont& font : batch.fonts) {
    // Runs once per font whatever the registration below does, so even a font with no weight to
    // register is offered.
    if (admit_canvas) admit_canvas(font);
    const std::vector<std::string> names = web_font_names(font.family, font.weight);
    const std::vector<std::uint16_t> weights = web_font_weights(font);
    // The provider takes a yes or no, so oblique registers as italic; the printed line still tells
    // them apart.
    const bool italic = font.style != FontStyle::Normal;
    for (const std::string& name : names) {
      for (const std::uint16_t weight : weights) {
        base::Result<bool> added = provider.register_font_bytes(name, font.data, weight, italic);
        const std::string facts = " (weight " + std::to_string(weight) + ", style " + style_text(font.style) + ")";
        // A failure ends this one pair of name and weight; the other pairs still run, and an
        // earlier success keeps `registered` true.
        if (!added) {
          base::write_stderr_line("[web-fonts] Failed to register " + name + " (source " + font.family +
                                  "): " + added.error().one_line());
        } else if (*added) {
          registered = true;
          if (name == font.family) {
            base::progress("web-fonts", "\u2713 Registered: " + name + facts);
          } else {
            base::progress("web-fonts", "\u2713 Registered alias: " + font.family + " -> " + name + facts);
          }
        }
      }
    }
  }
  return registered;
}

}  // namespace morva::scene
