#include "morva-web/layout/replaced/intrinsic_size.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "first_element.h"
#include "morva-web/dom/build.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/document_layout_host.h"
#include "morva-web/layout/intrinsic_widths.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web {
namespace {

// The intrinsic size of the first element with `tag` in `html`, laid out in a 800 px containing block with
// the default style (or `style` when given).
std::optional<ContentSize> size_of(std::string_view html, TagKind tag, const css::ComputedStyle* style = nullptr,
                                   const TextMeasurer& measurer = testing::FixedAdvanceTextMeasurer{}) {
  const BuiltDocument built = build_view_document(html, FetchedTexts{});
  const ViewDocument& document = built.document;
  const ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
  for (NodeId id = 0; id < document.next_node_id; ++id) {
    const ViewNode* node = document.node(id);
    if (node == nullptr || !node->kind.is_element() || node->tag != tag) continue;
    const css::ComputedStyle& used = style != nullptr ? *style : host.computed_style(id);
    return intrinsic_box_size(host, id, 800.0f, used, resolve_box_metrics(used, 800.0f), &measurer);
  }
  ADD_FAILURE() << "no element in " << html;
  return std::nullopt;
}

float width_of(std::string_view html, TagKind tag) { return size_of(html, tag).value_or(ContentSize{-1, -1}).width; }

TEST(IntrinsicSizeTest, ControlWidthsFollowTheirAttributesAndLabels) {
  EXPECT_EQ(width_of("<input size=30>", TagKind::Input), 240.0f);
  EXPECT_EQ(width_of("<input size=10>", TagKind::Input), 160.0f);
  EXPECT_EQ(width_of("<input type=button value='abcdefghij'>", TagKind::Input), 104.0f);
  EXPECT_EQ(width_of("<input type=submit value='ab'>", TagKind::Input), 54.0f);
  EXPECT_EQ(width_of("<select><option>a</option><option>abcdefghijklm</option></select>", TagKind::Select),
            144.0f);
  EXPECT_EQ(width_of("<select></select>", TagKind::Select), 120.0f);
  EXPECT_EQ(width_of("<textarea cols=40></textarea>", TagKind::Textarea), 320.0f);
  EXPECT_EQ(width_of("<input type=range>", TagKind::Input), 129.0f);
  EXPECT_EQ(width_of("<input type=file>", TagKind::Input), 253.0f);
}

TEST(IntrinsicSizeTest, TextareaHeightCountsWrappedLinesAndMinimumRows) {
  const testing::FixedAdvanceTextMeasurer measurer;
  css::ComputedStyle style;  // normal line height: 19.2
  EXPECT_FLOAT_EQ(textarea_content_height(3, style, measurer, "a\nb\nc\nd\ne", 160.0f), 96.0f);
  EXPECT_FLOAT_EQ(textarea_content_height(3, style, measurer, "", 160.0f), 3 * 19.2f);
  EXPECT_FLOAT_EQ(textarea_content_height(std::nullopt, style, measurer, "a", 160.0f), 2 * 19.2f);
  // "abcd efgh ijkl" is 112 wide: in 80 px "abcd efgh " fills one row and "ijkl" the next.
  EXPECT_FLOAT_EQ(textarea_content_height(1, style, measurer, "abcd efgh ijkl", 80.0f), 2 * 19.2f);
  // A word wider than the box with no break opportunity advances a character per row until the rest fits:
  // a, b, c, d, e, then "fghij".
  EXPECT_FLOAT_EQ(textarea_content_height(1, style, measurer, "abcdefghij", 40.0f), 6 * 19.2f);
  style.field_sizing = css::FieldSizing::Content;
  EXPECT_FLOAT_EQ(textarea_content_height(std::nullopt, style, measurer, "a", 160.0f), 19.2f);

  // Through the host a textarea shows the text its control paint carries; without one, one empty line.
  const std::optional<ContentSize> area = size_of("<textarea rows=3>a\nb</textarea>", TagKind::Textarea);
  ASSERT_TRUE(area);
  EXPECT_FLOAT_EQ(area->height, 3 * 19.2f);
}

TEST(IntrinsicSizeTest, ControlHeightsIgnoreTheFontSize) {
  css::ComputedStyle big;
  big.font.size = 40.0f;
  EXPECT_EQ(size_of("<input type=checkbox>", TagKind::Input, &big), (ContentSize{16.0f, 16.0f}));
  EXPECT_EQ(size_of("<input type=color>", TagKind::Input), (ContentSize{44.0f, 23.0f}));
  // A text input with no frame is its font's height less one.
  EXPECT_EQ(size_of("<input>", TagKind::Input), (ContentSize{160.0f, 15.0f}));
}

// As the platform's measurer does, reports a line gap that fills a line-height taller than the font.
class LeadingTextMeasurer final : public TextMeasurer {
 public:
  float measure_text_for_layout(std::string_view text, const css::ComputedStyle& style) const override {
    return fixed_.measure_text_for_layout(text, style);
  }
  float space_width(const css::ComputedStyle& style) const override { return fixed_.space_width(style); }
  LineMetrics line_metrics(const css::ComputedStyle& style) const override {
    LineMetrics m = fixed_.line_metrics(style);
    if (style.line_height.kind == css::LineHeight::Kind::Number) {
      m.line_gap = std::max(style.line_height.value * style.font.size - m.ascent - m.descent, 0.0f);
    }
    return m;
  }
  LineMetrics text_line_metrics(std::string_view, const css::ComputedStyle& style) const override {
    return line_metrics(style);
  }
  TextPrefixFit fit_text_prefix(std::string_view text, const css::ComputedStyle& style, float max) const override {
    return fixed_.fit_text_prefix(text, style, max);
  }
  float x_height(const css::ComputedStyle& style) const override { return fixed_.x_height(style); }

