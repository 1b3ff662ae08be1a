#include "morva-js/dom_shim/canvas/canvas_path_natives.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-js/dom_shim/canvas/canvas_context_fields.h"
#include "morva-js/dom_shim/canvas/canvas_paths_native.h"
#include "morva-js/dom_shim/web_data/native_buffers.h"
#include "morva-js/engine/v8/raw_callbacks.h"
#include "morva-web/dom/size_write_count.h"

namespace morva::js {

namespace {

using namespace canvas_fields;
constexpr std::size_t kFields = kCanvasContextFields;
// A context object's internal fields: where its path's fields and run lie, the two arrays (held so they live),
// the natives' own mark, which tells their objects from any other with as many fields, and its canvas's node id.
enum Slot : int { kFieldsAt = 0, kRunAt = 1, kFieldsArray = 2, kRunArray = 3, kMark = 4, kNode = 5, kSlots = 6 };
// Where the commands start in the run, the most pieces a path holds, and the largest run beginPath keeps.
constexpr std::size_t kPathAt = 20;
constexpr double kMaxPath = 65536;
constexpr std::size_t kKeptPath = 4096;
constexpr double kTau = 2 * std::numbers::pi;
constexpr double kMove = 0;
constexpr double kLine = 1;
constexpr double kClose = 4;
constexpr double kArc = 5;
constexpr std::size_t kArcLength = 14;

enum Method : std::size_t { kBeginPath, kMoveTo, kLineTo, kClosePath, kArcMethod, kEllipse, kRect, kFill, kMethods };
enum Trouble : std::int32_t { kRoom = 0, kNegativeArc = 1, kNegativeEllipse = 2, kExhausted = 3, kDrawFailed = 4 };

struct PathNatives;
struct PathMethod {
  PathNatives* natives = nullptr;
  Method method = kBeginPath;
};
struct PathNatives {
  explicit PathNatives(CanvasRealmHandle realm) : canvas(std::move(realm)) {}
  CanvasRealmHandle canvas;
  v8::Global<v8::ObjectTemplate> context_template;
  std::array<v8::Global<v8::Function>, kMethods> fallbacks;
  v8::Global<v8::Function> trouble;
  std::array<PathMethod, kMethods> methods;
  bool made = false;
};

// The numbers of a Float64Array where they lie, moved off the engine's heap if they were on it so they stay put.
std::span<double> doubles_of(v8::Local<v8::Float64Array> array) {
  void* data = array->Buffer()->Data();
  if (data == nullptr) return {};
  return {reinterpret_cast<double*>(static_cast<char*>(data) + array->ByteOffset()), array->Length()};
}

// Whether `value` is one of the context objects whose mark is `mark`.
bool is_marked_object(v8::Local<v8::Value> value, const void* mark) {
  if (!value->IsObject()) return false;
  const auto object = value.As<v8::Object>();
  return object->InternalFieldCount() == kSlots && object->GetAlignedPointerFromInternalField(kMark) == mark;
}
// Whether `value` is one of the natives' context objects.
bool is_context_object(v8::Local<v8::Value> value, const PathNatives& natives) {
  return is_marked_object(value, &natives);
}

// One call of a path method on a context.
class PathCall {
 public:
  PathCall(const v8::FunctionCallbackInfo<v8::Value>& info, PathNatives& natives)
      : info_(info), natives_(natives), isolate_(info.GetIsolate()), context_(isolate_->GetCurrentContext()) {}

