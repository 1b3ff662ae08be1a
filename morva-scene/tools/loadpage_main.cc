// morva-loadpage: loads pages the way the window runner does and prints what the loader did. Progress lines go
// to standard error as the loader writes them; a summary of each page goes to standard output.
//
//   morva-loadpage [--fonts] URL...
//
// Several URLs load one after another in the same process, so the HTML and resource caches carry over;
// --fonts also loads each page's web fonts (through the disk font cache).
#include <cstdio>
#include <string>
#include <vector>

#include "morva-base/log.h"
#include "morva-scene/database/cookie_table.h"
#include "morva-scene/loader/page_loader.h"
#include "morva-scene/loader/web_fonts.h"

namespace {

using namespace morva::scene;

std::string mode_name(const ScriptExecutionMode& mode) {
  switch (mode.kind) {
    case ScriptExecutionMode::Kind::ClassicBlocking: return "classic-blocking";
    case ScriptExecutionMode::Kind::ClassicAsync: return "classic-async";
    case ScriptExecutionMode::Kind::ClassicDefer: return "classic-defer";
    case ScriptExecutionMode::Kind::Module: return "module";
    case ScriptExecutionMode::Kind::ModuleAsync: return "module-async";
    case ScriptExecutionMode::Kind::Skipped: return "skipped (" + mode.reason + ")";
  }
  return "";
}

void print_result(const std::string& url, const PageLoadResult& result) {
  std::printf("page: %s\n", url.c_str());
  std::printf("final URL: %s\n", result.final_url.value_or(url).c_str());
  if (result.package) std::printf("package: %s\n", result.package->url.c_str());
  if (result.html) {
    std::printf("html: %zu bytes\n", result.html->size());
  } else if (!result.package) {
    std::printf("html: none\n");
  }
  for (const PageScript& script : result.scripts) {
    std::printf("script %u: %s mode=%s", script.script_index.value_or(0), script_label(script).c_str(),
                mode_name(script_execution_mode(script)).c_str());
    if (script.body) std::printf(" body=%zu bytes", script.body->size());
    if (script.fetch_ms) std::printf(" fetch_ms=%llu", static_cast<unsigned long long>(*script.fetch_ms));
    if (script.error) std::printf(" error=\"%s\"", script.error->c_str());
    std::printf("\n");
  }
  for (const PageStyleSheet& sheet : result.stylesheets) {
    std::printf("sheet: %s (%zu bytes)%s%s\n", sheet.source.c_str(), sheet.css.size(), sheet.href ? " href=" : "",
                sheet.href.value_or("").c_str());
  }
  for (const FontFaceRule& font : result.fonts) {
    std::printf("font face: %s weight %u %s\n", font.family.c_str(), font.weight, font.url.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  morva::base::init_logging();
  bool fonts = false;
  std::vector<std::string> urls;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--fonts") {
      fonts = true;
    } else if (arg == "--help" || arg == "-h") {
      std::printf("usage: morva-loadpage [--fonts] URL...\n");
      return 0;
    } else {
      urls.push_back(arg);
    }
  }
  if (urls.empty()) {
    std::fprintf(stderr, "usage: morva-loadpage [--fonts] URL...\n");
    return 2;
  }
  keep_cookies_in_page_database();
  const auto client = morva::net::page_loader_client();
  int status = 0;
  for (const std::string& url : urls) {
    const PageLoadResult result = load_page_with_retry(*client, url);
    print_result(url, result);
    if (result.empty()) status = 1;
    if (fonts && !result.fonts.empty()) {
      for (const LoadedWebFont& font : load_web_font_files(result.fonts, *client)) {
        std::printf("font loaded: %s weight %u (%zu bytes)\n", font.family.c_str(), font.weight, font.data.size());
      }
    }
    std::fflush(stdout);
  }
  return status;
}
