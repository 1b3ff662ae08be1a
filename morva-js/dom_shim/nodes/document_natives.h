// The document natives and the document object: sixteen `__morva_doc_*` globals for document-wide queries, node
// creation, the well-known elements and the title, the cookie and `CSS.supports` natives, then three scripts
// over them: the `document` object, the page-visibility switch (`__morva_changePageVisibility`) and
// `elementFromPoint` / `elementsFromPoint`. The scripts turn ids into element objects through the prelude's
// `__morva_dom`.
#pragma once

#include <memory>
#include <optional>

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-js/dom_shim/core/native_tables.h"

namespace morva::web {
class RuntimeMutationLayer;
class ViewDocument;
}  // namespace morva::web

namespace morva::js {

class DocumentCookies;
struct PageDomState;

struct DocumentHandles {
  enum : HandleMask {
    kPageState = 1u << 0,
    kDocument = 1u << 1,
    kMutationLayer = 1u << 2,
    kCookies = 1u << 3,
  };

  std::optional<base::SharedCell<PageDomState>> page_state;
  std::optional<base::SharedCell<web::ViewDocument>> document;
  std::optional<base::SharedCell<web::RuntimeMutationLayer>> mutation_layer;
  // Null for a document that may not have cookies (an opaque origin).
  std::shared_ptr<DocumentCookies> cookies;

  [[nodiscard]] DocumentHandles only(HandleMask mask) const;
};

// The sixteen document natives in registration order (document_tree_natives.h), then
// `__morva_doc_getCookie` and `__morva_doc_setCookie` over the document's cookies (the empty text and no write
// without them; a line with HttpOnly is refused), `__morva_css_supports` (text, value, argument count) over
// the property registry, `__morva_doc_getDoctype` (the markup's doctype as [name, publicId, systemId], null
// for none) and `__morva_doc_getReadyState` over the page's ready state.
[[nodiscard]] BridgeTable<DocumentHandles> document_native_table();

// Registers the natives and the direct id queries (document_id_queries.h), then evaluates the document object,
// page-visibility and hit-test scripts; the first failure (a registration's text, or a script's exception) ends
// it.
[[nodiscard]] base::Result<void> register_document_natives(EngineRealm& realm, const DocumentHandles& handles,
                                                           const BridgeTable<DocumentHandles>& table);

}  // namespace morva::js
