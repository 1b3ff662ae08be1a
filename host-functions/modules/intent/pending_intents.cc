/*
 * Keeps one process-wide queue behind one mutex: a push appends at the back, and a drain callback
 * edits the deque itself under that lock, so the callback must not push or drain again.
 */
#include "host-functions/modules/intent/pending_intents.h"

#include <mutex>

namespace morva::host {

namespace {

struct Queue {
  std::mutex mutex;
  std::deque<PendingIntent> links;
};

Queue& queue() {
  static Queue* const instance = new Queue();  // never destroyed: delivering threads may outlive static teardown
  return *instance;
}

}  // namespace

void push_pending_intent(PendingIntent intent) {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  q.links.push_back(std::move(intent));
}

void with_pending_intents(const std::function<void(std::deque<PendingIntent>&)>& drain) {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  drain(q.links);
}

}  // namespace morva::host
