/*
 * Opens, creates, replaces and lists files relative to folder descriptors instead of full paths. A
 * caller first gets an anchor from open_anchor, reaches folders and files below it through
 * openat2, and hands the resulting descriptors to the functions that replace, read or list.
 * Descriptors passed in as int stay the caller's to close; those returned are owned by a UniqueFd.
 * Failures come back as the errno of the call that failed.
 */
#include "platform/beneath/beneath.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Must run straight after the failed call: a cleanup such as unlinkat or close may overwrite
// errno, which is why callers save this value before cleaning up.
std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace

FdResult<UniqueFd> open_anchor(const fs::path& folder) {
  // With O_PATH, O_NOFOLLOW alone would open the link itself; O_DIRECTORY then makes that fail, as
  // a link is not a folder.
  const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_error());
  return UniqueFd(fd);
}

FdResult<UniqueFd> open_beneath(int anchor, const fs::path& relative, int flags, LinkRule rule, mode_t mode) {
  std::string name = relative.generic_string();
  // The kernel answers ENOENT to an empty name, so the anchor has to be spelled ".".
  if (name.empty()) name = ".";
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  // The kernel only takes a mode with O_CREAT or O_TMPFILE.
  if ((flags & O_CREAT) != 0) how.mode = mode;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  if (rule == LinkRule::NoLinks) how.resolve |= RESOLVE_NO_SYMLINKS;
  for (;;) {
    const long fd = ::syscall(SYS_openat2, anchor, name.c_str(), &how, sizeof how);
    if (fd >= 0) return UniqueFd(static_cast<int>(fd));
    // EAGAIN: a rename raced the walk; the kernel asks for another try.
    if (errno == EINTR || errno == EAGAIN) continue;
    return std::unexpected(last_error());
  }
}

// For "a/b" this makes a in the anchor, opens "a", makes b inside it, then opens "a/b". Each open
// starts again at the anchor, so the link rule covers the whole path so far. EEXIST is accepted
// whatever holds the name; the open that follows fails unless it leads to a folder.
FdResult<UniqueFd> make_folders_beneath(int anchor, const fs::path& relative, LinkRule rule) {
  FdResult<UniqueFd> current = open_beneath(anchor, ".", O_PATH | O_DIRECTORY, rule);
  if (!current) return current;
  fs::path walked;
  for (const fs::path& part : relative) {
    if (part.empty() || part == ".") continue;
    walked /= part;
    // One name at a time from a folder opened beneath the anchor: mkdirat never follows the name it makes.
    if (::mkdirat(current->get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
      return std::unexpected(last_error());
    }
    current = open_beneath(anchor, walked, O_PATH | O_DIRECTORY, rule);
    if (!current) return current;
  }
  return current;
}

FdResult<void> replace_file_in(int folder, const std::string& name, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  // The process id separates processes and the counter separates calls within one: "x.json" in
  // process 42 first becomes ".x.json.morva-42-1".
  const std::string temp = "." + name + ".morva-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  const int fd = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(last_error());
  UniqueFd file(fd);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(file.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::error_code error = last_error();
      ::unlinkat(folder, temp.c_str(), 0);
      return std::unexpected(error);
    }
    written += static_cast<std::size_t>(n);
  }
  // The rename comes last, so readers find either the old content or the complete new one.
  // release() gives up ownership first, otherwise the UniqueFd would close the same number again.
  if (::close(file.release()) != 0 || ::renameat(folder, temp.c_str(), folder, name.c_str()) != 0) {
    const std::error_code error = last_error();
    ::unlinkat(folder, temp.c_str(), 0);
    return std::unexpected(error);
  }
  return {};
}

FdResult<std::string> read_all(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

FdResult<std::vector<FolderEntry>> list_folder(int folder) {
  // Opening "." anew gives a descriptor that can be read even if folder was opened with O_PATH,
  // and its own listing position. After fdopendir succeeds, closedir closes it.
  const int copy = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return std::unexpected(last_error());
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    const std::error_code error = last_error();
    ::close(copy);
    return std::unexpected(error);
  }
  std::vector<FolderEntry> entries;
  for (;;) {
    // readdir returns null both at the end and on failure; only an errno that was cleared
    // beforehand tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      const int error = errno;
      ::closedir(dir);
      if (error != 0) return std::unexpected(std::error_code(error, std::system_category()));
      return entries;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    // Some file systems do not report a type while listing, so the entry itself is asked. If that
    // fails too, it is listed as a File.
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISLNK(info.st_mode) ? DT_LNK : S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
      }
    }
    const EntryKind kind = type == DT_LNK ? EntryKind::Link : type == DT_DIR ? EntryKind::Directory : EntryKind::File;
    entries.push_back({std::string(name), kind});
  }
}

}  // namespace platform
