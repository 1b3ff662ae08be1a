// morva-render PAGE.html [--width W] [--height H] [--scale S] --out OUT.png: lays the page out at W × H CSS
// pixels (800 × 600 by default) as the layout tool does, with the sheets it links read from beside it, records one
// frame through the paint-command replay and draws it on the GPU offscreen at S device pixels per CSS pixel, then
// writes the frame as a PNG. Exit 2 on bad arguments; 1 with one line on standard error when the page cannot be
// read, no font or GPU adapter is found, or the image cannot be written. With --time it prints one line of how long
// each stage took: "pipeline_ms=… replay_ms=… render_ms=…" (render: the GPU frame and its read-back), then the
// render's parts "encode_ms=… gpu_ms=… readback_ms=…" and, outside it, "setup_ms=…" (the GPU device with its
// pipelines) and "png_ms=…" (writing the file). --repeat N draws the recorded frame N more times after the first,
// as a window draws a page it has already shown, and reports the median of those as the render step (its parts
// from the same draw), with the first draw's time added as "first_render_ms=…". With
// --a11y FILE it also writes the page's accessibility tree as JSON; --out may then be left out.
// morva-render APP_DIR --view NAME --out OUT.png renders the named view of a precompiled view package instead, its
// 3D canvases drawn by the 3D engine the program installs.
// --at MS shows the page (or view) MS milliseconds after its first frame: the CSS animations its styles name start
// with that frame and are sampled MS later; no scripts run.
#pragma once

#include "morva-scene/paint/canvas3d_pass.h"

namespace morva::scene {

// The program's whole run over its arguments; the exit code. `make_canvas3d` makes the 3D engine that draws a
// view's 3D canvases; without one they stay empty.
[[nodiscard]] int run_render_tool(int argc, char** argv, const Canvas3dServiceFactory& make_canvas3d);

}  // namespace morva::scene
