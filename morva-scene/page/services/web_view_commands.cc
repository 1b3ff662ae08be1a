#include "morva-scene/page/services/web_view_commands.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace morva::scene {

namespace {

template <class T>
struct Queue {
  std::mutex mutex;
  std::deque<T> items;
  // Set under the lock with each push, cleared under it by a take.
  std::atomic<bool> pending{false};

  void push(T item) {
    std::lock_guard lock(mutex);
    items.push_back(std::move(item));
    pending.store(true, std::memory_order_release);
  }
  std::vector<T> take() {
    std::lock_guard lock(mutex);
    std::vector<T> taken(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    items.clear();
    pending.store(false, std::memory_order_release);
    return taken;
  }
};

// Never destroyed: a thread may still queue while the process ends.
Queue<WebViewCommand>& commands() {
  static auto* const queue = new Queue<WebViewCommand>();
  return *queue;
}

Queue<std::string>& results() {
  static auto* const queue = new Queue<std::string>();
  return *queue;
}

}  // namespace

void push_web_view_command(WebViewCommand command) { commands().push(std::move(command)); }
std::vector<WebViewCommand> take_web_view_commands() { return commands().take(); }
bool web_view_commands_pending() { return commands().pending.load(std::memory_order_acquire); }
void push_web_view_result(std::string text) { results().push(std::move(text)); }
std::vector<std::string> take_web_view_results() { return results().take(); }

}  // namespace morva::scene
