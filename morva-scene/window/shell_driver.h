// The shell driver's rules that stand apart from the runner: which URLs the system's URL handler may be asked to
// open, and one step through the shell's history.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-scene/window/scene_handler.h"

union SDL_Event;

namespace morva::scene {

// The scene's form of a window key, typed text or input-method edit; none for other events.
[[nodiscard]] std::optional<SceneEvent> scene_event_for(const SDL_Event& event);

// An external link opens only for http, https and mailto URLs: any other scheme (file:, a custom handler that
// starts a program) fails with "Unable to open URL: scheme '<scheme>' is not allowed", a URL that does not parse
// with "Unable to open URL: <reason>".
[[nodiscard]] base::Result<void> check_external_url(std::string_view url);

// The shell's back and forward histories around the current URL.
struct ShellHistories {
  std::vector<std::string> back;
  std::vector<std::string> forward;
  std::optional<std::string> current;
};

// One step back (or forward): the last URL of that list becomes current and the current one, when there is
// one, goes onto the other list. None, with nothing changed, when the list is empty.
[[nodiscard]] std::optional<std::string> step_shell_history(ShellHistories& histories, bool forward);

}  // namespace morva::scene
