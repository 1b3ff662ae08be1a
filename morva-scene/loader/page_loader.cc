/*
 * Turns a page URL into a PageLoadResult: HTML with its sub-resources, a native package, or just a
 * redirect target. A worker thread runs the load with one possible retry, sends the result on a
 * channel and wakes the event loop. Each attempt tries the built-in blank page, a registered
 * source, a file, the HTML cache and then the network. The HTML paths all end in the same
 * sub-resource step, and one deadline bounds the requests of both attempts. The registered source
 * and package loader are process-wide, held in locked slots.
 */
#include "morva-scene/loader/page_loader.h"

#include <thread>

#include "morva-base/env.h"
#include "morva-base/locked.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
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

// Allocated once and never deleted, so a load still running on a worker thread while the process
// exits does not find the slot destroyed.
base::Locked<std::shared_ptr<const PageSourceProvider>>& page_source_slot() {
  static auto* slot = new base::Locked<std::shared_ptr<const PageSourceProvider>>();
  return *slot;
}

base::Locked<RemotePackageLoader>& remote_package_slot() {
  static auto* slot = new base::Locked<RemotePackageLoader>();
  return *slot;
}

// Prints progress lines with the time since `start`, the moment the attempt began, so lines from
// different steps of one attempt can be compared directly.
class Timing {
 public:
  explicit Timing(Clock::time_point start) : start_(start) {}
  void line(const std::string& phase) const {
    base::progress("web-timing", "+" + net::fixed_seconds(Clock::now() - start_, 3) + "s  " + phase);
  }

 private:
  Clock::time_point start_;
};

// Cookies of the response whose body becomes the page are kept in the page database (the jar already took
// them when the response arrived); the line says what the store did with them.
void persist_page_cookies(const net::HttpResponse& response) {
  if (response.header_values("set-cookie").empty()) return;
  // Stored under `response.url`, the address that answered, which after a redirect differs from
  // the one requested.
  const net::PersistedCookies kept = net::persist_cookie(response.headers, response.url);
  if (kept.stored > 0) {
    base::progress("web-rendering", "persisting " + std::to_string(kept.stored) + " cookie(s) from " +
                   response.url);
  }
  if (kept.removed > 0) {
    base::progress("web-rendering", "removing " + std::to_string(kept.removed) + " expired cookie(s) of " +
                   response.url);
  }
  if (kept.refused > 0) {
    base::write_stderr_line("[web-rendering] " + std::to_string(kept.refused) + " cookie(s) from " + response.url +
                            " not kept: the cookie store refused them (too long or malformed)");
  }
}

// One load of a page, and whether another try could end differently: not after a time-out (the deadline is
// shared, and it has passed) nor after a body over its limit.
struct PageAttempt {
  PageLoadResult result;
  bool retry = true;
};

// Sorts out the errors a second attempt would only repeat; other kinds leave the retry open.
bool final_failure(const net::HttpError& error) {
  return error.kind == net::HttpErrorKind::Timeout || error.kind == net::HttpErrorKind::TooLarge;
}

// The page's two clients held to the load's deadline: the page client for the document, the loader's for its
// sub-resources.
struct BoundClients {
  net::HttpClient page;
  net::HttpClient loader;
};

// Cookies, body with retry, cache store and sub-resources for the response that becomes the page.
PageAttempt finish_html_response(const BoundClients& clients, const std::string& url,
                                 const net::HttpResponse& response, std::size_t timeout, Clock::time_point start,
                                 const Timing* timing) {
  // Done before the body is read, so the cookies are kept even when the body fails.
  persist_page_cookies(response);
  if (timing) timing->line("reading HTML body");
  // May fetch again if the body of `response` broke off, which is why it returns its own final URL
  // along with the text.
  auto body = net::read_html_body_with_retry(clients.page, url, response, timeout);
  if (!body) {
    base::write_stderr_line("[web-rendering] HTML body read failed for '" + url + "': " + body.error().one_line());
    // The retry is ruled out by the error of the first response's body: a time-out or an oversized
    // body ends the load, while a connection that broke off allows another attempt.
    return {{}, !(response.body_error && final_failure(*response.body_error))};
  }
  auto& [html, final_url] = *body;
  // Only successful pages reach the cache. An error page, such as a 404 with an HTML body, is
  // still shown but is fetched anew next time. This has to come before `html` is moved into the
  // sub-resource step.
  if (response.status >= 200 && response.status <= 299) {
    if (auto ttl = net::html_cache_policy(final_url, response.headers, html)) {
      base::progress("web-rendering", "HTML cache store (ttl " + net::fixed_seconds(*ttl, 1) + "s, " +
                     std::to_string(html.size()) + " bytes): " + url);
    }
  }
  if (timing) timing->line("HTML body read (" + std::to_string(html.size()) + " bytes)");
  const auto get_time = Clock::now() - start;
  // Takes `final_url` rather than `url`, so relative links in the page resolve against the address
  // it was really served from.
  PageLoadResult result = fetch_page_subresources(clients.loader, final_url, std::move(html), get_time, start);
  // Set only when it differs from the requested URL; left unset, it tells the caller that the
  // address did not change.
  if (final_url != url) result.final_url = final_url;
  return {std::move(result)};
}

