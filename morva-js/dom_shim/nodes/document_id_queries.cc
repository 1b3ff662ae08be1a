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

// The answers kept for one query: an open table of slots, a power of two of them, probed in turn from the one the
// text's hash names. It doubles while it is over half full, up to 8192 slots; a full one is let go whole. `Key` is
// what a slot keeps of the text asked.
template <typename Key>
class KeptAnswers {
 public:
  // The answer kept under `hash` for the text `matches` accepts, or null. It is handed to the return value as it
  // is kept, without a handle of its own.
  template <typename Matches>
  [[nodiscard]] const v8::Global<v8::Value>* find(std::uint32_t hash, const Matches& matches) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = first_slot(hash, mask);; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.answer.IsEmpty()) return nullptr;
      if (slot.hash == hash && matches(slot.key)) return &slot.answer;
    }
  }
  // Keeps an answer for a text that has none.
  void keep(v8::Isolate* isolate, std::uint32_t hash, Key key, v8::Local<v8::Value> answer) {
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
    slot.key = std::move(key);
    slot.answer.Reset(isolate, answer);
  }
  void clear() {
    for (const std::size_t at : used_) {
      slots_[at].key = Key();
      slots_[at].answer.Reset();
    }
    used_.clear();
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    Key key;
    // Empty in a free slot.
    v8::Global<v8::Value> answer;
  };
  static constexpr std::size_t kFirstSlots = 64;
  static constexpr std::size_t kMostSlots = 8192;

  // Hashes of similar texts may share their low bits: they are spread over the table first.
  [[nodiscard]] static std::size_t first_slot(std::uint32_t hash, std::size_t mask) {
    const std::uint32_t spread = hash * 0x9e3779b1U;
    return (spread ^ (spread >> 15)) & mask;
  }
  [[nodiscard]] std::size_t free_slot(std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = first_slot(hash, mask);
    while (!slots_[at].answer.IsEmpty()) at = (at + 1) & mask;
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

// getElementById's texts are mostly strings the page keeps and asks again (an id read once, a literal): the very
// string is kept, found by the engine's hash, which a string keeps once it is computed.
using KeptById = KeptAnswers<v8::Global<v8::String>>;
// querySelector's texts are mostly made afresh for each call ('#' + id), and the engine would hash each new string
// and compare it with the kept one through two more calls: the characters are read out once, and hashed and
// compared here.
using KeptBySelector = KeptAnswers<std::u16string>;

struct IdQueries {
  explicit IdQueries(DocumentHandles held) : handles(std::move(held)) {}

  DocumentHandles handles;
  v8::Global<v8::Object> document;
  v8::Global<v8::Function> element;
  std::array<v8::Global<v8::Function>, kQueries> fallbacks;
  // The answers kept for the stamp below; the id generation count it was last asked at.
  KeptById by_id;
  KeptBySelector by_selector;
  std::int64_t stamp = -1;
  const std::atomic<std::uint64_t>* count = &web::IdIndexGeneration::count();
  std::uint64_t seen_count = 0;
  // The characters of the selector asked last.
  std::u16string asked_chars;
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
  queries.by_id.clear();
  queries.by_selector.clear();
  queries.stamp = stamp;
}

// FNV-1a over the UTF-16 code units.
[[nodiscard]] std::uint32_t hash_of(std::u16string_view text) {
  std::uint32_t hash = 2166136261U;
  for (const char16_t unit : text) hash = (hash ^ unit) * 16777619U;
  return hash;
}

// Whether the selector's characters have the form `plain_id_selector` takes: "#", then a name of ASCII letters,
// digits, "-" and "_" and any character past ASCII, not starting with a digit or "-". Only such a selector's answer
// is ever kept, so any other is handed on before it is hashed or copied.
[[nodiscard]] bool plain_id_shape(std::u16string_view text) {
  if (text.size() < 2 || text[0] != u'#' || text[1] == u'-' || (text[1] >= u'0' && text[1] <= u'9')) return false;
  for (const char16_t unit : text.substr(1)) {
    const bool name = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                      (unit >= u'0' && unit <= u'9') || unit == u'-' || unit == u'_' || unit >= 0x80;
    if (!name) return false;
  }
  return true;
}

// The element the text names (the id itself, or a selector that is one id alone), found in the document's id
// index and made an element object by the script; null when none holds it. Kept through `keep` unless making the
// object ran script that changed an id, or the answer came from a walk of the tree. Nothing when the selector is
// not one id alone (the call is handed on) or making the object threw.
template <typename Keep>
void answer_from_index(const v8::FunctionCallbackInfo<v8::Value>& info, IdQueries& queries, Query query,
                       const Keep& keep) {
  v8::Isolate* isolate = info.GetIsolate();
  const std::string text = utf8_of(isolate, info[0].As<v8::String>());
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
  const bool unchanged = queries.count->load(std::memory_order_relaxed) == queries.seen_count;
  if (queries.stamp >= 0 && unchanged && !found.walked && (!found.node || value->IsObject())) keep(value);
  info.GetReturnValue().Set(value);
}

bool takes_call(const v8::FunctionCallbackInfo<v8::Value>& info, const IdQueries& queries) {
  return info.Length() >= 1 && info[0]->IsString() && queries.handles.document && queries.document == info.This();
}

void get_element_by_id(const v8::FunctionCallbackInfo<v8::Value>& info) {
  IdQueries& queries = *static_cast<IdQueries*>(info.Data().As<v8::External>()->Value());
  if (!takes_call(info, queries)) {
    fall_back(info, queries, kById);
    return;
  }
  v8::Isolate* isolate = info.GetIsolate();
  const v8::Local<v8::String> asked = info[0].As<v8::String>();
  const auto hash = static_cast<std::uint32_t>(asked->GetIdentityHash());
  const auto matches = [isolate, asked](const v8::Global<v8::String>& kept) {
    return kept == asked || kept.Get(isolate)->StringEquals(asked);
  };
  refresh_stamp(queries);
  if (queries.stamp >= 0) {
    if (const v8::Global<v8::Value>* answer = queries.by_id.find(hash, matches)) {
      info.GetReturnValue().Set(*answer);
      return;
    }
  }
  answer_from_index(info, queries, kById, [&](v8::Local<v8::Value> value) {
    // Making the element object may have asked this very text again.
    if (queries.by_id.find(hash, matches) == nullptr) {
      queries.by_id.keep(isolate, hash, v8::Global<v8::String>(isolate, asked), value);
    }
  });
}

void query_selector(const v8::FunctionCallbackInfo<v8::Value>& info) {
  IdQueries& queries = *static_cast<IdQueries*>(info.Data().As<v8::External>()->Value());
  if (!takes_call(info, queries)) {
    fall_back(info, queries, kBySelector);
    return;
  }
  v8::Isolate* isolate = info.GetIsolate();
  const v8::Local<v8::String> asked = info[0].As<v8::String>();
  std::u16string& chars = queries.asked_chars;
  chars.resize(static_cast<std::size_t>(asked->Length()));
  asked->Write(isolate, reinterpret_cast<std::uint16_t*>(chars.data()), 0, static_cast<int>(chars.size()),
               v8::String::NO_NULL_TERMINATION);
  if (!plain_id_shape(chars)) {
    fall_back(info, queries, kBySelector);
    return;
  }
  const std::uint32_t hash = hash_of(chars);
  refresh_stamp(queries);
  if (queries.stamp >= 0) {
    const auto matches = [&chars](const std::u16string& kept) { return kept == chars; };
    if (const v8::Global<v8::Value>* answer = queries.by_selector.find(hash, matches)) {
      info.GetReturnValue().Set(*answer);
      return;
    }
  }
  // Making the element object runs script, which may ask again and overwrite the characters read.
  std::u16string text = chars;
  answer_from_index(info, queries, kBySelector, [&](v8::Local<v8::Value> value) {
    const auto matches = [&text](const std::u16string& kept) { return kept == text; };
    if (queries.by_selector.find(hash, matches) == nullptr) {
      queries.by_selector.keep(isolate, hash, std::move(text), value);
    }
  });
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
  constexpr std::array<v8::FunctionCallback, kQueries> kCallbacks = {get_element_by_id, query_selector};
  const v8::Local<v8::Array> out = v8::Array::New(isolate, static_cast<int>(kQueries));
  for (std::size_t i = 0; i < kQueries; ++i) {
    queries.fallbacks[i].Reset(isolate, info[static_cast<int>(i) + 2].As<v8::Function>());
    v8::Local<v8::Function> function;
    v8::Local<v8::String> name;
    if (!v8::Function::New(context, kCallbacks[i], v8::External::New(isolate, &queries), 1,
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
