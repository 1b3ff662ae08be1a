// The borrows the DOM natives take of the page's documents, each for one call.
#pragma once

#include <optional>

#include "morva-base/shared_cell.h"
#include "morva-web/dom/view_document.h"

namespace morva::js {

using DocumentRef = base::SharedCell<web::ViewDocument>::Ref;

// A shared borrow of the document, when the native holds it.
[[nodiscard]] inline std::optional<DocumentRef> borrow_document(
    const std::optional<base::SharedCell<web::ViewDocument>>& document) {
  std::optional<DocumentRef> borrowed;
  if (document) borrowed.emplace(document->borrow());
  return borrowed;
}

[[nodiscard]] inline const web::ViewDocument* document_of(const std::optional<DocumentRef>& borrowed) {
  return borrowed ? &**borrowed : nullptr;
}

}  // namespace morva::js
