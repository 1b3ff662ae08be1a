// WebGPU canvas contexts: a canvas's configuration, its current texture (one per task, made on the first acquire
// and destroyed when it expires) and the checks a configuration must pass before its texture can be made.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "morva-base/json/json.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

// One canvas operation ("configure", "unconfigure", "configuration", "acquire", "sync", "expire-all",
// "dispose") for the canvas the snapshot describes; an answer with `exception` is thrown by the page as that
// error.
[[nodiscard]] base::json::Json canvas_context_operation(WebGpuHost& host, std::string_view action,
                                                        const base::json::Json& snapshot,
                                                        const base::json::Json& configuration);

// The first reason the configuration cannot give this snapshot a texture; none when it can.
[[nodiscard]] std::optional<std::string> check_canvas_configuration(WebGpuHost& host,
                                                                    const base::json::Json& configuration,
                                                                    const base::json::Json& snapshot);

// The page's picture may have changed: a submission of `device` raises the revision of every canvas of that device
// with a current texture, and every canvas is told.
void note_canvas_submission(WebGpuHost& host, GpuToken device);
// A write into a canvas's current texture changes that canvas's picture.
void note_canvas_texture_write(WebGpuHost& host, GpuToken texture);

// The token of the canvas's current texture, and the device its configuration names; none when absent.
[[nodiscard]] std::optional<GpuToken> current_texture_token(const GpuCanvasContext& context);
[[nodiscard]] std::optional<GpuToken> canvas_device_token(const GpuCanvasContext& context);

// Takes the canvas's current texture out of its context and destroys it.
void expire_current_texture(WebGpuHost& host, const std::string& canvas);

}  // namespace morva::js
