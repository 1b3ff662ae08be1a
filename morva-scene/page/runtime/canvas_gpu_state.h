// What a page keeps on the GPU for its 2D canvases between frames: the programs that replay queued rectangles and
// make a bitmap linear, one or two textures per canvas (remade only when the canvas changes size), the PNG files
// of the blob images its image elements show, and the counts the frame step keeps of its GPU work.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "zog-draw/gpu/gpu_object.h"

namespace morva::scene {

// What an admission holds of the page's budget: given back when the last holder lets it go. Null for work that
// went ahead unmetered.
using CanvasGpuLease = std::shared_ptr<const void>;

struct CanvasGpuTarget {
  // The canvas's picture as the page drew it: premultiplied sRGB-encoded bytes, "rgba8unorm".
  zog::draw::GpuTexture bitmap;
  // The same picture as premultiplied linear values, "rgba16float": what the renderer composites when its
  // targets blend linear values (on targets that blend encoded values it composites the bitmap texture itself).
  // Made the first time such a renderer shows the canvas; null until then.
  zog::draw::GpuTexture linear;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The surface's alpha attribute when the target was made.
  bool alpha = true;
  // A submission has filled the bitmap texture.
  bool initialised = false;
  // The bitmap texture holds the surface's CPU bitmap (not a replay of its queued rectangles), so that a changed
  // row band is all a later upload writes.
  bool holds_bitmap = false;
  // The bitmap texture changed while the renderer showed it as it stands: the linear texture is behind it.
  bool linear_behind = false;
  // Keeps the textures alive for the renderer while it shows them (also after the target is dropped).
  std::shared_ptr<const void> holder;
  // The admissions of the bitmap texture and of the linear one, given back with the target.
  CanvasGpuLease lease;
  CanvasGpuLease linear_lease;
};

// The counters of one admission of GPU work against the page's budget.
struct CanvasGpuWork {
  std::uint64_t objects = 0;
  std::uint64_t pipelines = 0;
  std::uint64_t shaders = 0;
  std::uint64_t textures = 0;
  std::uint64_t buffers = 0;
  std::uint64_t commands = 0;
  std::uint64_t submissions = 0;
  std::uint64_t shader_work = 0;
  std::uint64_t gpu_memory = 0;
};

// The page's GPU budget as the canvas step meets it: the lease of an admission, or its refusal text. Not set for a
// page without a budget account, whose canvas work goes ahead unmetered; the page's WebGPU host sets it.
using CanvasGpuAdmission = std::function<std::expected<CanvasGpuLease, std::string>(const CanvasGpuWork& work)>;

// The programs every canvas of a page draws with, made on first use.
struct Canvas2dPrograms {
  zog::draw::GpuShaderModule rectangles;
  zog::draw::GpuShaderModule normalization;
  zog::draw::GpuRenderPipeline source_over;
  zog::draw::GpuRenderPipeline clear;
  zog::draw::GpuRenderPipeline opaque_clear;
  zog::draw::GpuRenderPipeline linear_output;
};

// The PNG files written for the page's blob images, by blob (image token); each file is removed from disk when
// the record goes (page hide, shutdown).
class BlobImageFiles {
 public:
  struct File {
    std::filesystem::path path;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  BlobImageFiles() = default;
  BlobImageFiles(const BlobImageFiles&) = delete;
  BlobImageFiles& operator=(const BlobImageFiles&) = delete;
  BlobImageFiles(BlobImageFiles&& other) noexcept : files_(std::exchange(other.files_, {})) {}
  BlobImageFiles& operator=(BlobImageFiles&& other) noexcept {
    if (this != &other) {
      remove_all();
      files_ = std::exchange(other.files_, {});
    }
    return *this;
  }
  ~BlobImageFiles() { remove_all(); }

  [[nodiscard]] const File* find(std::uint64_t blob) const {
    const auto found = files_.find(blob);
    return found == files_.end() ? nullptr : &found->second;
  }
  void add(std::uint64_t blob, File file) { files_.insert_or_assign(blob, std::move(file)); }
  [[nodiscard]] std::size_t size() const { return files_.size(); }
  // Removes every file from disk and forgets it.
  void remove_all() {
    std::error_code ignored;
    for (const auto& [blob, file] : files_) std::filesystem::remove(file.path, ignored);
    files_.clear();
  }

 private:
  std::map<std::uint64_t, File> files_;
};

struct Canvas2dGpuState {
  std::optional<Canvas2dPrograms> programs;
  // The programs' admission, held for the page's life.
  CanvasGpuLease programs_lease;
  std::map<std::uint64_t, CanvasGpuTarget> targets;  // by canvas id
  BlobImageFiles blob_files;
  CanvasGpuAdmission admit;
  // Counted over the page's life: submissions made, textures filled from a surface's bitmap and the rows
  // written, rectangle commands replayed.
  std::uint64_t submissions = 0;
  std::uint64_t uploads = 0;
  std::uint64_t uploaded_rows = 0;
  std::uint64_t replayed_ops = 0;
};

}  // namespace morva::scene
