// The thread GTK and WebKit run on. The window's own loop sleeps until it has work, and WebKit's main context must
// be served the whole time (its page loads, its child processes' messages, the paints of its window), so GTK gets
// a thread of its own running that context, rather than iterations from the window loop that would starve it while
// the loop sleeps or wake the loop for it every frame. Everything GTK is done on this thread; other threads hand
// it tasks.
#pragma once

#include <functional>
#include <future>
#include <string>

namespace morva::webview {

class GtkThread {
 public:
  // The process's GTK thread, started on the first call; nullptr (why in `*why`) when GTK cannot open the display.
  // A failure is kept: the display is not tried again.
  [[nodiscard]] static GtkThread* get(std::string* why);

  // Runs `task` on the GTK thread, after every task posted before it.
  void post(std::function<void()> task);

  // Runs `task` on the GTK thread and waits for its result.
  template <class T>
  T call(std::function<T()> task) {
    std::promise<T> done;
    std::future<T> result = done.get_future();
    post([&task, &done] { done.set_value(task()); });
    return result.get();
  }
};

}  // namespace morva::webview
