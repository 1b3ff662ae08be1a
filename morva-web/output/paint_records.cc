/*
 * Renders layout and paint records as readable text of the form "Type { field: value }". Each
 * debug_form starts an empty string and passes it down by reference, and everything below only
 * appends to it, so the text grows strictly from left to right. DebugWriter frames one record, and
 * its field method picks a write overload by the static type of the value. For a nested record
 * that overload opens another DebugWriter on the same string, which finishes before the outer one
 * goes on. Overload choice and declaration order therefore decide what is printed.
 */
#include "morva-web/output/paint_records.h"

#include <string_view>

namespace morva::web {
namespace {

// Writes "Type { field: value, ... }" one field at a time.
class DebugWriter {
 public:
  // Writes the head at once and keeps a reference, so the string must outlive the writer.
  DebugWriter(std::string& out, std::string_view type) : out_(out) {
    out_ += type;
    out_ += " {";
  }
  // The closing brace comes from the destructor, so the text is complete only once the writer is
  // gone. A record without fields ends as "Type {}", one with fields as "Type { x: 1 }".
  ~DebugWriter() { out_ += first_ ? "}" : " }"; }
  // A copy would write the closing brace a second time when it is destroyed.
  DebugWriter(const DebugWriter&) = delete;
  DebugWriter& operator=(const DebugWriter&) = delete;

  // Defined below the writers of every field type, which it picks from.
  template <typename T>
  DebugWriter& field(std::string_view name, const T& value);

