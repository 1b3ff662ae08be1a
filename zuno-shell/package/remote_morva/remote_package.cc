/*
 * Finds out whether a URL serves a Morva package and, if so, brings it through the cache and
 * returns it loaded. load_remote_package lets only listed origins through, takes a request slot
 * and sends a probe; when the answer carries a marker, the URL's path decides between load_bundle
 * and load_by_manifest. Both download through fetch_checked, fill a folder lent by
 * in_staging_folder and end in commit_staged_package, so an entry is replaced only by a package
 * that was validated. Before a marker is found, a refused origin or a plain answer gives
 * NotAPackage; later failures are returned as errors.
 */
#include "zuno-shell/package/remote_morva/remote_package.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <system_error>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/loopback.h"
#include "morva-base/sha256.h"
#include "morva-base/shell_slots.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-net/network_guard.h"
#include "zuno-shell/package/remote_morva/bundle.h"
#include "zuno-shell/package/remote_morva/package_cache.h"

namespace zuno::shell {

namespace fs = std::filesystem;
using morva::base::Error;
using morva::base::fail;
using morva::base::is_loopback_host;
using morva::base::Result;
using morva::base::Url;
using morva::ir::IrPackage;
using morva::net::HttpClient;
using morva::net::HttpErrorKind;
using morva::net::HttpRequest;
using morva::net::HttpResponse;
using namespace std::chrono_literals;

namespace {

constexpr const char* kLogTarget = "morva_scene::remote_morva";
constexpr const char* kPackageAccept = "application/morva+json";
constexpr const char* kBundleAccept = "application/morva";
constexpr std::chrono::milliseconds kProbeTimeout = 3s;
constexpr std::chrono::milliseconds kBundleTimeout = 30s;
// Shared by all fetches of one manifest load, unlike kBundleTimeout: when 25 seconds are spent,
// the next file gets a time-out of 5.
constexpr std::chrono::seconds kManifestRoadBudget{30};
constexpr std::uint64_t kBundleBodyLimit = 33'554'432;
constexpr std::uint64_t kProbeBodyLimit = 65'536;
// Bounds the manifest and all files together. With 16,777,216 bytes allowed for each file, eight
// full files and a manifest already exceed it.
constexpr std::uint64_t kManifestRoadTotalLimit = 134'217'728;
constexpr int kMaxRedirects = 10;
constexpr std::string_view kFetchBudgetLabel = "remote Morva package fetch";

spdlog::logger& log() { return morva::base::logger(kLogTarget); }

bool is_http_scheme(const Url& url) { return url.scheme() == "http" || url.scheme() == "https"; }
// Serialized origins leave user names and passwords out, so comparing origins would not notice
// them and they are tested apart.
bool has_credentials(const Url& url) { return !url.username().empty() || !url.password().empty(); }

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Visible ASCII, blanks and tabs: the text a header value may carry.
bool is_header_text(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == '\t' || (b >= 0x20 && b < 0x7f);
  });
}

// Accepts both letter cases; load_bundle lowers the marker before comparing. A marker of another
// form, such as "v12", is not compared with the bundle's bytes.
bool is_sha256_hex(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(
                                                                                     static_cast<unsigned char>(c)); });
}

std::string exceeds_message(std::string_view label, std::uint64_t limit) {
  return std::string(label) + " exceeds the " + std::to_string(limit) + "-byte limit";
}

// One request of the loader: `accept` as its only header, the body read under `limit`.
HttpRequest package_request(std::string url, std::string_view accept, std::chrono::milliseconds timeout,
                            std::uint64_t limit) {
  return HttpRequest{std::move(url), {{"Accept", std::string(accept)}}, timeout, limit};
}

// The response's body under `limit`: "{label} exceeds the {limit}-byte limit" when it is longer (announced or
// received), "failed to read {label}" with the cause when reading it failed.
Result<std::string> read_response_limited(HttpResponse&& response, std::uint64_t limit, std::string_view label) {
  // Looked at before the body, which may hold only a part. The body is moved out of the response,
  // so callers check the status and the final URL first.
  if (response.body_error) {
    if (response.body_error->kind == HttpErrorKind::TooLarge) return fail(exceeds_message(label, limit));
    return fail(Error(response.body_error->message).context("failed to read " + std::string(label)));
  }
  if (response.body.size() > limit) return fail(exceeds_message(label, limit));
  return std::move(response.body);
}

