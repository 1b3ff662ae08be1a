/*
 * Walks a parsed page for its import map scripts and folds them, in document order, into one
 * merged map. Each script is judged by the script policy first. Its text is then parsed as JSON,
 * its keys and targets are resolved to URLs, and the results are written over those of earlier
 * maps. The base URL is the page's for an inline map and the map's own for an external one, so it
 * travels with each merge. A map or entry that cannot be used is logged or passed over, and the
 * walk goes on.
 */
#include "morva-scene/page/sources/import_maps.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "morva-base/json/codec.h"
#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-base/utf8.h"
#include "morva-scene/loader/html_walk.h"
#include "morva-scene/loader/import_map_fetch.h"
#include "morva-web/html/parsed_html.h"

namespace morva::scene {

// Lists the JSON members of the struct for the JSON reader. `Presence::Default` lets a map leave a
// member out, and the merge then sees an empty table.
constexpr auto describe(std::type_identity<HtmlImportMapJson>) {
  using base::Presence;
  return base::record<HtmlImportMapJson>("HtmlImportMapJson",
                                         base::field("imports", &HtmlImportMapJson::imports, Presence::Default),
                                         base::field("scopes", &HtmlImportMapJson::scopes, Presence::Default));
}

namespace {

spdlog::logger& log() { return base::logger("morva_scene::web_page_runtime::init"); }

// A map's entries in byte order of their keys, so that the merge (and its warnings) never depend on hashing.
template <class Map>
std::vector<std::pair<std::string, typename Map::mapped_type>> sorted_entries(const Map& map) {
  // Copies the pairs, because the unordered source map cannot be sorted in place.
  std::vector<std::pair<std::string, typename Map::mapped_type>> entries(map.begin(), map.end());
  std::ranges::sort(entries, [](const auto& a, const auto& b) { return a.first < b.first; });
  return entries;
}

// A specifier key as the import maps standard normalises it: a URL-like key ("/", "./", "../" or an absolute URL)
// becomes the URL it names, any other key stays as written.
std::string normalized_key(const std::string& key, const std::optional<base::Url>& base) {
  // A key such as "//host/a.js" also starts with "/" and so takes the branch that needs a base.
  const bool relative = key.starts_with("/") || key.starts_with("./") || key.starts_with("../");
  if (relative) {
    // With no base, a relative key stays as written instead of dropping its entry.
    if (!base) return key;
    base::Result<base::Url> url = base::Url::parse(key, &*base);
    return url ? url->href() : key;
  }
  // A bare name such as "lib" does not parse as an absolute URL and is returned unchanged, which
  // is how bare specifiers keep their spelling.
  base::Result<base::Url> url = base::Url::parse(key);
  return url ? url->href() : key;
}

// Parses one map's text and merges it. A parse failure drops this whole map with one warning and
// leaves `merged` as earlier maps made it. `map_url` serves the warning alone; resolution uses
// `base`.
void merge_one(const std::string& text, const std::optional<base::Url>& base, js::ModuleImportMap& merged,
               const char* parse_warning, const std::optional<std::string>& map_url) {
  base::Result<HtmlImportMapJson> parsed = parse_import_map(base::trim_white_space(text));
  if (!parsed) {
    if (map_url) {
      log().warn("{} import_map_url={} error={}", parse_warning, *map_url, parsed.error().one_line());
    } else {
      log().warn("{} error={}", parse_warning, parsed.error().one_line());
    }
    return;
  }
  merge_import_map(merged, *parsed, base);
}

}  // namespace

base::Result<HtmlImportMapJson> parse_import_map(std::string_view text) {
  // Repeated keys survive the parse so that reading the record can still see a member given twice.
  MORVA_TRY_ASSIGN(base::json::Json value, base::json::parse_json_text(text, base::json::RepeatedKeys::Keep));
  return base::json::deserialize<HtmlImportMapJson>(value);
}

std::optional<std::string> resolve_import_map_url(const std::optional<base::Url>& base, std::string_view text) {
  // The absolute reading is tried first, so a full URL resolves even when the page has no usable
  // base. Any other text, including a bare "util.js", is joined to the base; a bare specifier key,
  // by contrast, is left alone.
  if (base::Result<base::Url> absolute = base::Url::parse(text)) return absolute->href();
  if (!base) return std::nullopt;
  base::Result<base::Url> joined = base::Url::parse(text, &*base);
  if (!joined) return std::nullopt;
  return joined->href();
}

// Keys and targets follow different rules: a target that does not resolve drops its entry, while a
// key that does not resolve is kept as written.
void merge_import_map(js::ModuleImportMap& merged, const HtmlImportMapJson& map, const std::optional<base::Url>& base) {
  for (const auto& [specifier, target] : sorted_entries(map.imports)) {
    const std::optional<std::string> address = resolve_import_map_url(base, target);
    if (!address) {
      log().warn("skipping import-map entry with unresolved target specifier={} target={}", specifier, target);
      continue;
    }
    // Assignment lets the last writer win, within a map as well as between maps. For a page in
    // /app/, "./a.js" and "/app/a.js" normalise to one key; "." sorts before "/", so the target of
    // "/app/a.js" stays.
    merged.imports[normalized_key(specifier, base)] = *address;
  }
  for (const auto& [prefix, entries] : sorted_entries(map.scopes)) {
    const std::optional<std::string> scope = resolve_import_map_url(base, prefix);
    if (!scope) {
      log().warn("skipping import-map scope with unresolved base scope_prefix={}", prefix);
      continue;
    }
    // Finds or creates the scope, so a second map naming the same scope adds to it instead of
    // replacing it. The scope exists from here on even if each of its entries is then skipped.
    std::map<std::string, std::string>& scoped = merged.scopes[*scope];
    for (const auto& [specifier, target] : sorted_entries(entries)) {
      const std::optional<std::string> address = resolve_import_map_url(base, target);
      if (!address) {
        log().warn("skipping scoped import-map entry with unresolved target specifier={} target={}", specifier, target);
        continue;
      }
      scoped[normalized_key(specifier, base)] = *address;
    }
  }
}

js::ModuleImportMap collect_page_import_maps(std::string_view html, std::string_view page_url,
                                             const ScriptSrcPolicy& policy,
                                             const std::map<std::string, std::string>& external_texts) {
  // The temporary parsed page lives until the end of this full expression, so the node handed on
  // stays valid for the whole call.
  return collect_page_import_maps(web::ParsedHtml::parse(html).document(), page_url, policy, external_texts);
}

js::ModuleImportMap collect_page_import_maps(const web::ParsedNode& document, std::string_view page_url,
                                             const ScriptSrcPolicy& policy,
                                             const std::map<std::string, std::string>& external_texts) {
  js::ModuleImportMap merged;
  std::optional<base::Url> page;
  // A page URL that does not parse leaves `page` empty; absolute targets still resolve then, and
  // relative ones are skipped with a warning.
  if (base::Result<base::Url> parsed = base::Url::parse(page_url)) page = std::move(*parsed);
  for_each_element(document, [&](const web::ParsedNode& element) {
    if (element.local_name() != "script") return;
    const auto type = element.find_attribute("type");
    if (!type || !is_import_map_type(*type)) return;
    std::optional<std::string> nonce;
    // An empty nonce counts as no nonce.
    if (auto value = element.find_attribute("nonce"); value && !value->empty()) nonce = std::string(*value);
    // The presence of a src decides the case, whatever its value: the element's own text is not
    // read after this, even when the external map is skipped.
    if (const auto src = element.find_attribute("src")) {
      const std::optional<std::string> url = resolve_import_map_url(page, *src);
      if (!url) {
        log().warn("skipping external import map with unresolved src src={}", *src);
        return;
      }
      // The policy is asked before the text is looked up, so a refused map is not merged even if
      // its text was fetched.
      if (const std::optional<std::string> refused = csp_script_verdict(policy, page_url, *url, nonce)) {
        log().warn("external import map blocked by policy import_map_url={} error={}", *url, *refused);
        return;
      }
      // The loader fetched the maps it could; it has said why it could not fetch the others.
      const auto text = external_texts.find(*url);
      if (text == external_texts.end()) return;
      std::optional<base::Url> map_base;
      // Relative entries of an external map belong to the map's location: "./a.js" in /maps/m.json
      // means /maps/a.js, not a path beside the page.
      if (base::Result<base::Url> parsed = base::Url::parse(*url)) map_base = std::move(*parsed);
      merge_one(text->second, map_base, merged, "failed to parse external import map", *url);
      return;
    }
    const std::string text = descendant_text(element);
    // A blank inline map is passed over before the policy check, so it gives no warning of either
    // kind.
    if (base::trim_white_space(text).empty()) return;
    if (const std::optional<std::string> refused = csp_inline_script_verdict(policy, nonce)) {
      log().warn("inline import map blocked by policy error={}", *refused);
      return;
    }
    merge_one(text, page, merged, "failed to parse inline import map", std::nullopt);
  });
  return merged;
}

}  // namespace morva::scene
