// The CSSOM's rule natives: `__morva_cssom_ruleCount`, `__morva_cssom_ruleText`, `__morva_cssom_ruleJson`,
// `__morva_cssom_insertRule`, `__morva_cssom_deleteRule`, `__morva_cssom_setRuleProperty`,
// `__morva_cssom_removeRuleProperty` and `__morva_cssom_setRuleStyleText`.
//
// A rule is named by its sheet's id and a path of indices joined by "/" ("1/0": the first rule inside the
// second); the empty path names the sheet's own list. Scripts see the rules stylesheet_rules.h lists (style,
// grouping, keyframes, font-face, layer statement, import and namespace rules): the sheet's other at-rules
// (@property, @container, unknown ones) are kept through every write-back, in place, and indices count the
// visible rules (a wrapper's rules at the wrapper's own level). Inside a keyframes rule an insertion is a
// keyframe; inside a grouping rule @import and @namespace are refused.
// - Reads never fail: 0 or null for no document, a bad id or path, a disabled sheet or an index out of range.
// - Writes edit the sheet's rule list and write the sheet text back from it ("Invalid stylesheet rule path <p>",
//   "... requires host DOM runtime", "Invalid stylesheet node id <t>", then the edit's own failure texts), then
//   record the sheet change. Declarations are split as the style sheet parser does, so a ";" inside a string
//   or a url() (a data URL's ";base64,") stays part of its value.
#pragma once

#include "morva-js/dom_shim/style/cssom_natives.h"

namespace morva::js {

void install_cssom_rule_bodies(BridgeTable<CssomHandles>& table);

}  // namespace morva::js
