// A page script that clears a WebGPU canvas of rgba8unorm to `colour` (a GPUColor's script text) through its
// current texture, in one task after the adapter and the device are granted; `then` (script text) runs once the
// work is submitted.
#pragma once

#include <string>
#include <string_view>

namespace morva::scene::testing {

inline std::string clear_webgpu_canvas(std::string_view canvas_id, std::string_view colour,
                                       std::string_view then = "") {
  return "(async () => {"
         "  const device = await (await navigator.gpu.requestAdapter()).requestDevice();"
         "  const context = document.getElementById('" + std::string(canvas_id) + "').getContext('webgpu');"
         "  context.configure({ device, format: 'rgba8unorm' });"
         "  const encoder = device.createCommandEncoder();"
         "  encoder.beginRenderPass({ colorAttachments: [{ view: context.getCurrentTexture().createView(),"
         "    loadOp: 'clear', storeOp: 'store', clearValue: " + std::string(colour) + " }] }).end();"
         "  device.queue.submit([encoder.finish()]);"
         "})()" + std::string(then) + ";";
}

// The same clearing the canvas to opaque green.
inline std::string clear_webgpu_canvas_green(std::string_view canvas_id, std::string_view then = "") {
  return clear_webgpu_canvas(canvas_id, "{ r: 0, g: 1, b: 0, a: 1 }", then);
}

}  // namespace morva::scene::testing
