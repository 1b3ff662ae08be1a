// The registration of the DOM bridge's natives: one table per family (element, document, CSSOM, window), each
// entry a global name, the set of the family's records it holds and its body.
//
// Contract for the bodies. A body is V8-free: it gets the records its entry holds and the call's arguments
// (read with the readers of engine/v8/native.h) and returns a value, or an error text that reaches the script as
// the message of a thrown `Error` ("Name: message" for a DOM exception; the script halves split the name off).
// - Each record is borrowed for the call only, one at a time where the write path borrows another (the mutation
//   layer borrows the document itself), and never across a call into script.
// - The document is read in place: id lists are written straight into one reserved text, with no allocation per
//   node and nothing of the document copied.
// - Every write goes through the `RuntimeMutationLayer`, which records it for the commit and for observers.
// - A non-numeric id or a missing record gives the native's neutral result (empty text, null, false, 0 or
//   undefined) with a warning on the levelled log, as each native documents.
// Entries whose body is not built yet throw "NotSupportedError: <name> is not built yet", so that no caller
// takes a neutral answer for "no such node".
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

// The records an entry holds: one bit per record of its family.
using HandleMask = std::uint32_t;

template <class Handles>
using BridgeBody = std::function<base::Result<ScriptValue>(const Handles&, const NativeArgs&)>;

// Where a native is installed: a global, or a method of the window's location or history object.
enum class NativeHome : std::uint8_t { Global, Location, History };

template <class Handles>
struct BridgeNative {
  std::string_view name;
  HandleMask holds = 0;
  BridgeBody<Handles> body;
  NativeHome home = NativeHome::Global;
};

template <class Handles>
using BridgeTable = std::vector<BridgeNative<Handles>>;

// "NotSupportedError: <name> is not built yet".
[[nodiscard]] std::string not_built_text(std::string_view name);

template <class Handles>
[[nodiscard]] BridgeBody<Handles> not_built_body(std::string_view name) {
  return [text = not_built_text(name)](const Handles&, const NativeArgs&) -> base::Result<ScriptValue> {
    return base::fail(text);
  };
}

// One entry of a family's list: its name, the records it holds and where it is installed.
struct NativeEntry {
  std::string_view name;
  HandleMask holds = 0;
  NativeHome home = NativeHome::Global;
};

// The table of a family's entries, in order, each with the body that is not built yet.
template <class Handles>
[[nodiscard]] BridgeTable<Handles> not_built_table(std::span<const NativeEntry> entries) {
  BridgeTable<Handles> table;
  table.reserve(entries.size());
  for (const NativeEntry& entry : entries) {
    table.push_back(BridgeNative<Handles>{
        .name = entry.name, .holds = entry.holds, .body = not_built_body<Handles>(entry.name), .home = entry.home});
  }
  return table;
}

// The native function of one entry: its body over copies of the handles it holds, taken now.
template <class Handles>
[[nodiscard]] NativeFn bind_native(const BridgeNative<Handles>& native, const Handles& all) {
  return [held = all.only(native.holds), body = native.body](const NativeArgs& args) { return body(held, args); };
}

// Registers every entry homed as a global, in table order; the first failure ends it (what was registered
// stays).
template <class Handles>
[[nodiscard]] base::Result<void> register_global_natives(EngineRealm& realm, const BridgeTable<Handles>& table,
                                                         const Handles& all) {
  for (const BridgeNative<Handles>& native : table) {
    if (native.home != NativeHome::Global) continue;
    MORVA_TRY(register_global_fn(realm, native.name, bind_native(native, all)));
  }
  return {};
}

// The entry named `name`, for a caller that gives it another body (a test's recorder, a family's later body).
template <class Handles>
BridgeNative<Handles>& table_entry(BridgeTable<Handles>& table, std::string_view name) {
  for (BridgeNative<Handles>& native : table) {
    if (native.name == name) return native;
  }
  base::invariant_failed("no such DOM bridge native");
}

}  // namespace morva::js
