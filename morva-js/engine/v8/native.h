// Native functions: closures that scripts call.
//
// Every native runs through one engine callback, which hands the closure a `NativeArgs` over the call's own
// arguments and throws the closure's error text, unchanged, as a plain `Error`. A native that means a DOM exception
// writes its name, a colon and the message ("InvalidStateError: boom"); the script halves split that text.
//
// The argument readers convert on read, straight from the call's arguments: reading a number, a text, a boolean or
// bytes makes no handle. `native_arg` makes a handled `ScriptValue` and is for a value the native keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-js/engine/v8/script_value.h"

namespace v8 {
template <typename T>
class FunctionCallbackInfo;
class Value;
}  // namespace v8

namespace morva::js {

class EngineRealm;
class NativeArgs;

// A native's body: the call's arguments in, its result or an error text out. It owns what it captured.
using NativeFn = std::function<base::Result<ScriptValue>(const NativeArgs&)>;

// One call's view of its arguments; lives for the call.
class NativeArgs {
 public:
  NativeArgs(const v8::FunctionCallbackInfo<v8::Value>& info, EngineRealm& realm) : info_(&info), realm_(&realm) {}
  NativeArgs(const NativeArgs&) = delete;
  NativeArgs& operator=(const NativeArgs&) = delete;

  [[nodiscard]] std::size_t count() const;
  [[nodiscard]] EngineRealm& realm() const { return *realm_; }
  [[nodiscard]] const v8::FunctionCallbackInfo<v8::Value>& info() const { return *info_; }

 private:
  const v8::FunctionCallbackInfo<v8::Value>* info_;
  EngineRealm* realm_;
};

// Argument `index` with a handle, or undefined past the end.
[[nodiscard]] ScriptValue native_arg(const NativeArgs& args, std::size_t index);
// The call's `this`, with a handle.
[[nodiscard]] ScriptValue native_receiver(const NativeArgs& args);
// A boolean gives 1 or 0, a number itself, anything else JS ToNumber; `fallback` when ToNumber throws.
[[nodiscard]] double native_arg_f64(const NativeArgs& args, std::size_t index, double fallback);
// The argument when it is a number holding an unsigned 32-bit integer (no conversion of any other value, so a
// text, a boolean or 7.5 gives nothing).
[[nodiscard]] std::optional<std::uint32_t> native_arg_u32_exact(const NativeArgs& args, std::size_t index);
// JS ToString as UTF-8 (ill-formed sequences replaced); the empty text when ToString throws.
[[nodiscard]] std::string native_arg_string(const NativeArgs& args, std::size_t index);
// JS ToString as WTF-8 (morva-base/wtf8.h): lone surrogates kept, for texts that must come back exactly as given;
// the empty text when ToString throws.
[[nodiscard]] std::string native_arg_wtf8(const NativeArgs& args, std::size_t index);
// JS truthiness; false past the end.
[[nodiscard]] bool native_arg_bool(const NativeArgs& args, std::size_t index);
// The bytes of an ArrayBuffer or an ArrayBuffer view (copied); nothing for any other value.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> native_arg_bytes(const NativeArgs& args, std::size_t index);

// The bytes of an ArrayBuffer or an ArrayBuffer view where they lie, without a copy: valid until the native returns,
// so long as it runs no script meanwhile (script could detach or resize the buffer). Nothing for any other value;
// no bytes for a detached buffer.
[[nodiscard]] std::optional<std::span<const std::uint8_t>> native_arg_byte_view(const NativeArgs& args,
                                                                                std::size_t index);

// The numbers of a Float64Array (copied), at most its first `limit`; nothing for any other value. A native that
// takes many numbers at once (a path's coordinates) reads them so, not as text.
[[nodiscard]] std::optional<std::vector<double>> native_arg_f64s(
    const NativeArgs& args, std::size_t index, std::size_t limit = std::numeric_limits<std::size_t>::max());

// Detaches argument `index` when it is a detachable ArrayBuffer, so script sees byteLength 0 from then on (a range
// handed out for a mapping that has ended); false for any other value.
bool native_detach_array_buffer(const NativeArgs& args, std::size_t index);

// A new ArrayBuffer that takes over `bytes` without copying them ("RangeError: Array buffer allocation failed" when
// the engine refuses).
[[nodiscard]] base::Result<ScriptValue> native_array_buffer(const NativeArgs& args, std::vector<std::uint8_t> bytes);
// Uninitialised bytes that a native fills and then hands to script. A block of 2 MB or more is mapped afresh at a
// 2 MB boundary and asked for in 2 MB pages (where the system has them), so that filling a canvas's 4 MB of pixels
// faults two pages in rather than a thousand; a smaller one comes from the heap.
struct ScriptBytesRelease {
  std::size_t mapped = 0;  // the mapping's length, or 0 for bytes from the heap
  void operator()(std::uint8_t* bytes) const;
};
using ScriptBytes = std::unique_ptr<std::uint8_t[], ScriptBytesRelease>;
[[nodiscard]] ScriptBytes make_script_bytes(std::size_t length);

// The same for `length` bytes at `bytes` (null when `length` is 0).
[[nodiscard]] base::Result<ScriptValue> native_array_buffer(const NativeArgs& args, ScriptBytes bytes,
                                                            std::size_t length);
// A new ArrayBuffer over `length` bytes at `data`, in place: script reads what native code writes there, with no
// call. The memory must last as long as the process; the engine never frees it.
[[nodiscard]] base::Result<ScriptValue> native_array_buffer_over(const NativeArgs& args, void* data,
                                                                 std::size_t length);

// The script string whose WTF-8 form is `text`, lone surrogates and all (undefined when the engine refuses it).
[[nodiscard]] ScriptValue native_wtf8_string(const NativeArgs& args, std::string_view text);

// The in-scope twins of the realm helpers, for use inside a native.
[[nodiscard]] base::Result<std::string> value_to_string_in_scope(const NativeArgs& args, const ScriptValue& value);
[[nodiscard]] base::Result<ScriptValue> get_property_in_scope(const NativeArgs& args, const ScriptValue& object,
                                                              std::string_view name);
[[nodiscard]] bool values_strictly_equal_in_scope(const NativeArgs& args, const ScriptValue& a, const ScriptValue& b);

// A new function object running `fn` ("failed to create V8 function" when the engine refuses). The realm keeps the
// closure until it is torn down, even when script drops the function.
[[nodiscard]] base::Result<ScriptValue> new_native_function(EngineRealm& realm, NativeFn fn);
// `fn` as the global function `name`.
[[nodiscard]] base::Result<void> register_global_fn(EngineRealm& realm, std::string_view name, NativeFn fn);
// The global function `name` answering slot i of `slots` as an ArrayBuffer that takes its bytes over (an empty
// one for a slot out of range or already taken): bytes handed to script once, never copied through text.
[[nodiscard]] base::Result<void> register_byte_slots(EngineRealm& realm, std::string_view name,
                                                     std::vector<std::vector<std::uint8_t>> slots);
// `fn` as the function property `name` of `object` ("set_function_property: value is not an object").
[[nodiscard]] base::Result<void> set_function_property(EngineRealm& realm, const ScriptValue& object,
                                                       std::string_view name, NativeFn fn);

}  // namespace morva::js