 private:
  testing::FixedAdvanceTextMeasurer fixed_;
};

TEST(IntrinsicSizeTest, ControlLinesAreTheFontsOwnWhateverTheLineHeight) {
  // A tall line-height (40 px here) does not make a select or a thin-framed text input taller: their line is
  // the font's own 16 px.
  css::ComputedStyle tall;
  tall.line_height = css::LineHeight{css::LineHeight::Kind::Number, 2.5f};
  tall.padding = css::Sides<css::LengthPercentage>::all(css::LengthPercentage::px(6));
  const LeadingTextMeasurer measurer;
  EXPECT_EQ(size_of("<select><option>a</option></select>", TagKind::Select, &tall, measurer)->height, 16.0f);
  tall.padding = css::Sides<css::LengthPercentage>::all(css::LengthPercentage::px(1));
  EXPECT_EQ(size_of("<input>", TagKind::Input, &tall, measurer)->height, 15.0f);
}

TEST(IntrinsicSizeTest, ReplacedElementsFallBackAndFollowTheirRatio) {
  EXPECT_EQ(size_of("<img>", TagKind::Img), (ContentSize{300.0f, 150.0f}));
  css::ComputedStyle wide;
  wide.width = css::LengthPercentageAuto::px(600.0f);
  EXPECT_EQ(size_of("<img width=20 height=10>", TagKind::Img, &wide), (ContentSize{600.0f, 300.0f}));
  EXPECT_EQ(size_of("<img width=20 height=10>", TagKind::Img), (ContentSize{20.0f, 10.0f}));
  // What a video or a canvas holds (sources, fallback) is never shown: it keeps its own size whatever it holds.
  // An object shows its content, so one with children has no size of its own; a plain element without host data
  // neither.
  EXPECT_EQ(size_of("<video><source></video>", TagKind::Video), (ContentSize{300.0f, 150.0f}));
  EXPECT_EQ(size_of("<canvas width=50 height=30>no canvas</canvas>", TagKind::Canvas), (ContentSize{50.0f, 30.0f}));
  EXPECT_EQ(size_of("<object><p>shown</p></object>", TagKind::Object), std::nullopt);
  EXPECT_EQ(size_of("<div></div>", TagKind::Div), std::nullopt);
}

// Whether a node may have a size of its own is decided before its box is resolved: it must answer yes for
// every node that has one (a select and a textarea with children among them) and no for the rest, and the
// intrinsic widths then read the same size.
TEST(IntrinsicSizeTest, OnlyNodesWithoutASizeOfTheirOwnAreSkipped) {
  struct Case {
    const char* html;
    TagKind tag;
    bool sized;
  };
  const Case cases[] = {
      {"<select><option>a</option><option>abcdefghijklm</option></select>", TagKind::Select, true},
      {"<textarea cols=12>some text inside</textarea>", TagKind::Textarea, true},
      {"<input size=10>", TagKind::Input, true},
      {"<img width=20 height=10>", TagKind::Img, true},
      {"<video><source></video>", TagKind::Video, true},
      {"<canvas>fallback <b>text</b></canvas>", TagKind::Canvas, true},
      {"<object><p>shown</p></object>", TagKind::Object, false},
      {"<p>text</p>", TagKind::P, false},
      {"<div></div>", TagKind::Div, false},
  };
  const testing::FixedAdvanceTextMeasurer measurer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    const BuiltDocument built = build_view_document(c.html, FetchedTexts{});
    const ViewDocumentLayoutHost host = build_whole_document_host(built.document.nodes, built.document.root);
    const NodeId id = testing::first(built.document, c.tag);
    EXPECT_EQ(may_have_intrinsic_box(host, id), c.sized);
    const std::optional<ContentSize> own = size_of(c.html, c.tag);
    EXPECT_EQ(own.has_value(), c.sized);
    const std::optional<float> width = control_max_content_width(host, id, 800.0f, measurer);
    ASSERT_EQ(width.has_value(), c.sized);
    if (own && width) {
      EXPECT_EQ(*width, own->width);
    }
    // A text node never has one.
    for (NodeId child : host.layout_children(id)) {
      if (host.element_kind(child).is_text()) {
        EXPECT_FALSE(control_max_content_width(host, child, 800.0f, measurer));
      }
    }
  }
}

TEST(IntrinsicSizeTest, ApplyingCentresBetweenAutoMargins) {
  const BuiltDocument built = build_view_document("<img width=200 height=100>", FetchedTexts{});
  const ViewDocumentLayoutHost host = build_whole_document_host(built.document.nodes, built.document.root);
  NodeId img = 0;
  for (const auto& [id, node] : built.document.nodes) {
    if (node.tag == TagKind::Img) img = id;
  }
  css::ComputedStyle style;
  style.margin.left = css::LengthPercentageAuto::automatic();
  style.margin.right = css::LengthPercentageAuto::automatic();
  BoxMetrics metrics = resolve_box_metrics(style, 600.0f);
  const testing::FixedAdvanceTextMeasurer measurer;
  ASSERT_TRUE(apply_intrinsic_box(host, img, 600.0f, style, metrics, &measurer));
  EXPECT_EQ(metrics.width, 200.0f);
  EXPECT_EQ(metrics.aspect_height, 100.0f);
  EXPECT_EQ(metrics.margin.left, 200.0f);
  EXPECT_EQ(metrics.margin.right, 200.0f);
  BoxMetrics untouched = resolve_box_metrics(style, 600.0f);
  EXPECT_FALSE(apply_intrinsic_box(host, built.document.root, 600.0f, style, untouched, &measurer));
  EXPECT_EQ(untouched, resolve_box_metrics(style, 600.0f));
}

}  // namespace
}  // namespace morva::web
