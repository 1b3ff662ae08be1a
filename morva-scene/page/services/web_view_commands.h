// The commands for the system web view laid over the app's window: the host API queues them on the page's script
// thread, the window runner drains them once per frame on the UI thread. Results posted back by the overlay page
// wait in a second queue until the page takes them. Both queues belong to the process.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace morva::scene {

struct WebViewOpen {
  std::string url;
  friend bool operator==(const WebViewOpen&, const WebViewOpen&) = default;
};
struct WebViewOpenHtml {
  std::string html;
  friend bool operator==(const WebViewOpenHtml&, const WebViewOpenHtml&) = default;
};
struct WebViewClose {
  friend bool operator==(const WebViewClose&, const WebViewClose&) = default;
};
struct WebViewBack {
  friend bool operator==(const WebViewBack&, const WebViewBack&) = default;
};
using WebViewCommand = std::variant<WebViewOpen, WebViewOpenHtml, WebViewClose, WebViewBack>;

void push_web_view_command(WebViewCommand command);
// Every queued command, oldest first; the queue is left empty.
[[nodiscard]] std::vector<WebViewCommand> take_web_view_commands();
// Whether a command waits, without taking the lock: the window loop asks on every pass.
[[nodiscard]] bool web_view_commands_pending();

// One result text (meant to be one JSON value) from the overlay page.
void push_web_view_result(std::string text);
[[nodiscard]] std::vector<std::string> take_web_view_results();

}  // namespace morva::scene
