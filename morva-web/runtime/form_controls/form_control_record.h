// The control record that form-control initialisation makes for an element when the document is built.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "morva-web/model/view_document/attribute_map.h"
#include "morva-web/model/view_document/element_tag.h"

namespace morva::web {

class ParsedNode;

struct InputControlRecord {
  std::optional<std::string> type;  // the "type" attribute as written
  std::optional<std::string> value;
  std::optional<std::string> name;
  std::optional<std::string> placeholder;
  bool checked = false;
  bool disabled = false;
  bool readonly = false;
  std::string label_text;  // the text of the label whose "for" names this input; empty until labels are linked

  friend bool operator==(const InputControlRecord&, const InputControlRecord&) = default;
};

struct TextareaControlRecord {
  std::optional<std::string> text;  // the element's initial content, none when empty
  std::optional<std::string> name;
  std::optional<std::string> placeholder;
  bool disabled = false;
  bool readonly = false;

  friend bool operator==(const TextareaControlRecord&, const TextareaControlRecord&) = default;
};

struct SelectControlRecord {
  std::optional<std::string> value;  // the value of the selected option; none without options
  std::optional<std::string> name;
  bool disabled = false;

  friend bool operator==(const SelectControlRecord&, const SelectControlRecord&) = default;
};

struct ButtonControlRecord {
  bool disabled = false;

  friend bool operator==(const ButtonControlRecord&, const ButtonControlRecord&) = default;
};

struct LabelControlRecord {
  std::string text;  // the label's direct text
  std::optional<std::string> for_;

  friend bool operator==(const LabelControlRecord&, const LabelControlRecord&) = default;
};

struct LinkControlRecord {
  std::optional<std::string> href;

  friend bool operator==(const LinkControlRecord&, const LinkControlRecord&) = default;
};

struct HeadingControlRecord {
  std::uint8_t level = 1;

  friend bool operator==(const HeadingControlRecord&, const HeadingControlRecord&) = default;
};

struct TitleControlRecord {
  friend bool operator==(const TitleControlRecord&, const TitleControlRecord&) = default;
};

// A meter or a progress bar, with its range attributes as written.
struct GaugeControlRecord {
  bool is_meter = false;
  std::optional<std::string> value;
  std::optional<std::string> min;
  std::optional<std::string> max;
  std::optional<std::string> low;
  std::optional<std::string> high;
  std::optional<std::string> optimum;

  friend bool operator==(const GaugeControlRecord&, const GaugeControlRecord&) = default;
};

using FormControlRecord =
    std::variant<InputControlRecord, TextareaControlRecord, SelectControlRecord, ButtonControlRecord,
                 LabelControlRecord, LinkControlRecord, HeadingControlRecord, TitleControlRecord, GaugeControlRecord>;

// The control record of an element, or none for elements that are not controls, labels, links, headings,
// titles, meters or progress bars.
[[nodiscard]] std::optional<FormControlRecord> init_form_control_state(const ElementTag& tag,
                                                                       const AttributeMap& attributes,
                                                                       ParsedNode element);

}  // namespace morva::web
