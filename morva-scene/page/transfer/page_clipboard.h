// The system clipboard for page scripts: `readText` and `writeText` on `__morva_clipboard_native`, which
// `navigator.clipboard` calls. Reading is a user's decision: only the top-level page of a focused window may read,
// and only within 5 s of a trusted user-input event dispatched to it; any other read answers NotAllowedError.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "morva-base/error.h"

namespace zog::text {
class Clipboard;
}

namespace morva::js {
class EngineRealm;
}

namespace morva::scene {

class PageInput;

// How long after a trusted user-input event a page may still read the clipboard.
inline constexpr std::chrono::seconds kClipboardReadGesture{5};

// Whether the page may read the clipboard now (see above).
[[nodiscard]] bool clipboard_read_allowed(const PageInput& page, bool top_level,
                                          std::chrono::steady_clock::time_point now);

// Puts the two natives on `__morva_clipboard_native` (made when missing). `read_allowed` is asked at every read.
// The natives answer JSON: {"text": ...} or {"ok": true}, else {"error": "<Name>: <message>"}.
[[nodiscard]] base::Result<void> install_clipboard_natives(js::EngineRealm& realm, zog::text::Clipboard& clipboard,
                                                           std::function<bool()> read_allowed);

}  // namespace morva::scene
