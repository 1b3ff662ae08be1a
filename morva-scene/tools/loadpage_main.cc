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

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/url.h"
#include "morva-scene/database/cookie_table.h"
#include "morva-scene/loader/html_walk.h"
#include "morva-scene/loader/page_loader.h"
#include "morva-scene/loader/subresources.h"
#include "morva-scene/loader/web_fonts.h"
#include "morva-scene/paint/image_source.h"
#include "morva-web/html/parsed_html.h"

namespace {

using namespace morva::scene;
namespace base = morva::base;
namespace web = morva::web;

// A skipped script carries its reason into the text, so a reason of "x" gives "skipped (x)"; the
// other modes are fixed words.
std::string mode_name(const ScriptExecutionMode& mode) {
  switch (mode.kind) {
    case ScriptExecutionMode::Kind::ClassicBlocking: return "classic-blocking";
    case ScriptExecutionMode::Kind::ClassicAsync: return "classic-async";
    case ScriptExecutionMode::Kind::ClassicDefer: return "classic-defer";
    case ScriptExecutionMode::Kind::Module: return "module";
    case ScriptExecutionMode::Kind::ModuleAsync: return "module-async";
    case ScriptExecutionMode::Kind::Skipped: return "skipped (" + mode.reason + ")";
  }
  // The switch has no default and each listed kind returns, so this is reached only by a value
  // outside those enumerators; it keeps every path returning a string.
  return "";
}

constexpr const char* kUsage = "usage: morva-loadpage [--fonts] URL...\n";

constexpr const char* kHelp =
    "usage: morva-loadpage [--fonts] URL...\n"
    "\n"
    "Loads each page as the window does (about:blank, file:, or http(s) with redirects, cookies and the HTML\n"
    "cache) and prints, for each page, on standard output:\n"
    "  page: URL            final URL: URL         html: N bytes (or none), package: URL\n"
    "  script N: ...        each script with its mode, body size, fetch time or error\n"
    "  sheet: ...           each style sheet with its size\n"
    "  font face: ...       each web font the sheets declare\n"
    "  image: SRC -> FILE   each picture the page names and the file drawn for it\n"
    "  dropped KIND REF: REASON   every style sheet, import, script, picture or font left out, and why\n"
    "  font loaded: ...     with --fonts, each web font loaded (through the font cache in ~/.morva)\n"
    "The loader's progress lines go to standard error. The exit status is 1 when a page did not load.\n"
    "\n"
    "  --fonts   also load each page's web fonts\n";

// Loader drops, refused pictures and refused web fonts all go through here, so every "dropped"
// line has one form that can be searched for.
void print_dropped(const DroppedResource& dropped) {
  std::printf("dropped %s %s: %s\n", dropped.kind.c_str(), dropped.reference.c_str(), dropped.reason.c_str());
}

// Why a picture the page names draws nothing.
std::string image_refusal(const std::string& source, const std::optional<base::Url>& page) {
  // Network references are tested first: otherwise "//host/a.png" on a local page would be
  // reported as a missing file. The reasons are tried in order and the last one is what remains.
  if (base::is_http_url(source) || source.starts_with("//")) return "pictures are not fetched over the network yet";
  if (page && !is_local_page(*page)) return "a page from the network reads no local files";
  return "no such file inside the app's folder";
}

// The pictures of the page's <img> elements, each with the file drawn for it or the reason none is.
void print_images(const std::string& page_url, const std::string& html) {
  // Stays empty when the URL does not parse; image_refusal then passes over its test for network
  // pages.
  std::optional<base::Url> page;
  if (auto parsed = base::Url::parse(page_url)) page = std::move(*parsed);
  ImageSourceState images;
  // The page has to be set before the walk, because resolve_image_source looks each picture up
  // through this same state.
  set_image_page(images, page_url);
  const auto document = web::ParsedHtml::parse(html);
  for_each_element(document.document(), [&](const web::ParsedNode& element) {
    if (element.local_name() != "img") return;
    const auto src = element.find_attribute("src");
    // An <img> with no src, or with only blanks in it, names no picture and prints neither an
    // image nor a dropped line.
    if (!src || base::trim_ascii(*src).empty()) return;
    const std::string source(base::trim_ascii(*src));
    // Only the length is printed, as the source may hold a whole picture. It counts the trimmed
    // attribute text, prefix included and nothing decoded: "data:,abc" gives 9 bytes.
    if (source.starts_with("data:")) {
      std::printf("image: data: (%zu bytes in the page)\n", source.size());
      return;
    }
    if (const auto file = resolve_image_source(images, source)) {
      std::printf("image: %s -> %s\n", source.c_str(), file->c_str());
    } else {
      print_dropped({"image", source, image_refusal(source, page)});
    }
  });
}

void print_result(const std::string& url, const PageLoadResult& result) {
  std::printf("page: %s\n", url.c_str());
  // When the loader gives no final URL, the requested one is repeated, so the line is present for
  // each page.
  std::printf("final URL: %s\n", result.final_url.value_or(url).c_str());
  if (result.package) std::printf("package: %s\n", result.package->url.c_str());
  // A package without HTML prints no html line, since its package line already says what was
  // loaded; "none" means neither came.
  if (result.html) {
    std::printf("html: %zu bytes\n", result.html->size());
  } else if (!result.package) {
    std::printf("html: none\n");
  }
  for (const PageScript& script : result.scripts) {
    // A script without an index is printed as script 0.
    std::printf("script %u: %s mode=%s", script.script_index.value_or(0), script_label(script).c_str(),
                mode_name(script_execution_mode(script)).c_str());
    // Size, time and error are each left out when unset, so "body=0 bytes" means an empty body
    // that is present, not a missing one.
    if (script.body) std::printf(" body=%zu bytes", script.body->size());
    if (script.fetch_ms) std::printf(" fetch_ms=%llu", static_cast<unsigned long long>(*script.fetch_ms));
    if (script.error) std::printf(" error=\"%s\"", script.error->c_str());
    std::printf("\n");
  }
  for (const PageStyleSheet& sheet : result.stylesheets) {
    // The last two fields are filled or empty together: " href=" and the link, or nothing. The
    // temporary string behind c_str() lives until printf returns.
    std::printf("sheet: %s (%zu bytes)%s%s\n", sheet.source.c_str(), sheet.css.size(), sheet.href ? " href=" : "",
                sheet.href.value_or("").c_str());
  }
  for (const FontFaceRule& font : result.fonts) {
    std::printf("font face: %s weight %u %s\n", font.family.c_str(), font.weight, font.url.c_str());
  }
  // Pictures are resolved against the final URL, so after a redirect relative sources follow the
  // page that answered. Their refusals print ahead of the loader's own drops below.
  if (result.html) print_images(result.final_url.value_or(url), *result.html);
  for (const DroppedResource& dropped : result.dropped) print_dropped(dropped);
}

}  // namespace

