#include "morva-web/paint/form_control_geometry.h"

#include <array>
#include <cmath>

#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

Rect box_of(const ViewDocument& document, const ViewNode& node) {
  const NodeGeometry& placed = geometry(document, node.node_id);
  return {placed.x, placed.y, placed.width, placed.height};
}

// The element data's value, else the "value" attribute.
std::optional<std::string_view> control_value(const ViewNode& node) {
  if (node.element_data && node.element_data->value) return *node.element_data->value;
  return node.attributes.get("value");
}

BarControlPaint bar(const ViewDocument& document, const ViewNode& node, bool meter) {
  const ElementData* data = node.element_data.get();
  float min = 0.0f;
  if (meter) {
    if (data != nullptr && data->min) {
      min = *data->min;
    } else {
      min = numeric_attribute(node, "min").value_or(0.0f);
    }
  }
  // A min that is not a number counts as absent, so the bounds stay ordered.
  if (std::isnan(min)) min = 0.0f;
  float max = 1.0f;
  if (data != nullptr && data->max) {
    max = *data->max;
  } else {
    max = numeric_attribute(node, "max").value_or(1.0f);
  }
  std::optional<float> parsed;
  if (const std::optional<std::string_view> value = control_value(node)) {
    parsed = parse_f32(trim_ascii_white_space(*value));
  }
  const float value = parsed.value_or(0.0f);
  const float effective_max = max < min ? min : max;
  const float clamped = (value < min || std::isnan(value)) ? min : std::fmin(value, effective_max);
  const float fraction = min < effective_max ? (clamped - min) / (effective_max - min) : 0.0f;
  const Rect box = box_of(document, node);
  return {clamped, min, effective_max, box, {box.x, box.y, fraction * box.width, box.height}};
}

}  // namespace

bool attribute_checked(const ViewNode& node) {
  // The element data carries the live checkedness; the "checked" attribute is only the default.
  if (node.element_data) return node.element_data->checked;
  return node.attributes.contains("checked");
}

std::optional<float> numeric_attribute(const ViewNode& node, std::string_view name) {
  const std::optional<std::string_view> text = node.attributes.get(name);
  if (!text) return std::nullopt;
  return parse_f32(*text);
}

void form_control_geometry(const ViewDocument& document, const NodePaint* current, const ViewNode& node,
                           RenderPayload& payload) {
  if (node.tag == TagKind::Meter || node.tag == TagKind::Progress) {
    const bool meter = node.tag == TagKind::Meter;
    const BarControlPaint paint = bar(document, node, meter);
    payload.render_kind = meter ? RenderKind::Meter : RenderKind::Progress;
    payload.form_control_paint = meter ? FormControlPaint{{FormControlPaintKind::Meter{paint}}, {}}
                                       : FormControlPaint{{FormControlPaintKind::Progress{paint}}, {}};
    return;
  }
  // Layout never knows a control's state: a control shows what its element says (its checkedness from
  // markup), and a text that only an earlier rebuild supplied (an edited value) stays shown through the
  // previous paint.
  FormControlState markup;
  markup.checked = attribute_checked(node);
  // A textarea's markup value is its content, which its element data does not hold.
  if (node.tag == TagKind::Textarea) {
    markup.single_line = false;
    markup.set_default_value(trim_white_space(document.text_content(node.node_id).value_or("")));
  }
  std::optional<ControlRecords> records = form_control_records(document, node, &markup, current);
  if (!records) return;
  payload.render_kind = records->render_kind;
  payload.form_control_paint = std::move(records->form_control_paint);
  payload.element_text_paint = std::move(records->element_text_paint);
}

}  // namespace morva::web
