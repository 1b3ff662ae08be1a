// The package manifest's limits. Input: a manifest text. What must hold: every listed file is a safe path that
// the checker gives back unchanged, none is reserved, none repeats, and there are at most 2,047 of them.
#include <cstdint>
#include <set>
#include <string>

#include "morva-base/fuzz/fuzz_support.h"
#include "zuno-shell/package/remote_morva/package_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto manifest = zuno::shell::read_minimal_manifest(morva::fuzz::as_text(data, size));
  if (!manifest) return 0;
  auto listed = zuno::shell::check_manifest_limits(*manifest);
  if (!listed) return 0;
  morva::fuzz::check(listed->size() <= zuno::shell::kManifestMaxFiles, "file-count limit");
  std::set<std::string> seen;
  for (const auto& file : *listed) {
    const std::string text = zuno::shell::package_path_text(file.path);
    auto again = zuno::shell::check_remote_package_path(text);
    morva::fuzz::check(again && *again == file.path, "a normalised path checks again unchanged", text);
    morva::fuzz::check(text != "meta.json" && text != "MORVA.MANIFEST.json", "reserved names stay out", text);
    morva::fuzz::check(seen.insert(text).second, "each path listed once", text);
    for (const auto& segment : file.path) {
      morva::fuzz::check(segment != "." && segment != ".." && !segment.empty() &&
                             segment.find_first_of("/\\:%?#") == std::string::npos,
                         "segments are plain names", segment);
    }
  }
  return 0;
}
