#include "morva-scene/page/tick/native_menus.h"

#include "morva-base/json/codec.h"
#include "morva-base/json/text.h"
#include <spdlog/logger.h>

#include "morva-base/log.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-scene/page/runtime/web_page_runtime.h"

namespace morva::scene {
namespace {

std::string answer_text(const base::Result<void>& done) {
  using base::json::Json;
  return base::json::to_text(done ? Json{{"ok", true}} : Json{{"error", done.error().one_line()}});
}

base::Result<void> install(const std::shared_ptr<NativeMenuHost>& host, js::EngineRealm& realm) {
  MORVA_TRY(js::eval_script(realm, "globalThis.__morva_menus_native = globalThis.__morva_menus_native || {};",
                            "morva:native-menus"));
  MORVA_TRY_ASSIGN(js::ScriptValue object, js::get_global(realm, "__morva_menus_native"));
  MORVA_TRY(js::set_function_property(realm, object, "menusSet", [host](const js::NativeArgs& args) {
    return base::Result<js::ScriptValue>(js::ScriptValue::string(answer_text(host->set_menus(js::native_arg_string(args, 0)))));
  }));
  MORVA_TRY(js::set_function_property(realm, object, "menusClear", [host](const js::NativeArgs&) {
    return base::Result<js::ScriptValue>(js::ScriptValue::string(answer_text(host->clear_menus())));
  }));
  return {};
}

}  // namespace

void install_native_menus_host(const std::shared_ptr<NativeMenuHost>& host, WebPageRuntime& runtime) {
  if (!host) return;
  if (base::Result<void> done = install(host, runtime.engine.realm()); !done) {
    base::logger("morva_scene::ir_renderer::runner::native_menus_glue")
        .warn("failed to install native menu host: {}", done.error().one_line());
  }
}

}  // namespace morva::scene
