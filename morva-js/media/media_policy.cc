/*
 * Works out a page's media policy from its URL, its manifest and the consent registry.
 * media_origin_policy gathers capabilities from the boot record and the manifest, strikes those a
 * registry does not list, and hands the rest to media_origin_policy_from_grants, which sets the
 * origins and applies the standing consent. JSON is parsed without exceptions, so broken text
 * arrives as a discarded value.
 */
#include "morva-js/media/media_policy.h"

#include <spdlog/logger.h>

#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/loopback.h"
#include "morva-base/text.h"
#include "morva-base/url.h"

namespace morva::js {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kDevUrlVar = "MORVA_ZUNO_DEV_URL";
constexpr const char* kDevManifestVar = "MORVA_ZUNO_DEV_MANIFEST";

spdlog::logger& log() { return base::logger("morva_js::media"); }

// The folder of a file page; nothing without a local path or a parent.
std::optional<fs::path> file_page_folder(const base::Url& url) {
  auto path = url.to_file_path();
  if (!path) return std::nullopt;
  fs::path file(*path);
  // The root directory is its own parent in std::filesystem, hence the second test;
  // /srv/app/page/index.html gives /srv/app/page.
  if (!file.has_parent_path() || file.parent_path() == file) return std::nullopt;
  return file.parent_path();
}

// Compares origins, so a path in the variable's URL plays no part; an unset or unparsable variable
// matches no page.
bool on_dev_server(const base::Url& url) {
  auto dev = base::env_trimmed(kDevUrlVar);
  if (!dev) return false;
  auto dev_url = base::Url::parse(*dev);
  return dev_url && url.origin().same_origin(dev_url->origin());
}

bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::optional<json> read_json_file(const fs::path& path) {
  auto text = base::read_file_bytes(path.string());
  if (!text) return std::nullopt;
  json value = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// The manifest that a file search finds for a page folder: its own merged over its parent's. A parent manifest
// that exists but is not JSON gives an empty manifest, so the app is granted nothing.
std::optional<json> search_manifest(const fs::path& folder) {
  std::optional<json> own = read_json_file(folder / "zuno-package.json");
  std::optional<json> base;
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    const fs::path parent_manifest = folder.parent_path() / "zuno-package.json";
    if (is_file(parent_manifest)) {
      base = read_json_file(parent_manifest);
      // A broken parent must not pass for an absent one, or the page folder's own manifest would
      // stand alone and keep its grants.
      if (!base) {
        log().error("host: {} exists but could not be read as JSON — failing closed (no grants)",
                    parent_manifest.string());
        return json::object();
      }
    }
  }
  if (!base) return own;
  // Whole keys are replaced, not joined: parent capabilities ["a","b"] and own ["c"] leave ["c"].
  // If either value is not an object, the parent's is returned as it is.
  if (own && own->is_object() && base->is_object()) {
    // The page folder's keys win; only the capabilities matter here, so the "env" merge is not needed.
    for (const auto& [key, value] : own->items()) (*base)[key] = value;
  }
  return base;
}

// Items that are not strings are skipped, so ["a", 3, "b"] gives a and b; a missing key or a value
// that is not an array gives no names.
std::vector<std::string> manifest_capabilities(const json& manifest) {
  std::vector<std::string> names;
  if (!manifest.is_object()) return names;
  auto it = manifest.find("capabilities");
  if (it == manifest.end() || !it->is_array()) return names;
  for (const auto& item : *it) {
    if (item.is_string()) names.push_back(item.get<std::string>());
  }
  return names;
}

// The consent registry's capabilities: beside the app (the page folder's parent) first, then the page folder.
// Nothing when neither holds a file; a file that cannot be read or is not JSON counts as an empty registry.
std::optional<std::set<std::string>> read_consent_registry(const fs::path& folder) {
  std::vector<fs::path> candidates;
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    candidates.push_back(folder.parent_path() / "registry.json");
  }
  candidates.push_back(folder / "registry.json");
  // The first file found decides alone: the page folder's registry is not consulted once the one
  // beside the app exists, even if that one is broken.
  for (const fs::path& path : candidates) {
    std::error_code missing;
    if (!fs::exists(path, missing)) continue;
    auto text = base::read_file_bytes(path.string());
    // An unreadable file is given the discarded value by hand, so both failures take the branch
    // below.
    json value = text ? json::parse(*text, nullptr, /*allow_exceptions=*/false) : json(json::value_t::discarded);
    std::set<std::string> granted;
    // One that is there but cannot be read fails closed as a broken one does.
    if (value.is_discarded()) {
      log().error("host: {} exists but is not valid JSON — failing closed (no grants)", path.string());
      return granted;
    }
    if (value.is_object()) {
      auto it = value.find("capabilities");
      if (it != value.end() && it->is_array()) {
        for (const auto& item : *it) {
          if (item.is_string()) granted.insert(item.get<std::string>());
        }
      }
    }
    // An empty set differs from nothing: it strikes every capability, while nothing leaves the
    // media ones to the standing consent. JSON of another shape ends here with the empty set too.
    return granted;
  }
  return std::nullopt;
}

