#include "morva-scene/page/runtime/frame_access.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

#include "morva-js/engine/v8/native.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-scene/page/runtime/construction_scripts.h"
#include "morva-scene/page/runtime/page_runtime.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {

namespace {

using nlohmann::json;

std::string text_of(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string error_answer(std::string_view name, std::string_view message) {
  return text_of({{"kind", "error"}, {"name", name}, {"message", message}});
}

// Evaluates `script` in the child page; the script's value is the answer. A throwing script answers "Error".
std::string run_in_child(WebPageRuntime& child, const std::string& script) {
  base::Result<std::string> answer = js::eval_to_string(child.engine, script);
  if (!answer) return error_answer("Error", answer.error().one_line());
  return *answer;
}

// Whether a message for `target_origin` may reach the frame: "*" always, "/" a same-origin frame, else a frame
// whose own (tuple) origin it names (HTML, "window.postMessage").
bool message_admitted(std::string_view target_origin, const FrameRuntime& frame) {
  if (target_origin == "*") return true;
  if (target_origin == "/") return frame.same_origin;
  return frame.frame_origin != "null" && target_origin == frame.frame_origin;
}

// A "message" event at the child's window in a task of its own, from the embedder and with no source window.
std::string message_delivery_script(const json& request, const std::string& embedder_origin) {
  const auto data = request.find("data");
  const std::string data_text = data == request.end() ? std::string("undefined") : text_of(*data);
  return "(function(){var d=" + data_text + ";var o=" + text_of(embedder_origin) +
         ";setTimeout(function(){var e=new Event('message');"
         "Object.defineProperty(e,'data',{value:d,enumerable:true,configurable:true});"
         "Object.defineProperty(e,'origin',{value:o,enumerable:true,configurable:true});"
         "Object.defineProperty(e,'source',{value:null,enumerable:true,configurable:true});"
         "window.dispatchEvent(e);},0);return '{\"kind\":\"undefined\"}';})()";
}

}  // namespace

std::string answer_iframe_access(const FrameAccessRegistry& registry, const std::string& node_id,
                                 std::string_view request_text) {
  // The record is found and the registry let go before the child's script runs, so that a page asking about
  // its frames from inside an answer finds the registry free.
  FrameRuntime* frame = nullptr;
  std::string embedder_origin;
  if (!registry.is_mutably_borrowed()) {
    const auto source = registry.borrow();
    const std::optional<web::NodeId> id = web::parse_u32(node_id);
    if (source->frames != nullptr && id) {
      for (FrameRuntime& candidate : *source->frames) {
        if (!candidate.gone && candidate.frame_id == *id) frame = &candidate;
      }
    }
    embedder_origin = source->embedder_origin;
  }
  if (frame == nullptr) return error_answer("InvalidStateError", "iframe browsing context is unavailable");
  json request;
  try {
    request = json::parse(request_text);
  } catch (const json::exception& error) {
    return error_answer("TypeError", std::string("invalid request: ") + error.what());
  }
  const std::string op = request.is_object() && request.contains("op") && request["op"].is_string()
                             ? request["op"].get<std::string>()
                             : std::string();
  if (op == "meta") {
    return text_of({{"kind", "meta"}, {"generation", frame->registration}, {"sameOrigin", frame->same_origin}});
  }
  // A stand-in runtime runs no scripts: it has no browsing context to reach.
  auto* child = dynamic_cast<WebPageRuntime*>(frame->runtime.get());
  if (child == nullptr) return error_answer("InvalidStateError", "iframe browsing context was retired");
  if (op == "postMessage") {
    const auto target = request.find("targetOrigin");
    const std::string target_origin =
        target != request.end() && target->is_string() ? target->get<std::string>() : std::string("/");
    if (!message_admitted(target_origin, *frame)) return text_of({{"kind", "value"}, {"value", nullptr}});
    return run_in_child(*child, message_delivery_script(request, embedder_origin));
  }
  if (!frame->same_origin) return error_answer("SecurityError", "cross-origin frame access is denied");
  return run_in_child(*child, "__morvaDispatchIframeRemote(" + text_of(std::string(request_text)) + ")");
}

base::Result<void> install_iframe_access(js::EngineRealm& realm, const FrameAccessRegistry& registry) {
  MORVA_TRY(js::register_global_fn(realm, "__morva_iframe_access",
                                   [registry](const js::NativeArgs& args) -> base::Result<js::ScriptValue> {
                                     return js::ScriptValue::string(answer_iframe_access(
                                         registry, js::native_arg_string(args, 0), js::native_arg_string(args, 1)));
                                   }));
  MORVA_TRY(js::eval_builtin_script(realm, "morva:iframe-access", kIframeAccessScript));
  return {};
}

}  // namespace morva::scene
