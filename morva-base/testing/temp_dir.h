// Test support: a scratch folder that disappears with the test.
#pragma once

#include <filesystem>
#include <string>

namespace morva::base::testing {

// A fresh folder under the system's temporary folder, removed with everything in it when destroyed.
// Its path is canonical, so it compares equal to the paths programs report for it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // Writes a file below the folder, creating the folders on the way; returns its path.
  std::filesystem::path write(const std::string& relative, const std::string& content) const;
  // Creates a folder below the folder; returns its path.
  std::filesystem::path mkdir(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

}  // namespace morva::base::testing