// A developer's standing consent: without a registry, the media capabilities count only with it.
bool standing_capture_consent() {
  auto value = base::env_trimmed(kMediaCaptureConsentVar);
  // Only the exact word counts once blanks are trimmed; "Grant" or "1" is no consent.
  if (!value || *value != "grant") return false;
  static std::atomic<bool> printed{false};
  // The exchange lets one caller see false, so the notice is printed once per process even with
  // several threads.
  if (!printed.exchange(true)) {
    base::diag("media", std::string(kMediaCaptureConsentVar) +
                            "=grant: camera and microphone capture are granted to apps without a consent registry");
  }
  return true;
}

}  // namespace

std::optional<std::string> page_host_origin(std::string_view page_url) {
  auto url = base::Url::parse(page_url);
  if (!url) return std::nullopt;
  const std::string& scheme = url->scheme();
  if (scheme == "https") return url->origin().serialize();
  if (scheme == "http") {
    if (base::is_loopback_host(*url)) return url->origin().serialize();
    return std::nullopt;
  }
  if (scheme == "file") {
    auto folder = file_page_folder(*url);
    if (!folder) return std::nullopt;
    // Pages in the same folder get the same origin: /srv/app/page/a.html and b.html both give
    // "file:/srv/app/page".
    return "file:" + folder->string();
  }
  if (scheme == "zuno-asset") {
    if (!url->has_host() || url->hostname().empty()) return std::nullopt;
    // Held in a local because the views below point into it.
    const std::string pathname = url->pathname();
    std::string_view path = pathname;
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const std::string_view first_segment = path.substr(0, path.find('/'));
    return "zuno-asset://" + url->hostname() + "/" + std::string(first_segment);
  }
  return std::nullopt;
}

MediaOriginPolicy media_origin_policy_from_grants(std::string_view page_url,
                                                 const std::set<std::string, std::less<>>& granted,
                                                 bool registry_found, bool boot_record) {
  MediaOriginPolicy policy;
  auto url = base::Url::parse(page_url);
  if (!url) return policy;
  const bool local_app_page = url->scheme() == "file" || url->scheme() == "zuno-asset";
  policy.document_origin = page_host_origin(page_url);
  // A page that meets none of the three conditions, such as an https page off the dev server,
  // still has its document origin but gets no granted origin here.
  if (boot_record || on_dev_server(*url) || local_app_page) policy.granted_origin = policy.document_origin;
  const bool camera = granted.contains(kCameraCapability);
  const bool microphone = granted.contains(kMicrophoneCapability);
  // The order matters: the standing consent is asked, and its notice printed, only when a media
  // capability is held and no registry was found.
  const bool consented = registry_found || !(camera || microphone) || standing_capture_consent();
  policy.camera_granted = camera && consented;
  policy.microphone_granted = microphone && consented;
  return policy;
}

MediaOriginPolicy media_origin_policy(std::string_view page_url,
                                      const std::optional<std::vector<std::string>>& boot_capabilities) {
  auto url = base::Url::parse(page_url);
  if (!url) return MediaOriginPolicy{};
  const bool dev_page = on_dev_server(*url);

  std::optional<json> manifest;
  std::optional<fs::path> searched_folder;
  if (dev_page) {
    if (auto path = base::env_trimmed(kDevManifestVar)) {
      auto text = base::read_file_bytes(*path);
      if (!text) {
        base::diag("zuno-dev", "manifest unreadable, granting nothing: " + text.error().one_line());
      } else {
        json value = json::parse(*text, nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded()) {
          base::diag("zuno-dev", "manifest unreadable, granting nothing: " + *path + " is not valid JSON");
        } else {
          manifest = std::move(value);
        }
      }
    }
  }
  // Runs for a file page that got no development manifest. The folder is kept because the registry
  // is looked up from it.
  if (!manifest && url->scheme() == "file") {
    if (auto folder = file_page_folder(*url)) {
      manifest = search_manifest(*folder);
      searched_folder = *folder;
    }
  }

  std::set<std::string, std::less<>> capabilities;
  // Boot and manifest names form a union; the set drops duplicates.
  if (boot_capabilities) capabilities.insert(boot_capabilities->begin(), boot_capabilities->end());
  if (manifest) {
    for (auto& name : manifest_capabilities(*manifest)) capabilities.insert(std::move(name));
  }

  std::optional<std::set<std::string>> registry;
  // A development manifest has no searched folder, so no registry is read for it and its media
  // capabilities rest on the standing consent.
  if (manifest && searched_folder) registry = read_consent_registry(*searched_folder);
  // A registry can only take away, boot capabilities included: {a, b} with a registry of {b, c}
  // leaves {b}.
  if (registry) std::erase_if(capabilities, [&](const std::string& name) { return !registry->contains(name); });
  // An empty boot list still counts as a boot record, which matters for the granted origin.
  return media_origin_policy_from_grants(page_url, capabilities, registry.has_value(), boot_capabilities.has_value());
}

}  // namespace morva::js
