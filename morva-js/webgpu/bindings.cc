/*
 * Bridges calls from page script to the functions under `webgpu/state`, which do the WebGPU work
 * on one shared `WebGpuHost`. Registration walks `kNativeNames`, asks `native_body` for the code
 * behind each name and wraps it in a closure that holds the host cell, so the table decides names
 * and order while the chain of name tests decides behaviour. A body that needs both arguments and
 * host reads the arguments into locals first, then borrows the host for a single call and converts
 * its result to a script value. Only the adapter request and the mapped-range read can return an
 * error Result; the other bodies put their outcome in the value they answer.
 */
#include "morva-js/webgpu/bindings.h"

#include <array>
#include <functional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "morva-js/engine/v8/native.h"
#include "morva-js/webgpu/state/asynchronous.h"
#include "morva-js/webgpu/state/bind.h"
#include "morva-js/webgpu/state/buffers.h"
#include "morva-js/webgpu/state/canvas.h"
#include "morva-js/webgpu/state/commands.h"
#include "morva-js/webgpu/state/devices.h"
#include "morva-js/webgpu/state/pipeline.h"
#include "morva-js/webgpu/state/samplers.h"
#include "morva-js/webgpu/state/shaders.h"
#include "morva-js/webgpu/state/textures.h"
#include "morva-webgpu/name_tables.h"

