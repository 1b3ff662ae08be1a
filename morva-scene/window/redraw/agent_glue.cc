// The runner's side of agent and accessibility requests: served in the script tick, screenshots answered after
// the next painted frame.
#include "morva-base/json/codec.h"
#include "morva-scene/window/snapshots/agent_requests.h"
#include "morva-scene/window/runner/runner_state.h"

namespace morva::scene {

void RunnerState::serve_agent_requests(PageRuntimeDriver* runtime) {
  std::vector<AtAction> actions;
  if (at_actions) {
    while (std::optional<AtAction> action = at_actions->try_recv()) actions.push_back(std::move(*action));
  }
  if (!runtime || !agent_bridge) {
    // The attach queue waits for a runtime; a frame is asked for so that the tick comes back for it.
    if (agent_bridge && agent_bridge->has_requests()) request_frame();
    (void)serve_at_actions(agent_bridge.get(), nullptr, actions);
    return;
  }
  if (serve_attach_requests(*agent_bridge, *runtime, pending_screenshots)) request_frame();
  serve_tool_list_revision(*agent_bridge, *runtime);
  if (serve_at_actions(agent_bridge.get(), runtime, actions)) request_frame();
}

void RunnerState::answer_screenshots() {
  if (pending_screenshots.empty()) return;
  std::vector<PendingScreenshot> requests = std::move(pending_screenshots);
  pending_screenshots.clear();
  const Rect& view = zone_layout.viewport;
  const CropRequest crop{view.x, view.y, view.width, view.height, sanitized_scale(scale_factor)};
  std::expected<RgbaImage, std::string> grabbed = renderer_->grab_last_frame_rgba(crop);
  base::Result<RgbaImage> capture = grabbed ? base::Result<RgbaImage>(std::move(*grabbed))
                                            : base::Result<RgbaImage>(base::fail(std::move(grabbed.error())));
  const std::vector<std::string> replies = screenshot_replies(requests, capture);
  for (std::size_t i = 0; i < replies.size(); ++i) {
    if (agent_bridge) agent_bridge->write_response(requests[i].session, replies[i]);
  }
}

}  // namespace morva::scene
