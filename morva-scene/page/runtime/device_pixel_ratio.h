// The window's scale factor as the page sees it: its `devicePixelRatio`, which the canvas state holds.
#pragma once

namespace morva::scene {

class WebPageRuntime;

// Tells the page `ratio`: a ratio that is not finite or not above 0 is ignored; otherwise the canvas state is
// given it ("__morva_canvasSetDpr(<ratio>)", the ratio in its shortest decimal form that reads back the same)
// and the window's globals are synced. When the stored ratio changed, the page's layout is dirty and a "resize"
// is queued for the window. A failed evaluation is the warning "could not update devicePixelRatio" and changes
// nothing else. Answers whether the ratio changed.
bool set_device_pixel_ratio(WebPageRuntime& runtime, double ratio);

}  // namespace morva::scene
