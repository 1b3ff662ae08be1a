// Test support: the three.js lit cube page (three installed from its lock file on first use) and how a picture of
// it stands against the reference browser's screenshot of the same page.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "morva-base/testing/npm_packages.h"
#include "png_file.h"

namespace morva::scene::testing {

// Writes the page and the library beside each other into `folder`: the empty text, or what went wrong.
inline std::string write_three_cube_page(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  const fs::path installed = fs::path(MORVA_SCENE_BUILD_DIR) / "three-cube";
  std::string failed = base::testing::install_npm_packages(fs::path(MORVA_SOURCE_DIR) / "morva-scene/tests/three-cube",
                                                           installed, "node_modules/three/build/three.module.js");
  if (!failed.empty()) return failed;
  std::error_code error;
  for (const char* name : {"three.module.js", "three.core.js"}) {
    fs::copy_file(installed / "node_modules/three/build" / name, folder / name, fs::copy_options::overwrite_existing,
                  error);
    if (error) return std::string(name) + ": " + error.message();
  }
  fs::copy_file(fs::path(MORVA_SOURCE_DIR) / "morva-scene/tests/data/webgl/three_cube.html",
                folder / "three_cube.html", fs::copy_options::overwrite_existing, error);
  return error ? "three_cube.html: " + error.message() : "";
}

// The page's 256 × 256 canvas (at the picture's top left) beside the reference: the pixels where the reference
// shows the cube and how many of them are within a few levels of it, and the background pixels and how many of
// them keep the clear colour exactly.
struct CubeComparison {
  int cube = 0;
  int cube_close = 0;
  int background = 0;
  int background_exact = 0;
  std::string error;

  [[nodiscard]] std::string describe() const {
    std::ostringstream out;
    out << error << " cube " << cube_close << "/" << cube << " close, background " << background_exact << "/"
        << background << " exact";
    return out.str();
  }
};

inline CubeComparison compare_with_three_cube_reference(const PngImage& picture) {
  constexpr int kSize = 256;
  constexpr int kLevels = 4;
  constexpr int kClear[3] = {0x20, 0x30, 0x40};
  CubeComparison result;
  const PngImage reference = read_png(MORVA_SOURCE_DIR "/morva-scene/tests/data/webgl/three_cube_reference.png");
  if (reference.width != kSize || reference.height != kSize) result.error = "the reference cannot be read";
  if (picture.width < kSize || picture.height < kSize) result.error = "the picture is smaller than the canvas";
  if (!result.error.empty()) return result;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const std::uint8_t* want = &reference.rgba[(std::size_t(y) * kSize + x) * 4];
      const std::uint8_t* got = &picture.rgba[(std::size_t(y) * picture.width + x) * 4];
      bool is_background = true;
      bool exact = true;
      bool close = true;
      for (int c = 0; c < 3; ++c) {
        is_background = is_background && want[c] == kClear[c];
        exact = exact && got[c] == kClear[c];
        close = close && std::abs(int{got[c]} - int{want[c]}) <= kLevels;
      }
      if (is_background) {
        ++result.background;
        result.background_exact += exact ? 1 : 0;
      } else {
        ++result.cube;
        result.cube_close += close ? 1 : 0;
      }
    }
  }
  return result;
}

}  // namespace morva::scene::testing
