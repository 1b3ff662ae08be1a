// The listener side of a page with a script runtime: the event dispatch builds each record's script event in the
// page, and at every stop of the propagation path calls the listeners registered natively for the stop (the
// inline click handlers and the window's listeners among them) and those page scripts keep on the stop's object.
// The script half's four functions are looked up once per runtime and called through their handles, so a stop
// costs a few calls into the engine and no compilation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-js/engine/v8/script_value.h"
#include "morva-scene/page/listener_side.h"

namespace morva::scene {

class WebPageRuntime;

// The script half's functions, kept by the runtime (dropped before its engine).
struct ScriptDispatchFunctions {
  js::ScriptValue begin;
  js::ScriptValue current;
  js::ScriptValue invoke;
  js::ScriptValue end;
};

class ScriptListenerSide final : public ListenerSide {
 public:
  explicit ScriptListenerSide(WebPageRuntime& runtime) : runtime_(runtime) {}

  [[nodiscard]] std::optional<std::string> begin_event(const js::DomEventRecord& record, ScriptTarget target,
                                                       std::optional<ScriptTarget> related) override;
  void set_phase(EventPhase phase) override;
  void set_current_target(const PathEntry& entry, std::string_view name) override;
  void invoke_listeners(const PathEntry& entry, std::string_view name, ListenerStore store, bool capture) override;
  [[nodiscard]] bool propagation_stopped() override;
  [[nodiscard]] bool immediate_propagation_stopped() override;
  [[nodiscard]] bool default_prevented() override;
  void end_event() override;

 private:
  bool flag(std::string_view name);
  void invoke_native(const PathEntry& entry, std::string_view name, bool capture);

  WebPageRuntime& runtime_;
  std::string type_;
  js::ScriptValue event_;
  bool begun_ = false;
};

// The event object of a record as the page's listeners see it, without dispatching it: for tests and tools.
[[nodiscard]] base::Result<js::ScriptValue> build_script_event(WebPageRuntime& runtime,
                                                               const js::DomEventRecord& record);

}  // namespace morva::scene
