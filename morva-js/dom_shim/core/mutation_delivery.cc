#include "morva-js/dom_shim/core/mutation_delivery.h"

#include <algorithm>

#include "morva-js/engine/v8/realm_state.h"

namespace morva::js {

namespace {

v8::Local<v8::Value> property(v8::Isolate* isolate, v8::Local<v8::Context> context, v8::Local<v8::Value> object,
                              const char* name) {
  if (!object->IsObject()) return v8::Undefined(isolate);
  v8::Local<v8::String> key;
  v8::Local<v8::Value> value;
  if (!v8::String::NewFromUtf8(isolate, name).ToLocal(&key) ||
      !object.As<v8::Object>()->Get(context, key).ToLocal(&value)) {
    return v8::Undefined(isolate);
  }
  return value;
}

}  // namespace

void queue_mutation_delivery(const RealmHandle& realm, MutationObserverState& state) {
  EngineRealm* engine = realm.get();
  if (engine == nullptr) return;
  // A delivery queued before a cut checkpoint (an observer that kept mutating what it observes, stopped by the
  // watchdog) went with the queue: without queueing it anew no observer of the page would hear of a change again.
  const std::uint64_t drops = engine->state().dropped_microtask_queues;
  if (state.delivery_queued && state.queued_after_drops == drops) return;
  state.delivery_queued = false;
  // Records to deliver, or transient registrations that the delivery ends.
  const bool pending =
      std::any_of(state.pending.begin(), state.pending.end(), [](const auto& entry) { return !entry.second.empty(); }) ||
      std::any_of(state.registrations.begin(), state.registrations.end(), [](const auto& r) { return r.transient; });
  if (!pending) return;
  v8::Isolate* isolate = engine->state().isolate;
  // Entering nests inside the native that changed the tree; outside a script the isolate has no context entered.
  v8::Isolate::Scope isolate_scope(isolate);
  if (!isolate->InContext()) return;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // A failed read (a getter that throws) leaves the records to the page's next turn.
  v8::TryCatch quiet(isolate);
  const v8::Local<v8::Value> page = property(isolate, context, context->Global(), "__morva");
  const v8::Local<v8::Value> deliver = property(isolate, context, page, "deliverMutations");
  if (!deliver->IsFunction()) return;
  isolate->EnqueueMicrotask(deliver.As<v8::Function>());
  state.delivery_queued = true;
  state.queued_after_drops = drops;
}

}  // namespace morva::js