// The time left of a budget that began at `start`; "{label} exceeded its time budget" when none is left.
Result<std::chrono::milliseconds> remaining_fetch_budget(std::chrono::steady_clock::time_point start,
                                                         std::chrono::seconds budget, std::string_view label) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (elapsed >= budget) return fail(std::string(label) + " exceeded its time budget");
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(budget - elapsed);
  // The conversion above rounds down, so 0.4 ms left would become 0; the floor of 1 ms keeps a
  // zero time-out from reaching the client.
  return std::max(left, std::chrono::milliseconds(1));
}

// Sends the request and follows redirects by hand: every hop passes `hop_check` before it is requested, so a
// package response can never lead the loader to an origin or path it did not choose.
Result<HttpResponse> fetch_checked(const HttpClient& client, HttpRequest request, std::string_view send_failure,
                                   const std::function<Result<void>(const Url&)>& hop_check) {
  // The first URL is not passed to hop_check, so the caller must have checked it. Ten redirects
  // are followed, which makes up to eleven requests; if the eleventh answer redirects again, the
  // load fails. The client must not follow redirects itself, or hops would go unchecked, and
  // remote_package_client_options sets its limit to 0 for that.
  for (int hops = 0;; ++hops) {
    auto response = client.send(request);
    if (!response) {
      return fail(Error(response.error().message).context(std::string(send_failure) + " " + request.url));
    }
    if (!is_redirect(response->status)) return std::move(*response);
    const auto location = response->header("location");
    if (!location) return std::move(*response);
    if (hops == kMaxRedirects) return fail("remote Morva package response redirected too many times");
    // Resolved against the URL just requested, not the first one, so a relative Location still
    // works after several hops.
    auto next = Url::parse(*location, request.url);
    if (!next) return fail(std::move(next.error()).context("invalid remote Morva package redirect " + std::string(*location)));
    MORVA_TRY(hop_check(*next));
    request.url = next->href();
  }
}

Result<void> check_status(const HttpResponse& response, std::string_view what, std::string_view url) {
  if (response.status >= 400 && response.status <= 599) {
    return fail("HTTP error fetching " + std::string(what) + " from " + std::string(url));
  }
  return {};
}

Result<Url> parse_final_url(const HttpResponse& response) {
  auto url = Url::parse(response.url);
  if (!url) return fail("remote Morva package response changed origin");
  return std::move(*url);
}

// Validates, hashes, records and promotes a staged package, then loads it from its entry.
Result<IrPackage> commit_staged_package(const fs::path& staging, const fs::path& entry, std::string_view url,
                                        std::string_view marker) {
  // The order matters. Validation comes before hashing, and the record is written while the folder
  // is still in staging, so that the rename brings package and "meta.json" into place together.
  MORVA_TRY(validate_staged_package(staging));
  MORVA_TRY_ASSIGN(const std::string digest, package_content_hash(staging));
  MORVA_TRY(write_cache_meta(staging, url, marker, digest));
  MORVA_TRY(promote_staged_package(staging, entry));
  // Loaded again from the entry, because the staging path is gone after the rename and the
  // returned package has to come from the folder that stays.
  return validate_staged_package(entry);
}

// Runs `fill` in a new staging folder beside the entry and removes the folder afterwards, whatever happened.
Result<IrPackage> in_staging_folder(const fs::path& entry,
                                    const std::function<Result<IrPackage>(const fs::path&)>& fill) {
  MORVA_TRY_ASSIGN(const fs::path staging, create_package_staging_dir(entry));
  Result<IrPackage> result = fill(staging);
  std::error_code ec;
  // After a promotion the path no longer exists and there is nothing to remove. After a failure
  // this clears what was written; if the removal fails, its error replaces the result.
  if (fs::exists(fs::symlink_status(staging, ec))) {
    fs::remove_all(staging, ec);
    if (ec) result = fail(Error(ec.message()).context("failed to clean Morva cache staging directory"));
  }
  // Set last, so a failed load leaves the active root as it was.
  if (result) morva::base::set_active_package_root(result->root);
  return result;
}

