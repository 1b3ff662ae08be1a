// A file-open dialog for tests: it remembers what it was asked and answers with the paths it was given (none: as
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

  std::optional<std::vector<std::filesystem::path>> open(const OpenFileRequest& request) override {
    requests.push_back(request);
    return answer;
  }
};

}  // namespace platform::testing
