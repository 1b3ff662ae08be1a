/*
 * Gives tests a fontconfig setup of their own, so lookups see a chosen set of fonts instead of
 * whatever the machine has installed. The constructor links font files into one folder, writes a
 * configuration that names it, and loads the database from that configuration. The free functions
 * work without it, reading a font file directly to supply advances or raw bytes.
 */
#include "zog-text/testing/test_fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zog::text::testing {

TestFonts::TestFonts(bool with_fonts, std::vector<std::string> more) {
  const std::filesystem::path fonts = dir_.mkdir("fonts");
  if (with_fonts) {
    for (const char* file : {kLiberationSansRegular, kLiberationSansBold, kLiberationSansItalic, kDejaVuSans,
                             kDejaVuSansMono, kNotoSansDevanagari, kNotoSansDevanagariBold, kNotoSansSymbols,
                             kWenQuanYiMicroHei}) {
      more.emplace_back(file);
    }
  }
  for (const std::string& file : more) {
    // Each link takes the bare file name, so two paths ending in the same name collide and
    // create_symlink throws.
    std::filesystem::create_symlink(file, fonts / std::filesystem::path(file).filename());
  }
  // No include element brings in the system's configuration, so the linked folder is the only font
  // directory named.
  const std::string conf =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
      "  <dir>" + fonts.string() + "</dir>\n"
      "  <cachedir>" + (dir_.path() / "cache").string() + "</cachedir>\n"
      "  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>\n"
      "  <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>\n"
      "  <alias binding=\"same\"><family>Arial</family><accept><family>Liberation Sans</family></accept></alias>\n"
      // The CJK fallback family stands for the small CJK face here: the real collection is far too large to install
      // for the tests.
      "  <alias binding=\"same\"><family>Noto Sans CJK SC</family><accept><family>WenQuanYi Micro Hei</family>"
      "</accept></alias>\n"
      "</fontconfig>\n";
  const std::filesystem::path conf_path = dir_.write("fonts.conf", conf);
  config_file_ = conf_path;
  FcConfig* config = FcConfigCreate();
  FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(conf_path.c_str()), FcTrue);
  // The fonts are gathered from the directories in the parsed configuration, so parsing must come
  // first and the database after.
  FcConfigBuildFonts(config);
  database_ = FontDatabase::from_config(config);
  FcConfigDestroy(config);
}

TestFonts::~TestFonts() = default;

long hmtx_advance_sum(const std::string& path, std::u32string_view text) {
  FT_Library lib = nullptr;
  FT_Init_FreeType(&lib);
  FT_Face face = nullptr;
  long sum = 0;
  if (FT_New_Face(lib, path.c_str(), 0, &face) == 0) {
    for (const char32_t c : text) {
      FT_Fixed advance = 0;
      // Unscaled advances are whole design units, so 1139 and 1139 add up to 2278. An unmapped
      // character adds the width of glyph 0, and kerning plays no part.
      FT_Get_Advance(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_SCALE, &advance);
      sum += advance;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return sum;
}

std::vector<std::uint8_t> read_font_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators copy every byte, whitespace included; a file that cannot be opened
  // gives an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace zog::text::testing
