// Four small tick steps that carry state from the page's script side and its asset jobs into the document and the
// tick's statistics: media elements whose frame changed are marked for repaint (step 19), img elements get the
// natural size of an image decoded for them (step 23.2), the last error no handler caught is reported (step 22),
// and the web API names the page's shims found missing are collected (step 25). Every step does nothing for this
// tick when the page object it reads is missing or answers something malformed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morva::scene {

class WebPageRuntime;
struct TickStats;

// Step 19: the live nodes among `__morva_media.takeFrameInvalidations()` noted for repaint (flag 0x10).
void take_media_frame_invalidations(WebPageRuntime& runtime);
// Step 23.2: each element whose bound image changed, when its node is live, gives the decoded image's size to
// every img of its URL; the others wait for a later tick while their node is still bound to that URL.
void apply_element_image_sizes(WebPageRuntime& runtime);
// Step 22: `__morva_lastError`, read and cleared in one evaluation; logged once and kept as the tick's first error
// when it has none. Then the promises rejected without a handler go to the page's `__morva.reportUnhandledRejection`
// (the "unhandledrejection" events); each that no handler took is logged and kept as an error of the tick.
void pick_up_unhandled_error(WebPageRuntime& runtime, TickStats& stats);
// Step 25: `__morva.missingApis`, emptied.
[[nodiscard]] std::vector<std::string> take_missing_apis(WebPageRuntime& runtime);

// The current value of a form control by node id text: none for a text that is not a node id, a page without
// form-control states, or a control never edited or set.
[[nodiscard]] std::optional<std::string> form_control_value_by_id(const WebPageRuntime& runtime, std::string_view id);

}  // namespace morva::scene