// Tries the native package that the response header announced. With no loader registered, no
// package found, a load error or a missing entry document, control falls through to a second fetch
// that asks for HTML only.
PageAttempt divert_to_package(const BoundClients& clients, const std::string& url, const net::HttpResponse& response,
                              std::string_view sha, std::size_t timeout, Clock::time_point start) {
  const net::HttpClient& client = clients.loader;
  const std::string& final_url = response.url;
  base::progress("web-rendering", "X-Morva-Sha detected in GET response (" +
                 net::adaptive_duration(Clock::now() - start) + "), loading IR package for: " + final_url);
  const RemotePackageLoader loader = remote_package_slot().get();
  // Starts as a success holding no package, so an unregistered loader takes the same branch as one
  // that found nothing.
  base::Result<std::optional<ir::IrPackage>> loaded = std::optional<ir::IrPackage>();
  if (loader) loaded = loader(client, final_url);
  if (loaded && *loaded) {
    // The entry documents are copied out here, before the package is moved into the result below;
    // moving first would leave the lookup an emptied package.
    if (auto entries = lookup_entry_documents(**loaded)) {
      base::progress("web-rendering", "\u2713 Loaded remote Morva package: " + url);
      PageLoadResult result;
      result.package = RemotePackagePage{std::move(**loaded), std::move(entries->first), std::move(entries->second),
                                         PackageKind::Remote, final_url};
      if (final_url != url) result.final_url = final_url;
      return {std::move(result)};
    }
  } else if (loaded) {
    base::write_stderr_line("[web-rendering] X-Morva-Sha=" + std::string(sha) +
                            " present but package load returned None: " + url);
  } else {
    base::write_stderr_line("[web-rendering] Morva package load failed for '" + url + "': " + loaded.error().one_line());
  }

  // The page is fetched again as plain HTML; the announcing response's cookies are never kept.
  auto outcome = net::fetch_with_redirects(clients.page, url, kHtmlAccept, timeout);
  if (auto* failed = std::get_if<net::FetchFailed>(&outcome)) {
    base::write_stderr_line("[web-rendering] HTML fallback fetch failed for '" + url + "': " + failed->message);
    // An empty result; a time-out also rules out the retry, since both attempts share the
    // deadline.
    return {{}, failed->kind != net::HttpErrorKind::Timeout};
  }
  if (auto* native = std::get_if<net::NativeRedirect>(&outcome)) {
    PageLoadResult result;
    result.final_url = native->target;
    return {std::move(result)};
  }
  // The null timing leaves out the body-reading timing lines on this path. Cookies of this second
  // response are stored as usual.
  return finish_html_response(clients, url, std::get<net::PageResponse>(outcome).response, timeout, start, nullptr);
}

}  // namespace

void set_page_source_provider(std::shared_ptr<const PageSourceProvider> provider) {
  (void)page_source_slot().replace(std::move(provider));
}

// Hands out shared ownership, so a provider that is replaced during a load stays alive until that
// load lets go of it.
std::shared_ptr<const PageSourceProvider> registered_page_source(std::string_view url) {
  auto provider = page_source_slot().get();
  if (provider && provider->accepts(url)) return provider;
  return nullptr;
}

void set_remote_package_loader(RemotePackageLoader loader) { (void)remote_package_slot().replace(std::move(loader)); }

RemotePackageLoader remote_package_loader() { return remote_package_slot().get(); }

// Finds the two documents the manifest's entry point names and returns copies, leaving the package
// unchanged. Fails on the first name not found, data before view.
base::Result<std::pair<ir::DataDocument, ir::IrViewDocument>> lookup_entry_documents(const ir::IrPackage& package) {
  const std::string& data_name = package.manifest.entrypoint.data;
  const std::string& view_name = package.manifest.entrypoint.view;
  const auto data = package.data_documents.find(data_name);
  if (data == package.data_documents.end()) return base::fail("missing data document '" + data_name + "'");
  const auto view = package.view_documents.find(view_name);
  if (view == package.view_documents.end()) return base::fail("missing view document '" + view_name + "'");
  return std::pair{data->second, view->second};
}

