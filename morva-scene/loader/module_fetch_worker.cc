/*
 * Answers module fetch requests on a single detached thread that reads them from a channel.
 * Callers obtain a sender, put their own reply channel into the request and receive either the
 * source text or an error there. Requests are served one at a time, so a slow fetch holds up those
 * queued behind it.
 */
#include "morva-scene/loader/module_fetch_worker.h"

#include <pthread.h>

#include <system_error>

#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "morva-base/url.h"
#include "morva-scene/loader/page_scripts.h"
#include "morva-scene/loader/script_policy.h"
#include "morva-scene/loader/subresources.h"

namespace morva::scene {

namespace {

// Whether the request may carry the page's cookies.
bool sends_credentials(ModuleCredentials credentials, std::string_view page_url, const base::Url& module_url) {
  // Only SameOrigin leaves the switch and compares origins; a page URL that does not parse then
  // means no cookies.
  switch (credentials) {
    case ModuleCredentials::Omit:
      return false;
    case ModuleCredentials::Include:
      return true;
    case ModuleCredentials::SameOrigin:
      break;
  }
  const base::Result<base::Url> page = base::Url::parse(page_url);
  return page && same_origin(module_url, *page);
}

void serve(base::Receiver<ModuleFetchRequest> requests) {
  pthread_setname_np(pthread_self(), "morva-modfetch");
  while (std::optional<ModuleFetchRequest> request = requests.recv()) {
    // A requester that stopped waiting drops its reply channel; the answer is then ignored.
    (void)request->reply.send(
        fetch_module_over_network(request->module_url, request->page_url, request->credentials));
  }
}

}  // namespace

base::Result<std::string> fetch_module_over_network(std::string_view module_url, std::string_view page_url,
                                                   ModuleCredentials credentials) {
  MORVA_TRY_ASSIGN(const base::Url url, base::Url::parse(module_url));
  if (url.scheme() != "http" && url.scheme() != "https") {
    return base::fail("module fetch permits only HTTP(S) targets: " + std::string(module_url));
  }
  const std::shared_ptr<const net::HttpClient> client =
      sends_credentials(credentials, page_url, url) ? net::page_loader_client() : net::anonymous_client();
  const net::HttpRequest get{.url = url.href(),
                             .headers = {{"Accept", std::string(kScriptAcceptHeader)}},
                             .timeout = std::chrono::seconds(resource_request_timeout_secs())};
  auto response = client->send(get);
  if (!response) return base::fail(response.error().message);
  // Checked before the body error, so a 404 whose body also broke off is reported by its status.
  if (response->status < 200 || response->status > 299) {
    return base::fail("module fetch returned HTTP status " + std::to_string(response->status));
  }
  // The headers can arrive with a good status and the body still fail; without this check a
  // partial text would pass as the module's source.
  if (response->body_error) return base::fail(response->body_error->message);
  return std::move(response->body);
}

base::Sender<ModuleFetchRequest> spawn_module_fetch_worker() {
  // Concurrent first callers wait in `call_once` until `slot` is filled. The sender kept there
  // also holds the channel open between requests; callers get copies.
  static std::once_flag started;
  static std::optional<base::Sender<ModuleFetchRequest>> slot;
  std::call_once(started, [] {
    auto [sender, receiver] = base::channel<ModuleFetchRequest>();
    slot.emplace(std::move(sender));
    try {
      std::thread(serve, std::move(receiver)).detach();
    } catch (const std::system_error&) {
      base::invariant_failed("module fetch worker thread should start");
    }
  });
  return *slot;
}

}  // namespace morva::scene
