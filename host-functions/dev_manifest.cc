#include "host-functions/dev_manifest.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace morva::host {

using morva::base::Error;

namespace {
// The file's bytes, or the system error's text.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return std::unexpected(std::string(std::strerror(errno)));
  std::string bytes;
  char buffer[16384];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, n);
  if (std::ferror(file.get())) return std::unexpected(std::string(std::strerror(errno)));
  return bytes;
}
}  // namespace

morva::base::Result<nlohmann::json> read_dev_manifest(const std::filesystem::path& path) {
  auto text = read_file(path);
  if (!text) return std::unexpected(Error(text.error()).context("could not read ZUNO dev manifest " + path.string()));
  try {
    return nlohmann::json::parse(*text);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(Error(e.what()).context("ZUNO dev manifest is not valid JSON: " + path.string()));
  }
}

}  // namespace morva::host
