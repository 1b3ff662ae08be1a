/*
 * Repeats a V8 callback's call on a script function, and turns a script array of functions into
 * lasting handles. The two helpers share no state; both expect a handle scope to be open.
 */
#include "morva-js/engine/v8/raw_callbacks.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace morva::js {

void forward_call(const v8::FunctionCallbackInfo<v8::Value>& info, v8::Local<v8::Function> to) {
  const int count = info.Length();
  // Most calls have a few arguments: those take no allocation.
  std::array<v8::Local<v8::Value>, 8> few;
  std::vector<v8::Local<v8::Value>> many;
  v8::Local<v8::Value>* argv = few.data();
  if (count > static_cast<int>(few.size())) {
    many.resize(static_cast<std::size_t>(count));
    argv = many.data();
  }
  for (int i = 0; i < count; ++i) argv[i] = info[i];
  v8::Local<v8::Value> result;
  // An empty result means the call threw or was terminated. Nothing is set then, and with no catch
  // here the exception travels on to the caller.
  if (to->Call(info.GetIsolate()->GetCurrentContext(), info.This(), count, argv).ToLocal(&result)) {
    info.GetReturnValue().Set(result);
  }
}

bool keep_functions(v8::Local<v8::Context> context, v8::Local<v8::Value> list,
                    std::span<v8::Global<v8::Function>> out) {
  if (!list->IsArray()) return false;
  const auto array = list.As<v8::Array>();
  if (array->Length() != out.size()) return false;
  v8::Isolate* isolate = context->GetIsolate();
  for (std::size_t i = 0; i < out.size(); ++i) {
    v8::Local<v8::Value> function;
    if (!array->Get(context, static_cast<std::uint32_t>(i)).ToLocal(&function) || !function->IsFunction()) {
      return false;
    }
    // Slots are filled as the loop goes, so a false return can leave the earlier ones set: with a
    // non-function at index 2, slots 0 and 1 are already replaced.
    out[i].Reset(isolate, function.As<v8::Function>());
  }
  return true;
}

}  // namespace morva::js
