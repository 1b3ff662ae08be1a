#include "morva-scene/loader/page_loader.h"

#include <ctime>
#include <thread>

#include "morva-base/env.h"
#include "morva-base/locked.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-net/loader_text.h"
#include "morva-net/page_fetch.h"
#include "morva-net/wake.h"
#include "morva-scene/loader/import_map_fetch.h"

namespace morva::scene {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kBlankDocument = "<!doctype html><html><head><title></title></head><body></body></html>";
constexpr std::string_view kPageAccept = "text/html,application/xhtml+xml,application/morva+json";
constexpr std::string_view kHtmlAccept = "text/html,application/xhtml+xml";

base::Locked<std::shared_ptr<const PageSourceProvider>>& page_source_slot() {
  static auto* slot = new base::Locked<std::shared_ptr<const PageSourceProvider>>();
  return *slot;
}

base::Locked<RemotePackageLoader>& remote_package_slot() {
  static auto* slot = new base::Locked<RemotePackageLoader>();
  return *slot;
}

class Timing {
 public:
  explicit Timing(Clock::time_point start) : start_(start) {}
  void line(const std::string& phase) const {
    base::write_stderr_line("[web-timing] +" + net::fixed_seconds(Clock::now() - start_, 3) + "s  " + phase);
  }

 private:
  Clock::time_point start_;
};

// Cookies of the response whose body becomes the page are kept in the page database (the jar already took
// them when the response arrived).
void persist_page_cookies(const net::HttpResponse& response) {
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  std::size_t count = 0;
  for (std::string_view value : response.header_values("set-cookie")) {
    if (net::parse_set_cookie(value, response.url, now)) ++count;
  }
  if (count == 0) return;
  base::write_stderr_line("[web-rendering] persisting " + std::to_string(count) + " cookie(s) from " + response.url);
  net::persist_cookie(response.headers, response.url);
}

// Cookies, body with retry, cache store and sub-resources for the response that becomes the page.
PageLoadResult finish_html_response(const net::HttpClient& client, const std::string& url, const net::HttpResponse& response,
                                    std::size_t timeout, Clock::time_point start, const Timing* timing) {
  persist_page_cookies(response);
  if (timing) timing->line("reading HTML body");
  auto body = net::read_html_body_with_retry(*net::shared_page_client(), url, response, timeout);
  if (!body) {
    base::write_stderr_line("[web-rendering] HTML body read failed for '" + url + "': " + body.error().one_line());
    return {};
  }
  auto& [html, final_url] = *body;
  if (response.status >= 200 && response.status <= 299) {
    if (auto ttl = net::html_cache_policy(final_url, response.headers, html)) {
      base::write_stderr_line("[web-rendering] HTML cache store (ttl " + net::fixed_seconds(*ttl, 1) + "s, " +
                              std::to_string(html.size()) + " bytes): " + url);
    }
  }
  if (timing) timing->line("HTML body read (" + std::to_string(html.size()) + " bytes)");
  const auto get_time = Clock::now() - start;
  PageLoadResult result = fetch_page_subresources(client, final_url, std::move(html), get_time, start);
  if (final_url != url) result.final_url = final_url;
  return result;
}

PageLoadResult divert_to_package(const net::HttpClient& client, const std::string& url, const net::HttpResponse& response,
                                 std::string_view sha, std::size_t timeout, Clock::time_point start) {
  const std::string& final_url = response.url;
  base::write_stderr_line("[web-rendering] X-Morva-Sha detected in GET response (" +
                          net::adaptive_duration(Clock::now() - start) + "), loading IR package for: " + final_url);
  const RemotePackageLoader loader = remote_package_slot().get();
  base::Result<std::optional<ir::IrPackage>> loaded = std::optional<ir::IrPackage>();
  if (loader) loaded = loader(client, final_url);
  if (loaded && *loaded) {
    if (auto entries = lookup_entry_documents(**loaded)) {
      base::write_stderr_line("[web-rendering] \u2713 Loaded remote Morva package: " + url);
      PageLoadResult result;
      result.package = RemotePackagePage{std::move(**loaded), std::move(entries->first), std::move(entries->second),
                                         PackageKind::Remote, final_url};
      if (final_url != url) result.final_url = final_url;
      return result;
    }
  } else if (loaded) {
    base::write_stderr_line("[web-rendering] X-Morva-Sha=" + std::string(sha) +
                            " present but package load returned None: " + url);
  } else {
    base::write_stderr_line("[web-rendering] Morva package load failed for '" + url + "': " + loaded.error().one_line());
  }

  // The page is fetched again as plain HTML; the announcing response's cookies are never kept.
  auto outcome = net::fetch_with_redirects(url, kHtmlAccept, timeout);
  if (auto* failed = std::get_if<net::FetchFailed>(&outcome)) {
    base::write_stderr_line("[web-rendering] HTML fallback fetch failed for '" + url + "': " + failed->message);
    return {};
  }
  if (auto* native = std::get_if<net::NativeRedirect>(&outcome)) {
    PageLoadResult result;
    result.final_url = native->target;
    return result;
  }
  return finish_html_response(client, url, std::get<net::PageResponse>(outcome).response, timeout, start, nullptr);
}

}  // namespace