 private:
  std::string& out_;
  bool first_ = true;
};

void write(std::string& out, float value) { out += base::float_debug_text(value); }
// A string literal passed as a value would land here, because pointer to bool is a built-in
// conversion and beats the one to std::string. It would print as true, so callers wrap literals in
// std::string.
void write(std::string& out, bool value) { out += value ? "true" : "false"; }
// The integer overloads match exact types. Another one, such as std::int64_t, converts equally
// well to several of them and does not compile.
void write(std::string& out, std::size_t value) { out += std::to_string(value); }
void write(std::string& out, std::uint32_t value) { out += std::to_string(value); }
void write(std::string& out, std::int32_t value) { out += std::to_string(value); }
// Quotes the text and puts a backslash before quotes and backslashes, so a"b becomes "a\"b". Other
// bytes, line breaks included, are copied unchanged.
void write(std::string& out, const std::string& value) {
  out += '"';
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}
void write(std::string& out, const Rect& rect) { out += rect.debug_form(); }
void write(std::string& out, const PointF& point) {
  out += '(';
  write(out, point.first);
  out += ", ";
  write(out, point.second);
  out += ')';
}
void write(std::string& out, const PositionedTextFragment& f) {
  DebugWriter(out, "PositionedTextFragment")
      .field("x", f.x)
      .field("y", f.y)
      .field("width", f.width)
      .field("space_before", f.space_before)
      .field("text", f.text);
}
void write(std::string& out, const ParagraphTextRunPaint& run) {
  DebugWriter(out, "ParagraphTextRunPaint")
      .field("node_id", run.node_id)
      .field("line_index", run.line_index)
      .field("fragment", run.fragment);
}
// The kind is fixed text, not read from the item, and prints in quotes because it goes through the
// string writer.
void write(std::string& out, const ParagraphAtomicPaint& item) {
  DebugWriter(out, "ParagraphAtomicPaint")
      .field("node_id", item.node_id)
      .field("line_index", item.line_index)
      .field("rect", item.rect)
      .field("kind", std::string("Image"));
}
void write(std::string& out, const FormControlFocusRingPaint& ring) {
  DebugWriter(out, "FormControlFocusRingPaint").field("width", ring.width).field("offset", ring.offset);
}
// Prints the name of the alternative held, "Check" or "Dot". get_if gives null for the other
// alternative, which leads to the second branch.
void write(std::string& out, const CheckMark& mark) {
  if (const auto* check = std::get_if<CheckMarkCheck>(&mark)) {
    DebugWriter(out, "Check").field("points", check->points).field("width", check->width);
  } else {
    DebugWriter(out, "Dot").field("rect", std::get<CheckMarkDot>(mark).rect);
  }
}
void write(std::string& out, const CheckableControlPaint& p) {
  DebugWriter(out, "CheckableControlPaint").field("rect", p.rect).field("checked", p.checked).field("mark", p.mark);
}
void write(std::string& out, const ColorControlPaint& p) {
  DebugWriter(out, "ColorControlPaint")
      .field("color", p.color)
      .field("swatch_rect", p.swatch_rect)
      .field("chevron_rect", p.chevron_rect);
}
void write(std::string& out, const DateTimePickerDayPaint& p) {
  DebugWriter(out, "DateTimePickerDayPaint")
      .field("value", p.value)
      .field("label", p.label)
      .field("rect", p.rect)
      .field("selected", p.selected)
      .field("outside_month", p.outside_month);
}
void write(std::string& out, const DateTimePickerMonthPaint& p) {
  DebugWriter(out, "DateTimePickerMonthPaint")
      .field("value", p.value)
      .field("label", p.label)
      .field("rect", p.rect)
      .field("selected", p.selected);
}
void write(std::string& out, const DateTimePickerYearPaint& p) {
  DebugWriter(out, "DateTimePickerYearPaint")
      .field("value", p.value)
      .field("label", p.label)
      .field("rect", p.rect)
      .field("selected", p.selected);
}
// The enum value is used directly as an index: 1 gives "Months". The names must stay in the enum's
// order, and a new mode needs a name here, since the index is not checked.
void write(std::string& out, DateTimePickerMode mode) {
  constexpr std::string_view kNames[] = {"Days", "Months", "Years"};
  out += kNames[static_cast<std::size_t>(mode)];
}
// The days, months and years lists are all written, whatever the mode is.
void write(std::string& out, const DateTimePickerPopupPaint& p) {
  DebugWriter(out, "DateTimePickerPopupPaint")
      .field("rect", p.rect)
      .field("mode", p.mode)
      .field("view_year", p.view_year)
      .field("view_month", p.view_month)
      .field("title_label", p.title_label)
      .field("previous_rect", p.previous_rect)
      .field("next_rect", p.next_rect)
      .field("title_rect", p.title_rect)
      .field("today_rect", p.today_rect)
      .field("clear_rect", p.clear_rect)
      .field("weekday_labels", p.weekday_labels)
      .field("days", p.days)
      .field("months", p.months)
      .field("years", p.years);
}
void write(std::string& out, const ClosedTextControlPaint& p) {
  DebugWriter(out, "ClosedTextControlPaint")
      .field("value_label", p.value_label)
      .field("picker_indicator_rect", p.picker_indicator_rect)
      .field("popup", p.popup);
}
void write(std::string& out, const FileControlPaint& p) {
  DebugWriter(out, "FileControlPaint")
      .field("button_label", p.button_label)
      .field("filename_label", p.filename_label)
      .field("button_rect", p.button_rect)
      .field("filename_rect", p.filename_rect);
}
void write(std::string& out, const BarControlPaint& p) {
  DebugWriter(out, "BarControlPaint")
      .field("value", p.value)
      .field("min", p.min)
      .field("max", p.max)
      .field("track_rect", p.track_rect)
      .field("fill_rect", p.fill_rect);
}
// Fields print in the order of the calls: here min and max come before value, while
// BarControlPaint starts with value.
void write(std::string& out, const RangeControlPaint& p) {
  DebugWriter(out, "RangeControlPaint")
      .field("min", p.min)
      .field("max", p.max)
      .field("value", p.value)
      .field("track_rect", p.track_rect)
      .field("filled_rect", p.filled_rect)
      .field("thumb_rect", p.thumb_rect);
}
void write(std::string& out, const SelectOptionPaint& p) {
  DebugWriter(out, "SelectOptionPaint")
      .field("index", p.index)
      .field("label", p.label)
      .field("rect", p.rect)
      .field("selected", p.selected)
      .field("highlighted", p.highlighted);
}
void write(std::string& out, const SelectPopupPaint& p) {
  DebugWriter(out, "SelectPopupPaint").field("rect", p.rect).field("options", p.options);
}
void write(std::string& out, const SelectControlPaint& p) {
  DebugWriter(out, "SelectControlPaint")
      .field("label", p.label)
      .field("chevron_rect", p.chevron_rect)
      .field("popup", p.popup)
      .field("widest_option_label_width", p.widest_option_label_width);
}
void write(std::string& out, const FormControlCaretPaint& p) {
  DebugWriter(out, "FormControlCaretPaint").field("offset", p.offset);
}
void write(std::string& out, const FormControlSelectionPaint& p) {
  DebugWriter(out, "FormControlSelectionPaint").field("start", p.start).field("end", p.end);
}
// Writes the control's name and then its payload in parentheses. The name is looked up by variant
// index, so index 3 starts with "Range(", and the table must follow the order of the alternatives.
// Each alternative needs a paint member that has a writer above.
void write(std::string& out, const FormControlPaintKind& kind) {
  constexpr std::string_view kNames[] = {"Checkbox", "Radio", "Select", "Range",   "Progress",
                                         "Meter",    "File",  "DateTime", "Color"};
  out += kNames[kind.value.index()];
  out += '(';
  std::visit([&out](const auto& alternative) { write(out, alternative.paint); }, kind.value);
  out += ')';
}

// The containers come last: what they hold is written by the overloads above.
template <typename T>
void write(std::string& out, const std::optional<T>& value) {
  // The wrapper keeps absence apart from an empty value: an optional string prints None when unset
  // and Some("") when set but empty.
  if (!value) {
    out += "None";
    return;
  }
  out += "Some(";
  write(out, *value);
  out += ')';
}
// The separator goes before each element but the first, so an empty vector prints as [] and two
// numbers as [1, 2].
template <typename T>
void write(std::string& out, const std::vector<T>& values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    write(out, values[i]);
  }
  out += ']';
}
// Copies the elements into a temporary vector so that arrays and vectors share one format.
template <typename T, std::size_t N>
void write(std::string& out, const std::array<T, N>& values) {
  write(out, std::vector<T>(values.begin(), values.end()));
}
// The call to write sees just the overloads declared above this point. They sit in an unnamed
// namespace, which argument-dependent lookup does not search for these records, so a writer added
// further down would not be found.
template <typename T>
DebugWriter& DebugWriter::field(std::string_view name, const T& value) {
  // The first field follows the brace with a space, later ones follow a comma. Clearing the flag
  // also tells the destructor to put a space before its brace.
  out_ += first_ ? " " : ", ";
  first_ = false;
  out_ += name;
  out_ += ": ";
  write(out_, value);
  return *this;
}

}  // namespace

