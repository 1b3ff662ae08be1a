// What the document natives and the document object's direct id queries share: the element an id names for
// script, the stamp of what such answers depend on, and which selectors are one id alone. V8-free.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "morva-js/dom_shim/nodes/document_natives.h"

namespace morva::web {
class ViewDocument;
}  // namespace morva::web

namespace morva::js {

struct IdAnswer {
  std::optional<std::uint32_t> node;
  // Found by a walk of the tree (the value has several holders): an answer that may change with the tree order,
  // which the id index does not follow.
  bool walked = false;
};

// The element script finds by the id `value`: none for the empty id, an id nobody holds, or one the page's id
// filter hides; the id index's answer when one element holds the value, else the first holder in tree order.
[[nodiscard]] IdAnswer element_with_id(const DocumentHandles& h, const web::ViewDocument& doc,
                                       const std::string& value);

// The stamp of what the id answers depend on (the document's id index and the page's id filter): it changes
// whenever either does. -1, keep nothing, without a document or a page state.
[[nodiscard]] std::int64_t id_lookup_stamp_of(const DocumentHandles& h);

// The id a selector begins with ("#a .b" begins with "a"): the name after "#" up to the first character that
// cannot be part of it; nothing when the selector does not begin with an id.
[[nodiscard]] std::optional<std::string_view> leading_id(std::string_view selector);

// The id when the selector is that one id alone and needs no parse (it cannot start with a digit or "-"): its
// answer is the id index's.
[[nodiscard]] std::optional<std::string_view> plain_id_selector(std::string_view selector);

}  // namespace morva::js
