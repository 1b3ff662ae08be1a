/*
 * Shared endings and argument helpers for the DOM natives. A read or plain write that cannot reach
 * its document logs a warning and returns an ordinary value, so the script carries on, while a
 * tree write fails with a hierarchy error. The rest converts node ids from and to script form and
 * reports layout-changing writes to the layout-read state.
 */
#include "morva-js/dom_shim/core/native_frame.h"

#include <spdlog/logger.h>

#include <charconv>

#include "morva-base/log.h"
#include "morva-js/dom_shim/core/dom_helpers.h"
#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-js/engine/v8/native.h"

namespace morva::js {

namespace {

spdlog::logger& frame_log() {
  static spdlog::logger& logger = base::logger("morva_js::dom_shim");
  return logger;
}

}  // namespace

ScriptValue empty_result(EmptyResult kind) {
  switch (kind) {
    case EmptyResult::Null:
      return ScriptValue::null();
    case EmptyResult::Text:
      return ScriptValue::string({});
    case EmptyResult::False:
      return ScriptValue::boolean(false);
    // Leaves the switch for the shared return below, which also covers a value outside the enum.
    case EmptyResult::Undefined:
      break;
  }
  return ScriptValue::undefined();
}

ScriptValue read_miss(EmptyResult kind, std::string_view operation, std::string_view id,
                      std::optional<NamedArg> extra) {
  if (extra) {
    frame_log().warn("{}: no ViewDocument path; node_id={}, {}={}", operation, id, extra->name, extra->value);
  } else {
    frame_log().warn("{}: no ViewDocument path; node_id={}", operation, id);
  }
  return empty_result(kind);
}

ScriptValue write_dropped(std::string_view global, std::string_view id, std::optional<std::string_view> name) {
  if (name) {
    frame_log().warn("{}: no RuntimeMutationLayer; mutation dropped id={} name={}", global, id, *name);
  } else {
    frame_log().warn("{}: no RuntimeMutationLayer; mutation dropped id={}", global, id);
  }
  return ScriptValue::undefined();
}

base::Result<ScriptValue> refused_move(std::string_view operation, std::string_view parent, std::string_view child) {
  return base::fail(hierarchy_error_text(operation, parent, child));
}

// Unlike write_dropped this fails, with the same error as a refused move, so the caller cannot
// take the tree as changed.
base::Result<ScriptValue> tree_write_dropped(std::string_view operation, std::string_view parent,
                                             std::string_view child) {
  frame_log().warn("{}: no RuntimeMutationLayer; parent={} child={}", operation, parent, child);
  return refused_move(operation, parent, child);
}

std::optional<NodeId> native_arg_node_id(const NativeArgs& args, std::size_t index) {
  // An exact number is taken as it is; any other argument is read as text and parsed.
  if (const std::optional<std::uint32_t> number = native_arg_u32_exact(args, index)) return *number;
  return parse_node_id(native_arg_string(args, index));
}

// The ids 7, 42 and 1000 reserve 33 bytes and end as the 9 characters "7,42,1000"; an empty list
// gives empty text.
std::string node_list_text(std::span<const NodeId> ids) {
  // Ten digits and a comma at most per id, written in place: a list is made on every tree walk and event path.
  std::string text(ids.size() * 11, '\0');
  char* at = text.data();
  char* const end = text.data() + text.size();
  for (const NodeId id : ids) {
    if (at != text.data()) *at++ = ',';
    // The conversion's error code can be ignored because a 32-bit id never needs more than the ten
    // digits reserved for it.
    at = std::to_chars(at, end, id).ptr;
  }
  text.resize(static_cast<std::size_t>(at - text.data()));
  return text;
}

// The caller's location is passed on so the trace line names the native that wrote, not this
// helper. A page without layout-read state is left alone.
void note_layout_write(const PageDomState& page, std::source_location caller) {
  if (page.layout_read) mark_layout_dirty(*page.layout_read->borrow_mut(), caller);
}

}  // namespace morva::js
