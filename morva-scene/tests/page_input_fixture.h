// Pages built from markup for the input tests, and a listener side that records every step of a dispatch and
// runs listeners the test registers (which may stop, stop immediately, prevent, or do anything else).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morva-scene/page/events/listener_side.h"
#include "morva-scene/page/input/dispatch.h"
#include "morva-scene/page/runtime/page.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::scene::testing {

// A page laid out at 800 × 600 with the fixed-advance measurer.
inline std::unique_ptr<Page> page_from_html(const std::string& html, std::string url = "https://app.test/index.html") {
  const web::testing::FixedAdvanceTextMeasurer measurer;
  web::DocumentPipelineOutput built = web::process_top_level_document(html, web::FetchedTexts{}, {800, 600}, measurer);
  return std::make_unique<Page>(std::move(url), std::move(built.document), std::move(built.paint),
                                std::move(built.form_controls));
}

// The node id of the element whose id attribute is `id`.
inline web::NodeId node_id(Page& page, const std::string& id) {
  const auto document = page.document().borrow();
  const auto it = document->id_index.find(id);
  return it == document->id_index.end() ? 0 : it->second;
}
inline std::string node_text(Page& page, const std::string& id) { return std::to_string(node_id(page, id)); }

class RecordingListenerSide final : public ListenerSide {
 public:
  using Action = std::function<void(RecordingListenerSide&)>;
  struct Listener {
    std::string entry;  // the path entry's name
    std::string type;
    ListenerStore store = ListenerStore::Script;
    bool capture = false;
    std::string label;
    Action action;
    bool removed = false;
  };

  // Registers a listener; returns its index for `remove`.
  std::size_t add(std::string entry, std::string type, ListenerStore store, bool capture, std::string label,
                  Action action = {}) {
    listeners.push_back({std::move(entry), std::move(type), store, capture, std::move(label), std::move(action)});
    return listeners.size() - 1;
  }
  void remove(std::size_t index) { listeners[index].removed = true; }

  void stop() { stopped_ = true; }
  void stop_immediate() { stopped_ = immediate_ = true; }
  void prevent() {
    if (cancelable_) prevented_ = true;
  }

  [[nodiscard]] std::optional<std::string> begin_event(const js::DomEventRecord& record, ScriptTarget target,
                                                       std::optional<ScriptTarget> related) override {
    if (build_error) return build_error;
    current_type_ = record.event_type;
    cancelable_ = record.cancelable;
    stopped_ = immediate_ = prevented_ = false;
    events.push_back(record);
    targets.push_back(target);
    related_targets.push_back(related);
    return std::nullopt;
  }
  void set_phase(EventPhase phase) override { phase_ = phase; }
  void set_current_target(const PathEntry&, std::string_view) override {}
  void invoke_listeners(const PathEntry&, std::string_view name, ListenerStore store, bool capture) override {
    if (log_steps) {
      steps.push_back(std::string(name) + " " + phase_name() +
                      (store == ListenerStore::Native ? " native" : " script") + (capture ? " capture" : " bubble"));
    }
    // Listeners added meanwhile are not called in this turn, as in the DOM.
    const std::size_t count = listeners.size();
    for (std::size_t i = 0; i < count && !immediate_; ++i) {
      Listener& listener = listeners[i];
      if (listener.removed || listener.entry != name || listener.type != current_type_ || listener.store != store ||
          listener.capture != capture) {
        continue;
      }
      calls.push_back(listener.label + "@" + std::string(name));
      if (listener.action) {
        Action action = listener.action;
        action(*this);
      }
    }
  }
  [[nodiscard]] bool propagation_stopped() override { return stopped_; }
  [[nodiscard]] bool immediate_propagation_stopped() override { return immediate_; }
  [[nodiscard]] bool default_prevented() override { return prevented_; }
  void end_event() override {}

  // Every record that reached the side, with how its targets resolved.
  std::vector<js::DomEventRecord> events;
  std::vector<ScriptTarget> targets;
  std::vector<std::optional<ScriptTarget>> related_targets;
  // "<entry> <phase> <store> <capture|bubble>" for every listener step, when `log_steps` is on.
  bool log_steps = false;
  std::vector<std::string> steps;
  // "<label>@<entry>" for every listener called.
  std::vector<std::string> calls;
  std::vector<Listener> listeners;
  std::optional<std::string> build_error;

  // The types of the records dispatched, in order.
  [[nodiscard]] std::vector<std::string> types() const {
    std::vector<std::string> out;
    for (const auto& record : events) out.push_back(record.event_type);
    return out;
  }
  // "<type>@<target>" of the records dispatched, in order.
  [[nodiscard]] std::vector<std::string> type_targets() const {
    std::vector<std::string> out;
    for (const auto& record : events) out.push_back(record.event_type + "@" + record.target);
    return out;
  }

 private:
  [[nodiscard]] const char* phase_name() const {
    switch (phase_) {
      case EventPhase::Capturing:
        return "capture";
      case EventPhase::AtTarget:
        return "target";
      case EventPhase::Bubbling:
        return "bubble";
      case EventPhase::None:
        break;
    }
    return "none";
  }

  std::string current_type_;
  EventPhase phase_ = EventPhase::None;
  bool cancelable_ = true;
  bool stopped_ = false;
  bool immediate_ = false;
  bool prevented_ = false;
};

}  // namespace morva::scene::testing
