#include "platform/file_dialog/file_dialog.h"

#include <cstdio>
#include <string_view>

#include "platform/program_output/program_output.h"

namespace platform {

namespace {

// Chosen paths are separated by a character no file name of a desktop user is expected to hold.
constexpr std::string_view kSeparator = "\x1e";
constexpr std::size_t kOutputLimit = 4 * 1024 * 1024;

bool plain_extension(std::string_view extension) {
  if (extension.empty()) return false;
  for (const char c : extension) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '+' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A filter's name may not carry the "|" that ends it in zenity's filter syntax.
std::string filter_name(std::string_view name) {
  std::string out;
  for (const char c : name) out.push_back(c == '|' ? ' ' : c);
  return out;
}

void add_filters(std::vector<std::string>& args, const std::vector<FileDialogFilter>& filters) {
  for (const FileDialogFilter& filter : filters) {
    std::string patterns;
    for (const std::string& extension : filter.extensions) {
      if (!plain_extension(extension)) continue;
      patterns += (patterns.empty() ? "*." : " *.") + extension;
    }
    if (!patterns.empty()) args.push_back("--file-filter=" + filter_name(filter.name) + " | " + patterns);
  }
}

class ZenityDialog final : public FileOpenDialog {
 public:
  explicit ZenityDialog(std::string program) : program_(std::move(program)) {}

  std::optional<std::vector<std::filesystem::path>> open(const OpenFileRequest& request) override {
    const std::optional<std::string> chosen = run(zenity_arguments(request));
    if (!chosen) return std::nullopt;
    // One file is asked for with no separator: the whole line is its path, whatever characters its name holds.
    if (!request.multiple) {
      if (chosen->empty()) return std::nullopt;
      return std::vector<std::filesystem::path>{*chosen};
    }
    std::vector<std::filesystem::path> paths;
    std::size_t start = 0;
    while (start <= chosen->size()) {
      const std::size_t end = std::min(chosen->find(kSeparator, start), chosen->size());
      if (end > start) paths.emplace_back(chosen->substr(start, end - start));
      start = end + kSeparator.size();
    }
    if (paths.empty()) return std::nullopt;
    return paths;
  }

  std::optional<std::filesystem::path> save(const SaveFileRequest& request) override {
    std::optional<std::string> chosen = run(zenity_arguments(request));
    if (!chosen || chosen->empty()) return std::nullopt;
    return std::filesystem::path(std::move(*chosen));
  }

 private:
  // What the dialog printed, its line end taken off, when the user chose.
  std::optional<std::string> run(std::vector<std::string> arguments) const {
    std::vector<std::string> args{program_};
    for (std::string& arg : arguments) args.push_back(std::move(arg));
    // The user takes as long as they like; the paths of a choice are bounded all the same.
    auto run = run_program_for_output(ProgramRequest{.argv = std::move(args), .output_limit = kOutputLimit});
    if (!run) {
      std::fprintf(stderr, "[file-dialog] cannot show the file dialog: %s\n", run.error().message().c_str());
      return std::nullopt;
    }
    // zenity ends with 0 when the user chose, 1 when they cancelled; anything else is a failure.
    if (!run->succeeded()) return std::nullopt;
    if (run->truncated) {
      // A cut list would end in a path nobody chose.
      std::fprintf(stderr, "[file-dialog] the chosen paths are longer than %zu bytes; nothing was chosen\n",
                   kOutputLimit);
      return std::nullopt;
    }
    std::string chosen = std::move(run->output);
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
    return chosen;
  }

  std::string program_;
};

}  // namespace

std::vector<std::string> zenity_arguments(const OpenFileRequest& request) {
  std::vector<std::string> args{"--file-selection"};
  if (!request.title.empty()) args.push_back("--title=" + request.title);
  if (request.multiple) {
    args.emplace_back("--multiple");
    args.push_back("--separator=" + std::string(kSeparator));
  }
  add_filters(args, request.filters);
  return args;
}

std::vector<std::string> zenity_arguments(const SaveFileRequest& request) {
  std::vector<std::string> args{"--file-selection", "--save", "--confirm-overwrite"};
  if (!request.title.empty()) args.push_back("--title=" + request.title);
  // Only the name is offered: a suggested path cannot point the dialog at another folder.
  if (request.suggested_name) {
    const std::string name = std::filesystem::path(*request.suggested_name).filename().string();
    if (!name.empty() && name != "." && name != "..") args.push_back("--filename=" + name);
  }
  add_filters(args, request.filters);
  return args;
}

std::unique_ptr<FileOpenDialog> desktop_file_open_dialog(std::string program) {
  return std::make_unique<ZenityDialog>(std::move(program));
}

}  // namespace platform
