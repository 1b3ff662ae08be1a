// A page engine's asset jobs: the jobs admitted, the decoded images and media sources retained under their budgets,
// and the channel over which worker threads report finished jobs.
//
// Workers only send completions and raise the completion signal; everything else happens on the UI thread, where
// each task-pump step takes the completions (`deliver_asset_completions`).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "morva-base/json/json.h"

#include "morva-base/channel.h"
#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-js/assets/rgba_bitmap.h"
#include "morva-net/asset_policy.h"

namespace morva::js {

class EngineRealm;

inline constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// The decoded-image budget's bounds and default, in MiB (MORVA_DECODED_IMAGE_BUDGET_MIB).
inline constexpr std::uint64_t kMinDecodedImageBudgetMib = 128;
inline constexpr std::uint64_t kMaxDecodedImageBudgetMib = 1024;
inline constexpr std::size_t kMaxRetainedImages = 1024;
inline constexpr std::size_t kMaxRetainedMediaSources = 128;
inline constexpr std::uint64_t kMediaSourceBudgetBytes = 128 * kMiB;
// Completions taken per pump step; the rest wait for the next.
inline constexpr std::size_t kCompletionsPerStep = 32;

struct DecodedImage {
  std::vector<std::uint8_t> pixels;
  // Bytes kept beside the pixels (what a job keeps of the undecoded image).
  std::optional<std::vector<std::uint8_t>> extra_bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string color_space;
  bool premultiplied = false;
  // False for an image whose response was not same-origin or CORS-approved: a canvas that draws it is tainted.
  bool origin_clean = true;
};

// A temporary file of the page's, removed from disk when the last holder lets go.
class OwnedTempFile {
 public:
  explicit OwnedTempFile(std::string path) : path_(std::move(path)) {}
  ~OwnedTempFile();
  OwnedTempFile(const OwnedTempFile&) = delete;
  OwnedTempFile& operator=(const OwnedTempFile&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct MediaSourceData {
  // The file that holds the media.
  std::string file_path;
  // Set for a file this page wrote: the file goes with the last copy of the record.
  std::shared_ptr<const OwnedTempFile> owned_file;
  std::uint64_t byte_length = 0;
  bool streaming = false;
  // Bound to a media element: its pictures change and it must be repainted as they come.
  bool frame_invalidation = false;
  // The pictures may be read back by the page (a canvas drawing them stays readable): the bytes came from the
  // page's origin or passed CORS, or the source is the page's own capture.
  bool origin_clean = false;
};

// What a finished job hands back: an error text ("Name: message"), a ready JSON value (as text), a decoded image
// or a media source.
struct AssetError {
  std::string text;
};
struct AssetValue {
  std::string json;
};
using AssetOutcome = std::variant<AssetError, AssetValue, DecodedImage, MediaSourceData>;

struct AssetCompletion {
  std::uint64_t job_id = 0;
  AssetOutcome outcome;
};

// A worker's end of the completion channel.
class CompletionSink {
 public:
  CompletionSink(base::Sender<AssetCompletion> sender, std::shared_ptr<std::atomic<bool>> signal)
      : sender_(std::move(sender)), signal_(std::move(signal)) {}
  // Sends the completion and raises the signal; false when the page engine is gone.
  bool send(AssetCompletion completion) const;

 private:
  base::Sender<AssetCompletion> sender_;
  std::shared_ptr<std::atomic<bool>> signal_;
};

// An admitted job: its cancel flag, which the job's worker reads before each request and after it finishes.
struct AssetJob {
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  [[nodiscard]] bool cancelled() const { return cancel->load(std::memory_order_acquire); }
};

// Image elements bound to the decoded image of their source: a blob: source is drawn from it, and every source's
// natural size reaches the element's layout through it (a fetched image is known only once its bytes arrive).
struct ElementImageBinding {
  std::string url;
  std::uint64_t token = 0;
};
inline constexpr std::size_t kMaxElementImageBindings = 1024;

struct RetainedImage {
  // Shared with the canvases and jobs that read the image; never written.
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string color_space;
  bool premultiplied = false;
  bool origin_clean = true;
};

struct CanvasRealm;

class AssetState {
 public:
  explicit AssetState(std::uint64_t decoded_image_budget_bytes);

  // A worker's sink for completions.
  [[nodiscard]] CompletionSink completion_sink() const { return CompletionSink(sender_, signal_); }
  [[nodiscard]] bool completion_signalled() const { return signal_->load(std::memory_order_acquire); }
  void clear_completion_signal() { signal_->store(false, std::memory_order_release); }
  // Up to `limit` completions that have arrived, in arrival order, without waiting.
  [[nodiscard]] std::vector<AssetCompletion> take_completions(std::size_t limit);

  // Admits a job and gives its id. Job ids, image tokens and media tokens share one sequence starting at 1.
  std::uint64_t admit_job();
  // Marks the job cancelled; it stays pending until its completion arrives, which is then dropped.
  void cancel_job(std::uint64_t id);
  // Releases a retained decoded image; an unknown token is ignored.
  void close_image(std::uint64_t token);

  // Retains an image within the decoded-image budget and gives its token; nothing when over budget.
  std::optional<std::uint64_t> retain_image(DecodedImage image);
  // Retains a media source within the media-source budget and gives its token; nothing when over budget.
  std::optional<std::uint64_t> retain_media_source(MediaSourceData source);

  std::map<std::uint64_t, AssetJob> jobs;
  std::unordered_map<std::uint64_t, RetainedImage> images;
  std::unordered_map<std::uint64_t, std::shared_ptr<const std::vector<std::uint8_t>>> image_extra_bytes;
  std::unordered_map<std::uint64_t, MediaSourceData> retained_media_sources;
  // The page's media elements' sources, by element id; they count against the media-source budget too.
  std::unordered_map<std::string, MediaSourceData> registered_media_sources;
  std::uint64_t next_token = 0;
  std::uint64_t decoded_image_budget = 0;
  // What the page's jobs know of it; replaced for every new page, kept by the jobs queued before.
  std::shared_ptr<const net::AssetTransport> transport;
  // Called by a worker after it sent its completion; nothing until the page runtime installs the wake-up.
  std::shared_ptr<std::function<void()>> notifier = std::make_shared<std::function<void()>>([] {});
  // The owner key of the page's object URLs, unique in the process.
  std::uint64_t realm_id = 0;
  std::map<std::string, ElementImageBinding> element_images;
  std::set<std::string> changed_element_images;
  // The page's canvases, set by the page runtime: canvas-encode jobs and 2D canvas sources read their pixels there.
  // Weak, since the canvas realm holds this state as its asset host.
  base::SharedCell<CanvasRealm>::Weak canvas_realm;
  // Reads a canvas that is not a 2D canvas (a WebGPU canvas) for a job or a drawImage; none until installed.
  std::function<std::expected<RgbaBitmap, std::string>(const base::json::Json& canvas)> canvas_readback;

 private:
  AssetState(std::uint64_t decoded_image_budget_bytes,
             std::pair<base::Sender<AssetCompletion>, base::Receiver<AssetCompletion>> channel);

  base::Sender<AssetCompletion> sender_;
  base::Receiver<AssetCompletion> receiver_;
  std::shared_ptr<std::atomic<bool>> signal_ = std::make_shared<std::atomic<bool>>(false);
};

// MORVA_DECODED_IMAGE_BUDGET_MIB as bytes: a whole number from 128 to 1024 (surrounding blanks allowed), else
// 128 MiB. A set variable is reported at info level as "retained decoded-image budget".
[[nodiscard]] std::uint64_t decoded_image_budget_from_env();

// The completion stage of a pump step: takes up to 32 completions, retains images and media sources under their
// budgets, and settles each job in script through `__morva_asset_complete`, with a microtask checkpoint after each.
void deliver_asset_completions(EngineRealm& realm, const base::SharedCell<AssetState>& assets);

// The asset natives over the state: `__morva_asset_request` (queues a job, asset_jobs.h), `__morva_asset_cancel`,
// `__morva_image_close`, `__morva_resource_url`, `__morva_object_url` and `__morva_image_bind` (object_urls.h).
[[nodiscard]] base::Result<void> install_asset_natives(EngineRealm& realm, const base::SharedCell<AssetState>& assets);

}  // namespace morva::js
