#include "morva-js/dom_shim/canvas/canvas_text_natives.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "morva-js/dom_shim/canvas/canvas_context_fields.h"
#include "morva-js/dom_shim/canvas/canvas_paths_native.h"
#include "morva-js/dom_shim/web_data/native_buffers.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/engine/v8/raw_callbacks.h"
#include "morva-js/engine/v8/realm_state.h"
#include "morva-web/dom/size_write_count.h"

namespace morva::js {

namespace {

using namespace canvas_fields;
struct TextNatives {
  TextNatives(CanvasRealmHandle realm, CanvasContextMark mark) : canvas(std::move(realm)), contexts(std::move(mark)) {}
  CanvasRealmHandle canvas;
  CanvasContextMark contexts;
  v8::Global<v8::Function> fallback;
  bool made = false;
};

// Whether the count still stands at the two words kept in the fields (or none was kept).
bool unmoved(std::span<const double> fields, std::size_t low, const std::atomic<std::uint64_t>& count) {
  if (fields[low] == -1 && fields[low + 1] == -1) return true;
  const std::uint64_t now = count.load();
  return fields[low] == static_cast<double>(now & 0xffffffffU) && fields[low + 1] == static_cast<double>(now >> 32);
}

// Whether the state mirrored into the fields still holds and draws text on the plain road.
bool plain_text_state(std::span<const double> fields) {
  if (fields[kKept] != 1 || fields[kPlain] != 1 || fields[kFillColour] != 1 || !(fields[kNode] >= 0) ||
      !(fields[kText] >= 0)) {
    return false;
  }
  const web::WatchedWriteCounts& counts = web::watched_write_counts();
  return unmoved(fields, kLanguageLow, counts.language) && unmoved(fields, kStyleLow, counts.computed_style);
}

void fill_text(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto& natives = *static_cast<TextNatives*>(info.Data().As<v8::External>()->Value());
  const std::span<double> fields = canvas_context_fields(info.This(), natives.contexts.get());
  const int count = info.Length();
  const bool has_max_width = count > 3 && !info[3]->IsUndefined();
  if (fields.empty() || !canvas_record_is_fresh(fields) || count < 3 || !info[0]->IsString() ||
      !info[1]->IsNumber() || !info[2]->IsNumber() || (has_max_width && !info[3]->IsNumber()) ||
      !plain_text_state(fields)) {
    forward_call(info, natives.fallback.Get(info.GetIsolate()));
    return;
  }
  const double x = info[1].As<v8::Number>()->Value(), y = info[2].As<v8::Number>()->Value();
  // As the script draws: nothing for a point or width it cannot place, or under a transform that flattens.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  double max_width = std::numeric_limits<double>::quiet_NaN();
  if (has_max_width) {
    max_width = info[3].As<v8::Number>()->Value();
    if (!std::isfinite(max_width) || max_width <= 0) return;
  }
  const double* m = fields.data() + kMatrix;
  if (m[0] * m[3] - m[1] * m[2] == 0) return;

  // The draw's own: the nonzero rule, no clear, the transform, the colour and the alpha, no pen.
  zog::draw::canvas2d::Draw plain;
  plain.rule = "nonzero";
  std::copy_n(m, 6, plain.transform.begin());
  plain.paint.kind = zog::draw::canvas2d::PaintKind::Solid;
  std::copy_n(fields.data() + kFill, 4, plain.paint.color.begin());
  plain.alpha = fields[kAlpha];
  std::array<char, 16> node{};
  const auto written = std::to_chars(node.data(), node.data() + node.size(), static_cast<std::uint32_t>(fields[kNode]));
  const std::string text = utf8_of(info.GetIsolate(), info[0].As<v8::String>());
  // The settings index is whole and below the kept settings' bound, or the draw is refused.
  const double style = fields[kText];
  const std::optional<std::string_view> refused =
      style != std::floor(style) || style >= static_cast<double>(kMaxTextStyles)
          ? std::optional<std::string_view>("TypeError")
          : fill_canvas_kept_text(*natives.canvas.borrow_mut(), text, static_cast<std::size_t>(style), x, y,
                                  max_width, std::move(plain), std::string_view(node.data(), written.ptr));
  // A refused draw changed nothing: the script's road draws it again and throws what the script throws.
  if (refused) forward_call(info, natives.fallback.Get(info.GetIsolate()));
}

base::Result<ScriptValue> make_text_natives(const NativeArgs& args, TextNatives& natives) {
  if (natives.made) return ScriptValue::null();
  const v8::FunctionCallbackInfo<v8::Value>& info = args.info();
  v8::Isolate* isolate = info.GetIsolate();
  const v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (info.Length() < 1 || !info[0]->IsFunction()) return base::fail("TypeError: Expected the script's fillText");
  natives.fallback.Reset(isolate, info[0].As<v8::Function>());
  v8::Local<v8::Function> function;
  if (!v8::Function::New(context, fill_text, v8::External::New(isolate, &natives), 3, v8::ConstructorBehavior::kThrow)
           .ToLocal(&function)) {
    return base::fail("failed to create V8 function");
  }
  natives.made = true;
  return native_local_result(args, function, "failed to create V8 function");
}

}  // namespace

base::Result<void> install_canvas_text_natives(EngineRealm& realm, const CanvasRealmHandle& canvas,
                                               CanvasContextMark contexts) {
  // The realm keeps the closure, and so the natives' record, until it is torn down.
  auto natives = std::make_shared<TextNatives>(canvas, std::move(contexts));
  return register_global_fn(realm, "__morva_canvasTextNatives",
                            [natives](const NativeArgs& args) { return make_text_natives(args, *natives); });
}

}  // namespace morva::js
