// The bundle unpacker. Input: a tar stream (compressed here, so the fuzzer explores the archive rather than the
// Brotli format), unpacked into a fresh staging folder. What must hold: nothing appears outside the staging
// folder, and what appears inside is only folders and regular files.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-base/testing/tar_builder.h"
#include "zuno-shell/package/remote_morva/bundle.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "morva-bundle-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) morva::fuzz::fail("mkdtemp failed");
    return fs::path(pattern);
  }();
  const fs::path staging = root / "staging";
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(staging);

  const std::string bundle = morva::base::testing::brotli_compress(morva::fuzz::as_text(data, size));
  (void)zuno::shell::unpack_package_bundle(bundle, staging);

  for (const auto& item : fs::directory_iterator(root)) {
    morva::fuzz::check(item.path() == staging, "only the staging folder is written", item.path().string());
  }
  for (const auto& item : fs::recursive_directory_iterator(staging)) {
    const auto status = fs::symlink_status(item.path());
    morva::fuzz::check(fs::is_regular_file(status) || fs::is_directory(status), "only files and folders",
                       item.path().string());
  }
  fs::remove_all(root, ec);
  return 0;
}
