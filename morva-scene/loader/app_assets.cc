/*
 * Gives access to the process-wide asset registry and reduces a loosely written asset path to a
 * plain relative one. The path is trimmed at both ends, checked for a drive prefix, then split and
 * rebuilt, so a caller gets either a "/"-joined path or an error.
 */
#include "morva-scene/loader/app_assets.h"

#include <vector>

#include "morva-base/env.h"
#include "morva-base/text.h"

namespace morva::scene {

base::Locked<AppAssetRegistry>::Handle app_asset_registry() {
  static base::Locked<AppAssetRegistry> registry;
  return registry.lock();
}

namespace {
bool is_separator(char c) { return c == '/' || c == '\\'; }
}  // namespace

morva::base::Result<std::string> join_app_root_path(std::string_view path) {
  std::string_view text = morva::base::trim_ascii(path);
  while (!text.empty() && is_separator(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_separator(text.back())) text.remove_suffix(1);
  if (text.empty()) return morva::base::fail("ZUNO asset path must not be empty");

  // Backslashes separate segments too, so a Windows-style "..\" cannot climb out, and a drive prefix such as
  // "C:" would make the path rooted outside the app.
  const bool drive_rooted = text.size() >= 2 && morva::base::is_ascii_alpha(text[0]) && text[1] == ':';
  if (drive_rooted) return morva::base::fail("ZUNO asset path escapes app root: " + std::string(path));

  std::vector<std::string_view> segments;
  size_t start = 0;
  // The loop runs one step past the last character so that the final segment is closed without a
  // separator after it. "a//.\b" splits into "a", "", "." and "b", of which "a" and "b" stay and
  // are joined as "a/b".
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !is_separator(text[i])) continue;
    std::string_view segment = text.substr(start, i - start);
    start = i + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") return morva::base::fail("ZUNO asset path escapes app root: " + std::string(path));
    segments.push_back(segment);
  }

  std::string joined;
  for (const auto& segment : segments) {
    if (!joined.empty()) joined += '/';
    joined += segment;
  }
  return joined;
}

}  // namespace morva::scene
