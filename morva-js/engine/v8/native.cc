// The one callback every native runs through, the argument readers and the registration of natives.
#include "morva-js/engine/v8/native.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

#include "morva-base/wtf8.h"
#include "morva-js/engine/v8/realm_state.h"

namespace morva::js {

namespace {

// Connects V8 to the closures. make_native_function stores a pointer to a NativeCallbackRecord in
// the function's data, so this one callback can find the closure and the realm for each native.
// The pointer does not own the record: the realm's native_callback_records does, and it must
// outlive the call. A result becomes the call's return value and an error becomes a thrown Error.
void native_trampoline(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  // The cast below is valid only for an External, which is what make_native_function passes, so
  // any other data ends as a script error.
  if (!info.Data()->IsExternal()) {
    isolate->ThrowException(v8::Exception::Error(
        v8::String::NewFromUtf8Literal(isolate, "native_trampoline: missing callback data")));
    return;
  }
  auto* record = static_cast<NativeCallbackRecord*>(info.Data().As<v8::External>()->Value());
  const NativeArgs args(info, *record->realm);
  base::Result<ScriptValue> result = record->fn(args);
  if (result) {
    if (!result->has_handle()) {
      // The common small answers (a node id, a count, null) are set as they are, with no handle made.
      if (result->is_undefined()) return;
      if (result->is_null()) return info.GetReturnValue().SetNull();
      if (result->kind() == ScriptValueKind::Number) {
        const double number = result->number_value();
        // Only whole numbers from 0 to 2147483647 take the integer path. 7 is set directly; 7.5
        // fails the floor test, -3 and -0.0 fail the sign test (as an integer -0.0 would lose its
        // sign), and NaN fails the comparison. The range test also comes before the cast, which is
        // undefined for a double outside int32. Whatever fails goes through value_to_v8 below.
        if (!std::signbit(number) && number <= 2147483647.0 && number == std::floor(number)) {
          return info.GetReturnValue().Set(static_cast<std::int32_t>(number));
        }
      }
    }
    info.GetReturnValue().Set(value_to_v8(isolate, *result));
    return;
  }
  // A script being terminated unwinds; nothing may be thrown into it.
  if (isolate->IsExecutionTerminating()) return;
  const std::string text = result.error().one_line();
  v8::Local<v8::String> message;
  // The failure must still reach script as an exception, so a fixed literal is thrown when the
  // engine cannot make a string of the error text.
  if (!v8_string(isolate, text).ToLocal(&message)) message = v8::String::NewFromUtf8Literal(isolate, "unknown error");
  isolate->ThrowException(v8::Exception::Error(message));
}

// Gives the readers below script's own rule for a missing parameter, so none of them needs to
// check the count. The bound is tested in size_t before the index is narrowed to int, so a huge
// index cannot wrap into a valid or negative one.
v8::Local<v8::Value> arg_local(const NativeArgs& args, std::size_t index) {
  const v8::FunctionCallbackInfo<v8::Value>& info = args.info();
  if (index >= static_cast<std::size_t>(info.Length())) return v8::Undefined(info.GetIsolate());
  return info[static_cast<int>(index)];
}

v8::Local<v8::Context> call_context(const NativeArgs& args) {
  return args.info().GetIsolate()->GetCurrentContext();
}

}  // namespace

std::size_t NativeArgs::count() const { return static_cast<std::size_t>(info_->Length()); }

bool native_detach_array_buffer(const NativeArgs& args, std::size_t index) {
  const v8::Local<v8::Value> value = arg_local(args, index);
  if (!value->IsArrayBuffer()) return false;
  const auto buffer = value.As<v8::ArrayBuffer>();
  // V8 treats detaching a non-detachable buffer, such as a WebAssembly memory's, as a fatal usage
  // error, so it has to be asked first.
  if (!buffer->IsDetachable()) return false;
  buffer->Detach();
  return true;
}

base::Result<ScriptValue> native_array_buffer(const NativeArgs& args, std::vector<std::uint8_t> bytes) {
  v8::Isolate* isolate = args.info().GetIsolate();
  // An empty vector may have a null data pointer, so the engine makes its own zero-length buffer
  // instead of wrapping one.
  if (bytes.empty()) return value_from_v8(isolate, isolate->GetCurrentContext(), v8::ArrayBuffer::New(isolate, 0));
  // The vector moves to the heap so that it can outlive this call. Its storage keeps its address
  // through the move, and the backing store points straight at that storage.
  auto owned = std::make_unique<std::vector<std::uint8_t>>(std::move(bytes));
  const std::size_t length = owned->size();
  void* data = owned->data();
  // V8 passes the last argument to the deleter as `holder`. Deleting that vector frees the bytes,
  // so the data pointer itself must not be freed as well.
  std::unique_ptr<v8::BackingStore> store = v8::ArrayBuffer::NewBackingStore(
      data, length,
      [](void*, std::size_t, void* holder) { delete static_cast<std::vector<std::uint8_t>*>(holder); },
      owned.get());
  // On failure `owned` still holds the vector and frees it. It is released only once the store
  // exists, because from then on the store's deleter frees it and keeping both owners would free
  // it twice.
  if (!store) return base::fail("RangeError: Array buffer allocation failed");
  (void)owned.release();
  v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, std::move(store));
  return value_from_v8(isolate, isolate->GetCurrentContext(), buffer);
}

