// The diagnostic text forms of the style values and the computed style (see morva-base/debug_form.h for the
// rules): keyword enumerations by their enumerator names, records by their field names, every field of the
// computed style in table order.
#pragma once

#include "morva-base/debug_form.h"
#include "morva-css/computed_style.h"
#include "morva-css/shared_style.h"

namespace morva::css {

// The Keyword constraint keeps this overload to the enumerations that keyword_variant_name can
// name. Another type without a form of its own is therefore not caught here by accident.
template <Keyword E>
void write_debug(base::DebugWriter& out, E value) {
  out.raw(keyword_variant_name(value));
}

// These overloads are declared ahead of the templates below and take their values by const
// reference, so the form of one record can call the form of another whatever order they are
// defined in. A new value type needs its own overload in this namespace, where argument-dependent
// lookup finds it from the templates.
void write_debug(base::DebugWriter& out, const Color& value);
// A length's unit with its amount: `Px(10.0)`, or `Zero`.
void write_debug(base::DebugWriter& out, const Length& value);
void write_debug(base::DebugWriter& out, const LengthPercentage& value);
void write_debug(base::DebugWriter& out, const LengthPercentageAuto& value);
void write_debug(base::DebugWriter& out, const Border& value);
void write_debug(base::DebugWriter& out, const Overflow2D& value);
void write_debug(base::DebugWriter& out, const ObjectPosition& value);
void write_debug(base::DebugWriter& out, const WillChange& value);
void write_debug(base::DebugWriter& out, const GradientStop& value);
void write_debug(base::DebugWriter& out, const LinearGradient& value);
void write_debug(base::DebugWriter& out, const RadialGradient& value);
void write_debug(base::DebugWriter& out, const ConicGradient& value);
void write_debug(base::DebugWriter& out, const BackgroundImage& value);
void write_debug(base::DebugWriter& out, const BackgroundSize& value);
void write_debug(base::DebugWriter& out, const BackgroundPosition& value);
void write_debug(base::DebugWriter& out, const TextEmphasisStyle& value);
void write_debug(base::DebugWriter& out, const TextProperties& value);
void write_debug(base::DebugWriter& out, const LineHeight& value);
void write_debug(base::DebugWriter& out, const VerticalAlign& value);
void write_debug(base::DebugWriter& out, const TextShadow& value);
void write_debug(base::DebugWriter& out, const FontWeight& value);
void write_debug(base::DebugWriter& out, const FontProperties& value);
void write_debug(base::DebugWriter& out, const AngleUnit& value);
void write_debug(base::DebugWriter& out, const TransformFunction& value);
void write_debug(base::DebugWriter& out, const TransformOrigin& value);
void write_debug(base::DebugWriter& out, const BoxShadow& value);
void write_debug(base::DebugWriter& out, const FilterFunction& value);
void write_debug(base::DebugWriter& out, const ClipPath& value);
void write_debug(base::DebugWriter& out, const TimingFunction& value);
void write_debug(base::DebugWriter& out, const AnimationSpec& value);
void write_debug(base::DebugWriter& out, const TransitionSpec& value);
void write_debug(base::DebugWriter& out, const GridTrackSize& value);
void write_debug(base::DebugWriter& out, const CaretColor& value);
void write_debug(base::DebugWriter& out, const ScrollbarColor& value);
void write_debug(base::DebugWriter& out, const ContentItem& value);
void write_debug(base::DebugWriter& out, const ContentValue& value);
// `ComputedStyle { display: Inline, ..., zoom: 1.0 }`: all 309 fields in table order.
void write_debug(base::DebugWriter& out, const ComputedStyle& value);

// Works for any T that has a write_debug overload visible where the template is instantiated. The
// fields go clockwise from the top, the order of the CSS four-value shorthands. With four zero
// lengths the text is `Sides { top: Zero, right: Zero, bottom: Zero, left: Zero }`.
template <class T>
void write_debug(base::DebugWriter& out, const Sides<T>& value) {
  // The record is a temporary that lives until the end of this statement, so the whole chain, with
  // finish() last, has to stay one expression.
  base::DebugRecord(out, "Sides")
      .field("top", value.top)
      .field("right", value.right)
      .field("bottom", value.bottom)
      .field("left", value.left)
      .finish();
}

// Clockwise from the top left, as in the border-radius shorthand; bottom_right therefore comes
// before bottom_left.
template <class T>
void write_debug(base::DebugWriter& out, const Corners<T>& value) {
  base::DebugRecord(out, "Corners")
      .field("top_left", value.top_left)
      .field("top_right", value.top_right)
      .field("bottom_right", value.bottom_right)
      .field("bottom_left", value.bottom_left)
      .finish();
}

// Shared records print as the value they hold.
inline void write_debug(base::DebugWriter& out, const SharedStyle& value) { write_debug(out, *value); }

// Unlike SharedStyle above, which is dereferenced outright, a SharedBox can be empty, so it takes
// the optional form.
template <typename T>
void write_debug(base::DebugWriter& out, const SharedBox<T>& value) {
  // The dereference sits inside the callback, so passing the has_value() flag does not itself
  // touch the content of an empty box. The callback writes to the writer it is handed, not to the
  // outer one.
  base::write_debug_optional(out, value.has_value(), [&](base::DebugWriter& o) { write_debug(o, *value); });
}

}  // namespace morva::css
