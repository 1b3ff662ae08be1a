// Values passed between native code and a page's script engine.
//
// Native code never handles engine values directly: it exchanges `ScriptValue`s, plain records holding a primitive
// payload and, when the value came from the engine, a persistent handle that pins it. Objects, functions and
// arrays exist only with a handle. The handle lives inline (no allocation of its own) and is released when the
// value is dropped; a value must be dropped before its engine is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace v8 {
class Isolate;
}  // namespace v8

namespace morva::js {

enum class ScriptValueKind : std::uint8_t { Undefined, Null, Boolean, Number, String, Object, Function, Array };

class ScriptValue {
 public:
  ScriptValue() = default;
  ~ScriptValue();
  ScriptValue(ScriptValue&& other) noexcept;
  ScriptValue& operator=(ScriptValue&& other) noexcept;
  ScriptValue(const ScriptValue&) = delete;
  ScriptValue& operator=(const ScriptValue&) = delete;

  // Values made natively, without a handle.
  [[nodiscard]] static ScriptValue undefined() { return ScriptValue(); }
  [[nodiscard]] static ScriptValue null();
  [[nodiscard]] static ScriptValue boolean(bool value);
  [[nodiscard]] static ScriptValue number(double value);
  [[nodiscard]] static ScriptValue string(std::string text);

  [[nodiscard]] ScriptValueKind kind() const { return kind_; }
  [[nodiscard]] bool is_undefined() const { return kind_ == ScriptValueKind::Undefined; }
  [[nodiscard]] bool is_null() const { return kind_ == ScriptValueKind::Null; }
  // Object, Function or Array: a value that lives on the engine's heap.
  [[nodiscard]] bool is_heap_kind() const { return kind_ >= ScriptValueKind::Object; }

  // The payloads: false, 0 and the empty text for the other kinds.
  [[nodiscard]] bool boolean_value() const { return boolean_; }
  [[nodiscard]] double number_value() const { return number_; }
  [[nodiscard]] const std::string& string_value() const { return text_; }

  [[nodiscard]] bool has_handle() const { return isolate_ != nullptr; }

  // The same kind and payload (the text copied) and, when this value has a handle, a second handle to the same
  // engine value.
  [[nodiscard]] ScriptValue clone() const;

 private:
  friend struct ScriptValueAccess;

  ScriptValueKind kind_ = ScriptValueKind::Undefined;
  bool boolean_ = false;
  double number_ = 0;
  std::string text_;
  // The persistent handle, stored inline: the isolate it belongs to (null for none) and the handle's one cell.
  v8::Isolate* isolate_ = nullptr;
  alignas(void*) std::byte handle_[sizeof(void*)] = {};
};

}  // namespace morva::js
