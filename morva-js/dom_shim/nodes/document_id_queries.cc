#include "morva-js/dom_shim/nodes/document_id_queries.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-js/dom_shim/nodes/document_id_lookup.h"
#include "morva-js/engine/v8/raw_callbacks.h"
#include "morva-js/engine/v8/realm_state.h"
#include "morva-web/dom/id_index_generation.h"
#include "morva-web/dom/view_document.h"

namespace morva::js {

namespace {

enum Query : std::size_t { kById = 0, kBySelector = 1, kQueries = 2 };

struct IdQueries;
struct QueryMethod {
  IdQueries* queries = nullptr;
  Query query = kById;
};

// The answers kept for one query, by the engine's hash of the text asked (which a string keeps once it is
// computed, so a hit converts nothing): an open table of slots, a power of two of them, probed in turn from the
// one the hash names. It doubles while it is over half full, up to 8192 slots; a full one is let go
// whole.
class KeptAnswers {
 public:
  // The answer kept for `text`, or nothing.
  [[nodiscard]] v8::Local<v8::Value> find(v8::Isolate* isolate, int hash, v8::Local<v8::String> text) const {
    if (slots_.empty()) return {};
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = first_slot(hash, mask);; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.text.IsEmpty()) return {};
      if (slot.hash == hash && (slot.text == text || slot.text.Get(isolate)->StringEquals(text))) {
        return slot.answer.Get(isolate);
      }
    }
  }
  // Keeps an answer for a text that has none.
  void keep(v8::Isolate* isolate, int hash, v8::Local<v8::String> text, v8::Local<v8::Value> answer) {
    if (slots_.empty()) slots_.resize(kFirstSlots);
    if (2 * (used_.size() + 1) > slots_.size()) {
      if (slots_.size() < kMostSlots) {
        grow();
      } else {
        clear();
      }
    }
    const std::size_t at = free_slot(hash);
    Slot& slot = slots_[at];
    used_.push_back(at);
    slot.hash = hash;
    slot.text.Reset(isolate, text);
    slot.answer.Reset(isolate, answer);
  }
  void clear() {
    for (const std::size_t at : used_) {
      slots_[at].text.Reset();
      slots_[at].answer.Reset();
    }
    used_.clear();
  }

 private:
  struct Slot {
    int hash = 0;
    v8::Global<v8::String> text;
    v8::Global<v8::Value> answer;
  };
  static constexpr std::size_t kFirstSlots = 64;

  // The engine's hashes of similar texts may share their low bits: they are spread over the table first.
  [[nodiscard]] static std::size_t first_slot(int hash, std::size_t mask) {
    const std::uint32_t spread = static_cast<std::uint32_t>(hash) * 0x9e3779b1U;
    return (spread ^ (spread >> 15)) & mask;
  }
  static constexpr std::size_t kMostSlots = 8192;

  [[nodiscard]] std::size_t free_slot(int hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = first_slot(hash, mask);
    while (!slots_[at].text.IsEmpty()) at = (at + 1) & mask;
    return at;
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::vector<std::size_t> held = std::move(used_);
    used_.clear();
    for (const std::size_t from : held) {
      const std::size_t at = free_slot(old[from].hash);
      slots_[at] = std::move(old[from]);
      used_.push_back(at);
    }
  }

  std::vector<Slot> slots_;
  // The slots that hold an answer.
  std::vector<std::size_t> used_;
};

struct IdQueries {
  explicit IdQueries(DocumentHandles held) : handles(std::move(held)) {}

  DocumentHandles handles;
  v8::Global<v8::Object> document;
  v8::Global<v8::Function> element;
  std::array<v8::Global<v8::Function>, kQueries> fallbacks;
  std::array<QueryMethod, kQueries> methods;
  // The answers kept for the stamp below; the id generation count it was last asked at.
  std::array<KeptAnswers, kQueries> answers;
  std::int64_t stamp = -1;
  const std::atomic<std::uint64_t>* count = &web::IdIndexGeneration::count();
  std::uint64_t seen_count = 0;
  bool made = false;
};

// The call handed whole to the script function it stands for.
void fall_back(const v8::FunctionCallbackInfo<v8::Value>& info, IdQueries& queries, Query query) {
  forward_call(info, queries.fallbacks[query].Get(info.GetIsolate()));
}

// The stamp the kept answers hold for, asked again when the id generation count has moved since it last was:
// the answers are let go when it changed.
void refresh_stamp(IdQueries& queries) {
  const std::uint64_t count = queries.count->load(std::memory_order_relaxed);
  if (queries.stamp >= 0 && count == queries.seen_count) return;
  queries.seen_count = count;
  const std::int64_t stamp = id_lookup_stamp_of(queries.handles);
  if (stamp == queries.stamp) return;
  for (auto& kept : queries.answers) kept.clear();
  queries.stamp = stamp;
}

