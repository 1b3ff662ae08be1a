// The listener side of a page with a script runtime: the event dispatch builds each record's script event in the
// page, and at every stop of the propagation path calls the listeners registered natively for the stop (the
// inline click handlers and the window's listeners among them) and those page scripts keep on the stop's object.
// The script half's functions are looked up once per runtime and called through their handles. The event's
// stop and cancel flags are read back only after listeners ran, and a stop is skipped without a call into the
// engine when it has no native listener and page scripts keep no listener of the event's type, so a record that
// no listener hears costs two calls into the engine whatever the length of its path.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-js/engine/v8/script_value.h"
#include "morva-scene/page/events/listener_side.h"

namespace morva::js {
class EngineRealm;
}  // namespace morva::js

namespace morva::scene {

class WebPageRuntime;
struct ScriptDispatchFunctions;

// The script half's functions of a runtime, evaluated and looked up at the first use.
[[nodiscard]] base::Result<ScriptDispatchFunctions*> script_dispatch_functions(WebPageRuntime& runtime);

class ScriptListenerSide final : public ListenerSide {
 public:
  explicit ScriptListenerSide(WebPageRuntime& runtime) : runtime_(runtime) {}

  [[nodiscard]] std::optional<std::string> begin_event(const js::DomEventRecord& record, ScriptTarget target,
                                                       std::optional<ScriptTarget> related) override;
  void set_path(const std::vector<PathEntry>& path, std::string_view target) override;
  void set_phase(EventPhase phase) override;
  void set_current_target(const PathEntry& entry, std::string_view name) override;
  void invoke_listeners(const PathEntry& entry, std::string_view name, ListenerStore store, bool capture) override;
  [[nodiscard]] bool propagation_stopped() override;
  [[nodiscard]] bool immediate_propagation_stopped() override;
  [[nodiscard]] bool default_prevented() override;
  [[nodiscard]] std::optional<std::string> clipboard_text_set() override;
  [[nodiscard]] std::optional<std::string> late_build_error() override;
  void end_event() override;

 private:
  // The bits the script half's `state` answers.
  enum StateBit : unsigned {
    kStopped = 1,
    kImmediateStopped = 2,
    kPrevented = 4,
    kScriptListeners = 8,
    kListenerRan = 16,
    kStoresChanged = 32,
  };
  // Builds the record's event the first time a listener is to hear it; false when it cannot be built.
  bool build_event();
  void note_state(const base::Result<js::ScriptValue>& answer);
  void read_state();
  // Whether the stop may hold script listeners of the capture flag given, from the plan of the path (made again
  // when listener stores changed since).
  bool stop_has_script_listeners(const PathEntry& entry, bool capture);
  void invoke_native(const PathEntry& entry, std::string_view name, bool capture);

  WebPageRuntime& runtime_;
  std::string type_;
  const js::DomEventRecord* record_ = nullptr;
  ScriptTarget target_ = ScriptTarget::Null;
  std::optional<ScriptTarget> related_;
  js::ScriptValue event_;
  // Between `begin_event` and `end_event`; `built_` once the event exists.
  bool active_ = false;
  bool built_ = false;
  std::optional<std::string> build_error_;
  unsigned state_ = 0;
  // Whether any listener saw the event, so that it must be closed after the dispatch.
  bool heard_ = false;
  EventPhase phase_ = EventPhase::None;
  const std::vector<PathEntry>* path_ = nullptr;
  // One digit per stop of the path: 1 capture listeners in its store, 2 others, 3 both.
  std::string plan_;
};

// Calls a registered listener with the event arguments: a function with `receiver` as `this`, an EventListener
// object's handleEvent with the object as `this` (an object without one is not called).
[[nodiscard]] base::Result<js::ScriptValue> call_event_listener(js::EngineRealm& realm, const js::ScriptValue& listener,
                                                                const js::ScriptValue& receiver,
                                                                std::span<const js::ScriptValue> arguments);

// The event object of a record as the page's listeners see it, without dispatching it: for tests and tools.
[[nodiscard]] base::Result<js::ScriptValue> build_script_event(WebPageRuntime& runtime,
                                                               const js::DomEventRecord& record);

}  // namespace morva::scene
