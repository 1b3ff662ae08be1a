/*
 * Turns the script elements of a parsed page into an ordered list of records and fetches the
 * external ones that block the parser. One walk over the tree reads the attributes, asks the
 * page's policy for a verdict and stores inline text; then each blocking script gets a thread, and
 * the threads are joined in list order. A fetch tries the resource cache, then a local asset file,
 * then the network with one retry. A policy verdict or a failed fetch is written into the script's
 * error, so the entry keeps its place in the list.
 */
#include "morva-scene/loader/page_scripts.h"

#include <spdlog/logger.h>

#include <chrono>
#include <thread>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-net/loader_text.h"
#include "morva-net/network_guard.h"
#include "morva-net/page_fetch.h"
#include "morva-scene/loader/html_walk.h"
#include "morva-scene/loader/script_policy.h"
#include "morva-scene/loader/subresources.h"
#include "morva-web/html/parsed_html.h"

namespace morva::scene {

namespace {

spdlog::logger& log() { return base::logger("morva_scene::web_scripts"); }

// The script's body: `text` without its surrounding white space, which starts at the 0-based `line` and `column`
// of its file. The body keeps where its first character sits.
void set_trimmed_body(PageScript& script, std::string_view text, std::uint32_t line, std::uint32_t column) {
  // The trimmed view points into `text`, so the difference of the two pointers is the length of
  // the leading white space. Blank text leaves the body absent and both offsets at 0.
  const std::string_view trimmed = base::trim_white_space(text);
  if (trimmed.empty()) return;
  for (const char c : text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()))) {
    if (c == '\n') {
      ++line;
      column = 0;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++column;
    }
  }
  script.body = std::string(trimmed);
  script.line_offset = line;
  script.column_offset = column;
}

// Where an inline script's text starts in the page, 0-based.
std::pair<std::uint32_t, std::uint32_t> inline_text_start(const web::ParsedNode& element) {
  for (std::size_t i = 0; i < element.child_count(); ++i) {
    // Source positions count from 1 and the offsets from 0, hence the subtraction. The first child
    // that knows its position decides; with none the script is placed at 0, 0.
    if (const auto position = element.child(i).source_position()) {
      return {position->line - 1, position->column - 1};
    }
  }
  return {0, 0};
}

// Expects the type trimmed and in lower case, as load_page_scripts stores it. The match is exact,
// so a type with parameters does not count as classic.
bool is_classic_type(std::string_view type) {
  return type == "text/javascript" || type == "application/javascript" || type == "application/ecmascript" ||
         type == "text/ecmascript";
}

// A directive's name is what stands before any "=", so a no-cache directive with a value still
// counts. In "max-age=60, no-store" the names are max-age and no-store, and the second one gives
// true.
bool forbids_caching(const net::HttpResponse& response) {
  for (std::string_view value : response.header_values("cache-control")) {
    if (!net::is_visible_ascii(value)) continue;
    for (std::string_view directive : base::split_at(value, ',')) {
      const std::string_view name = base::trim_ascii(directive.substr(0, directive.find('=')));
      if (base::equals_ignoring_ascii_case(name, "no-store") || base::equals_ignoring_ascii_case(name, "no-cache")) {
        return true;
      }
    }
  }
  return false;
}

// One request for a script: (bytes, cacheable).
std::expected<std::pair<std::string, bool>, net::HttpError> script_request(const PageScript& script,
                                                                      const base::Url& script_url,
                                                                      const net::HttpClient& client,
                                                                      const base::Url& page_url, bool cross_origin) {
  // Anonymous mode replaces the caller's client with net::anonymous_client(); the other two modes
  // keep the caller's. Whichever is chosen is wrapped for the page's URL before the request.
  const net::HttpClient chosen = net::guarded_page_client(
      script.crossorigin == CrossOriginMode::Anonymous ? *net::anonymous_client() : client, page_url.href());
  net::HttpRequest request{script_url.href(), {{"Accept", std::string(net::kScriptAcceptHeader)}},
                      std::chrono::seconds(resource_request_timeout_secs()), net::kMaxScriptBodyBytes};
  // Origin is added only when the mode is not Default and the script lives on another origin than
  // the page.
  if (script.crossorigin != CrossOriginMode::Default && cross_origin) {
    request.headers.emplace_back("Origin", page_url.origin().serialize());
  }
  auto response = chosen.get(request);
  if (!response) return std::unexpected(response.error());
  return std::pair{std::move(response->body), !forbids_caching(*response)};
}

// A script without an integrity value passes. Callers must hand over the bytes before UTF-8
// repair, since a single replaced byte would change the digest.
base::Result<void> check_integrity(const PageScript& script, std::string_view bytes) {
  if (!script.integrity) return {};
  return verify_subresource_integrity(*script.integrity, bytes);
}

}  // namespace

