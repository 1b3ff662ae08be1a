// The desktop's file dialogs. The open dialog, asked for one file or several, optionally narrowed by a named filter
// of file extensions, answers with the chosen paths; the save dialog, offering a file name, answers with the path
// to save to. Both answer none when the user cancelled or no dialog could be shown.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct FileDialogFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: "png"
};

struct OpenFileRequest {
  std::vector<FileDialogFilter> filters;
  bool multiple = false;
  std::string title;  // the dialog's own when empty
};

struct SaveFileRequest {
  std::string title;  // the dialog's own when empty
  std::vector<FileDialogFilter> filters;
  // Offered as the file's name: only its last component counts.
  std::optional<std::string> suggested_name;
};

class FileOpenDialog {
 public:
  virtual ~FileOpenDialog() = default;
  // Blocks until the user chose or cancelled. A dialog that cannot be shown answers like a cancelled one.
  [[nodiscard]] virtual std::optional<std::vector<std::filesystem::path>> open(const OpenFileRequest& request) = 0;
  // The same for the file to save to; an existing file is overwritten only once the user confirmed it.
  [[nodiscard]] virtual std::optional<std::filesystem::path> save(const SaveFileRequest& request) = 0;
};

// The dialog of the desktop, shown by the `zenity` program (found on PATH unless `program` names another). Its
// arguments are handed over as a list, never through a shell; extensions that are not plain letters, digits,
// "_", "+" or "-" are left out of the filter.
[[nodiscard]] std::unique_ptr<FileOpenDialog> desktop_file_open_dialog(std::string program = "zenity");

// The program arguments `desktop_file_open_dialog` passes for a request (after the program name).
[[nodiscard]] std::vector<std::string> zenity_arguments(const OpenFileRequest& request);
[[nodiscard]] std::vector<std::string> zenity_arguments(const SaveFileRequest& request);

}  // namespace platform
