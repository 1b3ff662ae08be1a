// Delivering mutation records as a microtask of the page, as soon as a script's change queues the first of them.
#pragma once

#include "morva-js/engine/v8/realm.h"
#include "morva-js/host_fns/observers.h"

namespace morva::js {

// Queues the page's delivery entry point (`__morva.deliverMutations`) as a microtask when records are pending or
// transient registrations wait for a delivery to end them, and none is queued yet, on the page's own engine
// `realm`. Nothing happens without a live engine, outside a running script of it (no entered context) or before
// the page's scripts gave the entry point: the page's next turn delivers the records then.
void queue_mutation_delivery(const RealmHandle& realm, MutationObserverState& state);

}  // namespace morva::js
