// A view of a precompiled view package to pixels without a window: the package read from its folder, one frame
// of the named view recorded into a fresh painter, then drawn offscreen like a page frame.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "morva-base/error.h"
#include "morva-ir/package.h"
#include "morva-scene/views/view_state.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

struct LoadedView {
  ir::IrPackage package;
  std::string view_key;  // the view's entry in the package
  std::string data_key;  // the data document it shows
};

// A precompiled view shown in the window in place of a web page: its package and what its painting keeps across
// frames.
struct ShownView {
  LoadedView loaded;
  ViewSceneState scene;
};

class StateStore;

// A loaded view made ready to show: `store` seeded from its data document's state bindings, then every stored
// state value applied to its nodes once (conditions, bindings, repeats). Loading a view does this with the
// process's store.
void hydrate_loaded_view(LoadedView& loaded, StateStore& store);

// The package at `folder` and its view named `name` (its view id or its entry path); the failure lists the
// views the package has.
[[nodiscard]] base::Result<LoadedView> load_view_package(const std::filesystem::path& folder, std::string_view name);
// The same for a package already read.
[[nodiscard]] base::Result<LoadedView> load_view_package(ir::IrPackage package, std::string_view name);

// The package at `folder` showing its entry point's view.
[[nodiscard]] base::Result<LoadedView> load_entry_view(const std::filesystem::path& folder);

// Lays the view out at width × height CSS pixels and paints it into `painter`, scrolled by (scroll x, scroll y);
// gives the content size.
[[nodiscard]] base::Result<std::pair<float, float>> paint_loaded_view(ViewSceneState& scene,
                                                                      zog::draw::Painter& painter,
                                                                      const LoadedView& loaded, float width,
                                                                      float height, float scroll_x, float scroll_y,
                                                                      const zog::draw::TextProvider& text);

// One frame of the view at width × height CSS pixels and `scale` device pixels per CSS pixel, on white.
[[nodiscard]] base::Result<zog::draw::Painter> record_view_frame(ViewSceneState& scene, const LoadedView& loaded,
                                                                 std::shared_ptr<zog::draw::TextProvider> provider,
                                                                 float width, float height, float scale);

}  // namespace morva::scene
