// The page loader: one top-level URL into a `PageLoadResult` (the page's HTML with its style sheets, scripts
// and web-font rules gathered, a remote view package, or a bare URL the runner acts on itself). It runs on the
// page-load worker thread and never fails to its caller: failures are one line on standard error and an empty
// result.
//
// The runner starts a load with
//   std::thread([url, sender] { page_load_worker(url, sender, page_loader_client()); }).detach();
// and drains the receiver of its `PageLoadMessage` channel in its about-to-wait step; the worker wakes the
// event loop after it sends.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/channel.h"
#include "morva-base/error.h"
#include "morva-ir/package.h"
#include "morva-net/http_client.h"
#include "morva-scene/loader/font_faces.h"
#include "morva-scene/loader/page_scripts.h"
#include "morva-scene/loader/page_stylesheets.h"
#include "morva-web/html/parsed_html.h"

namespace morva::scene {

enum class PackageKind : std::uint8_t { Remote };

struct RemotePackagePage {
  ir::IrPackage package;
  ir::DataDocument entry_data;
  ir::IrViewDocument entry_view;
  PackageKind kind = PackageKind::Remote;
  std::string url;
};

struct PageLoadResult {
  std::optional<RemotePackagePage> package;
  std::vector<FontFaceRule> fonts;
  std::vector<std::string> stylesheet_texts;
  std::vector<PageStyleSheet> stylesheets;
  std::vector<PageScript> scripts;
  // The page's external import maps that loaded, by resolved URL: their body texts.
  std::map<std::string, std::string> import_maps;
  // Style sheets, imports and scripts the page names that were left out, with the reason.
  std::vector<DroppedResource> dropped;
  // The page's markup, shared with its parse tree and with the page built from it.
  std::shared_ptr<const std::string> html;
  // The parse of `html` the loader read the sheets, scripts and import maps from; the document is built from it
  // too, so a page is parsed once. May be absent with `html` (then the builder parses it).
  std::shared_ptr<const web::ParsedHtml> parsed_html;
  // With html or package: the final URL when it differs from the requested one; alone: a native redirect.
  std::optional<std::string> final_url;

  [[nodiscard]] bool empty() const { return !package && !html && !final_url; }
};

// (requested URL, result): the one message of a page-load thread.
using PageLoadMessage = std::pair<std::string, PageLoadResult>;

// An optional provider of page HTML; none is installed by the shell itself.
class PageSourceProvider {
 public:
  virtual ~PageSourceProvider() = default;
  [[nodiscard]] virtual bool accepts(std::string_view url) const = 0;
  [[nodiscard]] virtual std::optional<std::string> load(std::string_view url) const = 0;
};
void set_page_source_provider(std::shared_ptr<const PageSourceProvider> provider);
[[nodiscard]] std::shared_ptr<const PageSourceProvider> registered_page_source(std::string_view url);

// The remote package loader of the shell (a package for the URL, nothing when it serves none, or an error).
// Installed by the shell at start-up; without one a package announcement falls back to HTML.
using RemotePackageLoader =
    std::function<base::Result<std::optional<ir::IrPackage>>(const net::HttpClient& client, const std::string& url)>;
void set_remote_package_loader(RemotePackageLoader loader);
// The installed loader; empty when the shell installed none.
[[nodiscard]] RemotePackageLoader remote_package_loader();

void page_load_worker(const std::string& url, const base::Sender<PageLoadMessage>& sender,
                      std::shared_ptr<const net::HttpClient> client);
[[nodiscard]] PageLoadResult load_page_with_retry(const net::HttpClient& client, const std::string& url);
[[nodiscard]] PageLoadResult load_page(const net::HttpClient& client, const std::string& url);
[[nodiscard]] PageLoadResult fetch_page_subresources(const net::HttpClient& client, const std::string& page_url,
                                                     std::string html, std::chrono::duration<double> get_time,
                                                     std::chrono::steady_clock::time_point start);
[[nodiscard]] base::Result<std::pair<ir::DataDocument, ir::IrViewDocument>> lookup_entry_documents(
    const ir::IrPackage& package);

}  // namespace morva::scene
