/*
 * Makes the text that each not-built entry's body fails with.
 */
#include "morva-js/dom_shim/core/native_tables.h"

namespace morva::js {

std::string not_built_text(std::string_view name) {
  return "NotSupportedError: " + std::string(name) + " is not built yet";
}

}  // namespace morva::js
