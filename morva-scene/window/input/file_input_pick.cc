// A live page's file input: its click shows the open dialog, the chosen files are read on a worker, and what was
// read becomes the input's files.
#include <filesystem>
#include <utility>
#include <vector>

#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/views/widgets.h"
#include "morva-scene/window/runner/runner_state.h"

namespace morva::scene {

void RunnerState::start_file_input_pick() {
  if (!page) return;
  std::optional<PageInput::FileInputPick> pick = std::exchange(page->input().pending_file_pick, std::nullopt);
  if (!pick || !file_dialog || !page_runtime) return;
  platform::OpenFileRequest request;
  request.multiple = pick->multiple;
  if (std::vector<std::string> extensions = accept_extensions(pick->accept); !extensions.empty()) {
    request.filters.push_back({"Accepted files", std::move(extensions)});
  }
  std::optional<std::vector<std::filesystem::path>> chosen = file_dialog->open(request);
  if (!chosen || chosen->empty()) return;
  start_file_pick_read(std::move(pick->node_id), pick->multiple, std::move(*chosen), file_picks.first);
}

void RunnerState::apply_file_input_picks() {
  while (std::optional<FilePickResult> result = file_picks.second.try_recv()) {
    auto* runtime = dynamic_cast<WebPageRuntime*>(page_runtime.get());
    if (runtime == nullptr || !page) continue;
    if (hand_picked_files_to_page(*runtime, page->input(), std::move(*result))) request_frame();
  }
}

}  // namespace morva::scene
