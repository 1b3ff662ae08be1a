/*
 * Carries values between V8 and native code: value_from_v8 copies a primitive's payload out and
 * pins the engine value with a handle, and value_to_v8 goes back through that handle or, without
 * one, builds a new primitive. The bytes of handle_ hold a live Global exactly while isolate_ is
 * non-null, and moving, cloning and destruction all keep to that. The conversions create V8
 * locals, so the caller must have a handle scope open.
 */
#include "morva-js/engine/v8/script_value.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "morva-js/engine/v8/realm_state.h"

namespace morva::js {

static_assert(sizeof(v8::Global<v8::Value>) == sizeof(void*), "a handle is stored inline in one pointer's room");
static_assert(alignof(v8::Global<v8::Value>) <= alignof(void*));

ScriptValue::~ScriptValue() {
  // handle_ is raw bytes, so the Global's destructor, which releases the pin, is called by hand,
  // and only when one was constructed there.
  if (isolate_ != nullptr) ScriptValueAccess::handle(*this)->~Global();
}

ScriptValue::ScriptValue(ScriptValue&& other) noexcept
    : kind_(other.kind_), boolean_(other.boolean_), number_(other.number_), text_(std::move(other.text_)) {
  // Only the text and the handle move; kind, boolean and number are copied. A moved-from object
  // thus keeps its kind without a handle, and passing it to value_to_v8 would fail the invariant
  // there.
  if (other.isolate_ != nullptr) {
    new (handle_) v8::Global<v8::Value>(std::move(*ScriptValueAccess::handle(other)));
    ScriptValueAccess::handle(other)->~Global();
    isolate_ = std::exchange(other.isolate_, nullptr);
  }
}

ScriptValue& ScriptValue::operator=(ScriptValue&& other) noexcept {
  if (this != &other) {
    // Destroying first releases the handle held so far, then the move constructor builds anew in
    // the same storage. Without the self-check, a self-move would read a value already destroyed.
    this->~ScriptValue();
    new (this) ScriptValue(std::move(other));
  }
  return *this;
}

ScriptValue ScriptValue::null() { return ScriptValueAccess::make(ScriptValueKind::Null); }

ScriptValue ScriptValue::boolean(bool value) {
  ScriptValue out = ScriptValueAccess::make(ScriptValueKind::Boolean);
  out.boolean_ = value;
  return out;
}

ScriptValue ScriptValue::number(double value) {
  ScriptValue out = ScriptValueAccess::make(ScriptValueKind::Number);
  out.number_ = value;
  return out;
}

ScriptValue ScriptValue::string(std::string text) {
  ScriptValue out = ScriptValueAccess::make(ScriptValueKind::String);
  out.text_ = std::move(text);
  return out;
}

ScriptValue ScriptValue::clone() const {
  ScriptValue out = ScriptValueAccess::make(kind_);
  out.boolean_ = boolean_;
  out.number_ = number_;
  out.text_ = text_;
  if (isolate_ != nullptr) {
    // A second Global pins the same engine value independently, so the copy and the original can
    // be dropped in either order.
    new (out.handle_) v8::Global<v8::Value>(isolate_, *ScriptValueAccess::handle(*this));
    out.isolate_ = isolate_;
  }
  return out;
}

std::string utf8_of(v8::Isolate* isolate, v8::Local<v8::String> text) {
  std::string out;
  // Most texts natives read (ids, names, JSON) are one-byte strings of ASCII: copied as they are, one pass.
  if (text->IsOneByte()) {
    const int length = text->Length();
    out.resize(static_cast<std::size_t>(length));
    text->WriteOneByte(isolate, reinterpret_cast<std::uint8_t*>(out.data()), 0, length,
                       v8::String::NO_NULL_TERMINATION);
    // One-byte strings are Latin-1, where characters from 0x80 up need two bytes in UTF-8: "é" is
    // the single byte E9 here but must come out as C3 A9, so such text is converted again below.
    if (std::ranges::none_of(out, [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) return out;
    out.clear();
  }
  const int length = text->Utf8Length(isolate);
  if (length <= 0) return out;
  out.resize(static_cast<std::size_t>(length));
  text->WriteUtf8(isolate, out.data(), length, nullptr,
                  v8::String::NO_NULL_TERMINATION | v8::String::REPLACE_INVALID_UTF8);
  return out;
}

v8::MaybeLocal<v8::String> v8_string(v8::Isolate* isolate, std::string_view text) {
  if (text.empty()) return v8::String::Empty(isolate);
  // The length is passed to V8 as an int, so a larger size would not survive the cast below.
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  return v8::String::NewFromUtf8(isolate, text.data(), v8::NewStringType::kNormal, static_cast<int>(text.size()));
}

std::optional<std::string> to_string_of(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                        v8::Local<v8::Value> value) {
  if (value->IsString()) return utf8_of(isolate, value.As<v8::String>());
  // ToString can run script, such as an object's own toString; what that throws is caught here and
  // becomes nullopt.
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::String> text;
  if (!value->ToString(context).ToLocal(&text)) return std::nullopt;
  return utf8_of(isolate, text);
}

ScriptValue value_from_v8(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
  ScriptValue out;
  if (value->IsUndefined()) {
    out = ScriptValueAccess::make(ScriptValueKind::Undefined);
  } else if (value->IsNull()) {
    out = ScriptValueAccess::make(ScriptValueKind::Null);
  } else if (value->IsBoolean()) {
    out = ScriptValueAccess::make(ScriptValueKind::Boolean);
    ScriptValueAccess::set_payload(out, value->IsTrue(), 0);
  } else if (value->IsNumber()) {
    out = ScriptValueAccess::make(ScriptValueKind::Number);
    ScriptValueAccess::set_payload(out, false, value->NumberValue(context).FromMaybe(std::nan("")));
  } else if (value->IsString()) {
    out = ScriptValueAccess::make(ScriptValueKind::String);
    ScriptValueAccess::set_text(out, utf8_of(isolate, value.As<v8::String>()));
  } else if (value->IsFunction()) {
    out = ScriptValueAccess::make(ScriptValueKind::Function);
  } else if (value->IsArray()) {
    out = ScriptValueAccess::make(ScriptValueKind::Array);
  } else {
    out = ScriptValueAccess::make(ScriptValueKind::Object);
  }
  // Primitives get a handle too, so a string with a lone surrogate, replaced in the copied text,
  // still returns to V8 unchanged.
  ScriptValueAccess::attach(out, isolate, value);
  return out;
}

v8::Local<v8::Value> value_to_v8(v8::Isolate* isolate, const ScriptValue& value) {
  if (value.has_handle()) return ScriptValueAccess::handle(value)->Get(isolate);
  switch (value.kind()) {
    case ScriptValueKind::Undefined:
      return v8::Undefined(isolate);
    case ScriptValueKind::Null:
      return v8::Null(isolate);
    case ScriptValueKind::Boolean:
      return v8::Boolean::New(isolate, value.boolean_value());
    case ScriptValueKind::Number:
      return v8::Number::New(isolate, value.number_value());
    case ScriptValueKind::String: {
      v8::Local<v8::String> text;
      // Text that V8 refuses for its length reaches script as undefined.
      if (!v8_string(isolate, value.string_value()).ToLocal(&text)) return v8::Undefined(isolate);
      return text;
    }
    case ScriptValueKind::Object:
    case ScriptValueKind::Function:
    case ScriptValueKind::Array:
      break;
  }
  base::invariant_failed("heap values always have a Global handle");
}

}  // namespace morva::js
