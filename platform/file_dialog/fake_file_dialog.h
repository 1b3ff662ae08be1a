// File dialogs for tests: they remember what they were asked and answer with the paths they were given (none: as
// if cancelled).
#pragma once

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "platform/file_dialog/file_dialog.h"

namespace platform::testing {

class FakeFileOpenDialog final : public FileOpenDialog {
 public:
  std::optional<std::vector<std::filesystem::path>> answer;
  std::vector<OpenFileRequest> requests;
  std::optional<std::filesystem::path> save_answer;
  std::vector<SaveFileRequest> save_requests;

  std::optional<std::vector<std::filesystem::path>> open(const OpenFileRequest& request) override {
    requests.push_back(request);
    return answer;
  }
  std::optional<std::filesystem::path> save(const SaveFileRequest& request) override {
    save_requests.push_back(request);
    return save_answer;
  }
};

}  // namespace platform::testing