// The common last step for HTML from any source. It parses the text once, fetches sheets, scripts
// and import maps side by side, and packs everything with the text and the parse tree into the
// result. Blocks until all three fetches have ended.
PageLoadResult fetch_page_subresources(const net::HttpClient& client, const std::string& page_url, std::string html,
                                       std::chrono::duration<double> get_time, Clock::time_point start) {
  const Timing timing(start);
  timing.line("CSS + script fetch start (parallel)");
  const auto phase_start = Clock::now();
  std::vector<PageStyleSheet> sheets;
  std::vector<PageScript> scripts;
  std::map<std::string, std::string> import_maps;
  std::vector<DroppedResource> dropped;
  // Shared because the parse is made from this same string and both go into the result; the text
  // is neither copied nor changed afterwards.
  auto markup = std::make_shared<const std::string>(std::move(html));
  std::shared_ptr<const web::ParsedHtml> parsed;
  {
    // One parse serves the three gatherers, which only read it, and then the document's build.
    parsed = std::make_shared<const web::ParsedHtml>(web::ParsedHtml::parse(markup));
    const web::ParsedNode document = parsed->document();
    // The threads capture locals by reference, and `jthread` joins in its destructor, so the
    // closing brace waits for all three. Nothing they write may be read before it. Each fills its
    // own variable, and only this one gets `dropped`, which has no lock; handing it to a second
    // thread would be a data race.
    std::jthread sheet_thread([&] { sheets = load_page_stylesheets(client, page_url, document, &dropped); });
    std::jthread script_thread([&] { scripts = load_page_scripts(client, page_url, document); });
    std::jthread import_map_thread([&] { import_maps = fetch_external_import_maps(client, page_url, document); });
  }
  // Measured across all three threads together, so the summary line below gives the same figure
  // for css and for scripts.
  const auto phase = Clock::now() - phase_start;
  timing.line("CSS + script fetch done (" + std::to_string(sheets.size()) + " sheets, " +
              std::to_string(scripts.size()) + " scripts)");

  PageLoadResult result;
  // Reads the sheets, as does the loop below, so both must come before the sheets are moved into
  // the result.
  result.fonts = parse_font_faces(sheets, page_url);
  for (const PageStyleSheet& sheet : sheets) result.stylesheet_texts.push_back(sheet.css);
  base::progress("web-rendering", "HTML fetched (" + std::to_string(markup->size()) + " bytes), " +
                 std::to_string(sheets.size()) + " stylesheets, " + std::to_string(scripts.size()) +
                 " scripts [get " + net::adaptive_duration(get_time) + ", css " + net::adaptive_duration(phase) +
                 ", scripts " + net::adaptive_duration(phase) + ", total +" +
                 net::fixed_seconds(Clock::now() - start, 2) + "s] \u2014 routing to morva-web for: " + page_url);
  // Script failures join the list only now that the threads are done, after any sheets already
  // recorded. A failed script without a `src` is listed under a placeholder. Must precede the move
  // of `scripts`.
  for (const PageScript& script : scripts) {
    if (script.error) dropped.push_back({"script", script.src.value_or("<inline>"), *script.error});
  }
  result.stylesheets = std::move(sheets);
  result.scripts = std::move(scripts);
  result.import_maps = std::move(import_maps);
  result.dropped = std::move(dropped);
  result.html = std::move(markup);
  result.parsed_html = std::move(parsed);
  return result;
}