  // Whether the receiver is a context whose record is up to date, its path read: the script's method would then
  // do no more than the native does.
  bool take() {
    if (!is_context_object(info_.This(), natives_)) return false;
    receiver_ = info_.This().As<v8::Object>();
    return read() && canvas_record_is_fresh(fields_);
  }
  // The path read again, after the arguments' conversion ran script, which may have replaced its run.
  bool read() {
    auto* fields = static_cast<double*>(receiver_->GetAlignedPointerFromInternalField(kFieldsAt));
    auto* run = static_cast<double*>(receiver_->GetAlignedPointerFromInternalField(kRunAt));
    if (fields == nullptr || run == nullptr) return false;
    fields_ = std::span<double>(fields, kFields);
    run_ = std::span<double>(run, static_cast<std::size_t>(fields_[kRunLength]));
    const double end = fields_[kEnd];
    const double last = fields_[kLast];
    return end >= kPathAt && end <= static_cast<double>(run_.size()) && end == std::floor(end) && last < end &&
           last == std::floor(last);
  }
  // The call handed whole to the script method.
  void fall_back() { forward_call(info_, natives_.fallbacks[method()].Get(isolate_)); }
  [[nodiscard]] Method method() const {
    return static_cast<const PathMethod*>(info_.Data().As<v8::External>()->Value())->method;
  }
  [[nodiscard]] int count() const { return info_.Length(); }
  // Whether any of the first `n` arguments is a BigInt, which the script converts by Number() and the engine's
  // ToNumber refuses: such calls go to the script.
  [[nodiscard]] bool any_bigint(int n) const {
    for (int i = 0; i < n && i < info_.Length(); ++i) {
      if (info_[i]->IsBigInt()) return true;
    }
    return false;
  }
  // ToNumber of argument `i`; false with the exception pending when it threw.
  bool number(int i, double& out) {
    const v8::Local<v8::Value> value = info_[i];
    if (value->IsNumber()) {
      out = value.As<v8::Number>()->Value();
      return true;
    }
    return value->NumberValue(context_).To(&out);
  }
  [[nodiscard]] bool truthy(int i) const { return i < info_.Length() && info_[i]->BooleanValue(isolate_); }
  // The transform as the call starts, before any conversion can run a page's script.
  [[nodiscard]] std::array<double, 6> matrix() const {
    return {fields_[kMatrix], fields_[kMatrix + 1], fields_[kMatrix + 2],
            fields_[kMatrix + 3], fields_[kMatrix + 4], fields_[kMatrix + 5]};
  }

  // The script's `trouble`: false with its exception pending when it threw.
  bool trouble(Trouble code, double count = 0) { return trouble(code, v8::Number::New(isolate_, count)); }
  bool trouble(Trouble code, v8::Local<v8::Value> detail) {
    v8::Local<v8::Value> argv[] = {receiver_, v8::Integer::New(isolate_, code), detail};
    return !natives_.trouble.Get(isolate_)->Call(context_, v8::Undefined(isolate_), 3, argv).IsEmpty();
  }
  // Room for `count` more numbers in the run, grown by the script when there is none.
  bool room(std::size_t count) {
    if (static_cast<std::size_t>(fields_[kEnd]) + count <= run_.size()) return true;
    if (!trouble(kRoom, static_cast<double>(count))) return false;
    if (read() && static_cast<std::size_t>(fields_[kEnd]) + count <= run_.size()) return true;
    isolate_->ThrowException(v8::Exception::Error(v8::String::NewFromUtf8Literal(isolate_, "Canvas path run lost")));
    return false;
  }

