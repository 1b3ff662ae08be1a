/*
 * Turns a view package on disk into a recorded frame. Loading picks one view and one data document
 * by key and applies stored state to the view's nodes before the result is handed out. Painting
 * looks both documents up again through those keys, so they must keep matching the package: a data
 * key without a document paints with an empty one, while the view key has to exist.
 */
#include "morva-scene/views/view_render.h"

#include <cmath>

#include "morva-scene/views/state_expressions.h"
#include "morva-scene/views/state_store.h"
#include "morva-scene/views/view_walk.h"

namespace morva::scene {

namespace {

// Rounds to whole device pixels within 1 to 16384: 333 at scale 1.5 is 499.5 and gives 500. Both
// bounds are applied before the cast, since casting a double outside the integer's range is
// undefined; a NaN fails the comparison and gives 1.
std::uint32_t device_extent(float css, float scale) {
  const double device = std::round(static_cast<double>(css) * scale);
  return device >= 1 ? static_cast<std::uint32_t>(std::min(device, 16384.0)) : 1;
}

base::Result<ir::IrPackage> read_view_package(const std::filesystem::path& folder) {
  auto package = ir::load_package(folder);
  if (!package) return std::unexpected(base::Error("cannot load the view package", std::move(package.error())));
  return package;
}

}  // namespace

base::Result<LoadedView> load_view_package(const std::filesystem::path& folder, std::string_view name) {
  MORVA_TRY_ASSIGN(auto package, read_view_package(folder));
  return load_view_package(std::move(package), name);
}

base::Result<LoadedView> load_view_package(ir::IrPackage package, std::string_view name) {
  LoadedView loaded{std::move(package), {}, {}};
  std::string known;
  // The loop runs on past a match because the failure message needs every view id; if several
  // entries match, the last one visited is taken.
  for (const auto& [key, view] : loaded.package.view_documents) {
    if (view.view_id == name || key == name) loaded.view_key = key;
    known += (known.empty() ? "" : ", ") + view.view_id;
  }
  if (loaded.view_key.empty()) {
    return std::unexpected(base::Error("the package has no view named \"" + std::string(name) + "\" (it has: " +
                                       known + ")"));
  }
  const ir::ManifestEntrypoint& entry = loaded.package.manifest.entrypoint;
  loaded.data_key = loaded.package.data_documents.contains(entry.data) ? entry.data : std::string();
  // An entry point naming no existing data document falls back to the first one; with no documents
  // at all the key stays empty.
  if (loaded.data_key.empty() && !loaded.package.data_documents.empty()) {
    loaded.data_key = loaded.package.data_documents.begin()->first;
  }
  hydrate_loaded_view(loaded, view_state_store());
  return loaded;
}

void hydrate_loaded_view(LoadedView& loaded, StateStore& store) {
  const auto view = loaded.package.view_documents.find(loaded.view_key);
  if (view == loaded.package.view_documents.end()) return;
  static const ir::DataDocument kNoData;
  const auto data = loaded.package.data_documents.find(loaded.data_key);
  (void)hydrate_view(view->second, data == loaded.package.data_documents.end() ? kNoData : data->second, store);
}

base::Result<LoadedView> load_entry_view(const std::filesystem::path& folder) {
  MORVA_TRY_ASSIGN(auto package, read_view_package(folder));
  // Copied out because the package is moved in the next statement, which would pull the name from
  // under a reference into its manifest.
  const std::string view = package.manifest.entrypoint.view;
  return load_view_package(std::move(package), view);
}

base::Result<std::pair<float, float>> paint_loaded_view(ViewSceneState& scene, zog::draw::Painter& painter,
                                                        const LoadedView& loaded, float width, float height,
                                                        float scroll_x, float scroll_y,
                                                        const zog::draw::TextProvider& text) {
  // The view's image sources are the package's files.
  if (!scene.images.package_root) scene.images.package_root = loaded.package.root;
  static const ir::DataDocument kNoData;
  const auto data = loaded.package.data_documents.find(loaded.data_key);
  const ir::IrViewDocument& view = loaded.package.view_documents.at(loaded.view_key);
  return paint_styled_tree(scene, painter, data == loaded.package.data_documents.end() ? kNoData : data->second, view,
                           width, height, scroll_x, scroll_y, text);
}

base::Result<zog::draw::Painter> record_view_frame(ViewSceneState& scene, const LoadedView& loaded,
                                                   std::shared_ptr<zog::draw::TextProvider> provider, float width,
                                                   float height, float scale) {
  zog::draw::Painter painter(scale, device_extent(width, scale), device_extent(height, scale));
  painter.clear_color = zog::draw::srgba8_to_linear_premul(0xFFFFFFFFu);
  painter.text_provider = provider;
  painter.push_clip_rect({0, 0, width, height});
  // A failure returns before the clip is popped, and the painter is dropped with it. The provider
  // is dereferenced here, so it must not be null.
  MORVA_TRY(paint_loaded_view(scene, painter, loaded, width, height, 0, 0, *provider));
  painter.pop_clip();
  return painter;
}

}  // namespace morva::scene
