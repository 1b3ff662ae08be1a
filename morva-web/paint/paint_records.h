// The layout and paint records that live nodes carry. Layout and the form-control code fill them; painting,
// hit testing and frame painting read them as they stand and never recompute layout. The live document only
// stores them, creates them empty and drops them when a node leaves the live tree.
//
// Lengths are CSS pixels in document coordinates (the page's origin), before any sticky translation. Every
// record is replaced whole when it is written again; readers copy what they keep. Records compare by value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "morva-base/geometry.h"
#include "morva-css/computed_style.h"
#include "morva-web/dom/form_controls/picker_mode.h"
#include "morva-web/layout/fragment.h"
#include "morva-web/util/named_enum.h"

namespace morva::web {

using base::Rect;

struct ParagraphTextRunPaint {
  std::uint32_t node_id = 0;  // the text node the piece comes from
  std::size_t line_index = 0;
  PositionedTextFragment fragment;

  friend bool operator==(const ParagraphTextRunPaint&, const ParagraphTextRunPaint&) = default;
};

#define MORVA_WEB_PARAGRAPH_ATOMIC_KIND(X) X(Image)
MORVA_WEB_NAMED_ENUM(ParagraphAtomicKind, MORVA_WEB_PARAGRAPH_ATOMIC_KIND)

// An atomic inline box placed on a paragraph's line.
struct ParagraphAtomicPaint {
  std::uint32_t node_id = 0;
  std::size_t line_index = 0;
  Rect rect;
  ParagraphAtomicKind kind = ParagraphAtomicKind::Image;

  friend bool operator==(const ParagraphAtomicPaint&, const ParagraphAtomicPaint&) = default;
};

// A laid-out paragraph: its text pieces in line order and its atomic inline boxes.
struct ParagraphFlowPaint {
  Rect content_rect;
  std::size_t line_count = 0;
  std::vector<ParagraphTextRunPaint> text_runs;
  std::vector<ParagraphAtomicPaint> atomic_items;

  friend bool operator==(const ParagraphFlowPaint&, const ParagraphFlowPaint&) = default;
};

// The style a marker is painted with never changes once layout wrote it, and many items share one: it is held
// shared and immutable rather than copied into every marker and every paint item made from it.
using SharedComputedStyle = std::shared_ptr<const css::ComputedStyle>;

// Whether two shared styles hold equal records (both absent counts as equal).
[[nodiscard]] inline bool same_style(const SharedComputedStyle& a, const SharedComputedStyle& b) {
  if (a == b) return true;
  return a && b && *a == *b;
}

struct ListItemMarkerPaint {
  std::string text;
  Rect rect;  // where the marker is painted
  SharedComputedStyle style;

  friend bool operator==(const ListItemMarkerPaint& a, const ListItemMarkerPaint& b) {
    return a.text == b.text && a.rect == b.rect && same_style(a.style, b.style);
  }
};

// The painting area of a background gradient clipped to text; a text run that carries it paints its glyphs
// with that gradient instead of its colour.
struct TextGradientArea {
  std::uint32_t owner = 0;  // the element whose background gradient is clipped to text
  Rect rect;

  friend bool operator==(const TextGradientArea&, const TextGradientArea&) = default;
};

#define MORVA_WEB_REPLACED_FIT_MODE(X) X(Fill) X(Contain) X(Cover)
MORVA_WEB_NAMED_ENUM(ReplacedFitMode, MORVA_WEB_REPLACED_FIT_MODE)

// Where a replaced element (image, inline svg, canvas) paints. An empty `rect` paints nothing; without a clip
// the content paints unclipped.
struct ReplacedPaintGeometry {
  Rect rect;  // the rectangle the content is fitted into
  std::optional<Rect> clip_rect;
  ReplacedFitMode fit_mode = ReplacedFitMode::Fill;

  friend bool operator==(const ReplacedPaintGeometry&, const ReplacedPaintGeometry&) = default;
};

// ---- Form controls ----

struct FormControlFocusRingPaint {
  float width = 0.0f;
  float offset = 0.0f;

  friend bool operator==(const FormControlFocusRingPaint&, const FormControlFocusRingPaint&) = default;
};

using PointF = std::pair<float, float>;

// The tick of a checked checkbox: a polyline of three points and its stroke width.
struct CheckMarkCheck {
  std::array<PointF, 3> points{};
  float width = 0.0f;

