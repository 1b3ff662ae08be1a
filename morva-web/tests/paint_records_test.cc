/*
 * Pins down how paint records behave as plain values: which render kind a form control's paint
 * goes with, how list markers compare, and the text of debug forms. The records are built with
 * designated initializers and no document, so fields left out keep their defaults.
 */
#include "morva-web/paint/paint_records.h"

#include "morva-web/runtime/debug_forms.h"

#include <gtest/gtest.h>

#include <memory>

namespace morva::web {
namespace {

TEST(PaintRecordsTest, FormControlPaintBelongsOnlyToItsRenderKind) {
  const FormControlPaint checkbox{.kind = {FormControlPaintKind::Checkbox{}}};
  EXPECT_TRUE(form_control_paint_matches(checkbox, RenderKind::Checkbox));
  EXPECT_FALSE(form_control_paint_matches(checkbox, RenderKind::Radio));
  const FormControlPaint color{.kind = {FormControlPaintKind::Color{}}};
  EXPECT_TRUE(form_control_paint_matches(color, RenderKind::ColorInput));
  const FormControlPaint date{.kind = {FormControlPaintKind::DateTime{}}};
  EXPECT_TRUE(form_control_paint_matches(date, RenderKind::DateTimeInput));
  // Ties the enumerator to a fixed number, so adding or moving a kind ahead of it fails here.
  EXPECT_EQ(static_cast<int>(RenderKind::TableCell), 23);
}

TEST(PaintRecordsTest, MarkerStylesAreSharedButCompareByValue) {
  auto style = std::make_shared<const css::ComputedStyle>();
  css::ComputedStyle bigger;
  bigger.font.size = 20.0f;
  const ListItemMarkerPaint marker{.text = "1.", .rect = {0, 0, 24, 16}, .style = style};
  ListItemMarkerPaint copy = marker;
  EXPECT_EQ(copy.style.get(), marker.style.get());  // a copy shares the style record
  // Equal contents at a new address must still compare equal, so equality has to look through the
  // pointer.
  copy.style = std::make_shared<const css::ComputedStyle>(*style);
  EXPECT_EQ(copy, marker);
  copy.style = std::make_shared<const css::ComputedStyle>(bigger);
  EXPECT_NE(copy, marker);
  // A missing style differs from a default one, and the comparison must cope with null on one
  // side.
  copy.style = nullptr;
  EXPECT_NE(copy, marker);
}

TEST(PaintRecordsTest, DebugFormsNameTypesAndFields) {
  using base::debug_form;
  const ReplacedPaintGeometry geometry{.rect = {1, 2, 3, 4}, .fit_mode = ReplacedFitMode::Cover};
  EXPECT_EQ(debug_form(geometry),
            "ReplacedPaintGeometry { rect: Rect { x: 1.0, y: 2.0, width: 3.0, height: 4.0 }, clip_rect: None, "
            "fit_mode: Cover }");
  FormControlPaint checkbox{.kind = {FormControlPaintKind::Checkbox{
                                .paint = {.checked = true, .mark = CheckMark{CheckMarkDot{.rect = {0, 0, 1, 1}}}}}},
                            .focus_ring = FormControlFocusRingPaint{2.0f, 0.5f}};
  // Searches for pieces instead of the whole text, so fields not named here can change freely. The
  // CheckMarkDot alternative prints as Dot.
  const std::string text = debug_form(checkbox);
  EXPECT_NE(text.find("kind: Checkbox(CheckableControlPaint {"), std::string::npos) << text;
  EXPECT_NE(text.find("mark: Some(Dot { rect:"), std::string::npos) << text;
  EXPECT_NE(text.find("focus_ring: Some(FormControlFocusRingPaint { width: 2.0, offset: 0.5 })"), std::string::npos)
      << text;
  // Quotes inside text come out escaped, and whole floats keep one decimal.
  EXPECT_EQ(debug_form(PositionedTextFragment{.x = 0.5f, .text = "a\"b"}),
            "PositionedTextFragment { x: 0.5, y: 0.0, width: 0.0, space_before: 0.0, text: \"a\\\"b\" }");
}

}  // namespace
}  // namespace morva::web
