#include "morva-web/runtime/style_damage.h"

#include <array>
#include <initializer_list>

#include "morva-web/style/cascade/restyle.h"

namespace morva::web {
namespace {

using css::ComputedStyle;
using Field = css::ComputedStyleField;

constexpr std::size_t index_of(Field field) { return static_cast<std::size_t>(field); }

// The fields the four damage groups below name; a difference anywhere else is judged separately.
constexpr std::array<bool, ComputedStyle::kFieldCount> kGroupedFields = [] {
  std::array<bool, ComputedStyle::kFieldCount> grouped{};
  for (Field field : {
           // position, flow and transform
           Field::position, Field::transform, Field::display, Field::float_, Field::clear, Field::top, Field::right,
           Field::bottom, Field::left,
           // contents
           Field::flex_direction, Field::overflow, Field::scrollbar_width, Field::scrollbar_gutter, Field::flex_wrap,
           Field::justify_content, Field::align_items, Field::align_content, Field::row_gap, Field::column_gap,
           Field::row_gap_percentage, Field::column_gap_percentage,
           Field::grid_template_columns, Field::grid_template_rows, Field::grid_template_areas,
           Field::grid_auto_columns, Field::grid_auto_rows, Field::grid_auto_flow, Field::auto_fill_min_px,
           Field::auto_fit_min_px,
           // own box (the border's widths; its styles and colours are painted)
           Field::width, Field::height, Field::min_width, Field::max_width, Field::min_height, Field::max_height,
           Field::aspect_ratio, Field::margin, Field::padding, Field::border, Field::flex_grow, Field::flex_shrink,
           Field::flex_basis, Field::align_self, Field::order, Field::justify_self, Field::grid_column_start,
           Field::grid_column_end, Field::grid_row_start, Field::grid_row_end, Field::grid_column_span,
           Field::grid_row_span, Field::grid_area,
           // paint
           Field::visibility, Field::pointer_events, Field::z_index, Field::color, Field::background_color,
           Field::background_image, Field::background_size, Field::background_position, Field::background_repeat,
           Field::background_clip, Field::background_attachment, Field::opacity, Field::outline_width,
           Field::outline_style, Field::outline_color, Field::outline_offset, Field::box_shadow, Field::filter,
           Field::backdrop_filter, Field::transform_origin, Field::rotate, Field::scale, Field::translate,
           Field::border_radius, Field::clip_path, Field::mix_blend_mode, Field::text_shadow}) {
    grouped[index_of(field)] = true;
  }
  return grouped;
}();

// Fields outside the groups that only text painting reads: a change repaints and lays nothing out. The text
// record is judged apart, since only its decoration members are painted alone.
constexpr std::array<bool, ComputedStyle::kFieldCount> kPaintOnlyFields = [] {
  std::array<bool, ComputedStyle::kFieldCount> paint{};
  for (Field field : {Field::text_decoration_skip_ink, Field::text_emphasis_color, Field::caret_color}) {
    paint[index_of(field)] = true;
  }
  return paint;
}();

// The text record without its decoration members, which layout never reads.
bool text_layout_differs(const css::TextProperties& a, const css::TextProperties& b) {
  css::TextProperties undecorated = b;
  undecorated.decoration = a.decoration;
  undecorated.decoration_color = a.decoration_color;
  undecorated.decoration_style = a.decoration_style;
  undecorated.decoration_skip_ink = a.decoration_skip_ink;
  undecorated.text_underline_position = a.text_underline_position;
  undecorated.text_underline_offset = a.text_underline_offset;
  return !(a == undecorated);
}

// The damage of differences in fields no group names: 0x10000 | 0x40000 for anything layout may read
// (fonts, line height, text and list properties among them), 0x40000 for text decoration and the text
// colours above.
std::uint32_t ungrouped_damage(const ComputedStyle& a, const ComputedStyle& b) {
  constexpr std::uint32_t kLayoutAndPaint = damage::kOwnBox | damage::kRepaint;
  std::uint32_t bits = 0;
#define MORVA_UNGROUPED_FIELD(member, Type, init)                                     \
  if constexpr (!kGroupedFields[index_of(Field::member)]) {                         \
    if (!(a.member == b.member)) {                                                  \
      if constexpr (index_of(Field::member) == index_of(Field::text)) {             \
        if (text_layout_differs(a.text, b.text)) return kLayoutAndPaint;            \
        bits = damage::kRepaint;                                                    \
      } else if constexpr (kPaintOnlyFields[index_of(Field::member)]) {             \
        bits = damage::kRepaint;                                                    \
      } else {                                                                      \
        return kLayoutAndPaint;                                                     \
      }                                                                             \
    }                                                                               \
  }
  MORVA_COMPUTED_STYLE_FIELDS(MORVA_UNGROUPED_FIELD)
#undef MORVA_UNGROUPED_FIELD
  return bits;
}

bool border_widths_differ(const css::Sides<css::Border>& a, const css::Sides<css::Border>& b) {
  return a.top.width != b.top.width || a.right.width != b.right.width || a.bottom.width != b.bottom.width ||
         a.left.width != b.left.width;
}

bool border_paint_differs(const css::Sides<css::Border>& a, const css::Sides<css::Border>& b) {
  const auto differs = [](const css::Border& x, const css::Border& y) {
    return x.style != y.style || !(x.color == y.color);
  };
  return differs(a.top, b.top) || differs(a.right, b.right) || differs(a.bottom, b.bottom) ||
         differs(a.left, b.left);
}

std::uint32_t flow_damage(const ComputedStyle& a, const ComputedStyle& b) {
  if (a.position != b.position || a.transform != b.transform) return damage::kOwnBox | damage::kContents;
  std::uint32_t bits = a.display != b.display ? damage::kContents : 0;
  if (a.float_ != b.float_ || a.clear != b.clear || a.top != b.top || a.right != b.right || a.bottom != b.bottom ||
      a.left != b.left) {
    bits |= damage::kOwnBox;
  }
  return bits;
}

bool contents_differ(const ComputedStyle& a, const ComputedStyle& b) {
  return a.flex_direction != b.flex_direction || a.overflow != b.overflow || a.scrollbar_width != b.scrollbar_width ||
         a.scrollbar_gutter != b.scrollbar_gutter || a.flex_wrap != b.flex_wrap ||
         a.justify_content != b.justify_content || a.align_items != b.align_items ||
         a.align_content != b.align_content || a.row_gap != b.row_gap || a.column_gap != b.column_gap ||
         a.row_gap_percentage != b.row_gap_percentage || a.column_gap_percentage != b.column_gap_percentage ||
         a.grid_template_columns != b.grid_template_columns || a.grid_template_rows != b.grid_template_rows ||
         a.grid_template_areas != b.grid_template_areas || a.grid_auto_columns != b.grid_auto_columns ||
         a.grid_auto_rows != b.grid_auto_rows || a.grid_auto_flow != b.grid_auto_flow ||
         a.auto_fill_min_px != b.auto_fill_min_px || a.auto_fit_min_px != b.auto_fit_min_px;
}

// With `inline_sides` false, the left and right paddings and border widths are left out.
bool own_box_differs(const ComputedStyle& a, const ComputedStyle& b, bool inline_sides = true) {
  const bool edges_differ =
      inline_sides ? a.padding != b.padding || border_widths_differ(a.border, b.border)
                   : !(a.padding.top == b.padding.top) || !(a.padding.bottom == b.padding.bottom) ||
                         a.border.top.width != b.border.top.width || a.border.bottom.width != b.border.bottom.width;
  return a.width != b.width || a.height != b.height || a.min_width != b.min_width || a.max_width != b.max_width ||
         a.min_height != b.min_height || a.max_height != b.max_height || a.aspect_ratio != b.aspect_ratio ||
         !margins_equal(a.margin, b.margin) || edges_differ ||
         a.flex_grow != b.flex_grow || a.flex_shrink != b.flex_shrink || a.flex_basis != b.flex_basis ||
         a.align_self != b.align_self || a.order != b.order || a.justify_self != b.justify_self ||
         a.grid_column_start != b.grid_column_start || a.grid_column_end != b.grid_column_end ||
         a.grid_row_start != b.grid_row_start || a.grid_row_end != b.grid_row_end ||
         a.grid_column_span != b.grid_column_span || a.grid_row_span != b.grid_row_span ||
         a.grid_area != b.grid_area;
}

bool paint_differs(const ComputedStyle& a, const ComputedStyle& b) {
  return a.visibility != b.visibility || a.pointer_events != b.pointer_events || a.z_index != b.z_index ||
         a.color != b.color || a.background_color != b.background_color ||
         a.background_image != b.background_image || a.background_size != b.background_size ||
         a.background_position != b.background_position || a.background_repeat != b.background_repeat ||
         a.background_clip != b.background_clip || a.background_attachment != b.background_attachment ||
         a.opacity != b.opacity || a.outline_width != b.outline_width || a.outline_style != b.outline_style ||
         a.outline_color != b.outline_color || a.outline_offset != b.outline_offset || a.box_shadow != b.box_shadow ||
         a.filter != b.filter || a.backdrop_filter != b.backdrop_filter || a.transform != b.transform ||
         a.transform_origin != b.transform_origin || a.rotate != b.rotate || a.scale != b.scale ||
         a.translate != b.translate || a.border_radius != b.border_radius ||
         border_paint_differs(a.border, b.border) || a.clip_path != b.clip_path ||
         a.mix_blend_mode != b.mix_blend_mode || a.text_shadow != b.text_shadow;
}

}  // namespace

bool keeps_its_place(const css::ComputedStyle& old_style, const css::ComputedStyle& new_style, std::uint32_t bits) {
  if ((bits & damage::kOwnBox) == 0) return true;
  // The own-box bit of `diff_styles` between the old record and the new one given back its old left and right
  // paddings and border widths, without making that record: those fields count only in the own box's group.
  if ((flow_damage(old_style, new_style) & damage::kOwnBox) != 0) return false;
  if ((ungrouped_damage(old_style, new_style) & damage::kOwnBox) != 0) return false;
  return !own_box_differs(old_style, new_style, false);
}

bool is_out_of_flow(const css::ComputedStyle& style) {
  return style.position == css::PositionKind::Absolute || style.position == css::PositionKind::Fixed;
}

std::uint32_t diff_styles(const css::ComputedStyle& old_style, const css::ComputedStyle& new_style) {
  // The groups and the ungrouped fields together compare every field once: equal records give 0 without a
  // whole-record comparison first, which every changed record would pay on top. The own-box bit comes from the
  // flow, own-box and ungrouped parts alone: `keeps_its_place` asks those three, and must be told of any other.
  std::uint32_t bits = flow_damage(old_style, new_style);
  if (contents_differ(old_style, new_style)) bits |= damage::kContents;
  if (own_box_differs(old_style, new_style)) bits |= damage::kOwnBox;
  if (paint_differs(old_style, new_style)) bits |= damage::kRepaint;
  return bits | ungrouped_damage(old_style, new_style);
}

}  // namespace morva::web
