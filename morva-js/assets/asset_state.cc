/*
 * Carries finished jobs from worker threads to the page and keeps count of what their results hold
 * in memory. A completion enters the channel through the sink and leaves it in batches; an image
 * or media source is then retained under a token only if the total, added up afresh from the maps
 * on each call, stays within its budget. Jobs, images and sources draw their numbers from one
 * counter, so no number names two of them. The maps have no lock and belong to one thread.
 */
#include "morva-js/assets/asset_state.h"

#include <spdlog/logger.h>

#include <charconv>
#include <filesystem>
#include <limits>

#include "morva-base/env.h"
#include "morva-base/log.h"

namespace morva::js {

// The completion is queued before the flag is raised with release order, so a thread that sees the
// flag with acquire order finds the completion already in the channel. The other way round, it
// could clear the flag, find nothing and leave the completion waiting.
bool CompletionSink::send(AssetCompletion completion) const {
  if (!sender_.send(std::move(completion))) return false;
  signal_->store(true, std::memory_order_release);
  return true;
}

// The channel comes as a pair, so a second constructor takes it and moves each end into its own
// member.
AssetState::AssetState(std::uint64_t decoded_image_budget_bytes)
    : AssetState(decoded_image_budget_bytes, base::channel<AssetCompletion>()) {}

AssetState::AssetState(std::uint64_t decoded_image_budget_bytes,
                       std::pair<base::Sender<AssetCompletion>, base::Receiver<AssetCompletion>> channel)
    : decoded_image_budget(decoded_image_budget_bytes),
      sender_(std::move(channel.first)),
      receiver_(std::move(channel.second)) {}

// Ends at the limit or at the first empty read: with 40 waiting and a limit of 32, one call gives
// 32 and the next 8. The completion signal is left as it is; clearing it is up to the caller.
std::vector<AssetCompletion> AssetState::take_completions(std::size_t limit) {
  std::vector<AssetCompletion> taken;
  while (taken.size() < limit) {
    std::optional<AssetCompletion> completion = receiver_.try_recv();
    if (!completion) break;
    taken.push_back(std::move(*completion));
  }
  return taken;
}

OwnedTempFile::~OwnedTempFile() {
  // The error_code overload reports a failed removal instead of throwing, as an exception that
  // left a destructor would end the process.
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

std::uint64_t AssetState::admit_job() {
  // Incremented before use, so 0 is never given out.
  const std::uint64_t id = ++next_token;
  jobs.emplace(id, AssetJob{});
  return id;
}

void AssetState::cancel_job(std::uint64_t id) {
  const auto found = jobs.find(id);
  // The entry stays in `jobs`; only the shared flag changes, which whoever holds a copy of the
  // pointer sees. An unknown id does nothing.
  if (found != jobs.end()) found->second.cancel->store(true, std::memory_order_release);
}

void AssetState::close_image(std::uint64_t token) {
  std::erase_if(element_images, [&](const auto& entry) { return entry.second.token == token; });
  // Has to follow the erase above: a changed node is dropped when it no longer has a binding.
  std::erase_if(changed_element_images, [&](const std::string& node) { return !element_images.contains(node); });
  // Drops only this map's share of the pixels; a canvas or job that still holds the pointer can go
  // on reading them.
  images.erase(token);
  image_extra_bytes.erase(token);
}

namespace {

// a + b, or nothing when the sum leaves 64 bits.
std::optional<std::uint64_t> checked_add(std::uint64_t a, std::uint64_t b) {
  // Compared by subtraction, since a + b itself would wrap: for a at the maximum and b = 1, 1 > 0
  // gives nothing.
  if (b > std::numeric_limits<std::uint64_t>::max() - a) return std::nullopt;
  return a + b;
}

}  // namespace

std::optional<std::uint64_t> AssetState::retain_image(DecodedImage image) {
  if (images.size() >= kMaxRetainedImages) return std::nullopt;
  // Becomes empty at the first overflow and stays so, which the test below treats as over budget.
  // With 100 MiB held and a budget of 128 MiB, an image of 28 MiB still fits and one byte more is
  // refused.
  std::optional<std::uint64_t> total = image.pixels.size();
  if (image.extra_bytes) total = checked_add(*total, image.extra_bytes->size());
  for (const auto& [token, retained] : images) {
    if (total) total = checked_add(*total, retained.pixels ? retained.pixels->size() : 0);
  }
  for (const auto& [token, extra] : image_extra_bytes) {
    if (total) total = checked_add(*total, extra->size());
  }
  if (!total || *total > decoded_image_budget) return std::nullopt;
  const std::uint64_t token = ++next_token;
  if (image.extra_bytes) {
    image_extra_bytes.emplace(token,
                              std::make_shared<const std::vector<std::uint8_t>>(std::move(*image.extra_bytes)));
  }
  images.emplace(token, RetainedImage{.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(image.pixels)),
                                      .width = image.width,
                                      .height = image.height,
                                      .color_space = std::move(image.color_space),
                                      .premultiplied = image.premultiplied,
                                      .origin_clean = image.origin_clean});
  return token;
}

std::optional<std::uint64_t> AssetState::retain_media_source(MediaSourceData source) {
  // Both maps share one count, so sources bound to elements leave less room for new ones.
  if (retained_media_sources.size() + registered_media_sources.size() >= kMaxRetainedMediaSources) {
    return std::nullopt;
  }
  std::optional<std::uint64_t> total = source.byte_length;
  for (const auto& [token, retained] : retained_media_sources) {
    if (total) total = checked_add(*total, retained.byte_length);
  }
  for (const auto& [element, registered] : registered_media_sources) {
    if (total) total = checked_add(*total, registered.byte_length);
  }
  if (!total || *total > kMediaSourceBudgetBytes) return std::nullopt;
  // Drawn only after the checks, so a refusal uses up no number.
  const std::uint64_t token = ++next_token;
  retained_media_sources.emplace(token, std::move(source));
  return token;
}

std::uint64_t decoded_image_budget_from_env() {
  const std::optional<std::string> raw = base::env_raw("MORVA_DECODED_IMAGE_BUDGET_MIB");
  if (!raw) return kMinDecodedImageBudgetMib * kMiB;
  const std::string_view text = base::trim_ascii(*raw);
  std::uint64_t mib = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mib);
  // The whole text must be the number: "256MB" stops early and gives the minimum. A value out of
  // range is not clamped to the nearer bound, so 2048 also gives 128.
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || mib < kMinDecodedImageBudgetMib ||
      mib > kMaxDecodedImageBudgetMib) {
    mib = kMinDecodedImageBudgetMib;
  }
  base::logger("morva_js::assets").info("retained decoded-image budget budget_mib={}", mib);
  return mib * kMiB;
}

}  // namespace morva::js
