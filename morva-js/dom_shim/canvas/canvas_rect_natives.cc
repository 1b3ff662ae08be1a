#include "morva-js/dom_shim/canvas/canvas_rect_natives.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/text.h"
#include "morva-js/dom_shim/canvas/canvas_context_fields.h"
#include "morva-js/dom_shim/canvas/canvas_context_natives.h"
#include "morva-js/dom_shim/canvas/canvas_rect_request.h"
#include "morva-js/dom_shim/web_data/native_buffers.h"
#include "morva-js/engine/v8/raw_callbacks.h"

namespace morva::js {

namespace {

using namespace canvas_fields;
// The pending bits: a colour in the fields that the state does not hold yet.
constexpr int kFillPending = 1;
constexpr int kStrokePending = 2;
// No colour text the script reads itself is longer.
constexpr int kLongestQuickColour = 24;

enum Native : std::size_t { kFillStyle, kStrokeStyle, kFillRect, kStrokeRect, kClearRect, kNatives };
enum Kind : int { kFillKind = 0, kStrokeKind = 1, kClearKind = 2 };

struct RectNatives;
struct RectEntry {
  RectNatives* natives = nullptr;
  Native native = kFillStyle;
};
struct RectNatives {
  RectNatives(CanvasRealmHandle realm, CanvasContextMark mark) : canvas(std::move(realm)), contexts(std::move(mark)) {}
  CanvasRealmHandle canvas;
  CanvasContextMark contexts;
  std::array<v8::Global<v8::Function>, kNatives> fallbacks;
  v8::Global<v8::Function> converted;
  std::array<RectEntry, kNatives> entries;
  bool made = false;
};

// The fields of the call's receiver when its record was up to date as the script last saw it, the size write
// count unmoved since: the script's method would then find the state it mirrored. Else empty.
std::span<double> fresh_fields(const v8::FunctionCallbackInfo<v8::Value>& info, const RectNatives& natives) {
  const std::span<double> fields = canvas_context_fields(info.This(), natives.contexts.get());
  return canvas_record_is_fresh(fields) ? fields : std::span<double>{};
}

// The call handed whole to the script's own method.
void fall_back(const v8::FunctionCallbackInfo<v8::Value>& info, const RectEntry& entry) {
  forward_call(info, entry.natives->fallbacks[entry.native].Get(info.GetIsolate()));
}

// The colour text of a string value, when it is short and of one-byte characters (every text the script reads
// itself is).
std::optional<std::string_view> short_text(v8::Isolate* isolate, v8::Local<v8::Value> value,
                                           std::array<char, kLongestQuickColour>& buffer) {
  if (!value->IsString()) return std::nullopt;
  const auto text = value.As<v8::String>();
  const int length = text->Length();
  if (length > kLongestQuickColour || !text->IsOneByte()) return std::nullopt;
  text->WriteOneByte(isolate, reinterpret_cast<std::uint8_t*>(buffer.data()), 0, length,
                     v8::String::NO_NULL_TERMINATION);
  return std::string_view(buffer.data(), static_cast<std::size_t>(length));
}

// fillStyle and strokeStyle set: a colour the script reads itself goes into the fields, pending for the state.
void style_setter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  const auto& entry = *static_cast<const RectEntry*>(info.Data().As<v8::External>()->Value());
  const std::span<double> fields = fresh_fields(info, *entry.natives);
  std::array<char, kLongestQuickColour> buffer{};
  const std::optional<std::string_view> text =
      fields.empty() || info.Length() < 1 ? std::nullopt : short_text(info.GetIsolate(), info[0], buffer);
  const std::optional<std::array<double, 4>> colour = text ? read_quick_canvas_colour(*text) : std::nullopt;
  if (!colour) {
    fall_back(info, entry);
    return;
  }
  const bool fill = entry.native == kFillStyle;
  const std::size_t at = fill ? kFill : kStroke;
  for (std::size_t i = 0; i < 4; ++i) fields[at + i] = (*colour)[i];
  fields[fill ? kFillColour : kStrokeColour] = 1;
  // A fill head kept in the path's run holds the colour before this one.
  if (fill) fields[kFillHead] = 0;
  fields[kPending] = static_cast<double>(static_cast<int>(fields[kPending]) | (fill ? kFillPending : kStrokePending));
}

// ToNumber of argument `i`; false with the exception pending when it threw.
bool number_of(const v8::FunctionCallbackInfo<v8::Value>& info, int i, double& out) {
  const v8::Local<v8::Value> value = info[i];
  if (value->IsNumber()) {
    out = value.As<v8::Number>()->Value();
    return true;
  }
  return value->NumberValue(info.GetIsolate()->GetCurrentContext()).To(&out);
}

// The rectangle handed to the script with its numbers converted.
void draw_converted(const v8::FunctionCallbackInfo<v8::Value>& info, const RectEntry& entry,
                    const std::array<double, 4>& rect, Kind kind) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Value> argv[] = {info.This(),
                                 v8::Number::New(isolate, rect[0]),
                                 v8::Number::New(isolate, rect[1]),
                                 v8::Number::New(isolate, rect[2]),
                                 v8::Number::New(isolate, rect[3]),
                                 v8::Integer::New(isolate, kind)};
  // A throw stays pending for the page's script; there is nothing else to answer.
  const v8::MaybeLocal<v8::Value> drawn =
      entry.natives->converted.Get(isolate)->Call(isolate->GetCurrentContext(), v8::Undefined(isolate), 6, argv);
  static_cast<void>(drawn);
}