namespace {

// 2 << 20 is 2097152 bytes. The mask in make_script_bytes needs this to be a power of two.
constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kSmallPage = 4096;

}  // namespace

// Must match how make_script_bytes got the block: `mapped` is the exact length left after
// trimming, and 0 selects the delete[] that pairs with its new[].
void ScriptBytesRelease::operator()(std::uint8_t* bytes) const {
  if (mapped != 0) {
    munmap(bytes, mapped);
  } else {
    delete[] bytes;
  }
}

// For a large block this maps one large page more than needed, so that a 2 MB boundary must lie
// near the front, then gives back what sticks out on both sides. A smaller block, or a mapping
// that fails, falls through to the heap at the end.
ScriptBytes make_script_bytes(std::size_t length) {
  if (length >= kLargePage) {
    // The last part-filled large page is asked for only when at least half of it is used; the rest of the block
    // then takes small pages.
    const std::size_t whole = length / kLargePage * kLargePage;
    // With 5 MiB, `whole` is 4 MiB and the 1 MiB left over is exactly half a large page, so
    // `large` becomes 6 MiB. With 4.5 MiB only 0.5 MiB is left over and `large` stays 4 MiB.
    const std::size_t large = length - whole >= kLargePage / 2 ? whole + kLargePage : whole;
    // `large` can be smaller than the request, so the larger of the two counts: 4.5 MiB maps 4.5
    // MiB, with its last 0.5 MiB outside the large pages, while 5 MiB maps the full 6 MiB.
    const std::size_t mapped = std::max(large, (length + kSmallPage - 1) / kSmallPage * kSmallPage);
    void* raw = mmap(nullptr, mapped + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw != MAP_FAILED) {
      const auto start = reinterpret_cast<std::uintptr_t>(raw);
      // Rounds up to the next boundary. If `start` is at 3 MiB and `mapped` is 6 MiB, the raw
      // range ends at 11 MiB and the block becomes 4 to 10 MiB, so 1 MiB is unmapped at each end.
      // If `start` is already aligned, nothing goes at the front and 2 MiB goes at the back.
      const std::uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
      const std::uintptr_t end = start + mapped + kLargePage;
      if (aligned > start) munmap(raw, aligned - start);
      if (end > aligned + mapped) munmap(reinterpret_cast<void*>(aligned + mapped), end - (aligned + mapped));
      // The result is ignored because this is only advice: where the system declines it, the block
      // still works with small pages.
      madvise(reinterpret_cast<void*>(aligned), large, MADV_HUGEPAGE);
      return ScriptBytes(reinterpret_cast<std::uint8_t*>(aligned), ScriptBytesRelease{mapped});
    }
  }
  // Without parentheses after the brackets the bytes are left uninitialised, so the caller must
  // write them before script sees them. The default deleter has `mapped` 0 and so uses delete[].
  return ScriptBytes(new std::uint8_t[length], ScriptBytesRelease{});
}

base::Result<ScriptValue> native_array_buffer(const NativeArgs& args, ScriptBytes bytes, std::size_t length) {
  v8::Isolate* isolate = args.info().GetIsolate();
  // A block passed with length 0 is still owned by `bytes`, which frees it on return.
  if (length == 0 || !bytes) {
    return value_from_v8(isolate, isolate->GetCurrentContext(), v8::ArrayBuffer::New(isolate, 0));
  }
  // The mapping's length rides in the deleter's data.
  std::unique_ptr<v8::BackingStore> store = v8::ArrayBuffer::NewBackingStore(
      bytes.get(), length,
      [](void* data, std::size_t, void* mapped) {
        // V8 takes a plain function pointer, so the lambda captures nothing and rebuilds the
        // deleter from its data argument. The store's own length would not do for unmapping: a 5
        // MiB request may sit in a 6 MiB mapping, and the last 1 MiB would stay mapped.
        ScriptBytesRelease{reinterpret_cast<std::uintptr_t>(mapped)}(static_cast<std::uint8_t*>(data));
      },
      reinterpret_cast<void*>(static_cast<std::uintptr_t>(bytes.get_deleter().mapped)));
  // As with the vector, `bytes` stays the owner until the store exists, so a refusal frees the
  // block here.
  if (!store) return base::fail("RangeError: Array buffer allocation failed");
  (void)bytes.release();
  v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, std::move(store));
  return value_from_v8(isolate, isolate->GetCurrentContext(), buffer);
}

