/*
 * Keeps blob: URLs in one process-wide table and empties a page's asset state. The functions that
 * create, revoke, look up and remove URLs each hold the registry's lock while they touch the
 * table, so they can run on different threads. An entry carries two identities: the realm that
 * made it, used for budgets and bulk removal, and an origin key, which a revoke must match.
 */
#include "morva-js/assets/object_urls.h"

#include <array>
#include <mutex>
#include <unordered_map>

#include "morva-js/dom_shim/core/os_random.h"
#include "morva-js/dom_shim/web_data/crypto_object.h"

namespace morva::js {

namespace {

struct ObjectUrlEntry {
  std::string origin_key;
  std::string type;
  std::shared_ptr<const std::string> bytes;
  std::uint64_t realm = 0;
};

struct ObjectUrlRegistry {
  std::mutex lock;
  std::unordered_map<std::string, ObjectUrlEntry> entries;
};
ObjectUrlRegistry& object_url_registry() {
  // Never deleted, so threads still running while the process exits do not meet a destroyed lock
  // or map.
  static auto* registry = new ObjectUrlRegistry();
  return *registry;
}

}  // namespace

std::optional<std::string> create_object_url(const net::AssetOrigin& origin, std::uint64_t realm_id, std::string type,
                                             std::shared_ptr<const std::string> bytes) {
  // No entry holds a null pointer, which the size sum below relies on.
  if (!bytes) bytes = std::make_shared<const std::string>();
  std::array<std::uint8_t, 16> random{};
  fill_os_random(random);
  std::string url = "blob:" + net::origin_text(origin) + "/" + uuid_v4_text(random);
  ObjectUrlRegistry& registry = object_url_registry();
  const std::scoped_lock guard(registry.lock);
  std::size_t count = 0;
  std::uint64_t total = 0;
  // Counting and inserting share one lock, so two concurrent calls cannot both take the last
  // place. Exactly 64 MiB still fits, while a 4,097th URL does not.
  for (const auto& [key, entry] : registry.entries) {
    if (entry.realm != realm_id) continue;
    ++count;
    total += entry.bytes->size();
  }
  if (count >= kMaxObjectUrlsPerRealm || total + bytes->size() > kObjectUrlBytesPerRealm) return std::nullopt;
  registry.entries.insert_or_assign(url, ObjectUrlEntry{net::origin_key(origin), std::move(type), std::move(bytes), realm_id});
  return url;
}

void revoke_object_url(const net::AssetOrigin& origin, std::string_view url) {
  ObjectUrlRegistry& registry = object_url_registry();
  const std::scoped_lock guard(registry.lock);
  const auto found = registry.entries.find(std::string(url));
  // Realms of one origin may revoke each other's URLs, since the realm is not compared.
  if (found != registry.entries.end() && found->second.origin_key == net::origin_key(origin)) {
    registry.entries.erase(found);
  }
}

std::optional<net::ObjectUrlContent> lookup_object_url(std::string_view url) {
  ObjectUrlRegistry& registry = object_url_registry();
  const std::scoped_lock guard(registry.lock);
  const auto found = registry.entries.find(std::string(url));
  if (found == registry.entries.end()) return std::nullopt;
  // Built while the lock is held, as a revoke could erase the entry right after. No origin is
  // compared; the maker's key goes with the answer.
  return net::ObjectUrlContent{found->second.origin_key, found->second.type, found->second.bytes};
}

void remove_realm_object_urls(std::uint64_t realm_id) {
  ObjectUrlRegistry& registry = object_url_registry();
  const std::scoped_lock guard(registry.lock);
  std::erase_if(registry.entries, [&](const auto& entry) { return entry.second.realm == realm_id; });
}

void reset_page_assets(AssetState& state) {
  // The flags are reached through the job table, so they are set before it is cleared. Each job
  // must have one.
  for (auto& [id, job] : state.jobs) job.cancel->store(true, std::memory_order_release);
  state.jobs.clear();
  state.element_images.clear();
  state.changed_element_images.clear();
  state.images.clear();
  state.image_extra_bytes.clear();
  state.retained_media_sources.clear();
  state.registered_media_sources.clear();
  remove_realm_object_urls(state.realm_id);
  // Completions that arrived are dropped (their files with them); later ones find no job and are dropped too.
  while (!state.take_completions(kCompletionsPerStep).empty()) {
  }
  state.clear_completion_signal();
}

}  // namespace morva::js
