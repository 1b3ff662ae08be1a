/*
 * Mounts partial views into the repeat containers of a view document. A mount payload is first
 * turned into a slot fill by reading the partial's view, and its data if there is some, from the
 * package root; that step changes no document. Applying fills then checks them against the view,
 * takes out the nodes an earlier mount put in the slot, and adds the new nodes, animations and
 * data. A mark in the server properties of the added nodes holds the slot's id and is how a later
 * mount finds them.
 */
#include "morva-scene/views/partials/partial_views.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "morva-base/env.h"
#include "morva-base/text.h"
#include "morva-scene/views/view_repeats.h"

namespace morva::scene {
namespace fs = std::filesystem;

namespace {

std::optional<std::string> payload_text(const ir::Json& payload, const char* key) {
  const auto found = payload.find(key);
  if (found == payload.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, or the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The file's text when it lies inside the root (links resolved) and reads as UTF-8. A path that climbs is refused
// even where it would climb back in.
base::Result<std::string> read_contained_text(const fs::path& root, const fs::path& path) {
  if (std::ranges::any_of(path.lexically_relative(root), [](const fs::path& part) { return part == ".."; })) {
    return base::fail("the path climbs out of the package");
  }
  const std::optional<fs::path> contained = base::contained_path(root, path);
  if (!contained) return base::fail("the file does not exist inside the package");
  return base::read_utf8_file(contained->string());
}

// Looks through the ids of all repeat containers before trying any node_id, so an id match wins
// even over an earlier node with that node_id. Null when neither matches; the pointer is const
// when the view is.
template <typename View>
auto* find_slot(View& view, std::string_view slot) {
  for (auto& node : view.nodes) {
    if (is_repeat_container(node.kind) && node.id == slot) return &node;
  }
  for (auto& node : view.nodes) {
    if (is_repeat_container(node.kind) && node.node_id == slot) return &node;
  }
  return static_cast<decltype(&view.nodes.front())>(nullptr);
}

bool added_to(const ir::IrViewNode& node, std::string_view slot_id) {
  const auto mark = node.server_props.find(std::string(kPartialSlotProp));
  return mark != node.server_props.end() && mark->second == slot_id;
}

}  // namespace

// Leading slashes go because joining an absolute path would discard the root: "/views/a.plov"
// becomes root/views/a.plov.
fs::path resolve_package_path(const fs::path& root, std::string_view text) {
  std::string_view rest = base::trim_ascii(text);
  while (rest.starts_with('/')) rest.remove_prefix(1);
  return root / fs::path(std::string(rest));
}

base::Result<ir::SlotFill> read_partial_mount(const ir::JsonValue& payload, const std::optional<fs::path>& root) {
  const ir::Json& value = payload.get();
  std::optional<std::string> slot = payload_text(value, "slot_id");
  if (!slot) return base::fail("partial:mount payload missing slot_id");
  const std::optional<std::string> partial = payload_text(value, "partial_url");
  if (!partial) return base::fail("partial:mount payload missing partial_url");
  std::optional<std::string> data_url = payload_text(value, "data_url");
  // Without a data_url the data path follows from the view's: "views/partials/cart.plov" gives
  // "data/partials/cart.json".
  if (!data_url) {
    data_url = *partial;
    replace_all(*data_url, "views/partials/", "data/partials/");
    replace_all(*data_url, ".plov", ".json");
  }
  if (!root) return base::fail("partial:mount requested without an active IR package root");

  const fs::path view_path = resolve_package_path(*root, *partial);
  base::Result<std::string> view_text = read_contained_text(*root, view_path);
  if (!view_text) {
    return base::fail(std::move(view_text.error()).context("failed to read cached partial view '" +
                                                           view_path.string() + "'"));
  }
  base::json::TextResult<ir::IrViewDocument> view = ir::IrViewDocument::read_text(*view_text);
  if (!view) {
    return base::fail(base::Error(view.error().display()).context("failed to parse cached partial view '" +
                                                                  view_path.string() + "'"));
  }

  ir::SlotFill fill{.slot = std::move(*slot), .view = std::move(*view), .data = std::nullopt};
  const fs::path data_path = resolve_package_path(*root, *data_url);
  std::error_code ec;
  // Data is optional: a missing file, or a failed lookup, yields a fill without data. Once the
  // file is found, failing to read or parse it fails the mount.
  if (!fs::exists(data_path, ec)) return fill;
  base::Result<std::string> data_text = read_contained_text(*root, data_path);
  if (!data_text) {
    return base::fail(std::move(data_text.error()).context("failed to read cached partial data '" +
                                                           data_path.string() + "'"));
  }
  base::json::TextResult<ir::DataDocument> data = ir::DataDocument::read_text(*data_text);
  if (!data) {
    return base::fail(base::Error(data.error().display()).context("failed to parse cached partial data '" +
                                                                  data_path.string() + "'"));
  }
  fill.data = std::move(*data);
  return fill;
}

base::Result<void> check_slot_fill(const ir::IrViewDocument& view, const ir::SlotFill& fill, std::string_view label) {
  const ir::IrViewNode* slot = find_slot(view, fill.slot);
  if (!slot) return base::fail("partial:mount slot '" + fill.slot + "' not found");
  std::unordered_set<std::string_view> taken;
  for (const ir::IrViewNode& node : view.nodes) {
    // Nodes already mounted in this slot do not count as taken, since applying the fill removes
    // them; the same partial can thus be mounted again.
    if (!added_to(node, slot->id)) taken.insert(node.id);
  }
  for (const ir::IrViewNode& node : fill.view.nodes) {
    // Inserting as it goes also catches an id repeated within the partial itself.
    if (!taken.insert(node.id).second) {
      return base::fail("partial view '" + std::string(label) + "' repeats node id '" + node.id + "'");
    }
  }
  return {};
}

base::Result<StateChange> apply_slot_mounts(ir::IrViewDocument& view, ir::DataDocument* data,
                                            const ir::mutation::SetSlots& mounts) {
  // Every fill is checked before the first change, so a failed check leaves view and data
  // untouched.
  for (const ir::SlotFill& fill : mounts.slots) MORVA_TRY(check_slot_fill(view, fill, fill.slot));
  StateChange change;
  for (const ir::SlotFill& fill : mounts.slots) {
    // A copy, because the erase below moves or destroys nodes while the id is still being
    // compared.
    const std::string slot_id = find_slot(view, fill.slot)->id;
    std::erase_if(view.nodes, [&](const ir::IrViewNode& node) {
      if (!added_to(node, slot_id)) return false;
      change.removed.push_back(node.id);
      return true;
    });
    // Erasing moved the nodes: the slot is looked up again.
    find_slot(view, fill.slot)->children = {fill.view.root};
    // Copied by value, as the mounts are const and each node gets the mark. After a remount the
    // same id can stand in both removed and added.
    for (ir::IrViewNode node : fill.view.nodes) {
      node.server_props[std::string(kPartialSlotProp)] = slot_id;
      change.added.push_back(node.id);
      view.nodes.push_back(std::move(node));
    }
    // A partial's animation replaces one of the same name in the view.
    for (const auto& [name, animation] : fill.view.animations) view.animations.insert_or_assign(name, animation);
    if (data && fill.data) {
      for (const ir::DataNode& node : fill.data->nodes) {
        // Data already present wins: an entry with a known node_id is skipped, not merged.
        const bool known = std::ranges::any_of(data->nodes, [&](const ir::DataNode& d) { return d.node_id == node.node_id; });
        if (!known) data->nodes.push_back(node);
      }
    }
  }
  change.nodes_changed = true;
  change.relayout = true;
  return change;
}

}  // namespace morva::scene