namespace {

// One try at the page, every request of it ending by `deadline`.
PageAttempt load_page_until(const net::HttpClient& client, const std::string& url, Clock::time_point deadline) {
  const std::size_t timeout = net::web_page_timeout();
  const auto start = Clock::now();
  const Timing timing(start);
  // A load a page caused (a navigation, a form) carries that page's guard: its document request passes it too.
  net::HttpClient page_client = net::shared_page_client()->bounded_by(deadline);
  // Only the hop guard is taken over from the caller's client. The document request otherwise uses
  // the shared page client, while sub-resources use the caller's own, both held to the deadline.
  if (client.options().hop_guard) page_client = page_client.guarded_by(client.options().hop_guard);
  const BoundClients clients{std::move(page_client), client.bounded_by(deadline)};

  // Even the blank page takes the sub-resource step, so it comes back with a parse tree like any
  // other HTML page.
  if (url == "about:blank") {
    return {fetch_page_subresources(clients.loader, url, std::string(kBlankDocument), Clock::duration::zero(), start)};
  }
  // A provider may accept the URL and still deliver nothing; the load then goes on to the file,
  // cache and network steps as if none were registered.
  if (auto provider = registered_page_source(url)) {
    if (auto html = provider->load(url)) {
      return {fetch_page_subresources(clients.loader, url, std::move(*html), Clock::now() - start, start)};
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
    return {fetch_page_subresources(clients.loader, url, std::move(*text), Clock::now() - start, start)};
  }

  const auto parsed = base::Url::parse(url);
  // The normalized form is the cache key, so spellings that parse to the same URL share an entry.
  // Text that does not parse is used as it stands.
  const std::string key = parsed ? parsed->href() : url;
  if (auto cached = net::html_cache_lookup(key)) {
    base::progress("web-rendering", "HTML cache hit (" + std::to_string(cached->size()) + " bytes): " + url);
    // A fetch time of zero marks the cached text in the summary line; sheets and scripts are still
    // requested.
    return {fetch_page_subresources(clients.loader, url, std::move(*cached), Clock::duration::zero(), start)};
  }

  timing.line("GET start: " + url);
  // Said when the headers arrive: the body may take much longer.
  auto outcome = net::fetch_with_redirects(clients.page, url, kPageAccept, timeout, [&timing](int status) {
    timing.line("GET response received (" + net::status_with_reason(status) + ")");
  });
  if (auto* native = std::get_if<net::NativeRedirect>(&outcome)) {
    // A sign-in redirect carries its code in the query: the line names the target without it.
    timing.line("GET native redirect: " + native->target.substr(0, native->target.find('?')));
    // Carries the target and no HTML: the redirect leads out of page loading, so there is nothing
    // to parse here.
    PageLoadResult result;
    result.final_url = native->target;
    return {std::move(result)};
  }
  if (auto* failed = std::get_if<net::FetchFailed>(&outcome)) {
    base::write_stderr_line("[web-rendering] fetch failed for '" + url + "': " + failed->message);
    return {{}, failed->kind != net::HttpErrorKind::Timeout};
  }
  // Refers into `outcome`, which must therefore outlive both calls below.
  const net::HttpResponse& response = std::get<net::PageResponse>(outcome).response;

  if (response.status >= 200 && response.status <= 299) {
    // The header counts only on a successful response and with a visible, non-blank value. A value
    // of spaces alone, for example, trims to nothing and the response is treated as ordinary HTML.
    if (auto sha = response.header("x-morva-sha"); sha && net::is_visible_ascii(*sha) && !base::trim_ascii(*sha).empty()) {
      return divert_to_package(clients, url, response, *sha, timeout, start);
    }
  }
  return finish_html_response(clients, url, response, timeout, start, &timing);
}

// A fixed point in time rather than a duration, so that successive requests use up one budget
// instead of each starting a new one.
Clock::time_point page_load_deadline() { return Clock::now() + std::chrono::seconds(net::web_page_timeout()); }

}  // namespace

PageLoadResult load_page(const net::HttpClient& client, const std::string& url) {
  return load_page_until(client, url, page_load_deadline()).result;
}

PageLoadResult load_page_with_retry(const net::HttpClient& client, const std::string& url) {
  // One deadline for the whole load, the retry included.
  const Clock::time_point deadline = page_load_deadline();
  PageAttempt first = load_page_until(client, url, deadline);
  // A second attempt needs three things: an empty result, a failure that may end differently, and
  // time left. With a limit of 30 seconds, say, a connection lost after 12 leaves the second
  // attempt 18, whereas a time-out ends the load at once.
  if (!first.result.empty() || !first.retry || Clock::now() >= deadline) return std::move(first.result);
  base::write_stderr_line("[web-rendering] retrying page load after empty result (attempt 1/1): " + url);
  return load_page_until(client, url, deadline).result;
}

// Body of the page-load thread. Taking the client as a shared pointer by value keeps it alive for
// the whole load, even if the page that started it is gone.
void page_load_worker(const std::string& url, const base::Sender<PageLoadMessage>& sender,
                      std::shared_ptr<const net::HttpClient> client) {
  const auto start = Clock::now();
  PageLoadResult result = load_page_with_retry(*client, url);
  base::progress("web-timing", "network done in " + net::fixed_seconds(Clock::now() - start, 2) + "s: " + url);
  (void)sender.send(PageLoadMessage{url, std::move(result)});
  // Comes after the send, so the woken loop finds the message waiting; woken earlier, it could
  // look, find nothing and go back to sleep.
  net::wake_event_loop();
}

}  // namespace morva::scene
