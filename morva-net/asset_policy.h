// The request policy of a page's asset jobs (fetch(), images, media sources): the request is checked, its URL
// resolved against the page, data:, blob:, file: and zuno-asset: URLs are served locally, and http(s) requests are
// sent hop by hop with request modes, credentials, CORS, mixed-content blocking and byte budgets. Every network hop
// passes the network guard and goes out through a client pinned to the approved addresses, holding one slot of
// the remote request gate for the whole job. Errors are "Name: message" texts that reach the page as exceptions.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/url.h"
#include "morva-net/cookie_store.h"
#include "morva-net/network_guard.h"

namespace morva::net {

inline constexpr std::size_t kAssetByteBudget = 33'554'432;
inline constexpr std::size_t kMaxAssetRedirects = 20;

// A page's origin as the asset road writes it: an opaque origin ("null" as text, "opaque:N" as key), or a text
// (the ASCII serialisation, or the full page URL of a local app page).
struct AssetOrigin {
  bool opaque = true;
  std::uint64_t opaque_id = 0;
  std::string text;
};
[[nodiscard]] std::string origin_text(const AssetOrigin& origin);
[[nodiscard]] std::string origin_key(const AssetOrigin& origin);

// A local resource as the page's reader answers: its bytes, an error text passed on as it is, or a refusal because
// the URL lies outside the app.
struct LocalResource {
  std::string bytes;
  std::string content_type;
};
struct OutsideAppRoot {};
using LocalResourceAnswer = std::variant<LocalResource, std::string, OutsideAppRoot>;
using LocalResourceReader = std::function<LocalResourceAnswer(const base::Url& url)>;

// A registered object URL's content, looked up by URL text.
struct ObjectUrlContent {
  std::string origin_key;
  std::string type;
  std::shared_ptr<const std::string> bytes;
};
using ObjectUrlLookup = std::function<std::optional<ObjectUrlContent>(std::string_view url)>;

// What a job needs to know about its page, shared read-only by the page's jobs.
struct AssetTransport {
  base::Url page_url;
  AssetOrigin origin;
  bool secure = false;
  // Resolves a URL text of the page; joined with `page_url` when absent.
  std::function<base::Result<base::Url>(std::string_view)> resolve;
  LocalResourceReader local_reader;
  ObjectUrlLookup object_urls;
  // The network's name lookup; the default one (the test environment's table while it is on) when empty.
  HostResolver resolver;
};

[[nodiscard]] base::Result<base::Url> resolve_asset_url(const AssetTransport& transport, std::string_view url);

// The fields the policy reads, as the script gave them (absent fields take their defaults).
struct AssetRequest {
  std::string url;
  std::string method = "GET";
  std::vector<HttpHeader> headers;
  std::string body_base64;
  std::string mode = "cors";
  std::string credentials = "same-origin";
  std::string redirect = "follow";
  std::string kind = "fetch";
};

struct AssetResponse {
  std::string body;
  std::string url;
  std::string status_text;
  std::string type;  // "basic", "cors", "opaque", "opaqueredirect"
  std::vector<HttpHeader> headers;  // lower-case names, first position, last value
  std::uint16_t status = 200;
  bool origin_clean = true;
  bool redirected = false;
};

[[nodiscard]] std::expected<AssetResponse, std::string> check_asset_request_policy(const AssetTransport& transport,
                                                                                   const AssetRequest& request,
                                                                                   const std::atomic<bool>& cancelled);

// Whether the whitespace-separated tokens of an attribute value hold `token`, ASCII case ignored.
[[nodiscard]] bool has_sandbox_token(std::optional<std::string_view> value, std::string_view token);

}  // namespace morva::net
