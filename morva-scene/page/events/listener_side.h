// The script side of an event dispatch, as the engine-agnostic dispatcher sees it. The dispatcher computes the
// propagation path from the live document and walks it; at every step it asks a `ListenerSide` to build the
// event, to set its phase and current target, to call one path entry's listeners of one store, and whether
// propagation was stopped or the default prevented. The page's script runtime implements it over its engine
// (the event object, the native listener registries and the listener stores kept on element objects); a page
// without a runtime is dispatched with `NoListenerSide`, so that the default actions still run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-js/dom_shim/events/event_records.h"
#include "morva-web/dom/node_id.h"

namespace morva::scene {

// The DOM's eventPhase values.
enum class EventPhase : std::uint8_t { None = 0, Capturing = 1, AtTarget = 2, Bubbling = 3 };

// One stop of the propagation path: a node of the document, a target text that names no node (the record's own
// target), the document or the window.
struct PathEntry {
  enum class Kind : std::uint8_t { Node, Text, Document, Window };
  Kind kind = Kind::Node;
  web::NodeId node = 0;  // for `Node`

  friend bool operator==(const PathEntry&, const PathEntry&) = default;
};

// What a target text stands for on the script side: an element the document holds (live or detached), one of the
// two globals, or nothing (null).
enum class ScriptTarget : std::uint8_t { Null, Element, Document, Window };

// The two places listeners are kept: the native registries (listener ids with their functions) and the
// listener stores that page scripts keep on element objects and the document object.
enum class ListenerStore : std::uint8_t { Native, Script };

class ListenerSide {
 public:
  virtual ~ListenerSide() = default;

  // Builds the script event of `record`; its target resolves as `target`, its related target as `related` (none
  // when the record names none that resolves). An error text when the event cannot be built, and then nothing
  // else is asked for this record. A side may build the event only when a listener is to hear it; the record
  // stays valid until `end_event`.
  [[nodiscard]] virtual std::optional<std::string> begin_event(const js::DomEventRecord& record,
                                                               ScriptTarget target,
                                                               std::optional<ScriptTarget> related) = 0;
  // The propagation path of the event begun, target first, and the record's target text; called once, before
  // the first listener is asked for, so that a side may look ahead at which stops hold listeners. Both stay
  // valid until `end_event`.
  virtual void set_path(const std::vector<PathEntry>& /*path*/, std::string_view /*target*/) {}
  virtual void set_phase(EventPhase phase) = 0;
  // `name` is the entry's text: a node id in decimal, the target text, "document" or "window".
  virtual void set_current_target(const PathEntry& entry, std::string_view name) = 0;
  // Calls the entry's listeners of `store` whose capture flag equals `capture`, in registration order, each
  // with the current target as `this`. A listener removed by an earlier one is not called. Stops as soon as a
  // listener stops immediate propagation; stopping propagation alone lets the entry's other listeners run. A
  // listener that throws is reported and the next one runs.
  virtual void invoke_listeners(const PathEntry& entry, std::string_view name, ListenerStore store,
                                bool capture) = 0;
  // stopPropagation or stopImmediatePropagation was called: no further path entry is visited.
  [[nodiscard]] virtual bool propagation_stopped() = 0;
  // stopImmediatePropagation was called: no further listener runs, not even one of the same entry.
  [[nodiscard]] virtual bool immediate_propagation_stopped() = 0;
  // preventDefault was called on a cancelable event; unreadable counts as not prevented.
  [[nodiscard]] virtual bool default_prevented() = 0;
  // The plain text the listeners put on a clipboard event's `clipboardData` with `setData`; none when they put
  // none. Asked before `end_event`.
  [[nodiscard]] virtual std::optional<std::string> clipboard_text_set() { return std::nullopt; }
  // The event could not be built when a listener was to hear it (a side that builds it late): the error text;
  // the walk stops there.
  [[nodiscard]] virtual std::optional<std::string> late_build_error() { return std::nullopt; }
  // The record's dispatch is over.
  virtual void end_event() = 0;
};

// The side of a page without a script runtime: no listener anywhere, nothing stopped or prevented.
class NoListenerSide final : public ListenerSide {
 public:
  [[nodiscard]] std::optional<std::string> begin_event(const js::DomEventRecord&, ScriptTarget,
                                                       std::optional<ScriptTarget>) override {
    return std::nullopt;
  }
  void set_phase(EventPhase) override {}
  void set_current_target(const PathEntry&, std::string_view) override {}
  void invoke_listeners(const PathEntry&, std::string_view, ListenerStore, bool) override {}
  [[nodiscard]] bool propagation_stopped() override { return false; }
  [[nodiscard]] bool immediate_propagation_stopped() override { return false; }
  [[nodiscard]] bool default_prevented() override { return false; }
  void end_event() override {}
};

}  // namespace morva::scene