void set_page_source_provider(std::shared_ptr<const PageSourceProvider> provider) {
  (void)page_source_slot().replace(std::move(provider));
}

std::shared_ptr<const PageSourceProvider> registered_page_source(std::string_view url) {
  auto provider = page_source_slot().get();
  if (provider && provider->accepts(url)) return provider;
  return nullptr;
}

void set_remote_package_loader(RemotePackageLoader loader) { (void)remote_package_slot().replace(std::move(loader)); }

base::Result<std::pair<ir::DataDocument, ir::IrViewDocument>> lookup_entry_documents(const ir::IrPackage& package) {
  const std::string& data_name = package.manifest.entrypoint.data;
  const std::string& view_name = package.manifest.entrypoint.view;
  const auto data = package.data_documents.find(data_name);
  if (data == package.data_documents.end()) return base::fail("missing data document '" + data_name + "'");
  const auto view = package.view_documents.find(view_name);
  if (view == package.view_documents.end()) return base::fail("missing view document '" + view_name + "'");
  return std::pair{data->second, view->second};
}

PageLoadResult fetch_page_subresources(const net::HttpClient& client, const std::string& page_url, std::string html,
                                       std::chrono::duration<double> get_time, Clock::time_point start) {
  const Timing timing(start);
  timing.line("CSS + script fetch start (parallel)");
  const auto phase_start = Clock::now();
  std::vector<PageStyleSheet> sheets;
  std::vector<PageScript> scripts;
  std::map<std::string, std::string> import_maps;
  {
    std::jthread sheet_thread([&] { sheets = load_page_stylesheets(client, page_url, html); });
    std::jthread script_thread([&] { scripts = load_page_scripts(client, page_url, html); });
    std::jthread import_map_thread([&] { import_maps = fetch_external_import_maps(client, page_url, html); });
  }
  const auto phase = Clock::now() - phase_start;
  timing.line("CSS + script fetch done (" + std::to_string(sheets.size()) + " sheets, " +
              std::to_string(scripts.size()) + " scripts)");

  PageLoadResult result;
  result.fonts = parse_font_faces(sheets, page_url);
  for (const PageStyleSheet& sheet : sheets) result.stylesheet_texts.push_back(sheet.css);
  base::write_stderr_line("[web-rendering] HTML fetched (" + std::to_string(html.size()) + " bytes), " +
                          std::to_string(sheets.size()) + " stylesheets, " + std::to_string(scripts.size()) +
                          " scripts [get " + net::adaptive_duration(get_time) + ", css " + net::adaptive_duration(phase) +
                          ", scripts " + net::adaptive_duration(phase) + ", total +" +
                          net::fixed_seconds(Clock::now() - start, 2) + "s] \u2014 routing to morva-web for: " + page_url);
  result.stylesheets = std::move(sheets);
  result.scripts = std::move(scripts);
  result.import_maps = std::move(import_maps);
  result.html = std::move(html);
  return result;
}