  // The path's edits, each as the script's function of the same name makes it (canvas_context.js); each is
  // false with an exception pending when it threw.
  bool push_point(double op, double x, double y) {
    if (!(std::isfinite(x) && std::isfinite(y))) return true;
    if (fields_[kSize] + 1 > kMaxPath) return trouble(kExhausted);
    if (!room(3)) return false;
    const auto at = static_cast<std::size_t>(fields_[kEnd]);
    run_[at] = op;
    run_[at + 1] = x;
    run_[at + 2] = y;
    fields_[kLast] = static_cast<double>(at);
    fields_[kEnd] = static_cast<double>(at + 3);
    fields_[kSize] += 1;
    fields_[kCurrent] = 1;
    fields_[kCx] = x;
    fields_[kCy] = y;
    if (op == kMove) {
      fields_[kStart] = 1;
      fields_[kSx] = x;
      fields_[kSy] = y;
    } else {
      fields_[kDrawn] = 1;
    }
    return true;
  }
  bool move_to(const std::array<double, 6>& m, double x, double y) {
    return push_point(kMove, m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]);
  }
  bool line_to(const std::array<double, 6>& m, double x, double y) {
    return push_point(fields_[kCurrent] != 0 ? kLine : kMove, m[0] * x + m[2] * y + m[4],
                      m[1] * x + m[3] * y + m[5]);
  }
  // `push` of a close.
  bool push_close() {
    if (fields_[kSize] + 1 > kMaxPath) return trouble(kExhausted);
    if (!room(1)) return false;
    const auto at = static_cast<std::size_t>(fields_[kEnd]);
    run_[at] = kClose;
    fields_[kLast] = static_cast<double>(at);
    fields_[kEnd] = static_cast<double>(at + 1);
    fields_[kSize] += 1;
    fields_[kDrawn] = 1;
    fields_[kCurrent] = fields_[kStart];
    fields_[kCx] = fields_[kSx];
    fields_[kCy] = fields_[kSy];
    return true;
  }
  bool close_path() {
    if (fields_[kCurrent] == 0 || fields_[kLast] < 0 || run_[static_cast<std::size_t>(fields_[kLast])] == kClose) {
      return true;
    }
    return fields_[kDrawn] == 0 || push_close();
  }
  bool rect(const std::array<double, 6>& m, double x, double y, double w, double h) {
    return move_to(m, x, y) && line_to(m, x + w, y) && line_to(m, x + w, y + h) && line_to(m, x, y + h) &&
           push_close();
  }
  static double sweep_of(double start, double end, bool ccw) {
    const double sweep = end - start;
    if (!ccw) {
      if (sweep >= kTau) return kTau;
      const double rest = std::fmod(sweep, kTau);
      if (rest == 0 && sweep < 0) return kTau;
      return rest < 0 ? rest + kTau : rest;
    }
    if (sweep <= -kTau) return -kTau;
    const double rest = std::fmod(sweep, kTau);
    if (rest == 0 && sweep > 0) return -kTau;
    return rest > 0 ? rest - kTau : rest;
  }
  bool ellipse_to(const std::array<double, 6>& m, double x, double y, double rx, double ry, double rotation,
                  double start, double end, bool ccw) {
    const double sweep = sweep_of(start, end, ccw);
    const bool turned = rotation != 0;
    const double cr = turned ? std::cos(rotation) : 1;
    const double sr = turned ? std::sin(rotation) : rotation;
    double ex = rx * std::cos(start);
    double ey = ry * std::sin(start);
    const double sx = x + ex * cr - ey * sr;
    const double sy = y + ex * sr + ey * cr;
    const double qx = m[0] * sx + m[2] * sy + m[4];
    const double qy = m[1] * sx + m[3] * sy + m[5];
    if (std::isfinite(qx) && std::isfinite(qy) && !push_point(fields_[kCurrent] != 0 ? kLine : kMove, qx, qy)) {
      return false;
    }
    const double pieces = std::ceil(std::abs(sweep) / (std::numbers::pi / 8) - 1e-12);
    if (!(pieces > 0)) return true;
    for (const double v : {x, y, rx, ry, rotation, start, sweep, m[0], m[1], m[2], m[3], m[4], m[5]}) {
      if (!std::isfinite(v)) return true;
    }
    if (fields_[kSize] + pieces > kMaxPath) return trouble(kExhausted);
    if (!room(kArcLength)) return false;
    const auto at = static_cast<std::size_t>(fields_[kEnd]);
    const std::array<double, kArcLength> command = {kArc,  x,    y,    rx,   ry,   rotation, start,
                                                    sweep, m[0], m[1], m[2], m[3], m[4],     m[5]};
    for (std::size_t i = 0; i < kArcLength; ++i) run_[at + i] = command[i];
    fields_[kLast] = static_cast<double>(at);
    fields_[kEnd] = static_cast<double>(at + kArcLength);
    fields_[kSize] += pieces;
    fields_[kDrawn] = 1;
    const double angle = start + sweep;
    ex = rx * std::cos(angle);
    ey = ry * std::sin(angle);
    const double px = x + ex * cr - ey * sr;
    const double py = y + ex * sr + ey * cr;
    const double end_x = m[0] * px + m[2] * py + m[4];
    const double end_y = m[1] * px + m[3] * py + m[5];
    if (std::isfinite(end_x) && std::isfinite(end_y)) {
      fields_[kCurrent] = 1;
      fields_[kCx] = end_x;
      fields_[kCy] = end_y;
    }
    return true;
  }
  void begin_path() {
    fields_[kEnd] = kPathAt;
    fields_[kLast] = -1;
    fields_[kSize] = 0;
    fields_[kDrawn] = 0;
    fields_[kCurrent] = 0;
    fields_[kStart] = 0;
  }
  [[nodiscard]] std::size_t run_size() const { return run_.size(); }

