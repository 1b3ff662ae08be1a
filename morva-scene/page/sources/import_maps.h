// A page's import maps: read from its `script` elements of type "importmap" in document order (external ones from
// the texts the page loader fetched), resolved against their base URLs and merged into the one map the page's
// module loader resolves specifiers with, scopes kept (the import maps standard applies a scope only to the
// modules under it).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "morva-base/error.h"
#include "morva-base/url.h"
#include "morva-js/engine/v8/module_loader.h"
#include "morva-scene/loader/script_policy.h"
#include "morva-web/html/parsed_html.h"

namespace morva::scene {

// The JSON form of one import map. Both members may be left out; any other member is ignored; a member given twice
// is an error.
struct HtmlImportMapJson {
  std::unordered_map<std::string, std::string> imports;
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> scopes;
};

[[nodiscard]] base::Result<HtmlImportMapJson> parse_import_map(std::string_view text);

// `text` as an absolute URL, else joined onto `base`; nothing when neither works.
[[nodiscard]] std::optional<std::string> resolve_import_map_url(const std::optional<base::Url>& base,
                                                                std::string_view text);

// Adds one parsed map to the merged one: addresses and scope prefixes resolved against `base` (a scope's entries
// against the same base, not the scope), a later entry for a specifier replacing an earlier one. What does not
// resolve is one warning and left out.
void merge_import_map(js::ModuleImportMap& merged, const HtmlImportMapJson& map, const std::optional<base::Url>& base);

// The merged import map of a page: its inline maps (judged by the script policy) and its external maps (whose texts
// `external_texts` holds by resolved URL), in document order. Nothing here fails the page; each problem is one
// warning.
[[nodiscard]] js::ModuleImportMap collect_page_import_maps(std::string_view html, std::string_view page_url,
                                                           const ScriptSrcPolicy& policy,
                                                           const std::map<std::string, std::string>& external_texts);
// The same over a page already parsed (its document node).
[[nodiscard]] js::ModuleImportMap collect_page_import_maps(const web::ParsedNode& document, std::string_view page_url,
                                                           const ScriptSrcPolicy& policy,
                                                           const std::map<std::string, std::string>& external_texts);

}  // namespace morva::scene
