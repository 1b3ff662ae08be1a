#include "host-functions/dev_manifest.h"

#include <nlohmann/json.hpp>

#include "morva-base/text.h"

namespace morva::host {

using morva::base::Error;

morva::base::Result<nlohmann::json> read_dev_manifest(const std::filesystem::path& path) {
  auto text = morva::base::read_file_bytes(path.string());
  if (!text) return std::unexpected(std::move(text.error()).context("could not read ZUNO dev manifest " + path.string()));
  try {
    return nlohmann::json::parse(*text);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(Error(e.what()).context("ZUNO dev manifest is not valid JSON: " + path.string()));
  }
}

}  // namespace morva::host
