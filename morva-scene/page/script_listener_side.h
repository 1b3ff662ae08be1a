// The listener side of a page with a script runtime: the event dispatch builds each record's script event in the
// page, and at every stop of the propagation path calls the listeners registered natively for the stop (the
// inline click handlers among them) and those page scripts keep on the stop's object.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "morva-scene/page/listener_side.h"

namespace morva::scene {

class WebPageRuntime;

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
  bool ask(std::string_view call);

  WebPageRuntime& runtime_;
  std::string type_;
};

}  // namespace morva::scene
