// The CSSOM natives and the CSSOM half: sixteen `__morva_cssom_*` globals that read and edit the sheets the
// live document keeps for its style and link elements and for constructed sheets (sheet ids are node id texts,
// rule paths indices joined by "/"), then the script that builds the style-sheet objects over them.
#pragma once

#include <optional>

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-js/dom_shim/core/native_tables.h"

namespace morva::web {
class RuntimeMutationLayer;
class ViewDocument;
}  // namespace morva::web

namespace morva::js {

struct CssomHandles {
  enum : HandleMask {
    kDocument = 1u << 0,
    kMutationLayer = 1u << 1,
  };

  std::optional<base::SharedCell<web::ViewDocument>> document;
  std::optional<base::SharedCell<web::RuntimeMutationLayer>> mutation_layer;
  // Held with the mutation layer: an edited sheet makes the next layout read flush.
  std::optional<base::SharedCell<LayoutReadState>> layout_read;

  [[nodiscard]] CssomHandles only(HandleMask mask) const;
};

// The sixteen natives in registration order; the readers hold the document, the editors the mutation layer
// (cssom_sheet_natives.h, cssom_rule_natives.h).
[[nodiscard]] BridgeTable<CssomHandles> cssom_native_table();

// Registers the natives, then evaluates the CSSOM half.
[[nodiscard]] base::Result<void> register_cssom_natives(EngineRealm& realm, const CssomHandles& handles,
                                                        const BridgeTable<CssomHandles>& table);

}  // namespace morva::js
