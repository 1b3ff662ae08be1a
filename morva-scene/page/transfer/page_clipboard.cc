/*
 * Decides whether a page may read the clipboard and gives its scripts the two natives that reach
 * it. Installing them stores a caller's permission check, which a read runs before the clipboard
 * is touched; a write goes straight through. Refusals and clipboard errors come back as JSON text
 * in a normal return value, so the script side has to look for `error` itself.
 */
#include "morva-scene/page/transfer/page_clipboard.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

#include "morva-js/engine/v8/native.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-scene/page/input/page_input.h"
#include "zog-text/layout/text_layout.h"

namespace morva::scene {

namespace {

// Clipboard text may hold bytes that are not valid UTF-8. With the default handler `dump` would
// throw on them; `replace` writes U+FFFD in their place.
std::string answer(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

bool clipboard_read_allowed(const PageInput& page, bool top_level, std::chrono::steady_clock::time_point now) {
  if (!top_level || !page.window_focused || !page.last_user_input_dispatch) return false;
  // The first test refuses a `now` earlier than the input. The limit is inclusive: after input at
  // 10 s, a read at 15 s passes and one at 15.1 s does not.
  return now >= *page.last_user_input_dispatch && now - *page.last_user_input_dispatch <= kClipboardReadGesture;
}

base::Result<void> install_clipboard_natives(js::EngineRealm& realm, zog::text::Clipboard& clipboard,
                                             std::function<bool()> read_allowed) {
  MORVA_TRY(js::eval_script(realm,
                            "if (!globalThis.__morva_clipboard_native || typeof globalThis.__morva_clipboard_native "
                            "!== 'object') globalThis.__morva_clipboard_native = {};"));
  MORVA_TRY_ASSIGN(js::ScriptValue object, js::get_global(realm, "__morva_clipboard_native"));
  // The natives keep this bare pointer, so the clipboard must outlive the realm's use of them.
  zog::text::Clipboard* system = &clipboard;
  MORVA_TRY(js::set_function_property(
      realm, object, "readText",
      [system, allowed = std::move(read_allowed)](const js::NativeArgs&) -> base::Result<js::ScriptValue> {
        // An empty `read_allowed` refuses every read.
        if (!allowed || !allowed()) {
          return js::ScriptValue::string(
              answer({{"error", "NotAllowedError: reading the clipboard needs a recent user gesture"}}));
        }
        base::Result<std::string> text = system->read_text();
        if (!text) return js::ScriptValue::string(answer({{"error", text.error().message()}}));
        return js::ScriptValue::string(answer({{"text", *text}}));
      }));
  MORVA_TRY(js::set_function_property(realm, object, "writeText",
                                      [system](const js::NativeArgs& args) -> base::Result<js::ScriptValue> {
                                        const base::Result<void> written =
                                            system->write_text(js::native_arg_string(args, 0));
                                        if (!written) {
                                          return js::ScriptValue::string(
                                              answer({{"error", written.error().message()}}));
                                        }
                                        return js::ScriptValue::string(answer({{"ok", true}}));
                                      }));
  return {};
}

}  // namespace morva::scene
