// Clicks on the shown precompiled view: the node answering the click and its intent, the scene handler first,
// then the built-in commands (navigation, partial views, media, dialogs, client state).
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/shell_slots.h"
#include "morva-scene/page/navigation/shell_state.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/page/services/node_registry_seed.h"
#include "morva-scene/page/sources/package_boot.h"
#include "morva-scene/page/tick/inline_click_handlers.h"
#include "morva-scene/views/action_lookup.h"
#include "morva-scene/views/media_players.h"
#include "morva-scene/views/partials/partial_views.h"
#include "morva-scene/views/state_expressions.h"
#include "morva-scene/views/state_store.h"
#include "morva-scene/window/runner/runner_state.h"

namespace morva::scene {

namespace {

using base::write_stderr_line;

// The pointer leads into the package held by the shown view, so changes made through it change the
// view itself. It is null when the package has no document under the view's key, and callers test
// for that.
ir::IrViewDocument* shown_document(ShownView& view) {
  const auto found = view.loaded.package.view_documents.find(view.loaded.view_key);
  return found == view.loaded.package.view_documents.end() ? nullptr : &found->second;
}

// The dialog a show intent opens ("show_modal:" and its name), or none.
std::optional<std::string> shown_dialog(std::string_view intent) {
  // The name is whatever follows the prefix: "show_modal:settings" gives "settings". A bare
  // "show_modal:" gives an empty name, which still counts as a dialog to open, unlike none.
  for (const std::string_view prefix : {"show_modal:", "show_alert:", "show_confirm:"}) {
    if (intent.starts_with(prefix)) return std::string(intent.substr(prefix.size()));
  }
  return std::nullopt;
}

// The whole intent must match. Which dialog closes isn't said: run_view_intent takes the topmost
// one off its stack, whichever of these words came.
bool closes_dialog(std::string_view intent) {
  return intent == "dismiss" || intent == "cancel" || intent == "confirm" || intent == "confirm_delete";
}

// The type tests come before the read because get<std::string>() throws on a value that isn't a
// string. An absent payload, a payload that isn't an object and a missing or non-string href all
// end as none.
std::optional<std::string> payload_href(const std::optional<ir::JsonValue>& payload) {
  if (!payload || !payload->get().is_object()) return std::nullopt;
  const auto href = payload->get().find("href");
  if (href == payload->get().end() || !href->is_string()) return std::nullopt;
  return href->get<std::string>();
}

}  // namespace

// Carries nodes that a state change added to or removed from the view over to the page runtime's
// registry. The cast also gives null when there is no runtime, so one test covers that and a
// runtime of another kind.
void RunnerState::sync_view_runtime_nodes(const ir::IrViewDocument& view, const StateChange& change) {
  auto* runtime = dynamic_cast<WebPageRuntime*>(page_runtime.get());
  if (!runtime || !runtime->dom_bridge) return;
  // The copies' records as a boot would make them, with their links to the nodes around them.
  const js::NodeRegistry made = registry_from_scene_document(scene_document_of_view(view));
  {
    auto page_state = runtime->dom_bridge->page_state.borrow_mut();
    js::NodeRegistry& registry = page_state->registry;
    // Removals run first, so an id that is in both lists ends up registered with its new record.
    for (const std::string& id : change.removed) registry.remove(id);
    for (const std::string& id : change.added) {
      if (const js::RegisteredNode* record = made.get(id)) registry.insert(*record);
    }
    // Links wait until all records are in: an added child may come before its added parent in the
    // list, and both must be registered by the time they are linked.
    for (const std::string& id : change.added) {
      if (const std::optional<std::string_view> parent = made.parent(id)) registry.link(*parent, id);
    }
  }
  // Collected once the registry's mutable borrow has ended with the block above. Ids the view no
  // longer holds are skipped.
  std::vector<ir::IrViewNode> added;
  for (const std::string& id : change.added) {
    if (const ir::IrViewNode* node = ir::find_view_node(view.nodes, id)) added.push_back(*node);
  }
  install_inline_onclick_handlers(*runtime, added);
}

// With a runtime but no live page, the runtime gets the press as a full pointer sequence, in the
// order a browser would send it. That happens before the test for an answer, so even a press that
// goes no further here reaches the runtime.
void RunnerState::view_pressed(const ViewPress& press) {
  if (!shown_view) return;
  if (page_runtime && !page) {
    for (const char* type : {"pointerdown", "pointerup", "click"}) page_runtime->queue_event(type, press.key);
  }
  const ir::IrViewDocument* view = shown_document(*shown_view);
  const ir::IrViewNode* node =
      view ? view_node_index(shown_view->scene, view->nodes).find(view->nodes, press.key) : nullptr;
  // A press already taken elsewhere goes on only if something here answers it: the node's own
  // intent, a control action under its key, or a link. With none of these a taken press ends
  // without a new frame, while an untaken one always goes through handle_ir_click and requests a
  // frame.
  const bool answers = (node && node->on_click_intent) || shown_view->scene.control_actions.contains(press.key) ||
                       press.link;
  if (press.taken && !answers) return;
  handle_ir_click(press.key, press.link);
  request_frame();
}

void RunnerState::handle_ir_click(const std::string& clicked, const std::optional<std::string>& link) {
  if (!shown_view) return;
  ir::IrViewDocument* view = shown_document(*shown_view);
  if (!view) return;
  const ViewNodeIndex& index = view_node_index(shown_view->scene, view->nodes);
  std::optional<ClickIntent> click =
      resolve_click(view->nodes, index, clicked, link, shown_view->scene.control_actions);
  if (!click) return;
  // The scene handler sees the intent and its arguments but not the payload. When it returns true
  // the built-in commands don't run.
  const SceneEvent event{.kind = SceneEvent::Kind::Intent, .text = click->intent, .argument = click->args};
  if (dispatch_scene_event(event)) return;
  run_view_intent(click->intent, click->args, click->payload);
}

// The order of the cases matters. Navigation comes before the test for a shown view because it
// needs none, and whatever no earlier case claims is tried as a state assignment.
void RunnerState::run_view_intent(const std::string& intent, const std::optional<std::string>& /*args*/,
                                  const std::optional<ir::JsonValue>& payload) {
  if (intent == "navigate") {
    const std::optional<std::string> href = payload_href(payload);
    if (!href) return;
    base::progress("click", "navigate intent: href='" + *href + "'");
    const LinkTarget target = link_navigation_scheme(*href, shell_current_url());
    // Counted before navigating, so that a difference afterwards shows that a view was really
    // installed. Only then is the package reported as loaded, while the shell state is synced
    // either way.
    const std::uint64_t installed_before = views_installed;
    (void)complete_in_window_login(*href, ViewClickNavigation{});
    if (target.is_package && views_installed != installed_before) {
      base::progress("navigate", "Loaded IR package for '" + target.url + "'");
    }
    sync_shell_state();
    return;
  }
  if (intent == "partial:mount") {
    mount_partial(payload);
    return;
  }
  if (!shown_view) return;
  ViewSceneState& scene = shown_view->scene;
  ir::IrViewDocument* view = shown_document(*shown_view);
  if (!view) return;
  if (is_media_intent(intent)) {
    (void)run_media_intent(scene, view->nodes, intent);
    request_frame();
    return;
  }
  const std::optional<std::string> opened = shown_dialog(intent);
  // Dialogs stack: with "a" open, "show_alert:b" makes it a, b, and "dismiss" leaves a. Closing
  // with nothing open pops nothing, but the counters still move and a frame is still requested.
  if (opened || closes_dialog(intent)) {
    if (opened) {
      scene.overlay_stack.push_back(*opened);
    } else if (!scene.overlay_stack.empty()) {
      scene.overlay_stack.pop_back();
    }
    ++scene.overlay_generation;
    scene.redraw_requested = true;
    ++scene.revision;
    request_frame();
    return;
  }
  const std::optional<StateChange> change = assign_state(*view, view_state_store(), intent);
  if (!change) return;
  // Added or removed nodes move the view revision and, without a live page, are passed on to the
  // runtime. The epoch and the frame follow for a relayout too; a change with neither flag stops
  // here.
  if (change->nodes_changed) {
    ++scene.view_revision;
    if (!page) sync_view_runtime_nodes(*view, *change);
  }
  if (change->relayout || change->nodes_changed) {
    ++view_epoch;
    frame_needed = true;
  }
}

void RunnerState::mount_partial(const std::optional<ir::JsonValue>& payload) {
  if (!payload) {
    write_stderr_line("[partial:mount] missing payload");
    return;
  }
  const auto report = [](const base::Error& error) {
    // The line shows the outer message; the cause, with its position, goes to the log.
    if (!error.causes().empty()) base::logger("morva_scene").warn("partial:mount: {}", error.one_line());
    write_stderr_line("[partial:mount] failed to load cached partial: " + error.message());
  };
  // The steps go from reading to checking to applying, so a partial that can't be read or doesn't
  // fit is reported before the view is touched.
  base::Result<ir::SlotFill> fill = read_partial_mount(*payload, base::current_package_root());
  if (!fill) return report(fill.error());
  ir::IrViewDocument* view = shown_view ? shown_document(*shown_view) : nullptr;
  if (!view) return;
  // This needs a package root and a string "partial_url" in the payload, the same two inputs the
  // read above was given.
  const std::string label = resolve_package_path(*base::current_package_root(),
                                                 payload->get().at("partial_url").get<std::string>())
                                .string();
  if (base::Result<void> fits = check_slot_fill(*view, *fill, label); !fits) return report(fits.error());
  LoadedView& loaded = shown_view->loaded;
  const auto data = loaded.package.data_documents.find(loaded.data_key);
  ir::mutation::SetSlots mounts;
  // The fill is moved here, so from now on its data must be read through mounts, as is done below.
  mounts.slots.push_back(std::move(*fill));
  base::Result<StateChange> change =
      apply_slot_mounts(*view, data == loaded.package.data_documents.end() ? nullptr : &data->second, mounts);
  if (!change) return report(change.error());
  // The state passes run over the whole view again, so that the new nodes show the stored values; the partial's
  // own state bindings seed names the store does not hold yet.
  static const ir::DataDocument kNoData;
  const std::optional<ir::DataDocument>& partial_data = mounts.slots.front().data;
  // The merge puts the nodes touched by the mount and by the state passes into one change, so the
  // runtime sync below sees both.
  change->merge(hydrate_view(*view, partial_data ? *partial_data : kNoData, view_state_store()));
  ViewSceneState& scene = shown_view->scene;
  ++scene.view_revision;
  if (!page) sync_view_runtime_nodes(*view, *change);
  ++view_epoch;
  request_frame();
}

}  // namespace morva::scene
