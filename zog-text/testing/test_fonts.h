// Test support: a fontconfig configuration of its own, in a scratch folder, over links to chosen installed fonts:
// Liberation Sans Regular, Bold and Italic, DejaVu Sans and DejaVu Sans Mono, Noto Sans Devanagari Regular and Bold,
// Noto Sans Symbols and WenQuanYi Micro Hei (CJK). fontconfig's sans-serif prefers DejaVu Sans, monospace DejaVu
// Sans Mono; Arial is a metric-compatible ("same") alias of Liberation Sans, and Noto Sans CJK SC (the CJK fallback
// family) one of WenQuanYi Micro Hei.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/testing/temp_dir.h"
#include "zog-text/fontdb/font_database.h"

namespace zog::text::testing {

inline constexpr const char* kLiberationSansRegular = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline constexpr const char* kLiberationSansBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
inline constexpr const char* kLiberationSansItalic = "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf";
inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDejaVuSansMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
inline constexpr const char* kNotoSansDevanagari = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";
inline constexpr const char* kNotoSansDevanagariBold = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Bold.ttf";
inline constexpr const char* kNotoSansSymbols = "/usr/share/fonts/truetype/noto/NotoSansSymbols-Regular.ttf";
inline constexpr const char* kWenQuanYiMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// Not in the default set; a test names them when it needs them.
inline constexpr const char* kNotoSansSymbols2 = "/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf";
inline constexpr const char* kNotoColorEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

class TestFonts {
 public:
  // With `with_fonts` false the configuration has no fonts at all; `more` adds font files to the set.
  explicit TestFonts(bool with_fonts = true, std::vector<std::string> more = {});
  ~TestFonts();
  TestFonts(const TestFonts&) = delete;
  TestFonts& operator=(const TestFonts&) = delete;

  [[nodiscard]] std::shared_ptr<const FontDatabase> database() const { return database_; }
  // The configuration file, for a child process to read through FONTCONFIG_FILE.
  [[nodiscard]] const std::filesystem::path& config_file() const { return config_file_; }

 private:
  morva::base::testing::TempDir dir_;
  std::shared_ptr<const FontDatabase> database_;
  std::filesystem::path config_file_;
};

// The sum of the characters' hmtx advances in font units, read with FreeType (FT_Get_Advance, unscaled).
[[nodiscard]] long hmtx_advance_sum(const std::string& path, std::u32string_view text);

// The whole file's bytes.
[[nodiscard]] std::vector<std::uint8_t> read_font_file(const std::string& path);

}  // namespace zog::text::testing
