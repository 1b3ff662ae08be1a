// A page's import maps read from their JSON text and merged into the map its module loader resolves with. Input: an
// import map's text. What must hold: reading never crashes; what a read map merges to against the page's URL holds
// only absolute URLs (every address, and every scope's prefix), merging the same map again changes nothing, and
// each mapped specifier resolves through the merged map without a crash.
#include <cstdint>
#include <optional>
#include <string>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-base/url.h"
#include "morva-scene/page/sources/import_maps.h"

namespace {

const morva::base::Url& page_url() {
  static const morva::base::Url url = *morva::base::Url::parse("https://app.test/dir/page.html");
  return url;
}

bool absolute(const std::string& url) { return morva::base::Url::can_parse(url); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto map = morva::scene::parse_import_map(morva::fuzz::as_text(data, size));
  if (!map) return 0;
  const std::optional<morva::base::Url> base = page_url();
  morva::js::ModuleImportMap merged;
  morva::scene::merge_import_map(merged, *map, base);
  for (const auto& [specifier, address] : merged.imports) {
    morva::fuzz::check(absolute(address), "a mapped address is absolute", specifier, address);
  }
  for (const auto& [prefix, entries] : merged.scopes) {
    morva::fuzz::check(absolute(prefix), "a scope prefix is absolute", prefix, "");
    for (const auto& [specifier, address] : entries) {
      morva::fuzz::check(absolute(address), "a scoped address is absolute", specifier, address);
    }
  }
  morva::js::ModuleImportMap again = merged;
  morva::scene::merge_import_map(again, *map, base);
  morva::fuzz::check(again.imports == merged.imports && again.scopes == merged.scopes,
                     "merging a map twice is merging it once");
  for (const auto& [specifier, address] : merged.imports) {
    (void)morva::js::resolve_module_specifier(merged, specifier, page_url());
  }
  return 0;
}
