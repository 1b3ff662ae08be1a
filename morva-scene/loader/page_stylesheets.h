// The style sheets of a loaded page, as text in document order: `style` elements as written and linked
// sheets fetched in parallel with their leading @import rules inlined. The engine parses them later.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/url.h"
#include "morva-net/http_client.h"
#include "morva-scene/loader/subresources.h"
#include "morva-web/html/parsed_html.h"

namespace morva::scene {

struct PageStyleSheet {
  std::string css;
  std::string source;               // "inline", or the linked sheet's URL
  std::optional<std::string> href;  // as written

  friend bool operator==(const PageStyleSheet&, const PageStyleSheet&) = default;
};

// The sheets of the parsed page `document`, in document order. Sheets (and imports) that could not be had are
// left out; `dropped`, when given, hears of each with its reason.
[[nodiscard]] std::vector<PageStyleSheet> load_page_stylesheets(const net::HttpClient& client, std::string_view page_url,
                                                                const web::ParsedNode& document,
                                                                std::vector<DroppedResource>* dropped = nullptr);

// A sheet's text from the resource text cache, a local file of a local page, or the network (one retry after
// a transient failure). `page_url` decides whether local files may be read.
[[nodiscard]] base::Result<std::string> fetch_stylesheet_cached(const net::HttpClient& client, const base::Url& page_url,
                                                                const base::Url& base, std::string_view reference);

// Replaces the leading @import rules of a sheet with the imported sheets' text, recursively up to
// MORVA_CSS_IMPORT_MAX_DEPTH (10), with relative url() references made absolute; conditions become @media
// blocks. `visited` holds the sheet URLs already taken; `dropped`, when given, hears of each import left out.
[[nodiscard]] std::string resolve_css_imports(const net::HttpClient& client, const base::Url& page_url, std::string_view css,
                                              const base::Url& base, std::size_t depth,
                                              std::set<std::string>& visited,
                                              std::vector<DroppedResource>* dropped = nullptr);

// The url() references of a CSS text joined onto `base`; comments, strings, data:, blob:, about: and
// fragment references stay as written.
[[nodiscard]] std::string rewrite_css_urls(std::string_view css, const base::Url& base);

}  // namespace morva::scene