  friend bool operator==(const CheckMarkCheck&, const CheckMarkCheck&) = default;
};

// The dot of a checked radio button.
struct CheckMarkDot {
  Rect rect;

  friend bool operator==(const CheckMarkDot&, const CheckMarkDot&) = default;
};

using CheckMark = std::variant<CheckMarkCheck, CheckMarkDot>;

struct CheckableControlPaint {
  Rect rect;
  bool checked = false;
  std::optional<CheckMark> mark;

  friend bool operator==(const CheckableControlPaint&, const CheckableControlPaint&) = default;
};

struct ColorControlPaint {
  std::string color;  // the colour value text
  Rect swatch_rect;
  Rect chevron_rect;

  friend bool operator==(const ColorControlPaint&, const ColorControlPaint&) = default;
};

struct DateTimePickerDayPaint {
  std::string value;
  std::string label;
  Rect rect;
  bool selected = false;
  bool outside_month = false;

  friend bool operator==(const DateTimePickerDayPaint&, const DateTimePickerDayPaint&) = default;
};

struct DateTimePickerMonthPaint {
  std::uint32_t value = 0;
  std::string label;
  Rect rect;
  bool selected = false;

  friend bool operator==(const DateTimePickerMonthPaint&, const DateTimePickerMonthPaint&) = default;
};

struct DateTimePickerYearPaint {
  std::int32_t value = 0;
  std::string label;
  Rect rect;
  bool selected = false;

  friend bool operator==(const DateTimePickerYearPaint&, const DateTimePickerYearPaint&) = default;
};

// The picker of a date or time control while it is open.
struct DateTimePickerPopupPaint {
  Rect rect;
  DateTimePickerMode mode = DateTimePickerMode::Days;
  std::int32_t view_year = 0;
  std::uint32_t view_month = 0;
  std::string title_label;
  Rect previous_rect;
  Rect next_rect;
  Rect title_rect;
  std::optional<Rect> today_rect;
  std::optional<Rect> clear_rect;
  std::vector<std::string> weekday_labels;
  std::vector<DateTimePickerDayPaint> days;
  std::vector<DateTimePickerMonthPaint> months;
  std::vector<DateTimePickerYearPaint> years;

  friend bool operator==(const DateTimePickerPopupPaint&, const DateTimePickerPopupPaint&) = default;
};

struct ClosedTextControlPaint {
  std::string value_label;
  std::optional<Rect> picker_indicator_rect;
  std::optional<DateTimePickerPopupPaint> popup;  // present while the picker is open

  friend bool operator==(const ClosedTextControlPaint&, const ClosedTextControlPaint&) = default;
};

struct FileControlPaint {
  std::string button_label;
  std::string filename_label;
  Rect button_rect;
  Rect filename_rect;

  friend bool operator==(const FileControlPaint&, const FileControlPaint&) = default;
};

// Progress bars and meters.
struct BarControlPaint {
  float value = 0.0f;
  float min = 0.0f;
  float max = 0.0f;
  Rect track_rect;
  Rect fill_rect;

  friend bool operator==(const BarControlPaint&, const BarControlPaint&) = default;
};

struct RangeControlPaint {
  float min = 0.0f;
  float max = 0.0f;
  float value = 0.0f;
  Rect track_rect;
  Rect filled_rect;
  Rect thumb_rect;

  friend bool operator==(const RangeControlPaint&, const RangeControlPaint&) = default;
};

struct SelectOptionPaint {
  std::size_t index = 0;
  std::string label;
  Rect rect;
  bool selected = false;
  bool highlighted = false;

  friend bool operator==(const SelectOptionPaint&, const SelectOptionPaint&) = default;
};

struct SelectPopupPaint {
  Rect rect;
  std::vector<SelectOptionPaint> options;

  friend bool operator==(const SelectPopupPaint&, const SelectPopupPaint&) = default;
};

struct SelectControlPaint {
  std::string label;
  Rect chevron_rect;
  std::optional<SelectPopupPaint> popup;  // present while the list is open
  std::optional<float> widest_option_label_width;

