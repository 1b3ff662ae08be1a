#include "host-functions/dev_manifest.h"

#include <string>

#include <nlohmann/json.hpp>

#include "morva-base/text.h"

namespace morva::host {

using morva::base::Error;

morva::base::Result<nlohmann::json> read_dev_manifest(const std::filesystem::path& path) {
  auto text = morva::base::read_file_bytes(path.string());
  if (!text) return std::unexpected(std::move(text.error()).context("could not read ZUNO dev manifest " + path.string()));
  try {
    return nlohmann::json::parse(*text);
  } catch (const nlohmann::json::parse_error& e) {
    // Only where it broke: the parser's own text quotes what it last read, which may be a secret of the manifest's
    // env, and this error is logged.
    return std::unexpected(Error("syntax error at byte " + std::to_string(e.byte))
                               .context("ZUNO dev manifest is not valid JSON: " + path.string()));
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(Error(e.what()).context("ZUNO dev manifest is not valid JSON: " + path.string()));
  }
}

}  // namespace morva::host
