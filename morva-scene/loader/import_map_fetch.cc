/*
 * Walks the parsed page once and gathers the text of its external import maps, keyed by resolved
 * URL. Each matching element passes through URL resolution, the document's own script policy, a
 * duplicate check, the guarded fetch and a UTF-8 check, in that order. A failure at one step skips
 * that element alone, so the walk goes on.
 */
#include "morva-scene/loader/import_map_fetch.h"

#include <spdlog/logger.h>

#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-base/utf8.h"
#include "morva-net/network_guard.h"
#include "morva-scene/loader/html_walk.h"
#include "morva-scene/loader/script_policy.h"
#include "morva-scene/loader/subresources.h"
#include "morva-web/html/parsed_html.h"

namespace morva::scene {

namespace {

spdlog::logger& log() { return base::logger("morva_scene::web_page_runtime::init"); }

}  // namespace

bool is_import_map_type(std::string_view type) {
  return base::equals_ignoring_ascii_case(base::trim_white_space(type), "importmap");
}

std::map<std::string, std::string> fetch_external_import_maps(const net::HttpClient& client, std::string_view page_url,
                                                              const web::ParsedNode& document) {
  std::map<std::string, std::string> texts;
  const base::Result<base::Url> page = base::Url::parse(page_url);
  const ScriptSrcPolicy policy = meta_csp_script_policy(document);
  for_each_element(document, [&](const web::ParsedNode& element) {
    if (element.local_name() != "script") return;
    const auto type = element.find_attribute("type");
    const auto src = element.find_attribute("src");
    if (!type || !is_import_map_type(*type) || !src) return;
    // When the page URL itself does not parse, there is no base, and only a `src` that is a
    // complete URL resolves.
    base::Result<base::Url> url = page ? base::Url::parse(*src, &*page) : base::Url::parse(*src);
    if (!url) {
      log().warn("skipping external import map with unresolved src src={}", *src);
      return;
    }
    std::optional<std::string> nonce;
    // An empty nonce attribute counts as none, so it cannot match anything in the policy check.
    if (auto value = element.find_attribute("nonce"); value && !value->empty()) nonce = std::string(*value);
    if (const std::optional<std::string> refused = csp_script_verdict(policy, page_url, url->href(), nonce)) {
      log().warn("external import map blocked by policy import_map_url={} error={}", url->href(), *refused);
      return;
    }
    // Comes after the policy check because the nonce belongs to the element, not the URL. Only
    // loaded maps are in `texts`: a second element with the same URL is skipped after a success
    // but tries again after a failure.
    if (texts.contains(url->href())) return;
    const net::HttpRequest request{url->href(),
                                   {{"Accept", std::string(kImportMapAccept)}},
                                   std::chrono::seconds(resource_request_timeout_secs()),
                                   0};
    const auto response = net::guarded_page_client(client, page_url).get(request);
    if (!response) {
      log().warn("failed to fetch external import map import_map_url={} error={}", url->href(),
                 response.error().message);
      return;
    }
    if (!base::is_valid_utf8(response->body)) {
      log().warn("failed to fetch external import map import_map_url={} error={}", url->href(),
                 "the body is not UTF-8 text");
      return;
    }
    texts.emplace(url->href(), response->body);
  });
  return texts;
}

}  // namespace morva::scene
