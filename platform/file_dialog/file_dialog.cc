#include "platform/file_dialog/file_dialog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

extern char** environ;

namespace platform {

namespace {

// Chosen paths are separated by a character no file name of a desktop user is expected to hold.
constexpr std::string_view kSeparator = "\x1e";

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

class ZenityDialog final : public FileOpenDialog {
 public:
  explicit ZenityDialog(std::string program) : program_(std::move(program)) {}

  std::optional<std::vector<std::filesystem::path>> open(const OpenFileRequest& request) override {
    const std::optional<std::string> chosen = run(zenity_arguments(request));
    if (!chosen) return std::nullopt;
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
  // What the dialog wrote, its line end taken off, when the user chose.
  std::optional<std::string> run(std::vector<std::string> arguments) {
    std::vector<std::string> args{program_};
    for (std::string& arg : arguments) args.push_back(std::move(arg));
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
      ::close(out[0]);
      std::fprintf(stderr, "[file-dialog] cannot show the file dialog: %s could not be started\n", program_.c_str());
      return std::nullopt;
    }
    std::string chosen;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n > 0) {
        chosen.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // zenity ends with 0 when the user chose, 1 when they cancelled; anything else is a failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
    return chosen;
  }

  std::string program_;
};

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