PageLoadResult load_page(const net::HttpClient& client, const std::string& url) {
  const std::size_t timeout = net::web_page_timeout();
  const auto start = Clock::now();
  const Timing timing(start);

  if (url == "about:blank") {
    return fetch_page_subresources(client, url, std::string(kBlankDocument), Clock::duration::zero(), start);
  }
  if (auto provider = registered_page_source(url)) {
    if (auto html = provider->load(url)) {
      return fetch_page_subresources(client, url, std::move(*html), Clock::now() - start, start);
    }
  }
  if (url.starts_with("file://")) {
    const auto parsed = base::Url::parse(url);
    const auto path = parsed ? parsed->to_file_path() : base::Result<std::string>(base::fail("not a URL"));
    if (!path) {
      base::write_stderr_line("[web-rendering] file:// URL could not be converted to a path: " + url);
      return {};
    }
    auto text = base::read_utf8_file(*path);
    if (!text) {
      base::write_stderr_line("[web-rendering] file:// read failed for '" + *path + "': " + text.error().message());
      return {};
    }
    timing.line("file:// read ok (" + std::to_string(text->size()) + " bytes): " + *path);
    return fetch_page_subresources(client, url, std::move(*text), Clock::now() - start, start);
  }

  const auto parsed = base::Url::parse(url);
  const std::string key = parsed ? parsed->href() : url;
  if (auto cached = net::html_cache_lookup(key)) {
    base::write_stderr_line("[web-rendering] HTML cache hit (" + std::to_string(cached->size()) + " bytes): " + url);
    return fetch_page_subresources(client, url, std::move(*cached), Clock::duration::zero(), start);
  }

  timing.line("GET start: " + url);
  auto outcome = net::fetch_with_redirects(url, kPageAccept, timeout);
  if (auto* native = std::get_if<net::NativeRedirect>(&outcome)) {
    timing.line("GET native redirect: " + native->target);
    PageLoadResult result;
    result.final_url = native->target;
    return result;
  }
  if (auto* failed = std::get_if<net::FetchFailed>(&outcome)) {
    base::write_stderr_line("[web-rendering] fetch failed for '" + url + "': " + failed->message);
    return {};
  }
  const net::HttpResponse& response = std::get<net::PageResponse>(outcome).response;
  const std::string status_text = net::status_with_reason(response.status);
  timing.line("GET response received (" + status_text + ")");

  if (response.status >= 200 && response.status <= 299) {
    if (auto sha = response.header("x-morva-sha"); sha && net::is_visible_ascii(*sha) && !base::trim_ascii(*sha).empty()) {
      return divert_to_package(client, url, response, *sha, timeout, start);
    }
  }
  return finish_html_response(client, url, response, timeout, start, &timing);
}

PageLoadResult load_page_with_retry(const net::HttpClient& client, const std::string& url) {
  PageLoadResult result = load_page(client, url);
  if (!result.empty()) return result;
  base::write_stderr_line("[web-rendering] retrying page load after empty result (attempt 1/1): " + url);
  return load_page(client, url);
}

void page_load_worker(const std::string& url, const base::Sender<PageLoadMessage>& sender,
                      std::shared_ptr<const net::HttpClient> client) {
  const auto start = Clock::now();
  PageLoadResult result = load_page_with_retry(*client, url);
  base::write_stderr_line("[web-timing] network done in " + net::fixed_seconds(Clock::now() - start, 2) + "s: " + url);
  (void)sender.send(PageLoadMessage{url, std::move(result)});
  net::wake_event_loop();
}

}  // namespace morva::scene
