#include "morva-scene/window/frames/canvas_executor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <random>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-base/private_files.h"
#include "morva-js/assets/asset_state.h"
#include "morva-js/assets/encode.h"
#include "morva-js/dom_shim/canvas/canvas_context_natives.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "morva-js/webgpu/state/canvas_composition.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/paint/image_source.h"
#include "zog-draw/gpu/renderer.h"
#include "zog-draw/image/image_cache.h"

namespace morva::scene {
namespace {

constexpr int kNameAttempts = 8;

std::string random_name() {
  static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string name = "morva-image-";
  for (int i = 0; i < 6; ++i) name += kAlphabet[pick(device)];
  return name + ".png";
}

// Straight colour of premultiplied pixels: c × 255 / a rounded, capped at 255; alpha 0 is transparent black.
std::vector<std::uint8_t> unpremultiplied(std::span<const std::uint8_t> pixels) {
  std::vector<std::uint8_t> out(pixels.begin(), pixels.end());
  for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
    const unsigned a = out[i + 3];
    for (std::size_t c = 0; c < 3; ++c) {
      out[i + c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (out[i + c] * 255u + a / 2) / a));
    }
  }
  return out;
}

// Writes `bytes` to a new file of the folder under a fresh random name: none when no name could be taken or the
// write failed (a half-written file is removed).
std::optional<std::filesystem::path> write_new_file(const std::filesystem::path& folder,
                                                    std::span<const std::uint8_t> bytes) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::filesystem::path path = folder / random_name();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    if (written == bytes.size() && closed) return path;
    ::unlink(path.c_str());
    return std::nullopt;
  }
  return std::nullopt;
}

// Stage 1: image commands showing a blob of the page's get the blob's PNG file.
void write_blob_images(WebPageRuntime& runtime, const std::vector<web::WebPaintCommand>& commands,
                       std::map<web::NodeId, std::string>& files) {
  if (runtime.is_shut_down()) return;
  std::optional<std::optional<std::filesystem::path>> folder;
  const auto assets = runtime.engine.assets.borrow();
  // Without a blob image bound to an element no command can show one: the page's commands are not looked through.
  if (assets->element_images.empty() || assets->images.empty()) return;
  for (const web::WebPaintCommand& command : commands) {
    const auto* image = web::command_as<web::paint_command::ReplacedImage>(command);
    if (image == nullptr || !image->get().source.starts_with("blob:")) continue;
    const std::string& source = image->get().source;
    const auto bound = assets->element_images.find(std::to_string(command.node_id));
    if (bound == assets->element_images.end() || bound->second.url != source) continue;
    const auto blob = assets->images.find(bound->second.token);
    if (blob == assets->images.end()) continue;
    BlobImageFiles& written = runtime.canvas_gpu.blob_files;
    if (const BlobImageFiles::File* file = written.find(bound->second.token)) {
      files[command.node_id] = file->path.string();
      continue;
    }
    if (!folder) folder = blob_image_folder();
    if (!*folder) return;
    const std::optional<std::filesystem::path> path = write_blob_png(**folder, blob->second);
    if (!path) continue;
    written.add(bound->second.token, {*path, blob->second.width, blob->second.height});
    // The image painter draws only files that resolution handed out.
    vouch_for_image_path(*path);
    files[command.node_id] = path->string();
  }
}

// The canvas's entry as the element stands: synced with its attributes when the page has a live document.
const js::CanvasEntry* current_entry(js::CanvasRealmState& state, web::NodeId node) {
  const std::string id = std::to_string(node);
  if (state.document) return js::sync_canvas_element(state, id);
  const auto entry = state.entries.find(id);
  return entry == state.entries.end() ? nullptr : &entry->second;
}

