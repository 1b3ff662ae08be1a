// The page's sources (page/sources): where its references, scripts, import maps and inline frames come from.
//
// Where a page's references lead: the page URL resolver, which joins references onto the page URL and maps
// root-relative references of app pages onto the app's files; and the test harness report native
// `__morva_wpt_emit`, which writes a web-platform-test report to a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-base/url.h"
#include "morva-js/dom_shim/core/node_registry.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-web/html/parsed_html.h"

namespace morva::scene {

struct PageUrlResolver {
  base::Url base;
  // The folder of the app's files, for pages loaded from file URLs.
  std::optional<std::filesystem::path> file_asset_root;
  // The path prefix of the app's files inside its package, for "zuno-asset" pages.
  std::optional<std::string> package_asset_root;
};

// A reference of the page as a URL. A root-relative reference ("/x", not "//x") of a file page lands under the
// file asset root, of a zuno-asset page under the package asset root; one that would leave its root ("/../x")
// fails with "invalid application asset URL". Anything else is joined onto the page URL.
[[nodiscard]] base::Result<base::Url> resolve_page_url(const PageUrlResolver& resolver, std::string_view reference);

// Adds the page's document shell and head elements to the registry, wherever they sit: each html, head, body,
// script, style, link, meta, title, base and noscript element below `node` gets a record with its local name and
// attributes under the id "src-<counter>" (the counter counts on), linked as the last child of its nearest
// recorded ancestor (`parent` for the first ones). Below a recorded element, its non-blank texts and its comments
// get "#text" and "#comment" records holding their text in `__morva_text_content`; the texts of other elements go
// to their nearest recorded ancestor too. Without `with_texts` those records hold no text: a page with a live
// document reads its texts there, and a long text is not copied into the registry beside it.
void extract_html_parts(js::NodeRegistry& registry, const web::ParsedNode& node, std::optional<std::string> parent,
                        std::uint64_t& counter, bool with_texts = true);

// Registers `__morva_wpt_emit (report JSON text)`, which validates a finished harness report (schema_version 1,
// status "complete", subtests, harness, duration_ms) and replaces the file at `report_path` with it, whole.
[[nodiscard]] base::Result<void> register_wpt_report_native(js::EngineRealm& realm, std::filesystem::path report_path);

}  // namespace morva::scene