namespace morva::js {

using base::json::Json;

namespace {

// The order here is the registration order; the order of the tests in `native_body` has no effect
// on it. The size is part of the type: one name too many does not compile, but one too few leaves
// an empty name at the end, which would be registered like the rest. Change the 36 together with
// the list.
constexpr std::array<std::string_view, 36> kNativeNames = {
    "__morva_wgpu_featureName",         "__morva_wgpu_canvasFormat",         "__morva_wgpu_canvas",
    "__morva_wgpu_isDeviceLost",        "__morva_wgpu_teardown",             "__morva_wgpu_releaseView",
    "__morva_wgpu_preferredFormat",     "__morva_wgpu_requestAdapter",       "__morva_wgpu_adapterInfo",
    "__morva_wgpu_adapterFeatures",     "__morva_wgpu_adapterLimits",        "__morva_wgpu_adapterIsFallback",
    "__morva_wgpu_requestDevice",       "__morva_wgpu_setLabel",             "__morva_wgpu_destroyDevice",
    "__morva_wgpu_createBuffer",        "__morva_wgpu_destroyBuffer",        "__morva_wgpu_writeBuffer",
    "__morva_wgpu_mapAsync",            "__morva_wgpu_mappedRange",          "__morva_wgpu_writeMappedRange",
    "__morva_wgpu_unmapBuffer",         "__morva_wgpu_createTexture",        "__morva_wgpu_destroyTexture",
    "__morva_wgpu_createTextureView",   "__morva_wgpu_createSampler",        "__morva_wgpu_writeTexture",
    "__morva_wgpu_createShaderModule",  "__morva_wgpu_createBindGroupLayout", "__morva_wgpu_createPipelineLayout",
    "__morva_wgpu_createBindGroup",     "__morva_wgpu_createRenderPipeline", "__morva_wgpu_createComputePipeline",
    "__morva_wgpu_hasPending",          "__morva_wgpu_poll",                 "__morva_wgpu_command",
};

using Host = base::SharedCell<WebGpuHost>;
using Body = std::function<base::Result<ScriptValue>(const Host&, const NativeArgs&)>;

// Tokens fall back to -1 when the argument gives no number, while the offsets, sizes and modes
// below fall back to 0. The conversion from a script number to a token is left to
// `token_from_number`, so all bodies treat odd numbers alike.
GpuToken arg_token(const NativeArgs& args, std::size_t index) {
  return token_from_number(native_arg_f64(args, index, -1));
}

// The ranges a mapping handed out come after the buffer's token when it ends: detached, so they read as empty.
void detach_ranges(const NativeArgs& args) {
  // Index 0 is the buffer's token, so the ranges start at 1: a call with (token, a, b) detaches a
  // and b, and a call with the token alone detaches nothing. Each result is dropped on purpose, so
  // an argument that cannot be detached does not stop the ones after it or the unmap or destroy
  // that follows.
  for (std::size_t index = 1; index < args.count(); ++index) (void)native_detach_array_buffer(args, index);
}

// Script gets the text of the JSON, not an object, so the caller on the page has to parse it.
ScriptValue json_answer(const Json& value) { return ScriptValue::string(base::json::to_text(value)); }

// The natives this build has, by name; every other name answers that it is not built yet.
std::optional<Body> native_body(std::string_view name) {
  // Names are compared one by one, which costs nothing at call time: the search runs once per name
  // during registration and the closure keeps the body it found.
  if (name == "__morva_wgpu_featureName") {
    return [](const Host&, const NativeArgs& args) -> base::Result<ScriptValue> {
      // Despite the name, the answer is only whether the feature name is known. The bits
      // themselves stay on the native side.
      return ScriptValue::boolean(webgpu::webgpu_feature_bits(native_arg_string(args, 0)).has_value());
    };
  }
  if (name == "__morva_wgpu_canvasFormat") {
    return [](const Host&, const NativeArgs& args) -> base::Result<ScriptValue> {
      // As with the feature name, the looked-up format is reduced to a yes or no; a null pointer
      // means the text is no known texture format.
      return ScriptValue::boolean(webgpu::parse_texture_format(native_arg_string(args, 0)) != nullptr);
    };
  }
  if (name == "__morva_wgpu_canvas") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const std::string action = native_arg_string(args, 0);
      // Snapshot and configuration are parsed here, unlike the descriptors below, which go on as
      // raw text. JSON null is the fallback handed to the parser for both, so the canvas operation
      // has to accept null in either place.
      const Json snapshot = parse_json_argument(native_arg_string(args, 1), Json());
      const Json configuration = parse_json_argument(native_arg_string(args, 2), Json());
      // The borrow is a temporary that lives to the end of this statement. The arguments were read
      // into locals before it because C++ does not fix the order in which call arguments are
      // evaluated: read inline, they could be fetched from the engine with the host already
      // borrowed.
      return json_answer(canvas_context_operation(*host.borrow_mut(), action, snapshot, configuration));
    };
  }
  if (name == "__morva_wgpu_isDeviceLost") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken token = arg_token(args, 0);
      // An exclusive borrow even though this is a question, so it cannot be asked while another
      // borrow of the host is held.
      return ScriptValue::boolean(device_unusable(*host.borrow_mut(), token));
    };
  }
  if (name == "__morva_wgpu_teardown") {
    return [](const Host& host, const NativeArgs&) -> base::Result<ScriptValue> {
      // Tears down what the host holds, not the natives: they stay registered, and their closures
      // keep the cell itself alive, so calls made afterwards still reach this same host.
      teardown_webgpu(*host.borrow_mut());
      return ScriptValue::undefined();
    };
  }
  if (name == "__morva_wgpu_releaseView") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken token = arg_token(args, 0);
      return ScriptValue::boolean(release_view(*host.borrow_mut(), token));
    };
  }
  if (name == "__morva_wgpu_preferredFormat") {
    // A constant answer that looks at neither the host nor the adapter, so it is the same before
    // and after an adapter request.
    return [](const Host&, const NativeArgs&) -> base::Result<ScriptValue> { return ScriptValue::string("bgra8unorm"); };
  }
  if (name == "__morva_wgpu_requestAdapter") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const std::string options = native_arg_string(args, 0);
      // An error from the request leaves through the native's Result, where the device request
      // below puts its answer into JSON text. The token is already a double here because that is
      // the form script numbers take.
      MORVA_TRY_ASSIGN(const double token, request_adapter(*host.borrow_mut(), options));
      return ScriptValue::number(token);
    };
  }
  if (name == "__morva_wgpu_adapterInfo") {
    return [](const Host& host, const NativeArgs&) -> base::Result<ScriptValue> {
      // The adapter queries take no token: they describe the adapter the host holds, whichever
      // adapter object the page asks from. They only read, so a shared borrow is enough.
      return json_answer(adapter_info_json(*host.borrow()));
    };
  }
  if (name == "__morva_wgpu_adapterFeatures") {
    return [](const Host& host, const NativeArgs&) -> base::Result<ScriptValue> {
      return json_answer(adapter_features_json(*host.borrow()));
    };
  }
  if (name == "__morva_wgpu_adapterLimits") {
    return [](const Host& host, const NativeArgs&) -> base::Result<ScriptValue> {
      return json_answer(adapter_limits_json(*host.borrow()));
    };
  }
  if (name == "__morva_wgpu_adapterIsFallback") {
    return [](const Host& host, const NativeArgs&) -> base::Result<ScriptValue> {
      return ScriptValue::boolean(adapter_is_fallback(*host.borrow()));
    };
  }
  if (name == "__morva_wgpu_requestDevice") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken adapter = arg_token(args, 0);
      const std::string descriptor = native_arg_string(args, 1);
      // The descriptor goes on as unparsed text, as in the create natives below, so reading and
      // checking its fields belongs to the state function and not to this layer.
      return json_answer(request_device(*host.borrow_mut(), adapter, descriptor));
    };
  }
  if (name == "__morva_wgpu_setLabel") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken token = arg_token(args, 0);
      std::string label = native_arg_string(args, 1);
      // One label native serves all kinds of object: only a token is passed, so the host has to
      // find out what it names. The local is not const so that the text can be moved instead of
      // copied.
      return ScriptValue::boolean(set_label(*host.borrow_mut(), token, std::move(label)));
    };
  }
  if (name == "__morva_wgpu_destroyDevice") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken token = arg_token(args, 0);
      return ScriptValue::boolean(destroy_device(*host.borrow_mut(), token));
    };
  }
  if (name == "__morva_wgpu_createBuffer") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken device = arg_token(args, 0);
      const std::string descriptor = native_arg_string(args, 1);
      // The pattern of the create natives: the parent's token at index 0, the descriptor text at
      // index 1, JSON text back. The parent is a device except for a texture view, whose parent is
      // the texture.
      return json_answer(create_buffer(*host.borrow_mut(), device, descriptor));
    };
  }
  if (name == "__morva_wgpu_createSampler") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken device = arg_token(args, 0);
      const std::string descriptor = native_arg_string(args, 1);
      return json_answer(create_sampler(*host.borrow_mut(), device, descriptor));
    };
  }
  if (name == "__morva_wgpu_createBindGroupLayout") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken device = arg_token(args, 0);
      const std::string descriptor = native_arg_string(args, 1);
      return json_answer(create_bind_group_layout(*host.borrow_mut(), device, descriptor));
    };
  }
  if (name == "__morva_wgpu_createPipelineLayout") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken device = arg_token(args, 0);
      const std::string descriptor = native_arg_string(args, 1);
      return json_answer(create_pipeline_layout(*host.borrow_mut(), device, descriptor));
    };
  }
  if (name == "__morva_wgpu_createBindGroup") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken device = arg_token(args, 0);
      const std::string descriptor = native_arg_string(args, 1);
      return json_answer(create_bind_group(*host.borrow_mut(), device, descriptor));
    };
  }
  if (name == "__morva_wgpu_createComputePipeline") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken device = arg_token(args, 0);
      const std::string request = native_arg_string(args, 1);
      return json_answer(create_compute_pipeline(*host.borrow_mut(), device, request));
    };
  }
  if (name == "__morva_wgpu_createRenderPipeline") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken device = arg_token(args, 0);
      const std::string request = native_arg_string(args, 1);
      return json_answer(create_render_pipeline(*host.borrow_mut(), device, request));
    };
  }
  if (name == "__morva_wgpu_createTexture") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken device = arg_token(args, 0);
      const std::string descriptor = native_arg_string(args, 1);
      return json_answer(create_texture(*host.borrow_mut(), device, descriptor));
    };
  }
  if (name == "__morva_wgpu_destroyTexture") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken texture = arg_token(args, 0);
      return ScriptValue::boolean(destroy_texture(*host.borrow_mut(), texture));
    };
  }
  if (name == "__morva_wgpu_createTextureView") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken texture = arg_token(args, 0);
      const std::string descriptor = native_arg_string(args, 1);
      // The first token names the texture, not a device, so the device has to be found from the
      // texture's record.
      return json_answer(create_texture_view(*host.borrow_mut(), texture, descriptor));
    };
  }
  if (name == "__morva_wgpu_writeTexture") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const std::string meta = native_arg_string(args, 0);
      // No token comes first here: index 0 is the text that describes the write and index 1 the
      // data. The optional is passed on whole, so `write_texture` can tell an argument without
      // bytes from an empty one and words the answer itself.
      const std::optional<std::vector<std::uint8_t>> bytes = native_arg_bytes(args, 1);
      return json_answer(write_texture(*host.borrow_mut(), meta, bytes));
    };
  }
  if (name == "__morva_wgpu_createShaderModule") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken device = arg_token(args, 0);
      const std::string descriptor = native_arg_string(args, 1);
      return json_answer(create_shader_module(*host.borrow_mut(), device, descriptor));
    };
  }
  if (name == "__morva_wgpu_destroyBuffer") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken token = arg_token(args, 0);
      // Detaching comes before the borrow, so the engine is not called with the host held, and
      // before the destroy, so the page no longer has readable ranges once the buffer is gone.
      detach_ranges(args);
      return ScriptValue::boolean(destroy_buffer(*host.borrow_mut(), token));
    };
  }
  if (name == "__morva_wgpu_writeBuffer") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken buffer = arg_token(args, 0);
      const double offset = native_arg_f64(args, 1, 0);
      const double size = native_arg_f64(args, 2, 0);
      const std::optional<std::vector<std::uint8_t>> bytes = native_arg_bytes(args, 3);
      // The queue's token is the last argument, after the data: (buffer, 256, 16, bytes, queue)
      // writes at offset 256 with size 16. Offset and size stay doubles up to `write_buffer`,
      // which therefore sees negative, fractional or NaN values as the page gave them.
      const GpuToken queue = arg_token(args, 4);
      return json_answer(write_buffer(*host.borrow_mut(), buffer, offset, size, bytes, queue));
    };
  }
  if (name == "__morva_wgpu_mapAsync") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken buffer = arg_token(args, 0);
      const double mode = native_arg_f64(args, 1, 0);
      const double offset = native_arg_f64(args, 2, 0);
      const double size = native_arg_f64(args, 3, 0);
      // This answer does not mean that the buffer is mapped. A map request is settled by a later
      // `__morva_wgpu_poll`, which moves the buffer to mapped or unmapped and reports the request.
      return json_answer(map_buffer_async(*host.borrow_mut(), buffer, mode, offset, size));
    };
  }
  if (name == "__morva_wgpu_mappedRange") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken buffer = arg_token(args, 0);
      const double offset = native_arg_f64(args, 1, 0);
      const double size = native_arg_f64(args, 2, 0);
      std::optional<std::vector<std::uint8_t>> bytes = mapped_range(*host.borrow_mut(), buffer, offset, size);
      // Tests the optional, not the length: an engaged but empty vector still gives a zero-length
      // ArrayBuffer. Success here is a buffer and not JSON text, so a refusal is reported as a
      // failed call.
      if (!bytes) return base::fail(std::string(kMappedRangeFailed));
      // The host borrow ended with the statement that read the bytes, so the ArrayBuffer is
      // created with the host free. The vector is moved into the call, which spares a second copy
      // of the range.
      return native_array_buffer(args, *std::move(bytes));
    };
  }
  if (name == "__morva_wgpu_writeMappedRange") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken buffer = arg_token(args, 0);
      const double offset = native_arg_f64(args, 1, 0);
      const std::optional<std::vector<std::uint8_t>> bytes = native_arg_bytes(args, 2);
      // Without bytes the `&&` stops early: the answer is false and the host is not borrowed at
      // all.
      return ScriptValue::boolean(bytes && write_mapped_range(*host.borrow_mut(), buffer, offset, *bytes));
    };
  }
  if (name == "__morva_wgpu_unmapBuffer") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken token = arg_token(args, 0);
      // The host gets only the token below, not the ranges' contents. What the page wrote into a
      // range must therefore have come through `__morva_wgpu_writeMappedRange` before this call,
      // since detaching empties the ranges.
      detach_ranges(args);
      return ScriptValue::boolean(unmap_buffer(*host.borrow_mut(), token));
    };
  }
  if (name == "__morva_wgpu_command") {
    return [](const Host& host, const NativeArgs& args) -> base::Result<ScriptValue> {
      const GpuToken token = arg_token(args, 0);
      const std::string action = native_arg_string(args, 1);
      const std::string arguments = native_arg_string(args, 2);
      // A single native carries many operations, chosen by the action text, with their arguments
      // as one further text. A new action needs no new entry in the name table.
      return json_answer(gpu_command(*host.borrow_mut(), token, action, arguments));
    };
  }
  if (name == "__morva_wgpu_hasPending") {
    return [](const Host& host, const NativeArgs&) -> base::Result<ScriptValue> {
      // Asking changes no request, but `has_pending_gpu_work` takes the host by non-const
      // reference, hence the exclusive borrow.
      return ScriptValue::boolean(has_pending_gpu_work(*host.borrow_mut()));
    };
  }
  if (name == "__morva_wgpu_poll") {
    return [](const Host& host, const NativeArgs&) -> base::Result<ScriptValue> {
      // Polling drains: records handed out here are removed from the host, so the caller has to
      // deal with the whole answer.
      return json_answer(poll_completions(*host.borrow_mut()));
    };
  }
  return std::nullopt;
}

}  // namespace

