// The document reads that page scripts make through the DOM bridge (tree navigation, selector queries,
// markup out, style-sheet views), and the font-face reader that canvas text and web-font loading share.
// The ViewDocument operations themselves are declared with the document; this header holds their records.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-web/pipeline/stylesheet/at_rules.h"

namespace morva::web {

// What a script sees of a style or link element's sheet (the DOM bridge sends these keys as they stand).
struct StyleSheetMetadata {
  std::optional<std::string> href;
  std::string media;  // empty when none
  std::optional<std::string> title;
  std::string type_attr = "text/css";
  bool disabled = false;
  bool constructed = false;

  friend bool operator==(const StyleSheetMetadata&, const StyleSheetMetadata&) = default;
};

// The @font-face records of a CSS text, read with no media condition in force; its other rules are dropped.
[[nodiscard]] std::vector<FontFaceSpec> font_faces_from_css(std::string_view css);

}  // namespace morva::web
