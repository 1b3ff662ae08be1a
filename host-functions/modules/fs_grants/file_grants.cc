/*
 * Keeps the user's answers about single paths and runs the open and save pickers. FileGrantDialog
 * starts from the grants its creator passes in, asks through the YesNoQuestion it was given, and
 * after a Yes rewrites the grants file from its whole list; read_grants_file reads that same
 * format back. One mutex covers both the list and the rewriting of the file. The pickers touch
 * neither: they read or write the chosen file directly and answer with JSON, or null when nothing
 * was chosen.
 */
#include "host-functions/modules/fs_grants/file_grants.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <system_error>

#include "host-functions/app_profile.h"
#include "morva-base/json/text.h"
#include "morva-base/private_files.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "platform/message_box/message_box.h"

namespace morva::host {

namespace fs = std::filesystem;
using base::json::Json;

namespace {

constexpr const char* kGrantCaption = "File access request";

// Bytes that are not UTF-8 are replaced, so the text can go into JSON and into the question.
std::string shown_text(const fs::path& path) { return base::utf8_with_replacement(path.string()); }

// Binary mode keeps line endings as they are in the file. The stream may fail to open without
// setting errno, hence the ENOENT fallback: an error code of 0 would read as success.
std::expected<std::string, std::error_code> read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(std::error_code(errno ? errno : ENOENT, std::system_category()));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected(std::make_error_code(std::errc::io_error));
  if (!base::is_valid_utf8(text)) return std::unexpected(std::make_error_code(std::errc::illegal_byte_sequence));
  return text;
}

// Rewrites the file in place, so an existing file keeps its permissions and a chosen link is
// followed to its target.
std::expected<void, std::error_code> write_text(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected(std::error_code(errno ? errno : EACCES, std::system_category()));
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so a disk that fills up only at this point is still caught by the
  // test below.
  out.close();
  if (!out) return std::unexpected(std::make_error_code(std::errc::io_error));
  return {};
}

// Missing, not a string and not an object all look the same to the caller: a title of 5 becomes
// the empty title, and contents of 5 are reported as missing.
std::optional<std::string> text_member(const Json& options, const char* name) {
  if (!options.is_object()) return std::nullopt;
  const auto found = options.find(name);
  if (found == options.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

// The hash is taken over the path's text, so "/srv/app" and "/srv/./app" hash differently. Pass
// the root in the same canonical form each time, or earlier grants are not found.
fs::path grants_file_path(const fs::path& home, std::string_view vault_service, const fs::path& app_root) {
  return home / ".morva" / "fs-grants" /
         (std::string(vault_service) + "." + fnv1a_hex(app_root.string()) + ".json");
}

// Every failure yields an empty list, which means nothing is granted, never an error. {"version":
// 1, "grants": ["/a", 7, "/b"]} gives "/a" and "/b"; the version is not looked at.
std::vector<fs::path> read_grants_file(const fs::path& file) {
  std::expected<std::string, std::error_code> text = read_text(file);
  if (!text) return {};
  base::Result<Json> parsed = base::json::parse_json_text(*text);
  if (!parsed || !parsed->is_object()) return {};
  const auto grants = parsed->find("grants");
  if (grants == parsed->end() || !grants->is_array()) return {};
  std::vector<fs::path> paths;
  for (const Json& item : *grants) {
    if (item.is_string()) paths.emplace_back(item.get<std::string>());
  }
  return paths;
}

std::string grant_question(const std::string& app_label, const fs::path& asked, const fs::path& key) {
  std::string text = app_label + " wants to access:\n\n" + shown_text(key) + "\n\n";
  // Normalising first hides differences of spelling only: "/d/./x" asked for with key "/d/x" adds
  // no line, while a link "/d/l" leading to "/e/f" is named beside it.
  if (asked.lexically_normal() != key) text += "(asked for as " + shown_text(asked) + ")\n\n";
  return text + "Allow this app to read and write this path? Your choice is remembered for next time.";
}

// Does not read `grants_file` itself. Paths in that file but absent from `granted` are dropped
// from it at the next Yes, so pass everything that was read. An empty `ask` answers No to every
// request.
FileGrantDialog::FileGrantDialog(std::string app_label, fs::path grants_file, std::vector<fs::path> granted,
                                 YesNoQuestion ask)
    : app_label_(std::move(app_label)),
      grants_file_(std::move(grants_file)),
      ask_(std::move(ask)),
      granted_(std::move(granted)) {}

// Copied under the lock, since request_grant may grow the vector on another thread and move its
// elements.
std::vector<fs::path> FileGrantDialog::granted_paths() {
  std::lock_guard lock(mutex_);
  return granted_;
}

// True means the user said Yes, whether or not the file could be saved. A No is not recorded, so
// the same path can be asked about again.
bool FileGrantDialog::request_grant(const fs::path& asked, const fs::path& key) {
  // The lock is never held across the question: it blocks until the user answers.
  if (!ask_ || !ask_(kGrantCaption, grant_question(app_label_, asked, key))) return false;
  std::lock_guard lock(mutex_);
  // Looked up only now, under the lock: two threads may have asked about the same path at once,
  // and the second Yes must not add it twice.
  bool known = false;
  for (const fs::path& path : granted_) known = known || path == key;
  if (!known) granted_.push_back(key);
  // The file is built and written while the lock is still held, so of two grants the later one
  // cannot be overwritten by an older list.
  Json grants = Json::array();
  for (const fs::path& path : granted_) grants.push_back(shown_text(path));
  Json file = Json::object();
  file["version"] = 1;
  file["grants"] = std::move(grants);
  // A grants file that cannot be written leaves the grant in force for this page only.
  if (base::open_private_folder(grants_file_.parent_path())) {
    (void)base::write_file_atomically(grants_file_, base::json::to_text(file, 2));
  }
  return true;
}

YesNoQuestion message_box_question() {
  return [](const std::string& caption, const std::string& text) {
    return platform::ask_yes_no(caption, text) == platform::MessageBoxAnswer::Yes;
  };
}

platform::FileDialogFilter apply_text_file_filters(const Json& options) {
  platform::FileDialogFilter filter;
  if (options.is_object()) {
    const auto extensions = options.find("extensions");
    if (extensions != options.end() && extensions->is_array()) {
      for (const Json& item : *extensions) {
        if (!item.is_string()) continue;
        const std::string text = item.get<std::string>();
        // A view into `text`, which must therefore stay a named local. Blanks go first and leading
        // dots next, so " .md " gives "md", while "." ends up empty and is skipped.
        std::string_view extension = base::trim_white_space(text);
        while (extension.starts_with('.')) extension.remove_prefix(1);
        if (!extension.empty()) filter.extensions.emplace_back(extension);
      }
    }
  }
  // Tested after the cleaning, so an empty list, or one holding only ".", falls back to the text
  // filter instead of offering a filter without extensions.
  if (!filter.extensions.empty()) {
    filter.name = "Selected files";
    return filter;
  }
  return {"Text files", {"txt", "json", "md", "csv"}};
}

// Cancelling is answered with null, not an error, and only the first chosen file is used. Picking
// adds no grant: a later fs.readTextFile of the returned path goes through the policy as usual.
HostResult pick_open_text_file(platform::FileOpenDialog& dialog, const Json& options) {
  platform::OpenFileRequest request;
  request.title = text_member(options, "title").value_or("");
  request.filters.push_back(apply_text_file_filters(options));
  const std::optional<std::vector<fs::path>> chosen = dialog.open(request);
  if (!chosen || chosen->empty()) return Json(nullptr);
  const fs::path& file = chosen->front();
  std::expected<std::string, std::error_code> text = read_text(file);
  if (!text) return std::unexpected(HostError::Io{"fs.pickOpenTextFile", file, text.error()});
  Json answer = Json::object();
  answer["path"] = shown_text(file);
  answer["name"] = shown_text(file.filename());
  answer["contents"] = std::move(*text);
  return answer;
}

HostResult pick_save_text_file(platform::FileOpenDialog& dialog, const Json& options) {
  // Checked before the dialog opens, so the user is not asked for a name when there is nothing to
  // write. An empty string is valid and writes an empty file.
  const std::optional<std::string> contents = text_member(options, "contents");
  if (!contents) return std::unexpected(HostError::invalid_argument("missing string field: contents"));
  platform::SaveFileRequest request;
  request.title = text_member(options, "title").value_or("");
  request.suggested_name = text_member(options, "suggestedName");
  request.filters.push_back(apply_text_file_filters(options));
  const std::optional<fs::path> chosen = dialog.save(request);
  if (!chosen) return Json(nullptr);
  if (std::expected<void, std::error_code> written = write_text(*chosen, *contents); !written) {
    return std::unexpected(HostError::Io{"fs.pickSaveTextFile", *chosen, written.error()});
  }
  Json answer = Json::object();
  answer["path"] = shown_text(*chosen);
  answer["bytesWritten"] = contents->size();
  return answer;
}

}  // namespace morva::host