// The fast path's sixteen numbers for the rectangle in the mirrored state, when that state is a plain one.
std::optional<CanvasRectRequest> plain_request(std::span<const double> fields, const std::array<double, 4>& rect,
                                               Kind kind) {
  const bool stroking = kind == kStrokeKind;
  const bool clear = kind == kClearKind;
  if (fields[kKept] != 1 || fields[kPlain] != 1 || !(fields[kNode] >= 0)) return std::nullopt;
  if (!clear && fields[stroking ? kStrokeColour : kFillColour] != 1) return std::nullopt;
  if (stroking && fields[kStrokePlain] != 1) return std::nullopt;
  std::array<double, kCanvasRectNumbers> n{};
  for (std::size_t i = 0; i < 4; ++i) n[i] = rect[i];
  for (std::size_t i = 0; i < 6; ++i) n[4 + i] = fields[kMatrix + i];
  if (!clear) {
    const std::size_t at = stroking ? kStroke : kFill;
    n[10] = fields[at];
    n[11] = fields[at + 1];
    n[12] = fields[at + 2];
    n[13] = fields[at + 3] * fields[kAlpha];
  }
  n[14] = stroking ? fields[kLineWidth] : 0;
  n[15] = clear ? 1 : 0;
  return read_canvas_rect_numbers(n);
}

// fillRect, strokeRect and clearRect.
void rect_method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  const auto& entry = *static_cast<const RectEntry*>(info.Data().As<v8::External>()->Value());
  const std::span<double> fields = fresh_fields(info, *entry.natives);
  bool bigint = false;
  for (int i = 0; i < 4 && i < info.Length(); ++i) bigint = bigint || info[i]->IsBigInt();
  if (fields.empty() || info.Length() < 4 || bigint) {
    fall_back(info, entry);
    return;
  }
  std::array<double, 4> rect{};
  for (int i = 0; i < 4; ++i) {
    if (!number_of(info, i, rect[static_cast<std::size_t>(i)])) return;
  }
  for (const double v : rect) {
    if (!std::isfinite(v)) return;
  }
  const Kind kind = entry.native == kFillRect ? kFillKind : entry.native == kStrokeRect ? kStrokeKind : kClearKind;
  if (kind == kStrokeKind ? rect[2] == 0 && rect[3] == 0 : rect[2] == 0 || rect[3] == 0) return;
  const std::optional<CanvasRectRequest> request = plain_request(fields, rect, kind);
  if (!request) {
    draw_converted(info, entry, rect, kind);
    return;
  }
  std::array<char, 16> node{};
  const auto written =
      std::to_chars(node.data(), node.data() + node.size(), static_cast<std::uint32_t>(fields[kNode]));
  const std::string refused = canvas_2d_draw_rect(*entry.natives->canvas.borrow_mut(),
                                                  std::string_view(node.data(), written.ptr), *request);
  // A refused draw changed nothing: the script's road draws it again and throws what the script throws.
  if (!refused.empty()) draw_converted(info, entry, rect, kind);
}