// The labels become part of the script cache key, so no two modes may share one.
std::string_view cross_origin_label(CrossOriginMode mode) {
  switch (mode) {
    case CrossOriginMode::Anonymous:
      return "anonymous";
    case CrossOriginMode::UseCredentials:
      return "use-credentials";
    case CrossOriginMode::Default:
      break;
  }
  return "default";
}

CrossOriginMode cross_origin_mode(std::optional<std::string_view> attribute) {
  if (!attribute) return CrossOriginMode::Default;
  const std::string value = base::ascii_lowercase(base::trim_ascii(*attribute));
  if (value == "anonymous") return CrossOriginMode::Anonymous;
  if (value == "use-credentials") return CrossOriginMode::UseCredentials;
  return CrossOriginMode::Default;
}

// The order of the tests decides. "module" comes first, so nomodule has no effect on a module
// script, and an unknown type is skipped before async or defer is looked at. With both async and
// defer on an external script, async wins. defer counts only with a src: an inline script that has
// just defer is ClassicBlocking.
ScriptExecutionMode script_execution_mode(const PageScript& script) {
  using Kind = ScriptExecutionMode::Kind;
  if (script.type_attr == "module") return {script.async_attr ? Kind::ModuleAsync : Kind::Module, {}};
  if (script.type_attr && !is_classic_type(*script.type_attr)) {
    return {Kind::Skipped, "non-classic script types are not implemented yet"};
  }
  if (script.nomodule_attr) return {Kind::Skipped, "nomodule classic scripts are skipped when module support exists"};
  if (script.async_attr) return {Kind::ClassicAsync, {}};
  if (script.src && script.defer_attr) return {Kind::ClassicDefer, {}};
  return {Kind::ClassicBlocking, {}};
}

std::string script_label(const PageScript& script) {
  std::string label = script.src.value_or("<inline>");
  if (script.type_attr) label += " type=" + *script.type_attr;
  return label;
}

// Integrity is checked on each of the three paths before any text is returned, and both stores
// come after the check, so bytes that fail it are not cached here. load_page_scripts runs this on
// several threads at once.
base::Result<std::pair<std::string, std::uint64_t>> fetch_script_with_retry(const net::HttpClient& client,
                                                                           std::string_view page_url,
                                                                           const PageScript& script) {
  if (!script.src) return base::fail("script " + script_label(script) + " has no external source URL");
  auto page = base::Url::parse(page_url);
  if (!page) return base::fail(page.error().one_line());
  auto url = base::Url::parse(*script.src);
  if (!url) return base::fail(url.error().one_line());
  // The page's origin and the credentials mode are in the key because both shape the request: the
  // client used and the Origin header. The integrity value is not, so elements with different
  // digests can share an entry, and a hit has to be checked again.
  const std::string key = url->href() + "|origin=" + page->origin().serialize() +
                          "|credentials=" + std::string(cross_origin_label(script.crossorigin));

  // The cache keeps the bytes as received, so every use checks integrity over exactly what the server sent.
  if (auto cached = cached_resource_text(ResourceKind::Js, key)) {
    MORVA_TRY(check_integrity(script, *cached));
    return std::pair{base::utf8_with_replacement(*cached), std::uint64_t{0}};
  }
  MORVA_TRY_ASSIGN(auto local, zuno_asset_file_path(*page, *url));
  if (auto* text = std::get_if<std::string>(&local)) {
    MORVA_TRY(check_integrity(script, *text));
    store_resource_text(ResourceKind::Js, key, *text);
    return std::pair{std::move(*text), std::uint64_t{0}};
  }

  // Taken before the first attempt, so the reported time also covers a failed one.
  const auto start = std::chrono::steady_clock::now();
  const bool cross_origin = !same_origin(*page, *url);
  auto fetched = script_request(script, *url, client, *page, cross_origin);
  // One more attempt is made only when reading the response body failed; other errors are returned
  // at once.
  if (!fetched && net::is_transient_body_error(fetched.error())) {
    log().warn("retrying page script fetch after response-body read failure label={} source_url={} error={}",
               script_label(script), url->href(), fetched.error().message);
    fetched = script_request(script, *url, client, *page, cross_origin);
  }
  if (!fetched) return base::fail(fetched.error().message);
  auto& [bytes, cacheable] = *fetched;
  MORVA_TRY(check_integrity(script, bytes));
  // The repaired copy must be made before `bytes` is moved into the cache on the next line.
  std::string text = base::utf8_with_replacement(bytes);
  if (cacheable) store_resource_text(ResourceKind::Js, key, std::move(bytes));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return std::pair{std::move(text), static_cast<std::uint64_t>(elapsed.count())};
}