  // fill() of the current path when the run already holds the head of that fill, as the script leaves it after a
  // plain fill and keeps it through every change of the drawing state: the run goes to the canvas as it stands.
  // False when the script must make the draw.
  [[nodiscard]] bool fill_ready() const {
    return fields_[kFillHead] == 1 && (info_.Length() == 0 || info_[0]->IsUndefined());
  }
  void fill() {
    const v8::Local<v8::Value> node_value = receiver_->GetInternalField(kNode).As<v8::Value>();
    if (!node_value->IsString()) {
      fall_back();
      return;
    }
    // Node ids are short: one is copied out on the stack, and only a long one is made on the heap.
    const auto text = node_value.As<v8::String>();
    std::array<char, 64> kept{};
    std::string made;
    std::string_view node;
    if (text->Length() * 3 <= static_cast<int>(kept.size())) {
      const int length = text->WriteUtf8(isolate_, kept.data(), static_cast<int>(kept.size()), nullptr,
                                         v8::String::NO_NULL_TERMINATION);
      node = std::string_view(kept.data(), static_cast<std::size_t>(length));
    } else {
      const v8::String::Utf8Value value(isolate_, text);
      if (*value == nullptr) {
        fall_back();
        return;
      }
      made.assign(*value, static_cast<std::size_t>(value.length()));
      node = made;
    }
    const auto numbers = std::span<const double>(run_).first(static_cast<std::size_t>(fields_[kEnd]));
    std::optional<std::string_view> refused;
    {
      auto canvas = natives_.canvas.borrow_mut();
      refused = draw_canvas_numbers(*canvas, numbers, node);
    }
    if (refused) {
      trouble(kDrawFailed, v8::String::NewFromUtf8(isolate_, refused->data(), v8::NewStringType::kNormal,
                                                   static_cast<int>(refused->size()))
                               .FromMaybe(v8::String::Empty(isolate_)));
    }
  }

