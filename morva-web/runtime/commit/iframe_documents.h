// Static iframe documents: every iframe that is not served by a live frame gets a document of its own, built
// by the whole-document pipeline from its srcdoc or from what the window runner fetched for its src, at the
// size of its content box. Run after every whole-document layout, recursively, down to a fixed depth.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "morva-base/error.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/layout/text_measurer.h"
#include "morva-web/paint/paint_table.h"

namespace morva::web {

// The fetched document of one nested iframe: its HTML and its style sheets (a link's href to CSS text).
struct FrameRecord {
  std::string html;
  std::unordered_map<std::string, std::string> stylesheets;

  friend bool operator==(const FrameRecord&, const FrameRecord&) = default;
};

// Nested iframes' documents by the iframe's src value, exactly as written in the markup.
using FrameMap = std::unordered_map<std::string, FrameRecord>;

// Builds (or drops) the static document of every live iframe that is not live-served, in ascending id order.
// At `depth` 3 none is built. An iframe's HTML is its srcdoc, else its fetched HTML (the first whose trimmed
// text is not empty); its viewport is its content box, and an empty one gets no document. The documents of
// iframes nested in it are filled from its fetched frame map. Malformed fetched sheets or frames cost only
// their own data, with one line on standard error. A built document's paint records go to its iframe's row
// of `paint`.
void resolve_iframe_documents(ViewDocument& document, PaintTable& paint, const TextMeasurer& measurer,
                              std::uint32_t depth);
// The same for the listed iframes only (ids that are not live iframes are passed over), in the order given.
void resolve_iframe_documents_of(ViewDocument& document, PaintTable& paint, std::span<const NodeId> iframes,
                                 const TextMeasurer& measurer, std::uint32_t depth);

// The frame map an iframe node was given; empty when it has none or when it is malformed (then with the line).
[[nodiscard]] FrameMap read_resolved_frames(const ViewNode& node);

// The live iframes of `document` that `frames` fills, in ascending id order: those with attributes, neither a
// srcdoc nor fetched HTML whose trimmed text is not empty, and a src that is a key of `frames` byte for byte.
[[nodiscard]] std::vector<NodeId> nested_iframes_needing_frames(const ViewDocument& document, const FrameMap& frames);

// The readers and writers of the fetched JSON texts. Readers take exactly one JSON object, white space around
// it; a record's key given twice, a record without "html" or a value of the wrong type fails the whole text.
// Writers write compact JSON, entries in the map's order.
[[nodiscard]] base::Result<std::unordered_map<std::string, std::string>> read_stylesheet_texts(std::string_view json);
[[nodiscard]] base::Result<FrameMap> read_frame_map(std::string_view json);
[[nodiscard]] std::string write_stylesheet_texts(const std::unordered_map<std::string, std::string>& sheets);
[[nodiscard]] std::string write_frame_map(const FrameMap& frames);

}  // namespace morva::web
