/*
 * Most functions here take what the page's scripts or asset jobs left behind and turn it into
 * document marks, tick statistics or returned names. The script-side ones evaluate a
 * self-contained statement through string_answer, which reduces a failed evaluation or a
 * non-string answer to nothing, and parse JSON where a list is expected. Document changes follow
 * one pattern: check or change nodes under a borrow of the document, then record mutation notes in
 * the dirty set. The image step may also put entries back for a later tick. The form-control
 * lookup only reads.
 */
#include "morva-scene/page/tick/page_pickups.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <set>
#include <utility>

#include "morva-base/json/json.h"
#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-js/assets/asset_state.h"
#include "morva-js/dom_shim/core/bridge_helpers.h"
#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-scene/page/events/tick_stats.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-web/dom/view_document.h"

namespace morva::scene {

namespace {

// A missing media object and a throwing call both answer '[]', so the caller meets an empty list
// instead of an error.
constexpr std::string_view kMediaStatement =
    "(function(){ var media = globalThis.__morva_media;"
    " if (!media || typeof media.takeFrameInvalidations !== 'function') return '[]';"
    " try { return JSON.stringify(media.takeFrameInvalidations() || []); } catch (e) { return '[]'; } })()";

// A falsy value that is not a string, such as undefined or 0, answers null, which string_answer
// turns into no error. The slot is cleared before String(e) runs, so an error whose conversion
// throws is not seen again.
constexpr std::string_view kErrorStatement =
    "(function(){ var e = globalThis.__morva_lastError; globalThis.__morva_lastError = undefined;"
    " return typeof e === 'string' ? e : (e ? String(e) : null); })()";

// splice(0) empties the array in place, so code holding a reference to it goes on adding to the
// same list.
constexpr std::string_view kMissingApiStatement =
    "(function(){ var m = globalThis.__morva; var list = m && Array.isArray(m.missingApis) ?"
    " m.missingApis.splice(0) : []; return JSON.stringify(list); })()";

// Gives true when a page handler took the rejection (the page's "unhandledrejection" default prevented).
constexpr const char* kRejectionReport =
    "(function (reason, promise) { var R = globalThis.__morva;"
    " return !!(R && typeof R.reportUnhandledRejection === 'function' && R.reportUnhandledRejection(reason, promise));"
    " })";

// The statement's answer when it is a string.
std::optional<std::string> string_answer(WebPageRuntime& runtime, std::string_view statement) {
  base::Result<js::ScriptValue> value = js::eval_script(runtime.engine.realm(), statement);
  // A statement that threw and one that answered null look the same to the callers: nothing to
  // pick up.
  if (!value || value->kind() != js::ScriptValueKind::String) return std::nullopt;
  return value->string_value();
}

}  // namespace

void take_media_frame_invalidations(WebPageRuntime& runtime) {
  const std::optional<std::string> answer = string_answer(runtime, kMediaStatement);
  if (!answer) return;
  const base::Result<base::json::Json> items = base::json::parse_json_text(*answer);
  if (!items || !items->is_array()) return;
  std::vector<web::NodeId> ids;
  for (const base::json::Json& item : *items) {
    if (!item.is_object()) continue;
    const auto at = item.find("elementId");
    if (at == item.end() || !at->is_string()) continue;
    // An entry that does not parse is skipped by itself; the other ids of the answer still count.
    if (const std::optional<js::NodeId> id = js::parse_node_id(at->get<std::string>())) ids.push_back(*id);
  }
  if (ids.empty() || !runtime.documents) return;
  const auto document = runtime.documents->document.borrow();
  auto dirty = runtime.documents->dirty.borrow_mut();
  for (const web::NodeId id : ids) {
    // The ids come from script and may name nodes that are not in the document; those get no note.
    if (!document->contains(id)) continue;
    dirty->note_mutation(web::MutationNote{.kind = {web::MutationKind::Repaint{.property = 42, .value_changed = 0}},
                                           .node = id,
                                           .flags = web::mutation_flags::kRepaint});
  }
}

void apply_element_image_sizes(WebPageRuntime& runtime) {
  if (runtime.pagehide_done || !runtime.documents) return;
  struct Pending {
    std::string node;
    std::string url;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  // The elements whose bound image changed, with the decoded image's size; a binding whose image is gone is
  // dropped.
  std::vector<Pending> pending;
  {
    auto assets = runtime.engine.assets.borrow_mut();
    // The exchange leaves the set empty, so an id skipped below is forgotten unless it is merged
    // back at the end. Sizes and URL are copied into `pending` because this borrow ends with the
    // block.
    for (const std::string& node : std::exchange(assets->changed_element_images, {})) {
      const auto bound = assets->element_images.find(node);
      if (bound == assets->element_images.end()) continue;
      const auto image = assets->images.find(bound->second.token);
      if (image == assets->images.end()) continue;
      pending.push_back(Pending{node, bound->second.url, image->second.width, image->second.height});
    }
  }
  if (pending.empty()) return;
  std::set<web::NodeId> sized;
  std::set<std::string> still_waiting;
  bool layout_changed = false;
  {
    auto document = runtime.documents->document.borrow_mut();
    const auto assets = runtime.engine.assets.borrow();
    // Accepts a null node, so ids can be looked up and tested in one expression. An img whose own
    // URL differs from the binding's does not match.
    const auto showing_url = [&](const web::ViewNode* node, std::string_view url) {
      return node != nullptr && node->tag == web::TagKind::Img && node->element_data && node->element_data->url == url;
    };
    for (const Pending& entry : pending) {
      const std::optional<js::NodeId> id = js::parse_node_id(entry.node);
      if (!id || !showing_url(document->node(*id), entry.url)) {
        // Not live yet: tried again in a later tick while the element is still bound to that image.
        const auto bound = assets->element_images.find(entry.node);
        if (bound != assets->element_images.end() && bound->second.url == entry.url) still_waiting.insert(entry.node);
        continue;
      }
      const auto width = static_cast<float>(entry.width);
      const auto height = static_cast<float>(entry.height);
      // A zero side would spoil the ratio computed below; such an entry is dropped and not
      // retried. A 300 by 150 image gives a ratio of 2.
      if (width <= 0 || height <= 0) continue;
      // The other elements showing the URL are those bound to it; each is looked up by its id.
      const web::IntrinsicSize wanted{width, height, width / height};
      std::vector<web::NodeId> showing{*id};
      for (const auto& [other, binding] : assets->element_images) {
        const std::optional<js::NodeId> other_id = binding.url == entry.url ? js::parse_node_id(other) : std::nullopt;
        if (other_id && *other_id != *id && showing_url(document->node(*other_id), entry.url)) {
          showing.push_back(*other_id);
        }
      }
      for (const web::NodeId node : showing) {
        // The comparison has to come before set_image_natural_size, which changes the sizes it
        // looks at. The unchecked dereferences hold because each id in `showing` passed
        // showing_url under this same document borrow.
        if (document->node(node)->element_data->intrinsic != wanted) layout_changed = true;
      }
      if (document->set_image_natural_size(entry.url, width, height) > 0) sized.insert(showing.begin(), showing.end());
    }
  }
  // Merging keeps ids already in the set. The next tick looks up each binding afresh, so it uses
  // the image bound by then.
  if (!still_waiting.empty()) runtime.engine.assets.borrow_mut()->changed_element_images.merge(still_waiting);
  // When every img already had the wanted size, nothing is marked and no relayout follows.
  if (!layout_changed) return;
  // The bridge's layout read state is separate from the document's dirty notes, so both have to be
  // told.
  if (runtime.dom_bridge) js::mark_layout_dirty(*runtime.dom_bridge->layout_read.borrow_mut());
  auto dirty = runtime.documents->dirty.borrow_mut();
  for (const web::NodeId id : sized) {
    dirty->note_mutation(web::MutationNote{
        .kind = {web::MutationKind::Repaint{}}, .node = id, .flags = web::mutation_flags::kRelayout});
  }
}

void pick_up_unhandled_error(WebPageRuntime& runtime, TickStats& stats) {
  const std::optional<std::string> text = string_answer(runtime, kErrorStatement);
  if (text && !text->empty()) {
    // Written already, as the page's console error line where it was thrown.
    stats.note_error(*text);
  }
  js::EngineRealm& realm = runtime.engine.realm();
  std::vector<js::UnhandledRejection> rejections = js::take_unhandled_rejections(realm);
  if (rejections.empty()) return;
  // The reporter is compiled once for the whole batch. If that fails, each rejection below is
  // treated as one no handler took.
  const base::Result<js::ScriptValue> report =
      js::eval_builtin_script(realm, "morva:report-rejection", kRejectionReport);
  for (js::UnhandledRejection& rejection : rejections) {
    // The text is made first because the next line moves the reason into the call's arguments.
    base::Result<std::string> reason = js::value_to_string(realm, rejection.reason);
    std::array<js::ScriptValue, 2> arguments{std::move(rejection.reason), std::move(rejection.promise)};
    if (report) {
      const base::Result<js::ScriptValue> handled =
          js::call_function(realm, *report, js::ScriptValue::undefined(), arguments);
      // Only a boolean true counts as handled; a reporter that throws falls through to the error
      // line.
      if (handled && handled->kind() == js::ScriptValueKind::Boolean && handled->boolean_value()) continue;
    }
    std::string line = "Uncaught (in promise) " + reason.value_or("<unprintable>");
    // The page's own error line, as the window's console shows it, whatever the log's level; written once, so the
    // levelled log does not repeat it.
    base::write_stderr_line("[js:error] " + line);
    stats.note_error(line);
    stats.unhandled_rejections.push_back(std::move(line));
  }
}

std::vector<std::string> take_missing_apis(WebPageRuntime& runtime) {
  std::vector<std::string> names;
  const std::optional<std::string> answer = string_answer(runtime, kMissingApiStatement);
  if (!answer) return names;
  const base::Result<base::json::Json> list = base::json::parse_json_text(*answer);
  if (!list || !list->is_array()) return names;
  for (const base::json::Json& name : *list) {
    // One entry that is not a string discards the whole answer, including names already gathered,
    // and the page's list has been emptied by then.
    if (!name.is_string()) return {};
    names.push_back(name.get<std::string>());
  }
  return names;
}

std::optional<std::string> form_control_value_by_id(const WebPageRuntime& runtime, std::string_view id) {
  const std::optional<js::NodeId> node = js::parse_node_id(id);
  if (!node || !runtime.documents) return std::nullopt;
  const std::optional<std::string_view> value = runtime.documents->form_controls.borrow()->value(*node);
  if (!value) return std::nullopt;
  // The lookup gives a view into the form-control states, so the caller gets a copy that later
  // edits cannot change.
  return std::string(*value);
}

}  // namespace morva::scene
