/*
 * Refreshes the two manifest files in the folder and runs npm ci there if the marker file is
 * missing, with an exclusive file lock held from before the copy until return.
 */
#include "morva-base/testing/npm_packages.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "morva-base/testing/child_process.h"

namespace morva::base::testing {

namespace fs = std::filesystem;

std::string install_npm_packages(const fs::path& manifest_dir, const fs::path& folder, const fs::path& installed_file) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return "cannot create " + folder.string() + ": " + error.message();
  const int lock = ::open((folder / ".install.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return "cannot open the install lock";
  // Closing the descriptor releases the lock on each return below; O_CLOEXEC keeps npm's processes
  // from inheriting it.
  const struct Unlock {
    int fd;
    ~Unlock() { ::close(fd); }
  } unlock{lock};
  if (::flock(lock, LOCK_EX) != 0) return "cannot take the install lock";
  for (const char* name : {"package.json", "package-lock.json"}) {
    fs::copy_file(manifest_dir / name, folder / name, fs::copy_options::overwrite_existing, error);
    if (error) return "cannot copy " + std::string(name) + ": " + error.message();
  }
  // Tested under the lock: a process that waited finds the other's finished install and skips its
  // own.
  if (fs::is_regular_file(folder / installed_file)) return "";
  const ChildResult installed = run_child("npm", {"ci", "--no-audit", "--no-fund", "--silent"}, {}, folder);
  if (installed.exit_code != 0) return "npm ci failed: " + installed.err;
  return "";
}

}  // namespace morva::base::testing