std::string debug_form(const Fragment& f) {
  std::string out;
  // The writer is a temporary that dies at the end of this statement, so the brace is in the
  // string before the return. A named writer would still be open when the return statement runs.
  DebugWriter(out, "Fragment")
      .field("border_rect", f.border_rect)
      .field("content_rect", f.content_rect)
      .field("padding_rect", f.padding_rect)
      .field("margin_rect", f.margin_rect)
      .field("scrollable_overflow", f.scrollable_overflow)
      .field("z_index", f.z_index);
  return out;
}

// Uses the same writer as a fragment nested in a text run, so both print alike.
std::string debug_form(const PositionedTextFragment& fragment) {
  std::string out;
  write(out, fragment);
  return out;
}

// The fit mode indexes the name table, so 1 gives "Contain", and the table must keep the enum's
// order. The name is converted to std::string because no writer takes a string_view.
std::string debug_form(const ReplacedPaintGeometry& g) {
  constexpr std::string_view kModes[] = {"Fill", "Contain", "Cover"};
  std::string out;
  DebugWriter(out, "ReplacedPaintGeometry")
      .field("rect", g.rect)
      .field("clip_rect", g.clip_rect)
      .field("fit_mode", std::string(kModes[static_cast<std::size_t>(g.fit_mode)]));
  return out;
}

// The style passes through the string writer, so a missing one prints as "None" in quotes, unlike
// the bare None of an empty optional.
std::string debug_form(const ListItemMarkerPaint& marker) {
  std::string out;
  // The style is a whole computed-style record: its presence is what a diagnostic needs.
  DebugWriter(out, "ListItemMarkerPaint")
      .field("text", marker.text)
      .field("rect", marker.rect)
      .field("style", std::string(marker.style ? "ComputedStyle { .. }" : "None"));
  return out;
}

// Text runs and atomic items print as two separate lists, so the line_index in each entry is what
// relates one list to the other.
std::string debug_form(const ParagraphFlowPaint& p) {
  std::string out;
  DebugWriter(out, "ParagraphFlowPaint")
      .field("content_rect", p.content_rect)
      .field("line_count", p.line_count)
      .field("text_runs", p.text_runs)
      .field("atomic_items", p.atomic_items);
  return out;
}

std::string debug_form(const FormControlPaint& p) {
  std::string out;
  DebugWriter(out, "FormControlPaint").field("kind", p.kind).field("focus_ring", p.focus_ring);
  return out;
}

// False flags are printed too, so the output has the same eight fields in the same order for each
// record.
std::string debug_form(const ElementTextPaint& p) {
  std::string out;
  DebugWriter(out, "ElementTextPaint")
      .field("text", p.text)
      .field("is_placeholder", p.is_placeholder)
      .field("is_password_mask", p.is_password_mask)
      .field("single_line", p.single_line)
      .field("selection_focus", p.selection_focus)
      .field("caret", p.caret)
      .field("selection", p.selection)
      .field("focus_ring", p.focus_ring);
  return out;
}

}  // namespace morva::web
