/*
 * Carries out the host.fs calls: run_fs_method sends the two pickers to the desktop dialog and the
 * other methods to handlers bound by the app's file policy. A handler takes its string arguments
 * from the JSON, turns the path text into a canonical path the policy allows, and only then opens
 * or writes beneath the covering folder. A failing step returns early with its HostError, so later
 * steps can rely on the earlier ones. No state is kept here between calls; policy and dialog
 * belong to the caller's FileModuleState.
 */
#include "host-functions/modules/fs/fs.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "host-functions/lexical_path.h"
#include "host-functions/modules/fs_grants/file_grants.h"
#include "morva-base/utf8.h"
#include "platform/beneath/beneath.h"

namespace morva::host {

namespace fs = std::filesystem;
using base::json::Json;

namespace {

std::string slash_text(const fs::path& path) { return to_slash_path(path.string()); }

HostResult read_text_file(const FileAccessPolicy& policy, const Json& args) {
  constexpr std::string_view kOperation = "fs.readTextFile";
  MORVA_TRY_ASSIGN(std::string text, string_field(args, "path"));
  MORVA_TRY_ASSIGN(fs::path file, resolve_fs_path(policy, text, kOperation, FsKind::File));
  MORVA_TRY_ASSIGN(platform::UniqueFd fd, open_allowed(policy, file, O_RDONLY, kOperation));
  // The kind is tested again on the open descriptor, because the name may have changed hands since
  // resolve_fs_path looked at it. fstat describes the file actually held, so a device or pipe put
  // there meanwhile is refused before it is read.
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::unexpected(HostError::invalid_argument(std::string(kOperation) + " expected a file: " +
                                                       std::string(base::trim_white_space(text))));
  }
  platform::FdResult<std::string> contents = platform::read_all(fd.get());
  if (!contents) return std::unexpected(HostError::Io{kOperation, file, contents.error()});
  // The contents become a JSON string, which must be UTF-8. A file with a stray 0xFF byte is
  // refused whole rather than returned with altered text.
  if (!base::is_valid_utf8(*contents)) {
    return std::unexpected(HostError::Io{kOperation, file, std::make_error_code(std::errc::illegal_byte_sequence)});
  }
  return Json(std::move(*contents));
}

HostResult write_text_file(const FileAccessPolicy& policy, const Json& args) {
  constexpr std::string_view kOperation = "fs.writeTextFile";
  MORVA_TRY_ASSIGN(std::string text, string_field(args, "path"));
  MORVA_TRY_ASSIGN(std::string contents, string_field(args, "contents"));
  MORVA_TRY_ASSIGN(fs::path path, expand_fs_path(policy, text));
  // The name itself is replaced, never followed: a link there is swapped for the file, its target left alone.
  const fs::path key = path.has_filename() ? grant_key_path(path.parent_path()) / path.filename() : grant_key_path(path);
  // The files that decide the app's capabilities are never offered to the user either.
  const fs::path followed = grant_key_path(path);
  // Three spellings are compared because each can miss: if "x" is a link to a denied file, `key`
  // still ends in "x" and only `followed` matches.
  for (const fs::path& denied : policy.write_denied) {
    if (key == denied || followed == denied || path.lexically_normal() == denied) {
      return std::unexpected(HostError::operation_failed(kOperation, "access to this path was not granted"));
    }
  }
  MORVA_TRY(check_fs_grant(policy, path, kOperation));
  // The whole target is checked before anything is made: folders are created only beneath a root or grant.
  if (!is_within_allowed_roots(policy, key)) {
    return std::unexpected(HostError::operation_failed(kOperation, "resolved path is outside the allowed file roots"));
  }
  MORVA_TRY(write_allowed(policy, key, contents, path, kOperation));
  MORVA_TRY_ASSIGN(fs::path shown, display_fs_path(policy.app_root, text));
  Json answer = Json::object();
  answer["path"] = slash_text(shown);
  // Counts UTF-8 bytes, not characters: "é" adds 2.
  answer["bytesWritten"] = contents.size();
  return answer;
}

HostResult list_dir(const FileAccessPolicy& policy, const Json& args) {
  constexpr std::string_view kOperation = "fs.listDir";
  MORVA_TRY_ASSIGN(std::string text, string_field(args, "path"));
  MORVA_TRY_ASSIGN(fs::path dir, resolve_fs_path(policy, text, kOperation, FsKind::Directory));
  MORVA_TRY_ASSIGN(fs::path shown, display_fs_path(policy.app_root, text));
  // O_DIRECTORY makes the open itself fail on anything but a folder, so no fstat is needed as in
  // read_text_file.
  MORVA_TRY_ASSIGN(platform::UniqueFd fd, open_allowed(policy, dir, O_RDONLY | O_DIRECTORY, kOperation));
  platform::FdResult<std::vector<platform::FolderEntry>> entries = platform::list_folder(fd.get());
  if (!entries) return std::unexpected(HostError::Io{kOperation, dir, entries.error()});
  // The system returns entries in no fixed order; sorting makes listings repeatable. Case counts,
  // so "B" comes before "a".
  std::stable_sort(entries->begin(), entries->end(),
                   [](const platform::FolderEntry& a, const platform::FolderEntry& b) { return a.name < b.name; });
  // Listing the root gives "a.txt" rather than "./a.txt"; listing "docs" gives "docs/a.txt".
  const bool at_top = shown == ".";
  Json listing = Json::array();
  for (const platform::FolderEntry& entry : *entries) {
    const std::string name = base::utf8_with_replacement(entry.name);
    Json item = Json::object();
    item["name"] = name;
    item["path"] = at_top ? to_slash_path(name) : slash_text(shown / entry.name);
    // Links are tested first and reported as "other", whatever they lead to. Anything that is
    // neither a link nor a folder counts as "file".
    item["kind"] = entry.kind == platform::EntryKind::Link        ? "other"
                   : entry.kind == platform::EntryKind::Directory ? "directory"
                                                                  : "file";
    listing.push_back(std::move(item));
  }
  return listing;
}

}  // namespace

HostResult run_fs_method(FileModuleState& state, FsMethod method, const Json& args) {
  // The pickers are handled before the policy test because they work without one. With no dialog
  // they answer null, just as when the user cancels.
  if (method == FsMethod::PickOpenTextFile || method == FsMethod::PickSaveTextFile) {
    if (!state.dialog) return Json(nullptr);
    return method == FsMethod::PickOpenTextFile ? pick_open_text_file(*state.dialog, args)
                                                : pick_save_text_file(*state.dialog, args);
  }
  if (!state.policy) {
    return std::unexpected(HostError::operation_failed("host.fs", "host.fs requires a file-backed app root"));
  }
  switch (method) {
    case FsMethod::ReadTextFile:
      return read_text_file(*state.policy, args);
    case FsMethod::WriteTextFile:
      return write_text_file(*state.policy, args);
    // Only ListDir is left here, since the pickers returned above. A method added to FsMethod
    // needs its own case, or it would be run as a listing.
    default:
      return list_dir(*state.policy, args);
  }
}

}  // namespace morva::host
