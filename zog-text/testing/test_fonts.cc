#include "zog-text/testing/test_fonts.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zog::text::testing {

TestFonts::TestFonts(bool with_fonts) {
  const std::filesystem::path fonts = dir_.mkdir("fonts");
  if (with_fonts) {
    for (const char* file : {kLiberationSansRegular, kLiberationSansBold, kLiberationSansItalic, kDejaVuSans,
                             kDejaVuSansMono, kNotoSansDevanagari, kNotoSansSymbols}) {
      std::filesystem::create_symlink(file, fonts / std::filesystem::path(file).filename());
    }
  }
  const std::string conf =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
      "  <dir>" + fonts.string() + "</dir>\n"
      "  <cachedir>" + (dir_.path() / "cache").string() + "</cachedir>\n"
      "  <alias><family>sans-serif</family><prefer><family>Liberation Sans</family></prefer></alias>\n"
      "  <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>\n"
      "  <alias binding=\"same\"><family>Arial</family><accept><family>Liberation Sans</family></accept></alias>\n"
      "</fontconfig>\n";
  const std::filesystem::path conf_path = dir_.write("fonts.conf", conf);
  FcConfig* config = FcConfigCreate();
  FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(conf_path.c_str()), FcTrue);
  FcConfigBuildFonts(config);
  database_ = FontDatabase::from_config(config);
  FcConfigDestroy(config);
}

TestFonts::~TestFonts() = default;

std::vector<std::uint8_t> read_font_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace zog::text::testing
