// The module loader's hooks into an isolate (dynamic import, import.meta), set once when a realm is made.
#pragma once

#include <v8.h>

namespace morva::js {

void install_module_hooks(v8::Isolate* isolate);

}  // namespace morva::js
