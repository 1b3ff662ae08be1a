/*
 * Declares the names of the CSSOM natives with the handles each one needs, joins them to bodies
 * written elsewhere, and registers the result in a realm. The table is built first and passed to
 * registration, which ends by running the script that uses the natives.
 */
#include "morva-js/dom_shim/style/cssom_natives.h"

#include "morva-js/dom_shim/style/cssom_rule_natives.h"
#include "morva-js/dom_shim/style/cssom_scripts.h"
#include "morva-js/dom_shim/style/cssom_sheet_natives.h"

namespace morva::js {

namespace {

using H = CssomHandles;

// The installers look entries up by these names, so a renamed row must be renamed there too.
constexpr NativeEntry kEntries[] = {
    {"__morva_cssom_styleSheetNodeIds", H::kDocument},
    {"__morva_cssom_adoptedStyleSheetNodeIds", H::kDocument},
    {"__morva_cssom_sheetMetadataJson", H::kDocument},
    {"__morva_cssom_setDisabled", H::kMutationLayer},
    {"__morva_cssom_createConstructedSheet", H::kMutationLayer},
    {"__morva_cssom_replaceSync", H::kMutationLayer},
    {"__morva_cssom_setAdoptedStyleSheets", H::kMutationLayer},
    {"__morva_cssom_setLinkSheet", H::kMutationLayer},
    {"__morva_cssom_setRuleStyleText", H::kMutationLayer},
    {"__morva_cssom_setRuleProperty", H::kMutationLayer},
    {"__morva_cssom_removeRuleProperty", H::kMutationLayer},
    {"__morva_cssom_ruleCount", H::kDocument},
    {"__morva_cssom_ruleText", H::kDocument},
    {"__morva_cssom_ruleJson", H::kDocument},
    {"__morva_cssom_cssText", H::kDocument},
    {"__morva_cssom_insertRule", H::kMutationLayer},
    {"__morva_cssom_deleteRule", H::kMutationLayer},
};
static_assert(std::size(kEntries) == 17);

}  // namespace

CssomHandles CssomHandles::only(HandleMask mask) const {
  CssomHandles held;
  if ((mask & kDocument) != 0) held.document = document;
  // One bit grants two handles, since an edit must also reach the layout state. A handle the mask
  // leaves out stays empty.
  if ((mask & kMutationLayer) != 0) {
    held.mutation_layer = mutation_layer;
    held.layout_read = layout_read;
  }
  return held;
}

BridgeTable<CssomHandles> cssom_native_table() {
  // The entries must exist before the installers run: they only fill in bodies.
  BridgeTable<CssomHandles> table = not_built_table<H>(kEntries);
  install_cssom_sheet_bodies(table);
  install_cssom_rule_bodies(table);
  return table;
}

base::Result<void> register_cssom_natives(EngineRealm& realm, const CssomHandles& handles,
                                          const BridgeTable<CssomHandles>& table) {
  // A failed registration returns here, before the script runs.
  MORVA_TRY(register_global_natives(realm, table, handles));
  MORVA_TRY(eval_builtin_script(realm, "morva:cssom-half", kCssomHalfScript));
  return {};
}

}  // namespace morva::js
