// The user's say over files outside an app's roots: a Yes/No question per path, the answers kept in a per-app
// grants file, and the desktop's open and save dialogs, whose chosen file needs no grant because the user chose it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host-functions/host_call.h"
#include "host-functions/modules/fs/file_policy.h"
#include "platform/file_dialog/file_dialog.h"

namespace morva::host {

// Asks (caption, text) and answers whether the user said Yes.
using YesNoQuestion = std::function<bool(const std::string& caption, const std::string& text)>;

// The grants file of an app: "{vault service}.{fnv1a_hex of the canonical app root}.json" in
// ~/.morva/fs-grants, so that an app declaring another's id does not inherit its grants.
[[nodiscard]] std::filesystem::path grants_file_path(const std::filesystem::path& home, std::string_view vault_service,
                                                     const std::filesystem::path& app_root);

// The string items of the file's "grants" array; nothing for a missing or malformed file.
[[nodiscard]] std::vector<std::filesystem::path> read_grants_file(const std::filesystem::path& file);

// The question of one path: the path to be granted, with the one the app asked for beside it when they differ.
[[nodiscard]] std::string grant_question(const std::string& app_label, const std::filesystem::path& asked,
                                         const std::filesystem::path& key);

class FileGrantDialog final : public FileGrantPrompter {
 public:
  FileGrantDialog(std::string app_label, std::filesystem::path grants_file, std::vector<std::filesystem::path> granted,
                  YesNoQuestion ask);

  [[nodiscard]] std::vector<std::filesystem::path> granted_paths() override;
  [[nodiscard]] bool request_grant(const std::filesystem::path& asked, const std::filesystem::path& key) override;

 private:
  std::string app_label_;
  std::filesystem::path grants_file_;
  YesNoQuestion ask_;
  std::mutex mutex_;
  std::vector<std::filesystem::path> granted_;
};

// The question through the desktop's message box (Return and Escape answer No; no display answers No).
[[nodiscard]] YesNoQuestion message_box_question();

// The one file-type filter of a pick: "Selected files" with the given extensions, else "Text files".
[[nodiscard]] platform::FileDialogFilter apply_text_file_filters(const base::json::Json& options);

[[nodiscard]] HostResult pick_open_text_file(platform::FileOpenDialog& dialog, const base::json::Json& options);
[[nodiscard]] HostResult pick_save_text_file(platform::FileOpenDialog& dialog, const base::json::Json& options);

}  // namespace morva::host