// The steps depend on their order: the walk completes the list, the result and thread vectors are
// sized from it, and only then do threads start. `scripts` must not grow after that, because the
// threads hold references into it. A page URL that does not parse gives an empty list.
std::vector<PageScript> load_page_scripts(const net::HttpClient& client, std::string_view page_url,
                                          const web::ParsedNode& document) {
  const auto base_url = base::Url::parse(page_url);
  if (!base_url) {
    log().warn("invalid base URL for modulepreload extraction: {}: {}", page_url, base_url.error().one_line());
  } else {
    for_each_element(document, [&](const web::ParsedNode& element) {
      if (element.local_name() != "link") return;
      const auto rel = element.find_attribute("rel");
      const auto href = element.find_attribute("href");
      if (!rel || !href || !has_token_ignoring_case(*rel, "modulepreload")) return;
      if (auto resolved = resolve_app_root_url(*base_url, *href); !resolved) {
        log().warn("failed to resolve modulepreload href URL error={} href={}", resolved.error().one_line(), *href);
      }
    });
  }
  if (!base_url) {
    log().warn("invalid base URL for script extraction: {}: {}", page_url, base_url.error().one_line());
    return {};
  }

  const ScriptSrcPolicy policy = meta_csp_script_policy(document);
  std::vector<PageScript> scripts;
  std::vector<bool> fetch_now;
  std::uint32_t index = 0;
  for_each_element(document, [&](const web::ParsedNode& element) {
    if (element.local_name() != "script") return;
    // Taken before the early returns, so import maps and elements that get no entry still use up a
    // number. When an import map comes first, the next script has index 1 although it is the first
    // in the list.
    const std::uint32_t script_index = index++;
    PageScript script;
    script.script_index = script_index;
    if (auto type = element.find_attribute("type")) {
      // A blank type leaves type_attr absent, just like a missing one, and script_execution_mode
      // then treats the script as classic.
      const std::string lowered = base::ascii_lowercase(base::trim_ascii(*type));
      if (!lowered.empty()) script.type_attr = lowered;
    }
    if (script.type_attr == "importmap") return;
    script.async_attr = element.find_attribute("async").has_value();
    script.defer_attr = element.find_attribute("defer").has_value();
    script.nomodule_attr = element.find_attribute("nomodule").has_value();
    if (auto nonce = element.find_attribute("nonce"); nonce && !nonce->empty()) script.nonce = std::string(*nonce);
    if (auto integrity = element.find_attribute("integrity"); integrity && !base::trim_ascii(*integrity).empty()) {
      script.integrity = std::string(*integrity);
    }
    script.crossorigin = cross_origin_mode(element.find_attribute("crossorigin"));

    std::optional<std::string> verdict;
    if (auto src = element.find_attribute("src")) {
      auto resolved = resolve_app_root_url(*base_url, *src);
      if (!resolved) {
        log().warn("failed to resolve script src URL error={} src={}", resolved.error().one_line(), *src);
        return;
      }
      script.src = resolved->href();
      verdict = csp_script_verdict(policy, page_url, *script.src, script.nonce);
    } else {
      const std::string text = descendant_text(element);
      if (base::trim_white_space(text).empty()) return;
      verdict = csp_inline_script_verdict(policy, script.nonce);
      if (!verdict) {
        const auto [line, column] = inline_text_start(element);
        set_trimmed_body(script, text, line, column);
      }
    }
    // A blocked script stays in the list with the verdict as its error and no body, whereas a src
    // that cannot be resolved or a blank inline script leaves no entry.
    script.error = verdict;
    // Worked out before `script` is moved away. A flag is pushed for every entry, also the false
    // ones, so that both vectors share one index.
    const bool now = !verdict && script.src &&
                     script_execution_mode(script).kind == ScriptExecutionMode::Kind::ClassicBlocking;
    scripts.push_back(std::move(script));
    fetch_now.push_back(now);
  });

  // Parser-blocking scripts are fetched at once, one thread each, and joined in document order.
  std::vector<std::optional<base::Result<std::pair<std::string, std::uint64_t>>>> results(scripts.size());
  // Each thread writes only its own results[i], so no lock is needed. The vector is declared after
  // `scripts` and `results` and is thus destroyed first; a jthread joins on destruction, so no
  // thread can outlive the data it refers to, even when an exception leaves the function.
  std::vector<std::jthread> threads(scripts.size());
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    if (!fetch_now[i]) continue;
    try {
      threads[i] = std::jthread([&, i] { results[i] = fetch_script_with_retry(client, page_url, scripts[i]); });
    } catch (const std::system_error&) {
      // The script stays unfetched, with neither body nor error.
    }
  }
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    if (!threads[i].joinable()) continue;
    // A record is changed only after its own thread has ended; the threads still running read
    // other entries.
    threads[i].join();
    PageScript& script = scripts[i];
    if (!results[i]) {
      script.error = "page script fetch thread panicked";
    } else if (!*results[i]) {
      log().warn("failed to fetch page script script_url={} error={}", script.src.value_or("<inline>"),
                 results[i]->error().one_line());
      script.error = results[i]->error().one_line();
    } else {
      // An external script is a file of its own, so counting starts at 0, 0. A file of nothing but
      // white space ends with neither body nor error, though it still gets its fetch time.
      set_trimmed_body(script, (*results[i])->first, 0, 0);
      script.fetch_ms = (*results[i])->second;
    }
  }
  return scripts;
}

}  // namespace morva::scene
