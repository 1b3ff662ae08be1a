// The process's one module fetch thread, "morva-modfetch" (the kernel keeps 15 bytes of a thread name): every
// page's network module fetches go to it through one request channel and are answered on each request's own reply
// channel, on which the requesting UI thread waits. The thread and its channel start with the first request and
// live until the process ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "morva-base/channel.h"
#include "morva-base/error.h"
#include "morva-net/http_client.h"

namespace morva::scene {

// The credentials of a module fetch, numbered as the fetch bridge numbers them.
enum class ModuleCredentials : std::uint8_t { Omit = 0, SameOrigin = 1, Include = 2 };

struct ModuleFetchRequest {
  std::string module_url;
  std::string page_url;
  ModuleCredentials credentials = ModuleCredentials::SameOrigin;
  // Carries the module's source text or the failure text.
  base::Sender<base::Result<std::string>> reply;
};

// The sender of the worker's request channel; the first call starts the thread.
[[nodiscard]] base::Sender<ModuleFetchRequest> spawn_module_fetch_worker();

// The worker's answer to one request: one GET of the module URL (cookies only when the credentials allow them for
// the page), its body for a status from 200 to 299, else "module fetch returned HTTP status <status>".
[[nodiscard]] base::Result<std::string> fetch_module_over_network(std::string_view module_url, std::string_view page_url,
                                                                 ModuleCredentials credentials);

}  // namespace morva::scene
