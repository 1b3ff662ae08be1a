// `structuredClone` through the engine's own value serializer: it writes the value's graph (primitives and their
// wrappers, dates, regular expressions, arrays with their holes, plain objects, maps, sets, errors, array buffers
// and their views, shared and cyclic references) and reads a fresh copy back, as HTML's structured clone does.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-js/dom_shim/web_data/native_buffers.h"
#include "morva-js/dom_shim/web_data/web_data_natives.h"

namespace morva::js {

namespace {

// Turns the serializer's refusals into DataCloneErrors, with the engine's account of what could not be cloned.
class CloneDelegate final : public v8::ValueSerializer::Delegate {
 public:
  explicit CloneDelegate(v8::Isolate* isolate) : isolate_(isolate) {}

  void ThrowDataCloneError(v8::Local<v8::String> message) override {
    refusal_ = utf8_of(isolate_, message);
    isolate_->ThrowException(v8::Exception::Error(message));
  }

  [[nodiscard]] const std::optional<std::string>& refusal() const { return refusal_; }

 private:
  v8::Isolate* isolate_;
  std::optional<std::string> refusal_;
};

// Whether a function can be reached from `root` through own enumerable data members and the entries of maps and
// sets, the paths the serializer walks. Only asked after a refusal, to name its cause; getters are not run again.
bool reaches_function(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Value> root) {
  v8::HandleScope scope(isolate);
  v8::TryCatch try_catch(isolate);
  std::vector<v8::Local<v8::Value>> pending{root};
  std::unordered_multimap<int, v8::Local<v8::Object>> seen;
  const v8::Local<v8::String> value_key = v8::String::NewFromUtf8Literal(isolate, "value");
  auto push_all = [&pending, context](v8::Local<v8::Array> items) {
    for (std::uint32_t i = 0; i < items->Length(); ++i) {
      v8::Local<v8::Value> item;
      if (items->Get(context, i).ToLocal(&item)) pending.push_back(item);
    }
  };
  while (!pending.empty()) {
    const v8::Local<v8::Value> value = pending.back();
    pending.pop_back();
    if (value->IsFunction()) return true;
    if (!value->IsObject() || value->IsProxy()) continue;
    const auto object = value.As<v8::Object>();
    const int hash = object->GetIdentityHash();
    const auto [first, last] = seen.equal_range(hash);
    if (std::any_of(first, last, [&object](const auto& entry) { return entry.second->StrictEquals(object); })) {
      continue;
    }
    seen.emplace(hash, object);
    if (value->IsMap()) {
      push_all(value.As<v8::Map>()->AsArray());
      continue;
    }
    if (value->IsSet()) {
      push_all(value.As<v8::Set>()->AsArray());
      continue;
    }
    v8::Local<v8::Array> keys;
    if (!object->GetOwnPropertyNames(context, v8::ONLY_ENUMERABLE, v8::KeyConversionMode::kConvertToString)
             .ToLocal(&keys))
      continue;
    for (std::uint32_t i = 0; i < keys->Length(); ++i) {
      v8::Local<v8::Value> key;
      v8::Local<v8::Value> descriptor;
      v8::Local<v8::Value> member;
      if (!keys->Get(context, i).ToLocal(&key) || !key->IsName()) continue;
      if (!object->GetOwnPropertyDescriptor(context, key.As<v8::Name>()).ToLocal(&descriptor) ||
          !descriptor->IsObject()) {
        continue;
      }
      if (descriptor.As<v8::Object>()->Get(context, value_key).ToLocal(&member)) pending.push_back(member);
    }
  }
  return false;
}

struct SerializedBuffer {
  std::pair<std::uint8_t*, std::size_t> data{nullptr, 0};
  SerializedBuffer() = default;
  SerializedBuffer(const SerializedBuffer&) = delete;
  SerializedBuffer& operator=(const SerializedBuffer&) = delete;
  // The serializer's buffer is the delegate's default allocation, released with free().
  ~SerializedBuffer() { std::free(data.first); }
};

base::Result<ScriptValue> structured_clone(const NativeArgs& args) {
  v8::Isolate* isolate = args.info().GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  const v8::Local<v8::Value> value = native_local_arg(args, 0);
  if (value->IsFunction()) return base::fail("DataCloneError: structuredClone: functions cannot be cloned");

  CloneDelegate delegate(isolate);
  SerializedBuffer buffer;
  {
    v8::TryCatch try_catch(isolate);
    v8::ValueSerializer serializer(isolate, &delegate);
    serializer.WriteHeader();
    if (serializer.WriteValue(context, value).IsNothing()) {
      if (!delegate.refusal()) {
        // A getter of the value threw: its exception goes on to the caller as it is.
        if (try_catch.HasCaught() && !try_catch.HasTerminated()) try_catch.ReThrow();
        return ScriptValue::undefined();
      }
      // The engine's text names the value ("#<WeakMap> could not be cloned."); a function gets its own.
      if (reaches_function(isolate, context, value)) {
        return base::fail("DataCloneError: structuredClone: functions cannot be cloned");
      }
      return base::fail("DataCloneError: " + *delegate.refusal());
    }
    buffer.data = serializer.Release();
  }

  v8::TryCatch try_catch(isolate);
  v8::ValueDeserializer deserializer(isolate, buffer.data.first, buffer.data.second);
  v8::Local<v8::Value> copy;
  if (deserializer.ReadHeader(context).IsNothing() || !deserializer.ReadValue(context).ToLocal(&copy)) {
    return base::fail("DataCloneError: the value could not be read back");
  }
  return native_local_result(args, copy, "DataCloneError: the value could not be read back");
}

}  // namespace

base::Result<void> register_structured_clone_native(EngineRealm& realm) {
  return register_global_fn(realm, "__morva_structured_clone", structured_clone);
}

}  // namespace morva::js