 private:
  const v8::FunctionCallbackInfo<v8::Value>& info_;
  PathNatives& natives_;
  v8::Isolate* isolate_;
  v8::Local<v8::Context> context_;
  v8::Local<v8::Object> receiver_;
  std::span<double> fields_;
  std::span<double> run_;
};

// How many numbers each method needs before it is called, and converts.
constexpr std::array<int, kMethods> kArgumentCounts = {0, 2, 2, 0, 5, 7, 4, 0};

// Converts the call's first `n` arguments in order into `out`; false with the exception pending when one threw.
template <std::size_t N>
bool convert(PathCall& call, std::array<double, N>& out, int n) {
  for (int i = 0; i < n; ++i) {
    if (!call.number(i, out[static_cast<std::size_t>(i)])) return false;
  }
  return true;
}

bool all_finite(std::span<const double> values) {
  for (const double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

void path_method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  const auto* entry = static_cast<const PathMethod*>(info.Data().As<v8::External>()->Value());
  PathCall call(info, *entry->natives);
  const Method method = entry->method;
  const int needs = kArgumentCounts[method];
  if (!call.take() || call.count() < needs || call.any_bigint(needs) ||
      (method == kBeginPath && call.run_size() > kKeptPath)) {
    call.fall_back();
    return;
  }
  if (method == kBeginPath) {
    call.begin_path();
    return;
  }
  if (method == kFill) {
    if (call.fill_ready()) {
      call.fill();
    } else {
      call.fall_back();
    }
    return;
  }
  if (method == kClosePath) {
    call.close_path();
    return;
  }
  const std::array<double, 6> m = call.matrix();
  std::array<double, 7> v{};
  if (!convert(call, v, needs) || !call.read()) return;
  const auto given = std::span<const double>(v).first(static_cast<std::size_t>(needs));
  if (!all_finite(given)) return;
  switch (method) {
    case kMoveTo:
      call.move_to(m, v[0], v[1]);
      return;
    case kLineTo:
      call.line_to(m, v[0], v[1]);
      return;
    case kRect:
      call.rect(m, v[0], v[1], v[2], v[3]);
      return;
    case kArcMethod:
      if (v[2] < 0) {
        call.trouble(kNegativeArc);
        return;
      }
      call.ellipse_to(m, v[0], v[1], v[2], v[2], 0, v[3], v[4], call.truthy(5));
      return;
    case kEllipse:
      if (v[2] < 0 || v[3] < 0) {
        call.trouble(kNegativeEllipse);
        return;
      }
      call.ellipse_to(m, v[0], v[1], v[2], v[3], v[4], v[5], v[6], call.truthy(7));
      return;
    default:
      return;
  }
}

// bind(context, run, fields): where the context's path lies. The arrays are the script's own, which no page
// reaches; they are held in the context object, so what the pointers name lives as long as it does.
void bind_path(const v8::FunctionCallbackInfo<v8::Value>& info) {
  const auto* natives = static_cast<const PathNatives*>(info.Data().As<v8::External>()->Value());
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 3 || !is_context_object(info[0], *natives) || !info[1]->IsFloat64Array() ||
      !info[2]->IsFloat64Array() || info[2].As<v8::Float64Array>()->Length() != kFields) {
    isolate->ThrowException(v8::Exception::TypeError(v8::String::NewFromUtf8Literal(isolate, "Expected a path")));
    return;
  }
  const auto target = info[0].As<v8::Object>();
  const auto run = info[1].As<v8::Float64Array>();
  const auto fields = info[2].As<v8::Float64Array>();
  const std::span<double> run_numbers = doubles_of(run);
  const std::span<double> field_numbers = doubles_of(fields);
  if (run_numbers.size() < kPathAt || field_numbers.size() != kFields) {
    isolate->ThrowException(v8::Exception::TypeError(v8::String::NewFromUtf8Literal(isolate, "Expected a path")));
    return;
  }
  field_numbers[kRunLength] = static_cast<double>(run_numbers.size());
  target->SetInternalField(kFieldsArray, fields);
  target->SetInternalField(kRunArray, run);
  target->SetAlignedPointerInInternalField(kFieldsAt, field_numbers.data());
  target->SetAlignedPointerInInternalField(kRunAt, run_numbers.data());
}

// make(prototype, node): a new context object for the canvas of that node id, its path not yet bound.
void make_context(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* natives = static_cast<PathNatives*>(info.Data().As<v8::External>()->Value());
  v8::Isolate* isolate = info.GetIsolate();
  const v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> object;
  if (info.Length() < 2 || !info[0]->IsObject() || !info[1]->IsString() ||
      !natives->context_template.Get(isolate)->NewInstance(context).ToLocal(&object)) {
    if (!isolate->IsExecutionTerminating()) {
      isolate->ThrowException(
          v8::Exception::TypeError(v8::String::NewFromUtf8Literal(isolate, "Expected a prototype and a node id")));
    }
    return;
  }
  object->SetAlignedPointerInInternalField(kFieldsAt, nullptr);
  object->SetAlignedPointerInInternalField(kRunAt, nullptr);
  object->SetAlignedPointerInInternalField(kMark, natives);
  object->SetInternalField(kNode, info[1]);
  if (object->SetPrototype(context, info[0]).IsNothing()) return;
  info.GetReturnValue().Set(object);
}

base::Result<ScriptValue> make_path_natives(const NativeArgs& args, PathNatives& natives) {
  if (natives.made) return ScriptValue::null();
  const v8::FunctionCallbackInfo<v8::Value>& info = args.info();
  v8::Isolate* isolate = info.GetIsolate();
  const v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (info.Length() < 2 || !info[0]->IsArray() || !info[1]->IsFunction()) {
    return base::fail("TypeError: Expected the path methods and their trouble");
  }
  if (!keep_functions(context, info[0], natives.fallbacks)) return base::fail("TypeError: Expected the path methods");
  natives.trouble.Reset(isolate, info[1].As<v8::Function>());
  const v8::Local<v8::ObjectTemplate> context_template = v8::ObjectTemplate::New(isolate);
  context_template->SetInternalFieldCount(kSlots);
  natives.context_template.Reset(isolate, context_template);
  const v8::Local<v8::Array> out = v8::Array::New(isolate, static_cast<int>(kMethods) + 2);
  for (std::size_t i = 0; i < kMethods + 2; ++i) {
    v8::Local<v8::Function> function;
    bool made = false;
    if (i < kMethods) {
      natives.methods[i] = PathMethod{&natives, static_cast<Method>(i)};
      made = v8::Function::New(context, path_method, v8::External::New(isolate, &natives.methods[i]),
                               kArgumentCounts[i], v8::ConstructorBehavior::kThrow)
                 .ToLocal(&function);
    } else {
      made = v8::Function::New(context, i == kMethods ? bind_path : make_context, v8::External::New(isolate, &natives),
                               i == kMethods ? 3 : 2, v8::ConstructorBehavior::kThrow)
                 .ToLocal(&function);
    }
    if (!made || out->Set(context, static_cast<std::uint32_t>(i), function).IsNothing()) {
      return base::fail("failed to create V8 function");
    }
  }
  natives.made = true;
  return native_local_result(args, out, "failed to create V8 array");
}

}  // namespace

bool canvas_record_is_fresh(std::span<const double> fields) {
  if (fields.size() != kFields) return false;
  const std::uint64_t count = web::size_write_count().load();
  return fields[kSeen] == 1 && fields[kSeenLow] == static_cast<double>(count & 0xffffffffU) &&
         fields[kSeenHigh] == static_cast<double>(count >> 32);
}

std::span<double> canvas_context_fields(v8::Local<v8::Value> value, const void* mark) {
  if (!is_marked_object(value, mark)) return {};
  auto* fields = static_cast<double*>(value.As<v8::Object>()->GetAlignedPointerFromInternalField(kFieldsAt));
  if (fields == nullptr) return {};
  return {fields, kFields};
}

base::Result<CanvasContextMark> install_canvas_path_natives(EngineRealm& realm, const CanvasRealmHandle& canvas) {
  // The realm keeps the closure, and so the natives' record, until it is torn down.
  auto natives = std::make_shared<PathNatives>(canvas);
  MORVA_TRY(register_global_fn(realm, "__morva_canvasPathNatives",
                               [natives](const NativeArgs& args) { return make_path_natives(args, *natives); }));
  return CanvasContextMark(natives);
}

}  // namespace morva::js