Result<RemotePackageOutcome> load_bundle(const HttpClient& client, const Url& url, std::string_view url_text,
                                         std::string_view marker) {
  const HttpRequest request = package_request(std::string(url_text), kBundleAccept, kBundleTimeout, kBundleBodyLimit);
  MORVA_TRY_ASSIGN(HttpResponse response,
                   fetch_checked(client, request, "failed to fetch .morva bundle from",
                                 [&](const Url& hop) { return check_response_origin(url, hop); }));
  MORVA_TRY(check_status(response, ".morva bundle", url_text));
  const std::string content_type(response.header("content-type").value_or(""));
  // Searched for, not compared as a whole, so parameters after the type are accepted. Without it
  // the URL is taken to serve something else, and NotAPackage is returned before the body is
  // looked at.
  if (content_type.find("application/morva") == std::string::npos) {
    log().info("Server did not return application/morva; skipping bundle path url={}", url_text);
    return NotAPackage{};
  }
  MORVA_TRY_ASSIGN(const Url final_url, parse_final_url(response));
  MORVA_TRY(check_response_origin(url, final_url));
  MORVA_TRY_ASSIGN(const std::string body,
                   read_response_limited(std::move(response), kBundleBodyLimit, ".morva bundle body"));
  log().info("Downloaded .morva bundle url={} bytes={}", url_text, body.size());
  // A marker in the form of a SHA-256 digest names the bundle's bytes; a bundle that differs is not the one
  // announced and is refused before anything reaches the disk.
  if (is_sha256_hex(marker) && morva::base::sha256_hex(body) != morva::base::ascii_lowercase(marker)) {
    return fail("remote Morva bundle does not match its x-morva-sha marker");
  }

  MORVA_TRY_ASSIGN(const fs::path entry, remote_package_cache_dir(url_text));
  MORVA_TRY_ASSIGN(IrPackage package, in_staging_folder(entry, [&](const fs::path& staging) -> Result<IrPackage> {
                     MORVA_TRY(unpack_package_bundle(body, staging));
                     return commit_staged_package(staging, entry, url_text, marker);
                   }));
  log().info("Loaded .morva bundle package url={}", url_text);
  return RemotePackageOutcome(std::move(package));
}

