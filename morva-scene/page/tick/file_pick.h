// The files a page's file input was given: the accepted extensions offered to the dialog, the chosen files read
// on a worker (never on the UI thread), and their hand-over to the page as `File` objects whose bytes each arrive
// as one ArrayBuffer, after which the input shows "C:\fakepath\<first name>" and fires "input" and "change".
//
// A pick is bounded: a file over 64 MiB, or one that would take the pick past 256 MiB, is skipped with a
// warning, as is a file that cannot be read; the others still go to the page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/channel.h"

namespace morva::scene {

class PageInput;
class WebPageRuntime;

inline constexpr std::uint64_t kMaxPickedFileBytes = 64ull << 20;
inline constexpr std::uint64_t kMaxFilePickBytes = 256ull << 20;

struct PickedFile {
  std::string name;  // the path's last component; "upload" when it has none or it is not UTF-8
  std::string type;  // no media type is guessed
  std::uint64_t last_modified = 0;  // milliseconds since the Unix epoch; 0 when unknown or before it
  std::vector<std::uint8_t> bytes;
};

struct PickedFiles {
  std::vector<PickedFile> files;  // in path order
  std::vector<std::string> warnings;  // one per path left out
};

struct FilePickLimits {
  std::uint64_t per_file = kMaxPickedFileBytes;
  std::uint64_t per_pick = kMaxFilePickBytes;
};

// Reads the paths in order within the limits; each path left out is logged and noted in `warnings`.
[[nodiscard]] PickedFiles read_picked_files(const std::vector<std::filesystem::path>& paths,
                                            FilePickLimits limits = {});

// A file input's pick on its way back from the worker.
struct FilePickResult {
  std::string node_id;
  bool multiple = false;
  PickedFiles picked;
};

// Starts the worker: it reads the paths, sends one result and wakes the event loop.
void start_file_pick_read(std::string node_id, bool multiple, std::vector<std::filesystem::path> paths,
                          base::Sender<FilePickResult> results, FilePickLimits limits = {});

// The page's part: the files (all with `multiple`, else the first) become the input's `files`; when the page took
// them, its value becomes "C:\fakepath\" and the first name and "input" then "change" are queued. False when no
// file was read or the page has no such input.
bool hand_picked_files_to_page(WebPageRuntime& runtime, PageInput& input, FilePickResult result);

}  // namespace morva::scene