// The span views a constant with static storage, so it stays valid for the whole run.
// `kForgetNative` is registered as well but is not part of it.
std::span<const std::string_view> webgpu_native_names() { return kNativeNames; }

base::Result<void> register_webgpu_natives(EngineRealm& realm, const base::SharedCell<WebGpuHost>& host) {
  for (const std::string_view name : kNativeNames) {
    NativeFn fn;
    if (std::optional<Body> body = native_body(name)) {
      // Captures a copy of the cell, not the reference parameter, so the host lives at least as
      // long as the registered function and the caller may drop its own handle after registration.
      fn = [host, body = *std::move(body)](const NativeArgs& args) { return body(host, args); };
    } else {
      // Natives of the later WebGPU stages answer as a failed call until they land.
      fn = [answer = json_answer(failure_record(std::string(name) + " is not built yet")).string_value()](
               const NativeArgs&) -> base::Result<ScriptValue> { return ScriptValue::string(answer); };
    }
    // The first failure ends the loop, so later names and the forget native are then not
    // registered.
    MORVA_TRY(register_global_fn(realm, name, std::move(fn)));
  }
  // The finaliser of every wrapper: a page that drops its objects each frame leaves nothing behind on the host.
  return register_global_fn(realm, kForgetNative, [host](const NativeArgs& args) -> base::Result<ScriptValue> {
    // Takes the wrapper's token alone. The call comes from collection and not from page code, so
    // its timing relative to other natives must not be relied on.
    const GpuToken token = arg_token(args, 0);
    return ScriptValue::boolean(forget_object(*host.borrow_mut(), token));
  });
}

}  // namespace morva::js
