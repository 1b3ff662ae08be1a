// What the scene handler answers the runner: the shell commands it asks for (native menu picks, edit commands,
// navigation, history, reload, stop, external links, file dialogs), whether it wants a new frame, whether the
// page's rectangle may have moved, and whether the event goes on to the page. The runner's shell driver
// applies it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "morva-scene/input/edit_command.h"

namespace morva::scene {

struct FileDialogFilterSpec {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

// A native open or save dialog; its answer goes back to the scene with the token.
struct ShellFileDialogRequest {
  std::string title;
  std::vector<FileDialogFilterSpec> filters;
  // Its last component is offered as the file name.
  std::optional<std::string> path;
  bool save = false;
  std::uint64_t token = 0;
};

namespace shell_command {
struct MenuSelect {
  std::uint32_t id = 0;
};
struct Edit {
  EditCommandKind kind = EditCommandKind::Copy;
};
struct Navigate {
  std::string url;
};
struct Back {};
struct Forward {};
struct Reload {};
struct Stop {};
struct OpenExternal {
  std::string url;
};
struct FileDialog {
  ShellFileDialogRequest request;
};
}  // namespace shell_command

using ShellCommand =
    std::variant<shell_command::MenuSelect, shell_command::Edit, shell_command::Navigate, shell_command::Back,
                 shell_command::Forward, shell_command::Reload, shell_command::Stop, shell_command::OpenExternal,
                 shell_command::FileDialog>;

struct SceneOutput {
  std::vector<ShellCommand> commands;  // carried out in order
  bool redraw = false;
  bool viewport_changed = false;
  // The scene did not take the event: it goes on to the page.
  bool pass_on = false;
};

}  // namespace morva::scene
