/*
 * Connects the page's decoded images and canvases with WebGPU in both directions. The copy native
 * resolves its source through the asset state and then hands the pixels to the host, while a
 * reader stored in the asset state lets that side fetch the pixels of a WebGPU canvas from the
 * host. As each side can call into the other, the order of borrows matters: the asset borrow ends
 * before the copy borrows the host.
 */
#include "morva-js/webgpu/external_images.h"

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "morva-js/assets/canvas_images.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/webgpu/state/canvas_snapshot.h"
#include "morva-js/webgpu/state/external_images.h"

namespace morva::js {

using base::json::Json;

namespace {

// The request's source through the asset state, which is let go before the host is taken.
std::expected<ExternalImagePixels, std::string> resolve_external_source(const base::SharedCell<AssetState>& assets,
                                                                        const Json& request) {
  // A "canvas" entry wins even when the request also has an "image".
  if (const auto canvas = request.find("canvas"); canvas != request.end()) {
    return snapshot_canvas_source(*assets.borrow(), *canvas);
  }
  const auto image = request.find("image");
  // No image, or one that is not an unsigned number, becomes id 0, and the lookup decides what to
  // answer for it.
  const std::uint64_t id = image == request.end() ? 0 : json_unsigned(*image).value_or(0);
  return lookup_decoded_image(*assets.borrow(), id);
}

}  // namespace

base::Result<void> install_external_images(EngineRealm& realm, const base::SharedCell<AssetState>& assets,
                                           const base::SharedCell<WebGpuHost>& host) {
  // Weak: the asset state must not keep a torn-down page's GPU objects alive.
  assets.borrow_mut()->canvas_readback =
      [weak = host.downgrade()](const Json& canvas) -> std::expected<RgbaBitmap, std::string> {
    // The upgraded handle keeps the host alive for the length of this one read.
    const std::optional<base::SharedCell<WebGpuHost>> held = weak.upgrade();
    if (!held) return std::unexpected(std::string(kCanvasReadbackUnavailable));
    return snapshot_webgpu_canvas(*held->borrow_mut(), canvas);
  };
  return register_global_fn(realm, kCopyExternalImageNative,
                            [assets, host](const NativeArgs& args) -> base::Result<ScriptValue> {
                              const Json request = descriptor_object(native_arg_string(args, 0));
                              // Must come before the host is borrowed: a WebGPU canvas as source
                              // may run the reader above, which takes an exclusive borrow of the
                              // same host.
                              const std::expected<ExternalImagePixels, std::string> source =
                                  resolve_external_source(assets, request);
                              // A source that could not be resolved is passed on as well, error
                              // included, so the copy writes the answer for both outcomes.
                              const Json answer = copy_external_image(*host.borrow_mut(), request, source);
                              return ScriptValue::string(base::json::to_text(answer));
                            });
}

}  // namespace morva::js
