/*
 * Writes the CSS value types and the whole computed style in a debug form, through one write_debug
 * overload per type. Structs become a DebugRecord of named fields; values with a kind become the
 * bare kind name or a DebugTuple or DebugRecord holding the members that kind uses. Members that
 * are CSS values themselves are handed on whole, so a form is built by nesting. The ComputedStyle
 * overload at the end takes its fields from the field table, while the other structs list theirs
 * by hand. Nothing is kept between calls: the output goes to the writer passed in, in the order of
 * the calls.
 */
#include "morva-css/debug_forms.h"

namespace morva::css {
namespace {

using base::DebugRecord;
using base::DebugTuple;
using base::DebugWriter;

// A pair of floats that the forms show as a list of two numbers.
void write_two(DebugWriter& out, const std::pair<float, float>& value) {
  // Copied into an array so that the pair takes the list form, with first before second.
  write_debug(out, std::array<float, 2>{value.first, value.second});
}

// Serves both length-percentage types, which need share only the member names used here and the
// three kinds with a case.
template <class Value>
void write_length_percentage_kind(DebugWriter& out, const Value& value) {
  using Kind = typename Value::Kind;
  switch (value.kind) {
    case Kind::Length:
      DebugTuple(out, "Length").value(value.length).finish();
      return;
    case Kind::Percentage:
      DebugTuple(out, "Percentage").value(value.percentage).finish();
      return;
    case Kind::Calc:
      // A calc value has both parts at once, so both are named: 50 percent less 10 pixels shows
      // percentage 50 and length_px -10.
      DebugRecord(out, "Calc").field("percentage", value.percentage).field("length_px", value.length_px).finish();
      return;
    // Writes the name alone. A kind added with data of its own needs a case above, or that data
    // won't appear.
    default:
      write_debug(out, value.kind);
  }
}

// Common form of the three gradients. A null pointer means the gradient has no such member, and
// the field is then left out rather than shown empty. The order is fixed as shape, angle,
// position, stops. The pointers are used only during the call, so callers can pass addresses of
// the value's members.
void write_stops_record(DebugWriter& out, std::string_view name, const std::vector<GradientStop>& stops,
                        const float* angle, const RadialShape* shape, const std::pair<float, float>* position) {
  // Kept as a named variable because fields are added conditionally before finish().
  DebugRecord record(out, name);
  if (shape != nullptr) record.field("shape", *shape);
  if (angle != nullptr) record.field("angle", *angle);
  if (position != nullptr) record.field_with("position", [&](DebugWriter& o) { write_two(o, *position); });
  record.field("stops", stops).finish();
}

}  // namespace

void write_debug(DebugWriter& out, const Color& value) {
  DebugRecord(out, "Color").field("r", value.r).field("g", value.g).field("b", value.b).field("a", value.a).finish();
}

void write_debug(DebugWriter& out, const Length& value) {
  // The Zero unit is written without its number, so whatever `value` holds in that case isn't
  // shown.
  if (value.unit == LengthUnit::Zero) {
    out.raw("Zero");
    return;
  }
  // The unit supplies the tuple's name and the number its content: the unit isn't repeated as a
  // field.
  DebugTuple(out, keyword_variant_name(value.unit)).value(value.value).finish();
}

void write_debug(DebugWriter& out, const LengthPercentage& value) { write_length_percentage_kind(out, value); }
void write_debug(DebugWriter& out, const LengthPercentageAuto& value) { write_length_percentage_kind(out, value); }

void write_debug(DebugWriter& out, const Border& value) {
  DebugRecord(out, "Border").field("width", value.width).field("style", value.style).field("color", value.color).finish();
}

void write_debug(DebugWriter& out, const Overflow2D& value) {
  DebugRecord(out, "Overflow2D").field("x", value.x).field("y", value.y).finish();
}

void write_debug(DebugWriter& out, const ObjectPosition& value) {
  DebugRecord(out, "ObjectPosition").field("x", value.x).field("y", value.y).finish();
}

void write_debug(DebugWriter& out, const WillChange& value) {
  // Any kind other than Auto is written as Properties, with the list even when it is empty.
  if (value.kind == WillChange::Kind::Auto) {
    out.raw("Auto");
    return;
  }
  DebugTuple(out, "Properties").value(value.properties).finish();
}

void write_debug(DebugWriter& out, const GradientStop& value) {
  DebugRecord(out, "GradientStop").field("color", value.color).field("position", value.position).finish();
}

// A linear gradient has neither shape nor position, so both are passed as null.
void write_debug(DebugWriter& out, const LinearGradient& value) {
  write_stops_record(out, "LinearGradient", value.stops, &value.angle, nullptr, nullptr);
}

void write_debug(DebugWriter& out, const RadialGradient& value) {
  write_stops_record(out, "RadialGradient", value.stops, nullptr, &value.shape, &value.position);
}

void write_debug(DebugWriter& out, const ConicGradient& value) {
  write_stops_record(out, "ConicGradient", value.stops, &value.angle, nullptr, &value.position);
}

void write_debug(DebugWriter& out, const BackgroundImage& value) {
  using Kind = BackgroundImage::Kind;
  // The kind decides which one member is read; the others aren't shown even if they hold
  // something. For gradients the name appears twice, first for the kind and then for the
  // gradient's own record. There is no default, so a kind without a case would write nothing at
  // all.
  switch (value.kind) {
    case Kind::None: out.raw("None"); return;
    case Kind::Url: DebugTuple(out, "Url").value(value.url).finish(); return;
    case Kind::LinearGradient: DebugTuple(out, "LinearGradient").value(value.linear).finish(); return;
    case Kind::RadialGradient: DebugTuple(out, "RadialGradient").value(value.radial).finish(); return;
    case Kind::ConicGradient: DebugTuple(out, "ConicGradient").value(value.conic).finish(); return;
  }
}

void write_debug(DebugWriter& out, const BackgroundSize& value) {
  // Width and height count only for Explicit; the other kinds are complete with their name.
  if (value.kind != BackgroundSize::Kind::Explicit) {
    write_debug(out, value.kind);
    return;
  }
  DebugRecord(out, "Explicit").field("width", value.width).field("height", value.height).finish();
}

void write_debug(DebugWriter& out, const BackgroundPosition& value) {
  DebugRecord(out, "BackgroundPosition").field("x", value.x).field("y", value.y).finish();
}

void write_debug(DebugWriter& out, const TextEmphasisStyle& value) {
  // Without a fill the mark has no meaning and is left out.
  if (value.fill == TextEmphasisFill::None) {
    out.raw("None");
    return;
  }
  // The fill names the tuple. The mark goes through value_with so that it is written by
  // character() and not by the general value path.
  DebugTuple(out, keyword_variant_name(value.fill)).value_with([&](DebugWriter& o) { o.character(value.mark); })
      .finish();
}

// The field list is kept by hand: a member added to TextProperties shows up only once it has a
// line here. The order of the lines is the order of the output.
void write_debug(DebugWriter& out, const TextProperties& value) {
  DebugRecord(out, "TextProperties")
      .field("align", value.align)
      .field("align_last", value.align_last)
      .field("decoration", value.decoration)
      .field("decoration_color", value.decoration_color)
      .field("decoration_style", value.decoration_style)
      .field("decoration_skip_ink", value.decoration_skip_ink)
      .field("transform", value.transform)
      .field("white_space", value.white_space)
      .field("letter_spacing", value.letter_spacing)
      .field("word_spacing", value.word_spacing)
      .field("text_indent", value.text_indent)
      .field("text_indent_percent", value.text_indent_percent)
      .field("text_overflow", value.text_overflow)
      .field("word_break", value.word_break)
      .field("overflow_wrap", value.overflow_wrap)
      .field("hyphens", value.hyphens)
      .field("tab_size", value.tab_size)
      .field("text_underline_position", value.text_underline_position)
      .field("text_underline_offset", value.text_underline_offset)
      .field("text_rendering", value.text_rendering)
      .field("text_size_adjust", value.text_size_adjust)
      .finish();
}

void write_debug(DebugWriter& out, const LineHeight& value) {
  if (value.kind == LineHeight::Kind::Normal) {
    out.raw("Normal");
    return;
  }
  // The remaining kinds share the one number, and the kind name tells how to read it.
  DebugTuple(out, keyword_variant_name(value.kind)).value(value.value).finish();
}

void write_debug(DebugWriter& out, const VerticalAlign& value) {
  if (value.kind == VerticalAlign::Kind::Percentage) {
    DebugTuple(out, "Percentage").value(value.percentage).finish();
    return;
  }
  // Percentage has been dealt with above, so this test leaves only Length for the last line; the
  // kinds caught here have no number.
  if (value.kind != VerticalAlign::Kind::Length) {
    write_debug(out, value.kind);
    return;
  }
  DebugTuple(out, "Length").value(value.length).finish();
}

void write_debug(DebugWriter& out, const TextShadow& value) {
  DebugRecord(out, "TextShadow")
      .field("offset_x", value.offset_x)
      .field("offset_y", value.offset_y)
      .field("blur", value.blur)
      .field("color", value.color)
      .finish();
}

// The number is wrapped in the type's name, so 700 shows as FontWeight around 700. The pretty JSON
// text writes the bare number instead.
void write_debug(DebugWriter& out, const FontWeight& value) { DebugTuple(out, "FontWeight").value(value.value).finish(); }

void write_debug(DebugWriter& out, const FontProperties& value) {
  DebugRecord(out, "FontProperties")
      .field("family", value.family)
      .field("size", value.size)
      .field("weight", value.weight)
      .field("style", value.style)
      .field("stretch", value.stretch)
      .field("variant", value.variant)
      .field("kerning", value.kerning)
      .field("size_adjust", value.size_adjust)
      .field("feature_settings", value.feature_settings)
      .field("variation_settings", value.variation_settings)
      .finish();
}

void write_debug(DebugWriter& out, const AngleUnit& value) {
  DebugTuple(out, keyword_variant_name(value.kind)).value(value.value).finish();
}

void write_debug(DebugWriter& out, const TransformFunction& value) {
  using Kind = TransformFunction::Kind;
  // Opened before the switch and finished after it, so the cases add only their values. A kind
  // without a case would show as a name with no values.
  DebugTuple tuple(out, keyword_variant_name(value.kind));
  switch (value.kind) {
    // Both axes are written even when one is zero: a move by 10 along x shows 10 and 0.
    case Kind::Translate: tuple.value(value.translate_x).value(value.translate_y); break;
    case Kind::Scale: tuple.value(value.scale_x).value(value.scale_y); break;
    case Kind::Rotate:
    case Kind::SkewX:
    case Kind::SkewY: tuple.value(value.angle); break;
    case Kind::Matrix:
      // The entries become separate values of the tuple, in storage order, not one nested list.
      for (const float entry : value.matrix) tuple.value(entry);
      break;
  }
  tuple.finish();
}

void write_debug(DebugWriter& out, const TransformOrigin& value) {
  DebugRecord(out, "TransformOrigin").field("x", value.x).field("y", value.y).finish();
}

void write_debug(DebugWriter& out, const BoxShadow& value) {
  DebugRecord(out, "BoxShadow")
      .field("offset_x", value.offset_x)
      .field("offset_y", value.offset_y)
      .field("blur", value.blur)
      .field("spread", value.spread)
      .field("color", value.color)
      .field("inset", value.inset)
      .finish();
}

void write_debug(DebugWriter& out, const FilterFunction& value) {
  using Kind = FilterFunction::Kind;
  DebugTuple tuple(out, keyword_variant_name(value.kind));
  switch (value.kind) {
    case Kind::HueRotate: tuple.value(value.angle); break;
    case Kind::DropShadow: tuple.value(value.shadow); break;
    // The remaining filters share `amount`. A new kind that keeps its value elsewhere needs a
    // case, or it would show `amount` instead.
    default: tuple.value(value.amount); break;
  }
  tuple.finish();
}

void write_debug(DebugWriter& out, const ClipPath& value) {
  using Kind = ClipPath::Kind;
  // Shared by Circle and Ellipse; it shows the center as a list of two numbers, x first if the
  // pair is stored that way.
  auto center = [&](DebugWriter& o) { write_two(o, value.center); };
  switch (value.kind) {
    case Kind::None: out.raw("None"); return;
    case Kind::Inset: DebugTuple(out, "Inset").value(value.inset).finish(); return;
    // A circle has one radius, kept in rx; ry isn't shown.
    case Kind::Circle: DebugTuple(out, "Circle").value(value.rx).value_with(center).finish(); return;
    case Kind::Ellipse: DebugTuple(out, "Ellipse").value(value.rx).value(value.ry).value_with(center).finish(); return;
    case Kind::Polygon:
      DebugTuple(out, "Polygon")
          .value_with([&](DebugWriter& o) { base::write_debug_list(o, value.points, write_two); })
          .finish();
      return;
    case Kind::Url: DebugTuple(out, "Url").value(value.url).finish(); return;
  }
}

void write_debug(DebugWriter& out, const TimingFunction& value) {
  using Kind = TimingFunction::Kind;
  switch (value.kind) {
    case Kind::CubicBezier:
      // Control point by control point, x before y, as in CSS cubic-bezier(): 0.25, 0.1, 0.25, 1
      // means the points (0.25, 0.1) and (0.25, 1).
      DebugTuple(out, "CubicBezier").value(value.x1).value(value.y1).value(value.x2).value(value.y2).finish();
      return;
    case Kind::Steps: DebugTuple(out, "Steps").value(value.step_count).value(value.step_position).finish(); return;
    // The named timings carry no parameters, so members left in the value for the other kinds
    // aren't shown.
    default: write_debug(out, value.kind);
  }
}

void write_debug(DebugWriter& out, const AnimationSpec& value) {
  DebugRecord(out, "AnimationSpec")
      .field("name", value.name)
      .field("duration", value.duration)
      .field("timing", value.timing)
      .field("delay", value.delay)
      .field("iteration_count", value.iteration_count)
      .field("direction", value.direction)
      .field("fill_mode", value.fill_mode)
      .field("play_state", value.play_state)
      .finish();
}

void write_debug(DebugWriter& out, const TransitionSpec& value) {
  DebugRecord(out, "TransitionSpec")
      .field("property", value.property)
      .field("duration", value.duration)
      .field("timing", value.timing)
      .field("delay", value.delay)
      .finish();
}

// Each kind shows just the members it uses. With min 100 and max 2, MinmaxPxFr shows 100 and 2,
// while MinmaxPxAuto shows 100 alone.
void write_debug(DebugWriter& out, const GridTrackSize& value) {
  using Kind = GridTrackSize::Kind;
  switch (value.kind) {
    case Kind::Fr:
    case Kind::Px: DebugTuple(out, keyword_variant_name(value.kind)).value(value.value).finish(); return;
    case Kind::MinmaxPxFr:
    case Kind::MinmaxPxPx:
      DebugTuple(out, keyword_variant_name(value.kind)).value(value.min).value(value.max).finish();
      return;
    // The name doesn't tell the unit of the maximum, so the flag max_is_fr follows the number.
    case Kind::MinmaxAutoMax: DebugTuple(out, "MinmaxAutoMax").value(value.max).value(value.max_is_fr).finish(); return;
    case Kind::MinmaxPxAuto: DebugTuple(out, "MinmaxPxAuto").value(value.min).finish(); return;
    default: write_debug(out, value.kind);
  }
}

void write_debug(DebugWriter& out, const CaretColor& value) {
  if (value.kind == CaretColor::Kind::Auto) {
    out.raw("Auto");
    return;
  }
  // "Color" here is the kind; the color's own record, also named Color, is nested in it.
  DebugTuple(out, "Color").value(value.color).finish();
}

void write_debug(DebugWriter& out, const ScrollbarColor& value) {
  DebugRecord(out, "ScrollbarColor").field("thumb", value.thumb).field("track", value.track).finish();
}

// The forms match what ContentReader stores: `counters(item, ".")` shows name item, separator "."
// and style Decimal.
void write_debug(DebugWriter& out, const ContentItem& value) {
  using Kind = ContentItem::Kind;
  switch (value.kind) {
    // These three keep their data in the same member, so only the kind name tells a literal string
    // from an attribute name or a URL.
    case Kind::String:
    case Kind::Attr:
    case Kind::Url: DebugTuple(out, keyword_variant_name(value.kind)).value(value.text).finish(); return;
    case Kind::Counter: DebugRecord(out, "Counter").field("name", value.name).field("style", value.style).finish(); return;
    case Kind::Counters:
      DebugRecord(out, "Counters")
          .field("name", value.name)
          .field("separator", value.separator)
          .field("style", value.style)
          .finish();
      return;
    // The four quote keywords end here, having no data.
    default: write_debug(out, value.kind);
  }
}

void write_debug(DebugWriter& out, const ContentValue& value) {
  // Normal and None are bare names; a malformed value was already turned into Normal by
  // parse_content_value and looks no different here.
  if (value.kind != ContentValue::Kind::Items) {
    write_debug(out, value.kind);
    return;
  }
  DebugTuple(out, "Items").value(value.items).finish();
}

void write_debug(DebugWriter& out, const ComputedStyle& value) {
  DebugRecord record(out, "ComputedStyle");
  // The generic lambda is instantiated for the type of each field, so every field type needs a
  // debug form. A field added to the table appears here without a change, and defaults aren't
  // filtered out.
  for_each_field(value, [&](std::size_t, std::string_view key, const auto& field) { record.field(key, field); });
  record.finish();
}

}  // namespace morva::css
