// The window events the scene sees before the page, in the scene's own form.
#pragma once

#include <optional>
#include <string>
#include "morva-scene/window/frames/scene_handler.h"

union SDL_Event;

namespace morva::scene {

// The scene's form of a window key, typed text or input-method edit; none for other events.
[[nodiscard]] std::optional<SceneEvent> scene_event_for(const SDL_Event& event);

}  // namespace morva::scene