base::Result<ScriptValue> make_rect_natives(const NativeArgs& args, RectNatives& natives) {
  if (natives.made) return ScriptValue::null();
  const v8::FunctionCallbackInfo<v8::Value>& info = args.info();
  v8::Isolate* isolate = info.GetIsolate();
  const v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (info.Length() < 2 || !info[0]->IsArray() || !info[1]->IsFunction()) {
    return base::fail("TypeError: Expected the style setters, the rectangle methods and their converted draw");
  }
  if (!keep_functions(context, info[0], natives.fallbacks)) {
    return base::fail("TypeError: Expected the style setters and rectangles");
  }
  natives.converted.Reset(isolate, info[1].As<v8::Function>());
  const v8::Local<v8::Array> out = v8::Array::New(isolate, static_cast<int>(kNatives));
  for (std::size_t i = 0; i < kNatives; ++i) {
    natives.entries[i] = RectEntry{&natives, static_cast<Native>(i)};
    const bool setter = i == kFillStyle || i == kStrokeStyle;
    v8::Local<v8::Function> function;
    if (!v8::Function::New(context, setter ? style_setter : rect_method,
                           v8::External::New(isolate, &natives.entries[i]), setter ? 1 : 4,
                           v8::ConstructorBehavior::kThrow)
             .ToLocal(&function) ||
        out->Set(context, static_cast<std::uint32_t>(i), function).IsNothing()) {
      return base::fail("failed to create V8 function");
    }
  }
  natives.made = true;
  return native_local_result(args, out, "failed to create V8 array");
}

}  // namespace

std::optional<std::array<double, 4>> read_quick_canvas_colour(std::string_view text) {
  const std::size_t n = text.size();
  if (n < 4) return std::nullopt;
  const auto at = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (at(0) == '#') {
    if (n != 4 && n != 7) return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t i = 1; i < n; ++i) {
      const std::optional<std::uint8_t> digit = base::hex_digit_value(text[i]);
      if (!digit) return std::nullopt;
      // A short form's digit stands for two.
      v = n == 4 ? v * 256 + static_cast<std::uint32_t>(*digit) * 17 : v * 16 + static_cast<std::uint32_t>(*digit);
    }
    return std::array<double, 4>{static_cast<double>(v >> 16) / 255, static_cast<double>((v >> 8) & 255) / 255,
                                 static_cast<double>(v & 255) / 255, 1};
  }
  if (n < 10 || (at(0) | 32) != 'r' || (at(1) | 32) != 'g' || (at(2) | 32) != 'b') return std::nullopt;
  std::size_t i = (at(3) | 32) == 'a' ? 4 : 3;
  if (at(i) != '(') return std::nullopt;
  std::uint32_t red = 0, green = 0, value = 0;
  int channel = 0, digits = 0;
  for (++i; i < n; ++i) {
    const unsigned char c = at(i);
    if (c >= '0' && c <= '9') {
      if (++digits > 3) return std::nullopt;
      value = value * 10 + (c - '0');
      continue;
    }
    if (digits == 0 || value > 255) return std::nullopt;
    if (c == ',' && channel < 2) {
      (channel++ == 0 ? red : green) = value;
      value = 0;
      digits = 0;
      // One space at most after a comma.
      if (i + 1 < n && at(i + 1) == ' ') ++i;
      continue;
    }
    if (c == ')' && channel == 2 && i == n - 1) {
      return std::array<double, 4>{static_cast<double>(red) / 255, static_cast<double>(green) / 255,
                                   static_cast<double>(value) / 255, 1};
    }
    return std::nullopt;
  }
  return std::nullopt;
}

base::Result<void> install_canvas_rect_natives(EngineRealm& realm, const CanvasRealmHandle& canvas,
                                               CanvasContextMark contexts) {
  // The realm keeps the closure, and so the natives' record, until it is torn down.
  auto natives = std::make_shared<RectNatives>(canvas, std::move(contexts));
  return register_global_fn(realm, "__morva_canvasRectNatives",
                            [natives](const NativeArgs& args) { return make_rect_natives(args, *natives); });
}

}  // namespace morva::js
