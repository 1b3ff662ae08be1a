// Reading a native's engine arguments in place: for the data objects' natives, which take and give byte buffers
// without copying them. Includes V8's headers: for this library's sources only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "morva-js/engine/v8/realm_state.h"

namespace morva::js {

// Argument `index` of the call, or undefined past the end.
[[nodiscard]] inline v8::Local<v8::Value> native_local_arg(const NativeArgs& args, int index) {
  if (index >= args.info().Length()) return v8::Undefined(args.info().GetIsolate());
  return args.info()[index];
}

// The bytes an ArrayBuffer, a SharedArrayBuffer or a view holds, in place (valid while the value lives and is not
// detached or resized); nothing for any other value.
[[nodiscard]] inline std::optional<std::span<std::uint8_t>> buffer_source_bytes(v8::Local<v8::Value> value) {
  std::shared_ptr<v8::BackingStore> store;
  std::size_t offset = 0;
  std::size_t length = 0;
  if (value->IsArrayBufferView()) {
    const auto view = value.As<v8::ArrayBufferView>();
    store = view->Buffer()->GetBackingStore();
    offset = view->ByteOffset();
    length = view->ByteLength();
  } else if (value->IsArrayBuffer()) {
    store = value.As<v8::ArrayBuffer>()->GetBackingStore();
    length = store->ByteLength();
  } else if (value->IsSharedArrayBuffer()) {
    store = value.As<v8::SharedArrayBuffer>()->GetBackingStore();
    length = store->ByteLength();
  } else {
    return std::nullopt;
  }
  if (store->Data() == nullptr || length == 0) return std::span<std::uint8_t>();
  return std::span<std::uint8_t>(static_cast<std::uint8_t*>(store->Data()) + offset, length);
}

// An engine value as the native's result; `error_text` when there is none (the engine refused to make it).
[[nodiscard]] inline base::Result<ScriptValue> native_local_result(const NativeArgs& args,
                                                                   v8::MaybeLocal<v8::Value> value,
                                                                   std::string_view error_text) {
  v8::Local<v8::Value> local;
  if (!value.ToLocal(&local)) return base::fail(std::string(error_text));
  v8::Isolate* isolate = args.info().GetIsolate();
  return value_from_v8(isolate, isolate->GetCurrentContext(), local);
}

}  // namespace morva::js
