/*
 * Starts page loads and form submissions on worker threads, so the caller does not wait for the
 * network. Both functions stamp the load and show it as loading before they try to start a thread;
 * if that throws, they take the loading mark back.
 */
#include "morva-scene/window/runner/page_loads.h"

#include <system_error>
#include <thread>

#include "morva-base/log.h"
#include "morva-net/http_client.h"
#include "morva-net/network_guard.h"
#include "morva-scene/window/runner/page_load_timing.h"
#include "morva-scene/page/navigation/shell_state.h"

namespace morva::scene {

void spawn_page_load(const std::string& url, base::Sender<PageLoadMessage> results, const std::string& initiator) {
  mark_page_load_start();
  log_page_load_phase("spawn_web_load");
  shell_state_set_loading(true);
  std::shared_ptr<const net::HttpClient> client = net::page_loader_client();
  // A load asked for by a page gets its own guarded client, built from the shared one, which stays
  // as it is.
  if (!initiator.empty()) client = std::make_shared<const net::HttpClient>(net::guarded_page_client(*client, initiator));
  try {
    // Captured by value, because the detached thread can outlive this call and its reference
    // parameters.
    std::thread([url, results = std::move(results), client = std::move(client)] {
      page_load_worker(url, results, client);
    }).detach();
  } catch (const std::system_error& error) {
    // The page stays unloaded; the window goes on with what it shows.
    base::diag("page-load", "failed to spawn thread: " + std::string(error.what()));
    shell_state_set_loading(false);
  }
}

bool spawn_form_submission(const FormSubmissionRequest& request, const std::string& navigation_url,
                           base::Sender<PageLoadMessage> results, const ThreadStarter& start) {
  mark_page_load_start();
  log_page_load_phase("spawn_form_submission");
  shell_state_set_loading(true);
  try {
    start([request, navigation_url, results = std::move(results)] {
      // The client is fetched on the worker, when the submission runs.
      submit_form_top_level(request, navigation_url, results, net::page_loader_client());
    });
  } catch (const std::system_error& error) {
    base::diag("page-load", "failed to spawn thread: " + std::string(error.what()));
    shell_state_set_loading(false);
    // No worker holds the sender now, so the caller must not wait for an answer.
    return false;
  }
  return true;
}


}  // namespace morva::scene
