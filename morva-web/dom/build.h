// Building the live document from a page's HTML text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "morva-base/url.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/html/parsed_html.h"

namespace morva::web {

// The sources of a page's external scripts and style sheets, fetched before the document is built.
class FetchedTexts {
 public:
  // Script sources keyed by the element's "src" as written in the markup, or by that src resolved to an
  // absolute URL (the page loader's key).
  std::unordered_map<std::string, std::string> scripts;
  // Sheet sources keyed by the link element's "href" as written.
  std::unordered_map<std::string, std::string> sheets;

  // The source for a script element's src: the entry for the src as written, else the entry for the src
  // resolved against each of `bases` in turn. Null when there is none.
  [[nodiscard]] const std::string* script_text(std::string_view src, std::span<const base::Url> bases) const;
  [[nodiscard]] const std::string* sheet_text(std::string_view href) const;
};

// A built document and the form-control states seeded while it was built.
struct BuiltDocument {
  ViewDocument document;
  FormControlStates form_controls;
};

// Parses `html` as a complete document and builds its live document: nodes in document order with ids from
// 0, element data, bodies, form-control states, and labels linked to their controls. `document_url` is the
// page's own URL, used (with the document's first base element) to find script sources keyed by resolved URL.
[[nodiscard]] BuiltDocument build_view_document(std::string_view html, const FetchedTexts& fetched,
                                                const base::Url* document_url = nullptr);
// The same from a page parsed already.
[[nodiscard]] BuiltDocument build_view_document(const ParsedHtml& parsed, const FetchedTexts& fetched,
                                                const base::Url* document_url = nullptr);

// Labels to controls: each label's trimmed text (the first label met for a "for" value, in document order)
// becomes the label of the input that the "for" value names, unless that input already has one.
void link_labels_to_controls(const ViewDocument& document, FormControlStates& form_controls);

// SVG markup with the SVG namespace declared on every "<svg" when the markup declares none ("xmlns=").
[[nodiscard]] std::string ensure_svg_namespace(std::string markup);

}  // namespace morva::web
