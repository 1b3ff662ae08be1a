// The script runtime's part in delivering a page's queued input records: before each dispatch, the pointer
// bookkeeping of the page's DOM shim (captures that expired, the pointer a click belongs to, retargeting to the
// pointer's capture target, the capture events that follow) and the record's positions against the cached layout;
// after a pointer's release, the end of its capture; after each record, the microtasks its listeners queued.
#pragma once

#include <cstdint>

#include "morva-scene/page/events/delivery_hooks.h"
#include "morva-scene/page/events/listener_side.h"

namespace morva::scene {

class WebPageRuntime;

class RuntimeDeliveryHooks final : public DeliveryHooks {
 public:
  RuntimeDeliveryHooks(WebPageRuntime& runtime, ListenerSide& side) : runtime_(runtime), side_(side) {}

  void begin_batch() override;
  void before_dispatch(js::DomEventRecord& record) override;
  void after_dispatch(const js::DomEventRecord& record, bool allowed) override;
  void after_record() override;

 private:
  void expire_detached_captures();

  WebPageRuntime& runtime_;
  ListenerSide& side_;
};

// The history entries the page's history traversals left, each delivered as a "popstate" event (with its state
// when it has one) to the window's listeners, capture ones first, each followed by a microtask checkpoint.
// Answers how many entries were taken.
std::uint64_t deliver_popstates(WebPageRuntime& runtime);

}  // namespace morva::scene
