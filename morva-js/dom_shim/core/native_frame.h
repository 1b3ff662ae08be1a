// The frame every DOM native's body is written on: how it reads its arguments, how ids and id lists cross,
// what it answers when its record or its node is missing, and what a write leaves behind. V8-free; a body is
// a `BridgeBody` of its family's table (native_tables.h).
//
// A body's steps, in this order:
//
//   base::Result<ScriptValue> get_attribute(const ElementHandles& h, const NativeArgs& args) {
//     // 1. Every argument first, in argument order.
//     const std::string id = native_arg_string(args, 0);
//     const std::string name = native_arg_string(args, 1);
//     // 2. Handles and ids, nothing borrowed yet; a miss takes the family's outcome below.
//     const std::optional<NodeId> node = parse_node_id(id);
//     if (!h.document || !node) return read_miss(EmptyResult::Null, "getAttribute", id, {{"name", name}});
//     // 3. One borrow for the call: a shared one of the document to read, or the mutation layer (which
//     //    borrows the document exclusively itself) to write. Never across a call into script.
//     const auto doc = h.document->borrow();
//     // 4. The document's own operations; 5. for a write, its records and traces (below).
//     const std::optional<std::string> value = doc->attribute(*node, name);
//     // 6. The result.
//     return value ? ScriptValue::string(*value) : ScriptValue::null();
//   }
//
// Reading arguments (engine/v8/native.h), by position from 0:
// - text: `native_arg_string`. A missing argument is undefined and reads "undefined"; a value whose string
//   conversion throws reads "". Ids, names, selectors, markup and keywords are texts.
// - number: `native_arg_f64(args, i, 0)`. Booleans give 1 and 0, numbers pass (NaN included), others go
//   through the script's number conversion; a conversion that throws gives 0.
// - boolean: `native_arg_bool`, the script's truthiness; false when missing.
//
// Ids: the prelude hands ids in as numbers, and `native_arg_node_id` takes such a number as it is, with no text
// made. A text is still read, through `parse_node_id` (bridge_helpers.h): the decimal text of an unsigned 32-bit
// id, an optional "+" then digits only ("+7" is 7; " 7", "7.0", "-1", "" and "4294967296" are not ids). A single
// id is answered as a number (`node_id_value`); an id list is the ids joined by "," in tree order, "" when empty
// (`node_list_text`). Messages quote the argument texts as read (a number as its decimal text), read again only
// on the failure path.
//
// Answers are undefined, null, booleans, numbers and strings only; the result text is the one allocation a
// read makes. Outcomes when a record or a node is missing (a native never throws for these):
// - a read without its document, or with a text that is not an id: `read_miss` (warning, empty result);
//   a read whose id names no node: `empty_result` (no warning).
// - an attribute, class, text or markup write without the mutation layer, or with a non-id: `write_dropped`
//   (warning, undefined).
// - a tree write (appendChild, insertBefore, removeChild) that the document refuses, that has no mutation
//   layer or that names a non-id: it throws `refused_move`'s "HierarchyRequestError: ..." text, whose name the
//   script halves split off at the first colon (a move nobody made is never answered as done).
// Other families that fail with an error text say so in their own headers.
//
// A write that changed the document hands its records to `RuntimeMutationLayer::record_mutations` (the
// layer's own operations do), queues the observers' records (dom_helpers.h) and, where its family says so,
// starts a new layout epoch with `note_layout_write`.
#pragma once

#include <cstdint>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-js/dom_shim/core/bridge_helpers.h"
#include "morva-js/engine/v8/script_value.h"

namespace morva::js {

class NativeArgs;
struct PageDomState;

// The empty result of a native's kind.
enum class EmptyResult : std::uint8_t { Undefined, Null, Text, False };
[[nodiscard]] ScriptValue empty_result(EmptyResult kind);

// An argument a warning names beside the id (", selector=div").
struct NamedArg {
  std::string_view name;
  std::string_view value;
};

// A read without its document, or with a text that is not an id: the warning "<operation>: no ViewDocument
// path; node_id=<id>" (with ", <name>=<value>" for `extra`) and the empty result.
[[nodiscard]] ScriptValue read_miss(EmptyResult kind, std::string_view operation, std::string_view id,
                                    std::optional<NamedArg> extra = std::nullopt);

// A write without the mutation layer, or with a non-id: the warning "<global>: no RuntimeMutationLayer;
// mutation dropped" with the id (and the attribute name), and undefined.
[[nodiscard]] ScriptValue write_dropped(std::string_view global, std::string_view id,
                                        std::optional<std::string_view> name = std::nullopt);

// A refused tree write: "HierarchyRequestError: <operation> failed for parent=<parent> child=<child>".
[[nodiscard]] base::Result<ScriptValue> refused_move(std::string_view operation, std::string_view parent,
                                                     std::string_view child);
// A tree write without the mutation layer or with a non-id: the warning "<operation>: no
// RuntimeMutationLayer; parent=<parent> child=<child>", then the refusal.
[[nodiscard]] base::Result<ScriptValue> tree_write_dropped(std::string_view operation, std::string_view parent,
                                                           std::string_view child);

// Argument `index` as a node id: a number that is an unsigned 32-bit integer as it is, else the argument's text
// through `parse_node_id`; nothing for anything else.
[[nodiscard]] std::optional<NodeId> native_arg_node_id(const NativeArgs& args, std::size_t index);
// A node id as the number scripts get.
[[nodiscard]] inline ScriptValue node_id_value(NodeId id) { return ScriptValue::number(static_cast<double>(id)); }

// The ids joined by "," in one text reserved for them.
[[nodiscard]] std::string node_list_text(std::span<const NodeId> ids);

// A write that changes layout: a new layout epoch through the page's layout-read state (none: nothing), with
// the caller's site for the dirty trace. Borrows the page state, then the layout-read state.
void note_layout_write(const PageDomState& page, std::source_location caller = std::source_location::current());

}  // namespace morva::js
