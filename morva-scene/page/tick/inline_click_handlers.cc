#include "morva-scene/page/tick/inline_click_handlers.h"

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <variant>

#include "morva-base/json/json.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-scene/page/runtime/web_page_runtime.h"

namespace morva::scene {

namespace {

spdlog::logger& handlers_log() { return base::logger("morva_scene::web_page_runtime::script_modules"); }

std::string js_string(std::string_view text) { return base::json::to_text(base::json::Json(std::string(text))); }

bool identifier_start(char c) { return base::is_ascii_alpha(c) || c == '_' || c == '$'; }
bool identifier_part(char c) { return identifier_start(c) || base::is_ascii_digit(c); }

bool is_dotted_identifier_path(std::string_view text) {
  bool expect_start = true;
  for (const char c : text) {
    if (expect_start) {
      if (!identifier_start(c)) return false;
      expect_start = false;
    } else if (c == '.') {
      expect_start = true;
    } else if (!identifier_part(c)) {
      return false;
    }
  }
  return !text.empty() && !expect_start;
}

std::optional<std::string> text_attr(const ir::IrViewNode& node, const std::string& name) {
  const auto found = node.attrs.find(name);
  if (found == node.attrs.end()) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&found->second)) return *text;
  return std::nullopt;
}

void install_data_onclick(WebPageRuntime& runtime, const ir::IrViewNode& node) {
  if (!node.on_click_intent || !node.on_click_intent->starts_with("js:")) return;
  const std::string_view expression = std::string_view(*node.on_click_intent).substr(3);
  std::optional<std::string> element_id = text_attr(node, "html_id");
  if (!element_id) element_id = node.node_id;
  const std::optional<std::string_view> function = data_onclick_function(*node.on_click_intent);
  if (!function) {
    handlers_log().warn("failed to setup data_onclick handler node_id={} onclick={} error={}", node.id, expression,
                        "the handler is not a function name");
    return;
  }
  // The function is looked up at each click: the package's scripts that define it may run after the handlers
  // are installed (they are staged for the first tick). A view's page has no document to find the id in: the
  // element is then the view node's own, where its clicks are dispatched.
  const std::string name(*function);
  const std::string snippet =
      "(function(){var el=" + (element_id ? "document.getElementById(" + js_string(*element_id) + ")" : "null") +
      ";var D=globalThis.__morva_dom;if(!el&&D&&typeof D.getOrCreateElement==='function')el=D.getOrCreateElement(" +
      js_string(node.id) + ");if(el){el.addEventListener('click',function(e){var f;try{f=" + name +
      ";}catch(_){}if(typeof f==='function')" + name + "(e);});}})()";
  if (base::Result<void> installed = js::try_eval(runtime.engine, snippet); !installed) {
    handlers_log().warn("failed to setup data_onclick handler node_id={} onclick={} error={}", node.id, expression,
                        installed.error().one_line());
  }
}

}  // namespace

std::optional<std::string_view> data_onclick_function(std::string_view data_onclick) {
  if (!data_onclick.starts_with("js:")) return std::nullopt;
  const std::string_view expression = data_onclick.substr(3);
  if (!is_dotted_identifier_path(expression)) return std::nullopt;
  return expression;
}

void install_inline_onclick_handlers(WebPageRuntime& runtime, std::span<const ir::IrViewNode> nodes) {
  for (const ir::IrViewNode& node : nodes) {
    install_data_onclick(runtime, node);
    if (const std::optional<std::string> source = text_attr(node, "html_onclick")) {
      handlers_log().debug("registering inline onclick view_node={} html_tag={} expr={}", node.id,
                           text_attr(node, "html_tag").value_or(""), *source);
      runtime.compile_onclick_handler(node.id, *source);
      // A view's page has no document whose input consults the compiled listeners: the handler also listens on
      // the view node's own element, where the view's clicks are dispatched.
      const std::string attach =
          "(function(){var D=globalThis.__morva_dom;if(!D)return;var h=D.__pending_onclick;D.__pending_onclick=null;"
          "if(typeof h!=='function'||typeof D.getOrCreateElement!=='function')return;var el=D.getOrCreateElement(" +
          js_string(node.id) + ");if(el)el.addEventListener('click',h);})()";
      if (base::Result<void> attached = js::try_eval(runtime.engine, attach); !attached) {
        handlers_log().warn("failed to attach onclick handler view_node_id={} error={}", node.id,
                            attached.error().one_line());
      }
    }
  }
}

void WebPageRuntime::compile_onclick_handler(const std::string& target_key, const std::string& source) {
  // The source is the body of a function of `event`, as HTML compiles an event handler attribute; it is never
  // spliced into script text.
  const std::string compile =
      "(function(){var inner=new Function('event'," + js_string(source) +
      ");var handler=function(event){var result=inner.call(this,event);"
      "if(result===false&&event&&typeof event.preventDefault==='function')event.preventDefault();return result;};"
      "if(!globalThis.__morva_dom)globalThis.__morva_dom={};globalThis.__morva_dom.__pending_onclick=handler;})()";
  if (base::Result<void> compiled = js::try_eval(engine, compile); !compiled) {
    handlers_log().warn("failed to compile onclick handler view_node_id={} onclick={} error={}", target_key, source,
                        compiled.error().one_line());
    return;
  }
  base::Result<js::ScriptValue> handler = js::eval_script(engine.realm(), "globalThis.__morva_dom.__pending_onclick");
  if (!handler) {
    handlers_log().warn("failed to extract onclick handler view_node_id={} error={}", target_key,
                        handler.error().one_line());
    return;
  }
  if (handler->kind() != js::ScriptValueKind::Function) {
    handlers_log().warn("onclick handler is not callable view_node_id={}", target_key);
    return;
  }
  auto tables = listeners.borrow_mut();
  const std::uint64_t listener = tables->functions.id_for(engine.realm(), std::move(*handler));
  tables->elements.add(target_key, "click", listener, false);
  handlers_log().debug("registered inline onclick handler view_node_id={}", target_key);
}

}  // namespace morva::scene