// Stage 2 for a WebGPU canvas: its context shows its retained texture or its latest settled frame (composed from
// the current texture), registered under the canvas's key with the frame texture held while it is drawn and the
// context's liveness marker as the owner, so the picture goes when the frames are reset.
bool show_webgpu_canvas(WebPageRuntime& runtime, const js::CanvasEntry& entry, zog::draw::Renderer& renderer) {
  const base::json::Json snapshot{{"id", std::to_string(entry.canvas_id)},
                                  {"width", entry.width},
                                  {"height", entry.height},
                                  {"revision", entry.revision},
                                  {"mode", "webgpu"}};
  std::optional<js::WebGpuCanvasPicture> picture;
  {
    auto host = runtime.engine.webgpu.borrow_mut();
    picture = js::webgpu_canvas_frame(*host, snapshot);
  }
  if (!picture) return false;
  const std::shared_ptr<const void> owner = picture->liveness.lock();
  if (!owner) return false;
  const std::uint64_t key = canvas_image_key(entry.canvas_id);
  const WGPUTexture texture = picture->texture->get();
  renderer.set_hdr_offscreen(true);
  renderer.note_linear_images();
  if (!renderer.shows_canvas_texture(key, texture, owner)) {
    renderer.set_canvas_texture(key, zog::draw::share_texture(texture), picture->texture, owner);
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> blob_image_folder() {
  const std::optional<std::filesystem::path> cache = image_cache_folder();
  if (!cache) return std::nullopt;
  auto opened = base::open_private_folder(*cache / "canvas-blobs");
  if (!opened) return std::nullopt;
  return std::move(*opened);
}

std::optional<std::filesystem::path> write_blob_png(const std::filesystem::path& folder,
                                                    const js::RetainedImage& blob) {
  if (blob.color_space != "srgb" || !blob.pixels || blob.width == 0 || blob.height == 0) return std::nullopt;
  // A blob whose bytes do not fill its size is not a picture of that size.
  if (blob.pixels->size() != std::uint64_t{blob.width} * blob.height * 4) return std::nullopt;
  std::vector<std::uint8_t> straight;
  std::span<const std::uint8_t> pixels = *blob.pixels;
  if (blob.premultiplied) {
    straight = unpremultiplied(pixels);
    pixels = straight;
  }
  js::EncodeOutputBuffer png(std::numeric_limits<std::size_t>::max());
  if (!js::encode_png(pixels, blob.width, blob.height, png)) return std::nullopt;
  return write_new_file(folder, png.bytes());
}

PageCanvasImages execute_canvas2d_streams(WebPageRuntime& runtime, const std::vector<web::WebPaintCommand>& commands,
                                          zog::draw::Renderer& renderer) {
  PageCanvasImages shown;
  write_blob_images(runtime, commands, shown.blob_files);

  std::set<std::uint64_t> registered;
  // The WebGPU steps run once the realm is let go: the page's WebGPU host, borrowed by them, tells the realm's
  // change hook when a canvas's picture changes.
  std::vector<std::pair<web::NodeId, js::CanvasEntry>> webgpu_canvases;
  {
    auto realm = runtime.dom_shim.canvas_realm.borrow_mut();
    js::CanvasRealmState* state = js::canvas_state(*realm);
    if (state == nullptr) return shown;
    Canvas2dFrame frame{*state, runtime.canvas_gpu, renderer,
                        zog::draw::device_max_texture_dimension(renderer.device())};
    // Hidden pages do no canvas work at all, and until a canvas of the page has an entry (a script asked it for a
    // context) none draws: the page's commands are then not looked through either.
    const bool showing = runtime.page_visible && !runtime.is_shut_down() && !state->entries.empty();
    for (const web::WebPaintCommand& command : commands) {
      if (!showing) break;
      if (web::command_as<web::paint_command::Canvas>(command) == nullptr) continue;
      const js::CanvasEntry* entry = current_entry(*state, command.node_id);
      if (entry == nullptr) continue;
      if (entry->mode == js::CanvasMode::WebGpu) {
        webgpu_canvases.emplace_back(command.node_id, *entry);
        continue;
      }
      if (entry->mode == js::CanvasMode::TwoD && run_canvas2d_step(frame, *entry)) {
        registered.insert(entry->canvas_id);
        shown.canvases[command.node_id] = canvas_image_key(entry->canvas_id);
      }
    }
  }
  for (const auto& [node, entry] : webgpu_canvases) {
    if (!show_webgpu_canvas(runtime, entry, renderer)) continue;
    registered.insert(entry.canvas_id);
    shown.canvases[node] = canvas_image_key(entry.canvas_id);
  }
  // The canvas keeps its target (a replayed picture lives only there); its image goes until it is shown again.
  auto realm = runtime.dom_shim.canvas_realm.borrow();
  const js::CanvasRealmState* state = js::canvas_state(*realm);
  if (state == nullptr) return shown;
  for (const auto& [node, entry] : state->entries) {
    if (!registered.contains(entry.canvas_id)) renderer.remove_image(canvas_image_key(entry.canvas_id));
  }
  return shown;
}

}  // namespace morva::scene