base::Result<ScriptValue> native_array_buffer_over(const NativeArgs& args, void* data, std::size_t length) {
  v8::Isolate* isolate = args.info().GetIsolate();
  std::unique_ptr<v8::BackingStore> store =
      v8::ArrayBuffer::NewBackingStore(data, length, v8::BackingStore::EmptyDeleter, nullptr);
  if (!store) return base::fail("RangeError: Array buffer allocation failed");
  v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, std::move(store));
  return value_from_v8(isolate, isolate->GetCurrentContext(), buffer);
}

ScriptValue native_arg(const NativeArgs& args, std::size_t index) {
  return value_from_v8(args.info().GetIsolate(), call_context(args), arg_local(args, index));
}

ScriptValue native_receiver(const NativeArgs& args) {
  return value_from_v8(args.info().GetIsolate(), call_context(args), args.info().This());
}

// `fallback` covers only a conversion that throws, such as that of a symbol. A missing argument is
// undefined and gives NaN, and the text "12" gives 12, so a caller that needs a finite number must
// check for it.
double native_arg_f64(const NativeArgs& args, std::size_t index, double fallback) {
  const v8::Local<v8::Value> value = arg_local(args, index);
  if (value->IsNumber()) return value.As<v8::Number>()->Value();
  if (value->IsBoolean()) return value->IsTrue() ? 1.0 : 0.0;
  v8::Isolate* isolate = args.info().GetIsolate();
  // Converting an object can run its valueOf or toString. The catch keeps an exception from there
  // from staying pending while the native goes on.
  v8::TryCatch try_catch(isolate);
  return value->NumberValue(call_context(args)).FromMaybe(fallback);
}

std::optional<std::uint32_t> native_arg_u32_exact(const NativeArgs& args, std::size_t index) {
  const v8::Local<v8::Value> value = arg_local(args, index);
  // 3 and 3.0 are the same script number and both pass, while -1, -0 and 4294967296 do not.
  if (value->IsUint32()) return value.As<v8::Uint32>()->Value();
  return std::nullopt;
}

std::string native_arg_string(const NativeArgs& args, std::size_t index) {
  return to_string_of(args.info().GetIsolate(), call_context(args), arg_local(args, index)).value_or(std::string());
}

std::string native_arg_wtf8(const NativeArgs& args, std::size_t index) {
  const v8::Local<v8::Value> value = arg_local(args, index);
  v8::Isolate* isolate = args.info().GetIsolate();
  v8::Local<v8::String> text;
  if (value->IsString()) {
    text = value.As<v8::String>();
  } else {
    // Only the conversion of a non-string can run script and throw, so the catch covers no more
    // than this branch.
    v8::TryCatch try_catch(isolate);
    if (!value->ToString(call_context(args)).ToLocal(&text)) return {};
  }
  // Texts without a two-byte unit are Latin-1, which UTF-8 carries exactly.
  if (text->IsOneByte()) return utf8_of(isolate, text);
  std::u16string units(static_cast<std::size_t>(text->Length()), u'\0');
  // `units` has room for exactly Length() units, so a terminating zero would be written past its
  // end. A lone surrogate such as 0xD800 is copied as it is and becomes the three bytes ED A0 80
  // in WTF-8.
  text->Write(isolate, reinterpret_cast<std::uint16_t*>(units.data()), 0, text->Length(),
              v8::String::NO_NULL_TERMINATION);
  return base::wtf8_from_utf16(units);
}

ScriptValue native_wtf8_string(const NativeArgs& args, std::string_view text) {
  v8::Isolate* isolate = args.info().GetIsolate();
  const std::u16string units = base::utf16_from_wtf8(text);
  // Checked before the size is narrowed to int for V8. Undefined, not an empty string, marks the
  // refusal, so a caller can tell the two apart.
  if (units.size() > static_cast<std::size_t>(v8::String::kMaxLength)) return ScriptValue::undefined();
  v8::Local<v8::String> made;
  if (!v8::String::NewFromTwoByte(isolate, reinterpret_cast<const std::uint16_t*>(units.data()),
                                  v8::NewStringType::kNormal, static_cast<int>(units.size()))
           .ToLocal(&made)) {
    return ScriptValue::undefined();
  }
  return value_from_v8(isolate, call_context(args), made);
}

