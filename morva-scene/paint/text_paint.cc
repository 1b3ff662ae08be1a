#include "morva-scene/paint/text_paint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "morva-base/text.h"
#include "morva-scene/paint/painter_helpers.h"
#include "morva-scene/paint/text_run_helpers.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-web/layout/inline/line_breaking.h"
#include "morva-web/layout/text_preparation.h"

namespace morva::scene {
namespace {

// Text shadows in list order. A sharp shadow is one copy of the text; a blurred one is imitated by copies at
// integer offsets around it, weighted by a Gaussian and summing to the shadow's colour.
template <typename Draw>
void paint_text_shadows(const css::ComputedStyle& style, Draw&& draw) {
  for (const css::TextShadow& shadow : style.text_shadow) {
    const zog::draw::PaintColor color = rgba8_to_paint_color(shadow.color);
    if (!(shadow.blur >= 0.5f)) {
      draw(zog::draw::Vec2{shadow.offset_x, shadow.offset_y}, color);
      continue;
    }
    const float r = std::clamp(shadow.blur, 1.0f, 4.0f);
    const int k = static_cast<int>(std::ceil(r));
    const float sigma = std::max(0.6f * r, 0.75f);
    struct Copy {
      int i;
      int j;
      float weight;
    };
    std::vector<Copy> copies;
    float sum = 0.0f;
    for (int j = -k; j <= k; ++j) {
      for (int i = -k; i <= k; ++i) {
        const float weight = std::exp(-static_cast<float>(i * i + j * j) / (2.0f * sigma * sigma));
        if (!(weight > 0.01f)) continue;
        copies.push_back({i, j, weight});
        sum += weight;
      }
    }
    for (const Copy& copy : copies) {
      draw(zog::draw::Vec2{shadow.offset_x + static_cast<float>(copy.i), shadow.offset_y + static_cast<float>(copy.j)},
           with_opacity(color, copy.weight / sum));
    }
  }
}

zog::draw::PaintColor decoration_color(const css::ComputedStyle& style, const zog::draw::PaintColor& text_color) {
  return style.text.decoration_color.a != 0 ? rgba8_to_paint_color(style.text.decoration_color) : text_color;
}

float decoration_thickness(const css::ComputedStyle& style) { return std::max(style.font.size / 14.0f, 1.0f); }

// Everything both modes share: the run style and metrics at the painter's scale, the colours and the order values.
struct RunSetup {
  float scale = 1.0f;
  TextRunStyle run;
  FontLineMetrics metrics;
  zog::draw::PaintColor color;
  TextFill fill;
  std::int32_t shadow_z = 0;
  std::int32_t text_z = 0;
};

RunSetup set_up(const zog::draw::Painter& painter, const css::ComputedStyle& style,
                const zog::draw::TextProvider& provider, std::int32_t z) {
  RunSetup setup;
  setup.scale = painter.scale_factor > 0.0f && std::isfinite(painter.scale_factor) ? painter.scale_factor : 1.0f;
  setup.metrics = measure_styled_text(provider, style, setup.scale);
  setup.run = text_style_from_computed(style);
  setup.run.scale = setup.scale;
  setup.color = rgba8_to_paint_color(style.color);
  // With background-clip: text the first gradient layer's brush would fill the glyphs (not their shadows)
  // instead of the colour; gradient brushes are not resolved here yet, so such text takes its colour.
  setup.fill = TextFill{setup.color, std::nullopt};
  setup.shadow_z = saturating_z(z, 1);
  setup.text_z = saturating_z(z, 2);
  return setup;
}

void paint_fragments(zog::draw::Painter& painter, const css::ComputedStyle& style, const zog::draw::PaintRect& box,
                     const zog::draw::TextProvider& provider, std::span<const TextFragment> fragments,
                     std::optional<float> right_edge, const RunSetup& setup) {
  // Fragments are already placed relative to the box.
  const std::vector<PositionedTextItem> items = positioned_text_items(fragments, {});
  const zog::draw::Vec2 origin{box.x, box.y};
  paint_text_shadows(style, [&](zog::draw::Vec2 offset, const zog::draw::PaintColor& color) {
    paint_positioned_text_items(painter, style, origin, setup.shadow_z, provider, setup.run, setup.metrics, items,
                                TextFill{color, std::nullopt}, offset, right_edge);
  });
  paint_positioned_text_items(painter, style, origin, setup.text_z, provider, setup.run, setup.metrics, items,
                              setup.fill, {}, right_edge);

  if (style.text.decoration == css::TextDecorationLine::None) return;
  // Inked spans that touch or overlap on one line share one decoration line, so a gap between two fragments
  // of a line is decorated across, as a browser does within one inline box.
  struct DecorationLine {
    float y = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
  };
  std::vector<DecorationLine> lines;
  std::size_t cursor = 0;
  while (const std::optional<InkedRun> inked = next_inked_run(items, cursor, setup.run, provider)) {
    const PositionedTextItem& item = items[inked->index];
    const float left = item.x + inked->start;
    const float right = left + inked->width;
    // Where the piece's line would start were the piece in the style's font alone: pieces of one line share it.
    const float y = item.y + fallback_baseline_shift(provider, item.text, style, setup.scale);
    if (!lines.empty() && std::fabs(y - lines.back().y) <= 0.5f && left + 0.5f >= lines.back().right) {
      lines.back().right = std::max(lines.back().right, right);
    } else {
      lines.push_back({y, left, right});
    }
  }
  const zog::draw::PaintColor color = decoration_color(style, setup.color);
  for (const DecorationLine& line : lines) {
    const float baseline = line_baseline_offset(box.y, line.y, style, setup.metrics);
    if (const std::optional<float> y = decoration_line_y(style, setup.metrics, baseline)) {
      draw_decoration_line(painter, box.x + line.left, *y, line.right - line.left, decoration_thickness(style),
                           color, style.text.decoration_style, setup.text_z);
    }
  }
}

// The lines of a text laid out in its box without the layout engine: cut at line feeds, then, unless spaces
// are preserved, wrapped word by word (and inside words at line-break opportunities) to the box width.
std::vector<TextLine> lay_out_lines(std::string_view text, const css::ComputedStyle& style, float box_width,
                                    const ProviderTextMeasurer& measurer) {
  std::vector<TextLine> lines;
  const css::WhiteSpace mode = style.text.white_space;
  std::vector<std::string_view> text_lines;
  for (std::size_t start = 0;;) {
    const std::size_t feed = text.find('\n', start);
    text_lines.push_back(text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start));
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  if (mode == css::WhiteSpace::Pre) {
    for (const std::string_view line : text_lines) {
      if (line.empty()) {
        lines.emplace_back();
      } else {
        lines.push_back({TextWord{std::string(line), measurer.measure_text_for_layout(line, style), 0.0f}});
      }
    }
    return lines;
  }
  // One pixel of tolerance keeps a text measured to exactly the box width on one line. Text that must not
  // wrap keeps each of its lines whole (collapsed), to be cut by its ellipsis if it has one.
  const float limit = mode == css::WhiteSpace::Nowrap ? std::numeric_limits<float>::infinity() : box_width + 1.0f;
  const bool keep_empty = mode == css::WhiteSpace::PreWrap || mode == css::WhiteSpace::BreakSpaces;
  const bool breakable = style.text.overflow_wrap != css::OverflowWrap::Normal ||
                         style.text.word_break == css::WordBreak::BreakAll ||
                         style.text.word_break == css::WordBreak::BreakWord;
  const float space = measurer.space_width(style);
  for (const std::string_view text_line : text_lines) {
    TextLine current;
    float used = 0.0f;
    bool first_word = true;
    for (const std::string_view word : base::split_at(text_line, ' ')) {
      if (word.empty() && !keep_empty) continue;
      bool first_segment = true;
      for (const std::string_view segment : web::find_line_breaks(word, style.text.word_break)) {
        float carried = first_segment && !first_word ? space : 0.0f;
        first_segment = false;
        const float width = measurer.measure_text_for_layout(segment, style);
        if (used + carried + width > limit && (!current.empty() || carried != 0.0f)) {
          if (!current.empty()) lines.push_back(std::move(current));
          current.clear();
          used = 0.0f;
          carried = 0.0f;
        }
        if (current.empty() && width > limit && breakable) {
          // Too wide for any line: the layout engine cuts it between grapheme clusters.
          web::TextRunWrap wrap;
          web::measure_text_run(segment, style, measurer, limit, wrap);
          const auto as_line = [](const std::vector<web::WrappedPiece>& pieces) {
            TextLine line;
            for (const web::WrappedPiece& piece : pieces) line.push_back({std::string(piece.text), piece.width, 0.0f});
            return line;
          };
          for (const std::vector<web::WrappedPiece>& pieces : wrap.lines) lines.push_back(as_line(pieces));
          current = as_line(wrap.current);
          used = wrap.x;
          continue;
        }
        const float before = current.empty() ? 0.0f : carried;
        current.push_back({std::string(segment), width, before});
        used += before + width;
      }
      first_word = false;
    }
    if (!current.empty()) lines.push_back(std::move(current));
  }
  return lines;
}

void paint_own_layout(zog::draw::Painter& painter, const css::ComputedStyle& style, std::string_view text,
                      const zog::draw::PaintRect& box, const zog::draw::TextProvider& provider, bool ellipsis,
                      const RunSetup& setup) {
  const std::string transformed = web::apply_text_transform(text, style.text.transform);
  const ProviderTextMeasurer measurer(provider, setup.scale);
  const std::vector<TextLine> lines = lay_out_lines(transformed, style, box.width, measurer);
  const zog::draw::Vec2 origin{box.x, box.y};
  paint_text_shadows(style, [&](zog::draw::Vec2 offset, const zog::draw::PaintColor& color) {
    paint_text_lines(painter, style, origin, box.width, setup.shadow_z, provider, setup.run, setup.metrics, lines,
                     TextFill{color, std::nullopt}, offset, false);
  });
  paint_text_lines(painter, style, origin, box.width, setup.text_z, provider, setup.run, setup.metrics, lines,
                   setup.fill, {}, ellipsis);

  if (style.text.decoration == css::TextDecorationLine::None) return;
  const zog::draw::PaintColor color = decoration_color(style, setup.color);
  const FontLineMetrics& m = setup.metrics;
  const bool rtl = style.direction == css::Direction::Rtl;
  for (std::size_t t = 0; t < lines.size(); ++t) {
    std::string line_text = join_words(lines[t]);
    if (t == 0 && ellipsis) line_text = fit_with_ellipsis(line_text, box.width, setup.run, provider);
    const float w = text_width_or_zero(line_text, setup.run, provider);
    if (w == 0.0f) continue;
    const auto [left, right] = run_ink_extents(provider, line_text, setup.run)
                                   .value_or(std::make_pair(0.0f, measure_text(provider, line_text, setup.run)));
    const float span = std::max(right - left, 0.0f);
    if (span == 0.0f) continue;
    const float baseline =
        box.y + static_cast<float>(t) * (m.ascent + m.descent + m.leading) + m.ascent + m.leading / 2.0f;
    const std::optional<float> y = decoration_line_y(style, m, baseline);
    if (!y) continue;
    // Justified lines are decorated over their natural width.
    const float indent = t == 0 ? style.text.text_indent : 0.0f;
    const float x = box.x + align_offset(style.text.align, rtl, box.width, w, indent) + left;
    draw_decoration_line(painter, x, *y, span, decoration_thickness(style), color, style.text.decoration_style,
                         setup.text_z);
  }
}

}  // namespace

void paint_text_run(zog::draw::Painter& painter, const css::ComputedStyle& style, std::string_view text,
                    const zog::draw::PaintRect& box, std::int32_t z, const zog::draw::TextProvider& provider,
                    std::optional<zog::draw::PaintRect> gradient_area,
                    std::optional<std::span<const TextFragment>> fragments, bool ellipsis, float ellipsis_width) {
  (void)gradient_area;
  const RunSetup setup = set_up(painter, style, provider, z);
  if (fragments) {
    paint_fragments(painter, style, box, provider, *fragments,
                    ellipsis ? std::optional<float>(ellipsis_width) : std::optional<float>(), setup);
    return;
  }
  if (text.empty()) return;
  const bool ellipsize = ellipsis || (style.text.text_overflow == css::TextOverflow::Ellipsis &&
                                      style.text.white_space == css::WhiteSpace::Nowrap);
  paint_own_layout(painter, style, text, box, provider, ellipsize, setup);
}

}  // namespace morva::scene
