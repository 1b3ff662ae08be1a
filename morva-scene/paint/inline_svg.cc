#include "morva-scene/paint/inline_svg.h"

#include <sys/stat.h>

#include "morva-scene/paint/image_source.h"

namespace morva::scene {

std::string inline_svg_file_name(std::string_view markup) {
  return "morva-inline-" + key_hex(source_key(markup)) + ".svg";
}

std::optional<std::filesystem::path> inline_svg_file(const std::filesystem::path& folder, std::string_view markup) {
  const std::filesystem::path path = folder / inline_svg_file_name(markup);
  // The markup is hashed on every draw; a file this process already checked is only looked at, not read.
  struct stat info {};
  if (vouched_image_path(path.string()) && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return path;
  const auto stored = store_cache_file(folder, path.filename().string(), markup);
  if (!stored) return std::nullopt;
  vouch_for_image_path(*stored);
  return *stored;
}

}  // namespace morva::scene