Result<RemotePackageOutcome> load_by_manifest(const HttpClient& client, const Url& url, std::string_view url_text,
                                              std::string_view marker) {
  MORVA_TRY_ASSIGN(const fs::path entry, remote_package_cache_dir(url_text));
  // The marker comes from the probe just made, so an entry stored under another one is not used
  // and the package is fetched anew.
  if (auto cached = load_cached_package(entry, url_text, marker)) {
    log().info("Loaded remote Morva package from cache url={}", url_text);
    return RemotePackageOutcome(std::move(*cached));
  }

  Url base = url;
  // Without the final slash a relative name would replace the last segment: "view.json" against
  // "/x/pkg" gives "/x/view.json", not "/x/pkg/view.json".
  if (!base.pathname().ends_with('/')) base.set_pathname(base.pathname() + "/");
  const auto start = std::chrono::steady_clock::now();

  // One GET of a package file: within the base path at every hop, under the road's time budget.
  auto fetch = [&](const Url& file_url, std::uint64_t limit, std::string_view label, std::string_view what,
                   std::string_view send_failure) -> Result<std::string> {
    // Worked out anew for each fetch from the one start time, so a long list of files does not get
    // a full time-out for each.
    MORVA_TRY_ASSIGN(const auto timeout, remaining_fetch_budget(start, kManifestRoadBudget, kFetchBudgetLabel));
    const HttpRequest request = package_request(file_url.href(), kPackageAccept, timeout, limit);
    MORVA_TRY_ASSIGN(HttpResponse response,
                     fetch_checked(client, request, send_failure,
                                   [&](const Url& hop) { return check_within_package(base, hop); }));
    MORVA_TRY(check_status(response, what, request.url));
    MORVA_TRY_ASSIGN(const Url final_url, parse_final_url(response));
    MORVA_TRY(check_within_package(base, final_url));
    return read_response_limited(std::move(response), limit, label);
  };

  MORVA_TRY_ASSIGN(IrPackage package, in_staging_folder(entry, [&](const fs::path& staging) -> Result<IrPackage> {
    MORVA_TRY_ASSIGN(const Url manifest_url, resolve_remote_package_path(base, kPackageManifestFile));
    MORVA_TRY_ASSIGN(const std::string manifest_body,
                     fetch(manifest_url, kManifestByteLimit, "Morva manifest body", "Morva manifest",
                           "failed to fetch Morva manifest from"));
    std::uint64_t total = manifest_body.size();
    MORVA_TRY(write_staged_file(staging, kPackageManifestFile, manifest_body));
    auto manifest = read_minimal_manifest(manifest_body);
    if (!manifest) return fail(std::move(manifest.error()).context("failed to parse Morva manifest JSON"));
    MORVA_TRY_ASSIGN(const std::vector<ListedFile> files, check_manifest_limits(*manifest));
    for (const ListedFile& file : files) {
      // The URL is built from the text as written, while the file below is stored under the
      // normalised path: "a/b/" is requested with its slash and stored as "a/b".
      MORVA_TRY_ASSIGN(const Url file_url, resolve_remote_package_path(base, file.text));
      MORVA_TRY_ASSIGN(const std::string body,
                       fetch(file_url, kPackageFileByteLimit, "Morva package file body", "Morva package file",
                             "failed to fetch Morva package file from"));
      MORVA_TRY(write_staged_file(staging, package_path_text(file.path), body));
      // Tested before the addition, since an unsigned sum would wrap to a small number and pass
      // the limit below.
      if (total > UINT64_MAX - body.size()) return fail("Morva package byte count overflowed");
      total += body.size();
      if (total > kManifestRoadTotalLimit) return fail("remote Morva package exceeds its total byte limit");
    }
    return commit_staged_package(staging, entry, url_text, marker);
  }));
  log().info("Downloaded and cached remote Morva package url={}", url_text);
  return RemotePackageOutcome(std::move(package));
}

}  // namespace

std::vector<std::string> parse_trusted_origins(std::string_view list) {
  std::vector<std::string> origins;
  std::size_t start = 0;
  // The last item sets start to size + 1, which ends the loop. "<=" gives an empty list or a
  // trailing comma one more empty item, which is skipped.
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    const std::string_view item = morva::base::trim_ascii(list.substr(start, comma - start));
    start = comma + 1;
    if (item.empty()) continue;
    auto url = Url::parse(item);
    // An item has to be a bare origin. One with a path, query, fragment or credentials is dropped
    // without a message, and the other items still count.
    if (!url || !is_http_scheme(*url) || url->pathname() != "/" || url->query() || url->fragment() ||
        has_credentials(*url)) {
      continue;
    }
    // Packages fetched over plain http could be swapped on the way; only the machine itself is trusted so.
    if (url->scheme() == "http" && !is_loopback_host(*url)) {
      log().warn("remote Morva package origin ignored: plain http is trusted only for loopback hosts origin={}",
                 std::string(item));
      continue;
    }
    origins.push_back(url->origin().serialize());
  }
  return origins;
}

Result<void> check_response_origin(const Url& requested, const Url& final_url) {
  // Equal origins mean the same scheme, host and port, so a step from https to http or to another
  // port is refused.
  if (!is_http_scheme(final_url) || has_credentials(final_url) ||
      final_url.origin().serialize() != requested.origin().serialize()) {
    return fail("remote Morva package response changed origin");
  }
  return {};
}

Result<void> check_within_package(const Url& base, const Url& final_url) {
  MORVA_TRY(check_response_origin(base, final_url));
  // The base path must end with a slash, as load_by_manifest makes sure, or "/x/pkg2" would count
  // as inside "/x/pkg".
  if (!final_url.pathname().starts_with(base.pathname())) {
    return fail("remote Morva package response escaped its package path");
  }
  return {};
}