bool native_arg_bool(const NativeArgs& args, std::size_t index) {
  // JS ToBoolean runs no script and cannot throw, so no catch is needed here, unlike in the number
  // and text readers.
  return arg_local(args, index)->BooleanValue(args.info().GetIsolate());
}

std::optional<std::vector<std::uint8_t>> native_arg_bytes(const NativeArgs& args, std::size_t index) {
  const v8::Local<v8::Value> value = arg_local(args, index);
  if (value->IsArrayBufferView()) {
    const auto view = value.As<v8::ArrayBufferView>();
    // ByteLength counts the view's own bytes, not the whole buffer's, and CopyContents starts at
    // the view's offset. A Uint16Array of 3 elements gives 6 bytes.
    std::vector<std::uint8_t> bytes(view->ByteLength());
    if (!bytes.empty()) view->CopyContents(bytes.data(), bytes.size());
    return bytes;
  }
  if (value->IsArrayBuffer()) {
    // The shared pointer keeps the memory alive while it is copied.
    const std::shared_ptr<v8::BackingStore> store = value.As<v8::ArrayBuffer>()->GetBackingStore();
    const auto* data = static_cast<const std::uint8_t*>(store->Data());
    return std::vector<std::uint8_t>(data, data + store->ByteLength());
  }
  return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> native_arg_byte_view(const NativeArgs& args, std::size_t index) {
  const v8::Local<v8::Value> value = arg_local(args, index);
  if (value->IsArrayBufferView()) {
    const auto view = value.As<v8::ArrayBufferView>();
    const std::size_t length = view->ByteLength();
    // Returns before the buffer is asked for, so an empty or detached view never has its bytes
    // moved out.
    if (length == 0) return std::span<const std::uint8_t>{};
    // A small typed array may keep its bytes inside its own object: asking for its buffer moves them out first.
    const auto* data = static_cast<const std::uint8_t*>(view->Buffer()->Data());
    if (data == nullptr) return std::span<const std::uint8_t>{};
    // The buffer's data starts at the buffer, not at the view: a view of 8 bytes at offset 16
    // spans bytes 16 to 23.
    return std::span<const std::uint8_t>(data + view->ByteOffset(), length);
  }
  if (value->IsArrayBuffer()) {
    const auto buffer = value.As<v8::ArrayBuffer>();
    const auto* data = static_cast<const std::uint8_t*>(buffer->Data());
    if (data == nullptr || buffer->ByteLength() == 0) return std::span<const std::uint8_t>{};
    return std::span<const std::uint8_t>(data, buffer->ByteLength());
  }
  return std::nullopt;
}

std::optional<std::vector<double>> native_arg_f64s(const NativeArgs& args, std::size_t index, std::size_t limit) {
  const v8::Local<v8::Value> value = arg_local(args, index);
  if (!value->IsFloat64Array()) return std::nullopt;
  const auto view = value.As<v8::Float64Array>();
  // `limit` counts numbers, not bytes: an array of 10 with a limit of 4 yields 4 numbers, and 32
  // bytes are copied below.
  std::vector<double> numbers(std::min(view->Length(), limit));
  if (!numbers.empty()) view->CopyContents(numbers.data(), numbers.size() * sizeof(double));
  return numbers;
}

base::Result<std::string> value_to_string_in_scope(const NativeArgs& args, const ScriptValue& value) {
  if (value.kind() == ScriptValueKind::String) return value.string_value();
  // The in-scope helpers open no ScriptEntry: they rely on the isolate, handle and context scopes
  // that V8 has open around the running native, so they must not be used outside one.
  v8::Isolate* isolate = args.info().GetIsolate();
  std::optional<std::string> text = to_string_of(isolate, call_context(args), value_to_v8(isolate, value));
  if (!text) return base::fail("cannot convert value to string");
  return std::move(*text);
}

base::Result<ScriptValue> get_property_in_scope(const NativeArgs& args, const ScriptValue& object,
                                                std::string_view name) {
  v8::Isolate* isolate = args.info().GetIsolate();
  MORVA_TRY_ASSIGN(v8::Local<v8::Object> target, object_of(isolate, object, "get_property"));
  MORVA_TRY_ASSIGN(v8::Local<v8::String> key, key_of(isolate, name, "get_property"));
  // A getter that throws is caught here and reads as undefined. The error results of this function
  // are for a value that is no object or a key that cannot be made.
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::Value> value;
  if (!target->Get(call_context(args), key).ToLocal(&value)) return ScriptValue::undefined();
  return value_from_v8(isolate, call_context(args), value);
}

bool values_strictly_equal_in_scope(const NativeArgs& args, const ScriptValue& a, const ScriptValue& b) {
  return values_strictly_equal_with(args.info().GetIsolate(), a, b);
}

namespace {

// Makes the function inside open scopes; the realm keeps its record.
base::Result<v8::Local<v8::Function>> make_native_function(EngineRealm& realm, v8::Local<v8::Context> context,
                                                           NativeFn fn) {
  EngineRealm::State& s = realm.state();
  // The record has its own heap block, so the address stored in the External stays the same when
  // the realm's list grows and moves its pointers.
  auto record = std::make_unique<NativeCallbackRecord>(NativeCallbackRecord{std::move(fn), &realm});
  v8::Local<v8::External> data = v8::External::New(s.isolate, record.get());
  v8::Local<v8::Function> function;
  // The function reports a length of 0 whatever its closure reads, and kAllow lets script call it
  // with `new` too.
  if (!v8::Function::New(context, native_trampoline, data, 0, v8::ConstructorBehavior::kAllow).ToLocal(&function)) {
    return base::fail("failed to create V8 function");
  }
  // Kept only after V8 has made the function; on the failure above the record is freed at once, as
  // nothing can call it.
  s.native_callback_records.push_back(std::move(record));
  return function;
}

}  // namespace

base::Result<ScriptValue> new_native_function(EngineRealm& realm, NativeFn fn) {
  ScriptEntry entry(realm.state());
  MORVA_TRY_ASSIGN(v8::Local<v8::Function> function, make_native_function(realm, entry.context(), std::move(fn)));
  return value_from_v8(entry.isolate(), entry.context(), function);
}

base::Result<void> register_byte_slots(EngineRealm& realm, std::string_view name,
                                       std::vector<std::vector<std::uint8_t>> slots) {
  // std::function needs a copyable closure. Sharing the slots keeps a copy of the closure from
  // copying all the bytes, and lets every copy see which slots are already taken.
  auto held = std::make_shared<std::vector<std::vector<std::uint8_t>>>(std::move(slots));
  return register_global_fn(realm, name, [held](const NativeArgs& args) -> base::Result<ScriptValue> {
    // The fallback of -1 sends an argument whose conversion throws down the out-of-range path.
    const double index = native_arg_f64(args, 0, -1);
    // Written as !(index >= 0) so that NaN, which a call without arguments gives, is caught too
    // and never reaches the cast. With 3 slots, 3 gives an empty buffer and 1.9 is cut to slot 1.
    if (!(index >= 0) || index >= static_cast<double>(held->size())) return native_array_buffer(args, {});
    // The exchange leaves an empty vector in the slot, which is why a second request for it yields
    // an empty buffer.
    return native_array_buffer(args, std::exchange((*held)[static_cast<std::size_t>(index)], {}));
  });
}

base::Result<void> register_global_fn(EngineRealm& realm, std::string_view name, NativeFn fn) {
  ScriptEntry entry(realm.state());
  MORVA_TRY_ASSIGN(v8::Local<v8::Function> function, make_native_function(realm, entry.context(), std::move(fn)));
  MORVA_TRY_ASSIGN(v8::Local<v8::String> key, key_of(entry.isolate(), name, "register_global_fn"));
  v8::TryCatch try_catch(entry.isolate());
  // The assignment can run a setter, and the catch absorbs what that throws. The errors returned
  // here are those of making the function and the key.
  std::ignore = entry.context()->Global()->Set(entry.context(), key, function);
  return {};
}

base::Result<void> set_function_property(EngineRealm& realm, const ScriptValue& object, std::string_view name,
                                         NativeFn fn) {
  ScriptEntry entry(realm.state());
  // The target is checked before the function is made, so a value that is no object leaves no
  // record behind in the realm.
  MORVA_TRY_ASSIGN(v8::Local<v8::Object> target, object_of(entry.isolate(), object, "set_function_property"));
  MORVA_TRY_ASSIGN(v8::Local<v8::Function> function, make_native_function(realm, entry.context(), std::move(fn)));
  MORVA_TRY_ASSIGN(v8::Local<v8::String> key, key_of(entry.isolate(), name, "set_function_property"));
  v8::TryCatch try_catch(entry.isolate());
  std::ignore = target->Set(entry.context(), key, function);
  return {};
}

}  // namespace morva::js