void id_query(const v8::FunctionCallbackInfo<v8::Value>& info) {
  const auto* method = static_cast<const QueryMethod*>(info.Data().As<v8::External>()->Value());
  IdQueries& queries = *method->queries;
  const Query query = method->query;
  if (info.Length() < 1 || !info[0]->IsString() || !queries.handles.document || queries.document != info.This()) {
    fall_back(info, queries, query);
    return;
  }
  v8::Isolate* isolate = info.GetIsolate();
  const v8::Local<v8::String> asked = info[0].As<v8::String>();
  const int hash = asked->GetIdentityHash();
  refresh_stamp(queries);
  auto& kept = queries.answers[query];
  if (queries.stamp >= 0) {
    if (const v8::Local<v8::Value> answer = kept.find(isolate, hash, asked); !answer.IsEmpty()) {
      info.GetReturnValue().Set(answer);
      return;
    }
  }
  const std::string text = utf8_of(isolate, asked);
  std::string id = text;
  if (query == kBySelector) {
    const std::optional<std::string_view> plain = plain_id_selector(text);
    if (!plain) {
      fall_back(info, queries, query);
      return;
    }
    id = std::string(*plain);
  }
  // The document is borrowed for the lookup alone: making the element object runs script.
  const IdAnswer found = element_with_id(queries.handles, *queries.handles.document->borrow(), id);
  v8::Local<v8::Value> value = v8::Null(isolate);
  if (found.node) {
    v8::Local<v8::Value> argv[] = {v8::Integer::NewFromUnsigned(isolate, *found.node)};
    if (!queries.element.Get(isolate)
             ->Call(isolate->GetCurrentContext(), v8::Undefined(isolate), 1, argv)
             .ToLocal(&value)) {
      return;
    }
  }
  // Kept only while what it was found in holds: making the element object ran script, which may have changed
  // an id (or asked this very text again).
  const bool unchanged = queries.count->load(std::memory_order_relaxed) == queries.seen_count;
  if (queries.stamp >= 0 && unchanged && !found.walked && (!found.node || value->IsObject()) &&
      kept.find(isolate, hash, asked).IsEmpty()) {
    kept.keep(isolate, hash, asked, value);
  }
  info.GetReturnValue().Set(value);
}

base::Result<ScriptValue> make_id_queries(const NativeArgs& args, IdQueries& queries) {
  if (queries.made) return ScriptValue::null();
  const v8::FunctionCallbackInfo<v8::Value>& info = args.info();
  v8::Isolate* isolate = info.GetIsolate();
  const v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (info.Length() < 4 || !info[0]->IsObject() || !info[1]->IsFunction() || !info[2]->IsFunction() ||
      !info[3]->IsFunction()) {
    return base::fail("TypeError: Expected the document, its element function and the two query functions");
  }
  queries.document.Reset(isolate, info[0].As<v8::Object>());
  queries.element.Reset(isolate, info[1].As<v8::Function>());
  constexpr std::array<std::string_view, kQueries> kNames = {"getElementById", "querySelector"};
  const v8::Local<v8::Array> out = v8::Array::New(isolate, static_cast<int>(kQueries));
  for (std::size_t i = 0; i < kQueries; ++i) {
    queries.fallbacks[i].Reset(isolate, info[static_cast<int>(i) + 2].As<v8::Function>());
    queries.methods[i] = QueryMethod{&queries, static_cast<Query>(i)};
    v8::Local<v8::Function> function;
    v8::Local<v8::String> name;
    if (!v8::Function::New(context, id_query, v8::External::New(isolate, &queries.methods[i]), 1,
                           v8::ConstructorBehavior::kThrow)
             .ToLocal(&function) ||
        !v8_string(isolate, kNames[i]).ToLocal(&name)) {
      return base::fail("failed to create V8 function");
    }
    function->SetName(name);
    if (out->Set(context, static_cast<std::uint32_t>(i), function).IsNothing()) {
      return base::fail("failed to create V8 array");
    }
  }
  queries.made = true;
  return value_from_v8(isolate, context, out);
}

}  // namespace

base::Result<void> install_document_id_queries(EngineRealm& realm, const DocumentHandles& handles) {
  // The realm keeps the closure, and so the queries' record and the element objects it keeps, until it is torn
  // down.
  auto queries = std::make_shared<IdQueries>(handles.only(DocumentHandles::kPageState | DocumentHandles::kDocument));
  return register_global_fn(realm, "__morva_doc_idQueryNatives",
                            [queries](const NativeArgs& args) { return make_id_queries(args, *queries); });
}

}  // namespace morva::js
