/*
 * Wraps mkdtemp and recursive removal in one object, so the folder and whatever is written below
 * it live as long as that object.
 */
#include "morva-base/testing/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace morva::base::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "morva-test-XXXXXX").string();
  // mkdtemp fills in the six X characters in place, hence the writable copy.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
  std::error_code ec;
  // With the error_code overload a failed removal does not throw from the destructor.
  fs::remove_all(path_, ec);
}

fs::path TempDir::write(const std::string& relative, const std::string& content) const {
  fs::path file = path_ / relative;
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

fs::path TempDir::mkdir(const std::string& relative) const {
  fs::path folder = path_ / relative;
  fs::create_directories(folder);
  return folder;
}

}  // namespace morva::base::testing