int main(int argc, char** argv) {
  morva::base::init_logging();
  bool fonts = false;
  std::vector<std::string> urls;
  // Loading starts only after this loop, so --fonts applies to every URL wherever it stands, and
  // --help ends the run before any page is loaded.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--fonts") {
      fonts = true;
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else {
      urls.push_back(arg);
    }
  }
  // Exit status 2 is kept for a call without URLs, apart from the 1 of a page that did not load.
  if (urls.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  keep_cookies_in_page_database();
  // One client serves every page and its web fonts.
  const auto client = morva::net::page_loader_client();
  int status = 0;
  for (const std::string& url : urls) {
    const PageLoadResult result = load_page_with_retry(*client, url);
    print_result(url, result);
    // One empty result sets the exit status for the whole run; the remaining URLs are still loaded
    // and nothing resets it to 0.
    if (result.empty()) status = 1;
    if (fonts && !result.fonts.empty()) {
      // Made anew for each page, so one page's refused fonts are not printed again under the next.
      std::vector<DroppedResource> dropped;
      // The range expression runs once, before the first pass, so the list it fills through the
      // pointer is complete when it is printed after the loop.
      for (const LoadedWebFont& font :
           load_web_font_files(result.fonts, result.final_url.value_or(url), *client, &dropped)) {
        std::printf("font loaded: %s weight %u (%zu bytes)\n", font.family.c_str(), font.weight, font.data.size());
      }
      for (const DroppedResource& font : dropped) print_dropped(font);
    }
    // Standard output is usually buffered when it is not a terminal; flushing here puts this
    // page's summary out before the next page's progress lines reach standard error.
    std::fflush(stdout);
  }
  return status;
}
