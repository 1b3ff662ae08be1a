// The page's `localStorage` and `sessionStorage`: plain script objects whose methods are natives over one storage
// area each (storage_area.h). The methods change the area at once; the page database is read when the area is
// made and written when a runtime is released, never by them.
//
// Keys and values are held as WTF-8 (morva-base/wtf8.h), so a string with lone surrogates comes back unchanged.
// getItem (key) answers the value or null; setItem (key, value) stores both texts as given (a missing argument
// reads "undefined") and throws the DOMException "QuotaExceededError" when the area would pass its quota;
// removeItem and clear; key (index) answers the key at that place of the byte order (NaN and negative indexes
// read 0) or null; `length` is an accessor over the global native "__morva_storage_<name>_length".
#pragma once

#include <string_view>

#include "morva-base/error.h"
#include "morva-js/dom_shim/storage/storage_area.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

// Installs the object as the global `name` over `area`. The first engine step that fails ends it with its error
// text.
[[nodiscard]] base::Result<void> install_storage_object(EngineRealm& realm, std::string_view name,
                                                        const StorageAreaHandle& area);

}  // namespace morva::js