Result<Url> resolve_remote_package_path(const Url& base, std::string_view text) {
  // Refuses colons, queries, fragments, escapes and ".." before parsing, so the text can only be
  // read as a relative path. The parsed result is still tested against the base at the end.
  MORVA_TRY(check_remote_package_path(text));
  Url base_only = base;
  base_only.set_search("");
  base_only.set_hash("");
  auto resolved = Url::parse(text, &base_only);
  if (!resolved) {
    return fail(std::move(resolved.error()).context("invalid remote Morva package path " + std::string(text)));
  }
  MORVA_TRY(check_within_package(base, *resolved));
  return std::move(*resolved);
}

// Empty segments are dropped: "/apps/x", "/apps//x/" and "/apps/x/initial_ir" are bundle paths,
// while "/apps/" and "/apps/x/other" are not.
bool is_bundle_path(std::string_view path) {
  if (!path.starts_with("/apps/")) return false;
  std::vector<std::string_view> segments;
  std::string_view rest = path.substr(6);
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (!segment.empty()) segments.push_back(segment);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return segments.size() == 1 || (segments.size() == 2 && segments[1] == "initial_ir");
}

morva::net::HttpClientOptions remote_package_client_options() {
  morva::net::HttpClientOptions options;
  options.max_redirects = 0;
  options.browser_identity = false;
  options.connect_timeout_secs = 0;  // each request's own time-out bounds the connection too
  return options;
}

Result<RemotePackageOutcome> load_remote_package(const HttpClient& client, std::string_view url_text) {
  // The origin gate: nothing is requested from an origin the user did not list.
  std::string list = morva::base::env_raw(kTrustedOriginsVar).value_or("");
  // A list that is not valid UTF-8 counts as empty, which lets no origin through.
  if (!morva::base::is_valid_utf8(list)) list.clear();
  const std::vector<std::string> origins = parse_trusted_origins(list);
  auto url = Url::parse(url_text);
  const bool allowed = url && is_http_scheme(*url) && !has_credentials(*url) &&
                       std::find(origins.begin(), origins.end(), url->origin().serialize()) != origins.end();
  if (!allowed) {
    log().warn("remote Morva package loading denied by temporary origin gate url={} env={}", url_text,
               kTrustedOriginsVar);
    return NotAPackage{};
  }
  // The text as given, not the parsed URL, is what the probe requests and what names the cache
  // entry, so it has to begin with the scheme itself.
  const std::string lowered = morva::base::ascii_lowercase(url_text);
  if (!lowered.starts_with("http://") && !lowered.starts_with("https://")) return NotAPackage{};

  // Lives until this function returns, so the probe and all downloads of one load share a single
  // slot. A slot that cannot be had is an error, not NotAPackage.
  auto slot = morva::net::acquire_remote_request_slot();
  if (!slot) return fail(std::move(slot.error()).context("remote Morva package request budget is unavailable"));

  HttpRequest probe = package_request(std::string(url_text), kPackageAccept, kProbeTimeout, kProbeBodyLimit);
  probe.method = "OPTIONS";
  // Sent without fetch_checked, so a redirected probe falls under the status test below and means
  // NotAPackage.
  auto answer = client.send(probe);
  if (!answer) {
    log().warn("OPTIONS probe failed; treating URL as non-Morva err={} url={}", answer.error().message, url_text);
    return NotAPackage{};
  }
  if (answer->status < 200 || answer->status > 299) return NotAPackage{};
  const auto header = answer->header("x-morva-sha");
  // The marker is later stored in "meta.json" and compared with it, so a value with anything but
  // printable ASCII and tabs is refused here.
  if (!header || !is_header_text(*header)) return NotAPackage{};
  const std::string marker(morva::base::trim_ascii(*header));
  if (marker.empty()) return NotAPackage{};

  if (is_bundle_path(url->pathname())) return load_bundle(client, *url, url_text, marker);
  return load_by_manifest(client, *url, url_text, marker);
}

}  // namespace zuno::shell
