// The steps a page's script side adds to the delivery of its input's records, declared here so that the input
// calls them and the runtime, which comes later, fills them in.
#pragma once

#include "morva-js/dom_shim/events/event_records.h"

namespace morva::scene {

// The steps of a record's delivery that belong to the page's script side (its pointer bookkeeping and
// microtasks); a page without a script runtime has none.
class DeliveryHooks {
 public:
  virtual ~DeliveryHooks() = default;
  // Before the first record of a batch.
  virtual void begin_batch() {}
  // Before a record's dispatch: the record may be retargeted and its positions fixed.
  virtual void before_dispatch(js::DomEventRecord& /*record*/) {}
  // After a dispatch that answered.
  virtual void after_dispatch(const js::DomEventRecord& /*record*/, bool /*allowed*/) {}
  // After each record, delivered or not.
  virtual void after_record() {}
};

}  // namespace morva::scene