  friend bool operator==(const SelectControlPaint&, const SelectControlPaint&) = default;
};

// One alternative per control family. The order is fixed: a record belongs to a node only when its position
// plus 10 is the node's render kind (`form_control_paint_matches`).
struct FormControlPaintKind {
  enum class Family : std::uint8_t { Checkbox, Radio, Select, Range, Progress, Meter, File, DateTime, Color };
  struct Checkbox { CheckableControlPaint paint; friend bool operator==(const Checkbox&, const Checkbox&) = default; };
  struct Radio { CheckableControlPaint paint; friend bool operator==(const Radio&, const Radio&) = default; };
  struct Select { SelectControlPaint paint; friend bool operator==(const Select&, const Select&) = default; };
  struct Range { RangeControlPaint paint; friend bool operator==(const Range&, const Range&) = default; };
  struct Progress { BarControlPaint paint; friend bool operator==(const Progress&, const Progress&) = default; };
  struct Meter { BarControlPaint paint; friend bool operator==(const Meter&, const Meter&) = default; };
  struct File { FileControlPaint paint; friend bool operator==(const File&, const File&) = default; };
  struct DateTime {
    ClosedTextControlPaint paint;
    friend bool operator==(const DateTime&, const DateTime&) = default;
  };
  struct Color { ColorControlPaint paint; friend bool operator==(const Color&, const Color&) = default; };

  std::variant<Checkbox, Radio, Select, Range, Progress, Meter, File, DateTime, Color> value;

  [[nodiscard]] Family family() const { return static_cast<Family>(value.index()); }

  friend bool operator==(const FormControlPaintKind&, const FormControlPaintKind&) = default;
};

// The prepared paint of one form control.
struct FormControlPaint {
  FormControlPaintKind kind;
  std::optional<FormControlFocusRingPaint> focus_ring;

  friend bool operator==(const FormControlPaint&, const FormControlPaint&) = default;
};

struct FormControlCaretPaint {
  std::size_t offset = 0;  // position in the painted text

  friend bool operator==(const FormControlCaretPaint&, const FormControlCaretPaint&) = default;
};

struct FormControlSelectionPaint {
  std::size_t start = 0;
  std::size_t end = 0;

  friend bool operator==(const FormControlSelectionPaint&, const FormControlSelectionPaint&) = default;
};

// The text shown inside a button, a text input or a text area.
struct ElementTextPaint {
  std::string text;  // the value, the placeholder, or the mask
  bool is_placeholder = false;
  bool is_password_mask = false;
  bool single_line = false;
  std::optional<std::size_t> selection_focus;
  std::optional<FormControlCaretPaint> caret;
  std::optional<FormControlSelectionPaint> selection;
  std::optional<FormControlFocusRingPaint> focus_ring;

  friend bool operator==(const ElementTextPaint&, const ElementTextPaint&) = default;
};

// The render payload that layout chooses for a live node; painting reads it to choose which records a node
// carries. The numbers are fixed: each kind is its position in the list, from 0.
#define MORVA_WEB_RENDER_KIND(X)                                                                           \
  X(None) X(Box) X(FlexBox) X(Paragraph) X(TextRun) X(LinkRegion) X(Image) X(Button) X(TextInput) X(TextArea) \
  X(Checkbox) X(Radio) X(Select) X(Range) X(Progress) X(Meter) X(FileInput) X(DateTimeInput) X(ColorInput)    \
  X(List) X(ListItem) X(Table) X(TableRow) X(TableCell)
MORVA_WEB_NAMED_ENUM(RenderKind, MORVA_WEB_RENDER_KIND)
static_assert(static_cast<int>(RenderKind::Checkbox) == 10 && static_cast<int>(RenderKind::TableCell) == 23);

// The render kind a form-control record belongs to: its family's position plus 10.
[[nodiscard]] constexpr RenderKind render_kind_of(FormControlPaintKind::Family family) {
  return static_cast<RenderKind>(static_cast<int>(family) + 10);
}

// Whether a node of `kind` paints `paint`: painting skips a record whose family disagrees with the node.
[[nodiscard]] inline bool form_control_paint_matches(const FormControlPaint& paint, RenderKind kind) {
  return render_kind_of(paint.kind.family()) == kind;
}

}  // namespace morva::web
