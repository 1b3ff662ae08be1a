/*
 * Rebuilds a JSON tree depth first, so that objects at every level, also inside arrays, hold one
 * entry per key.
 */
#include "morva-ir/json_text.h"

namespace morva::ir {

Json fold_repeated_keys(const Json& value) {
  if (value.is_object()) {
    Json out = Json::object();
    // Assigning through the key overwrites an earlier entry: {"a":1,"a":2} becomes {"a":2}.
    for (const auto& [k, v] : value.items()) out[k] = fold_repeated_keys(v);
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& v : value) out.push_back(fold_repeated_keys(v));
    return out;
  }
  return value;
}

}  // namespace morva::ir
