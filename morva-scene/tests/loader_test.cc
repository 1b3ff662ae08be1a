// The page loader's pure parts: script policy and integrity, url() rewriting, font-face choice, script modes, app
// asset URLs and local reads, font decoding and registration with the text provider, and the settings read from
// the environment.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <woff2/encode.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "integrity_token.h"
#include "morva-base/env.h"
#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/text.h"
#include "morva-net/http_client.h"
#include "morva-scene/loader/app_assets.h"
#include "morva-scene/loader/asset_urls.h"
#include "morva-scene/loader/diagnostic_outputs.h"
#include "morva-scene/loader/font_faces.h"
#include "morva-scene/loader/page_scripts.h"
#include "morva-scene/loader/page_stylesheets.h"
#include "morva-scene/loader/script_policy.h"
#include "morva-scene/loader/subresources.h"
#include "morva-scene/loader/web_font_registration.h"
#include "morva-scene/loader/web_fonts.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/testing/test_fonts.h"

namespace morva::scene {
namespace {

namespace fs = std::filesystem;
using base::testing::ScopedEnv;
using base::testing::TempDir;

// The loader's caches live in the home folder: a folder of the test's own.
class PrivateHome : public ::testing::Environment {
 public:
  // GoogleTest runs this before the first test, so code that looks up HOME during a test finds the
  // temporary folder. The final 1 replaces a HOME that is already set.
  void SetUp() override { setenv("HOME", home_.path().c_str(), 1); }

 private:
  // Held as a member because GoogleTest keeps the environment object until the tests are over; a
  // local in SetUp would be gone before the first test.
  TempDir home_;
};
// The initializer registers the environment before main starts the tests. GoogleTest takes
// ownership of the object, so nothing here may delete it, and the pointer itself is not read
// again.
[[maybe_unused]] const auto* const kPrivateHome = ::testing::AddGlobalTestEnvironment(new PrivateHome);

// The name and the digest must stand for the same hash, because the name becomes the label of the
// token while md does the hashing.
std::string digest_token(const char* algorithm, const EVP_MD* md, std::string_view bytes) {
  return testing::integrity_token(md, algorithm, bytes);
}

// Writes one meta element per policy, in the given order; an empty list gives a page without a
// policy. The text goes unescaped into a double-quoted attribute, so a policy may hold the single
// quotes of CSP keywords but no double quote.
std::string page_with_csp(const std::vector<std::string>& policies) {
  std::string html = "<!doctype html><html><head>";
  for (const std::string& policy : policies) {
    html += "<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\">";
  }
  return html + "</head><body></body></html>";
}

TEST(ScriptPolicy, EveryDeclaredPolicyMustAllowTheScript) {
  struct Case {
    std::vector<std::string> policies;
    std::optional<std::string> script_url;  // none: an inline script
    std::optional<std::string> nonce;
    // None means the script may run; otherwise the exact reason for blocking it.
    std::optional<std::string> verdict;
  };
  // This is the origin that 'self' is compared with. Its port is the https default, so a script
  // URL with :443 matches and one with :8443 does not.
  const std::string page = "https://app.example/index.html";
  // An absent policy, or one with only style-src, leaves scripts alone. Where both are given,
  // script-src replaces default-src: "default-src 'none'; script-src https:" lets an https file
  // load, yet blocks inline code, since a scheme source says nothing about inline scripts. Nonces
  // are compared with case, so 'nonce-Abc' refuses "abc".
  const std::vector<Case> cases = {
      {{}, std::nullopt, std::nullopt, std::nullopt},
      {{"style-src 'none'"}, std::nullopt, std::nullopt, std::nullopt},
      {{"default-src 'none'; script-src https:"}, std::nullopt, std::nullopt, "blocked by CSP script-src inline policy"},
      {{"default-src 'none'; script-src https:"}, "https://cdn.example/a.js", std::nullopt, std::nullopt},
      {{"script-src 'none' 'unsafe-inline'"}, std::nullopt, std::nullopt, "blocked by CSP script-src 'none'"},
      {{"script-src *"}, std::nullopt, std::nullopt, "blocked by CSP script-src inline policy"},
      {{"script-src *"}, "https://cdn.example/a.js", std::nullopt, std::nullopt},
      {{"script-src 'nonce-Abc'"}, std::nullopt, "Abc", std::nullopt},
      {{"script-src 'nonce-Abc'"}, std::nullopt, "abc", "blocked by CSP script-src inline policy"},
      {{"script-src cdn.example"}, "https://cdn.example/a.js", std::nullopt,
       "blocked by CSP script-src for 'https://cdn.example/a.js'"},
      {{"script-src https://cdn.example/lib/"}, "https://cdn.example/a.js", std::nullopt, std::nullopt},
      // A second, laxer policy never widens the first.
      {{"script-src 'self'", "script-src *"}, "https://cdn.example/a.js", std::nullopt,
       "blocked by CSP script-src for 'https://cdn.example/a.js'"},
      {{"script-src 'self'", "script-src 'unsafe-inline'"}, std::nullopt, std::nullopt,
       "blocked by CSP script-src inline policy"},
      // 'unsafe-inline' counts for nothing beside a nonce or a hash source.
      {{"script-src 'unsafe-inline' 'nonce-n1'"}, std::nullopt, std::nullopt, "blocked by CSP script-src inline policy"},
      {{"script-src 'unsafe-inline' 'sha256-AAAA'"}, std::nullopt, std::nullopt,
       "blocked by CSP script-src inline policy"},
      {{"script-src 'unsafe-inline'"}, std::nullopt, std::nullopt, std::nullopt},
      {{"script-src 'none'"}, "https://app.example/a.js", "n1", "blocked by CSP script-src 'none'"},
      {{"script-src 'unsafe-inline'"}, "https://app.example/a.js", std::nullopt,
       "blocked by CSP script-src for 'https://app.example/a.js'"},
      {{"script-src 'nonce-n1'"}, "data:text/javascript,1", "n1", std::nullopt},
      {{"script-src 'self'"}, "https://app.example:8443/a.js", std::nullopt,
       "blocked by CSP script-src for 'https://app.example:8443/a.js'"},
      {{"script-src 'self'"}, "https://app.example:443/lib/a.js", std::nullopt, std::nullopt},
      {{"script-src https://cdn.example"}, "https://cdn.example/deep/path/a.js", std::nullopt, std::nullopt},
      // "*" covers network schemes only, never URLs a page can make up itself.
      {{"script-src *"}, "data:text/javascript,1", std::nullopt,
       "blocked by CSP script-src for 'data:text/javascript,1'"},
      {{"script-src *"}, "blob:https://app.example/5c1e", std::nullopt,
       "blocked by CSP script-src for 'blob:https://app.example/5c1e'"},
      {{"script-src *"}, "filesystem:https://app.example/temporary/a.js", std::nullopt,
       "blocked by CSP script-src for 'filesystem:https://app.example/temporary/a.js'"},
      {{"script-src * data:"}, "data:text/javascript,1", std::nullopt, std::nullopt},
      {{"script-src *"}, "http://other.example/a.js", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& p : c.policies) label += "[" + p + "]";
    const ScriptSrcPolicy policy = meta_csp_script_policy(page_with_csp(c.policies));
    // Inline scripts have a verdict function of their own, without URLs: there is no address to
    // match, so only keywords and the nonce can let them through.
    const auto verdict = c.script_url ? csp_script_verdict(policy, page, *c.script_url, c.nonce)
                                      : csp_inline_script_verdict(policy, c.nonce);
    EXPECT_EQ(verdict, c.verdict) << label << " " << c.script_url.value_or("<inline>");
  }
}

// Script and page share the folder and the scheme, and the verdict is still a block: a file: page
// has no host for 'self' to stand for.
TEST(ScriptPolicy, SelfOnAFilePageBlocksEveryExternalScript) {
  const ScriptSrcPolicy policy = meta_csp_script_policy(page_with_csp({"script-src 'self'"}));
  EXPECT_EQ(csp_script_verdict(policy, "file:///app/index.html", "file:///app/a.js", std::nullopt),
            "blocked by CSP script-src for 'file:///app/a.js'");
}

// For a file: page the star takes in file: scripts as well, though file: is not a network scheme.
// It stretches no further: the same page still may not load a data: script.
TEST(ScriptPolicy, StarCoversThePagesOwnScheme) {
  const ScriptSrcPolicy policy = meta_csp_script_policy(page_with_csp({"script-src *"}));
  EXPECT_EQ(csp_script_verdict(policy, "file:///app/index.html", "file:///app/a.js", std::nullopt), std::nullopt);
  EXPECT_EQ(csp_script_verdict(policy, "file:///app/index.html", "data:text/javascript,1", std::nullopt),
            "blocked by CSP script-src for 'data:text/javascript,1'");
}

TEST(SubresourceIntegrity, AnyOneSupportedTokenMatching) {
  const std::string body = "console.log('hi');";
  const std::string good256 = digest_token("sha256", EVP_sha256(), body);
  // A well-formed token of a supported algorithm, made from other text, so it can fail only when
  // the digests are compared.
  const std::string bad512 = digest_token("sha512", EVP_sha512(), "other");
  EXPECT_TRUE(verify_subresource_integrity(bad512 + " " + good256, body));
  EXPECT_EQ(verify_subresource_integrity(bad512, body).error().message(), "integrity hash mismatch");
  EXPECT_EQ(verify_subresource_integrity("md5-AAAA sha1-AAAA", body).error().message(), "integrity hash mismatch");
  // An attribute of nothing but blanks is refused too, with a message that keeps it apart from a
  // wrong hash.
  EXPECT_EQ(verify_subresource_integrity("  \t ", body).error().message(), "integrity attribute was empty");
  // Options after the hash never match.
  EXPECT_FALSE(verify_subresource_integrity(good256 + "?opt", body));
}

TEST(SubresourceIntegrity, Base64MustBeCanonical) {
  EXPECT_EQ(decode_base64_strict("aGk="), "hi");
  EXPECT_EQ(decode_base64_strict(""), "");
  // "hi" is 16 bits and fills two characters and four bits of a third, leaving two bits that must
  // be zero. In "aGk=" the k is 36, binary 100100; l is 37, binary 100101, so its last bit belongs
  // to no byte.
  EXPECT_FALSE(decode_base64_strict("aGl="));  // leftover bits set
  // Padding is required: three characters are not a whole group of four.
  EXPECT_FALSE(decode_base64_strict("aGk"));
  EXPECT_FALSE(decode_base64_strict("a=Gk"));
  // The dash belongs to the URL-safe alphabet, which is not accepted here.
  EXPECT_FALSE(decode_base64_strict("aG-="));
}

TEST(CssImports, UrlReferencesBecomeAbsolute) {
  // References resolve against the folder of the sheet, /css/sub/, and not the site root:
  // img/a.png lands in /css/sub/img/ and ../b.png in /css/.
  const auto base = base::Url::parse("https://site.example/css/sub/a.css");
  ASSERT_TRUE(base);
  struct Case {
    std::string in, out;
  };
  // Only the address inside the parentheses changes; quotes, blanks and the letter case of the
  // function name stay as written. Text that merely looks like a reference must come back
  // untouched: inside a comment or a string, as the tail of a longer name such as myurl, or
  // without its closing parenthesis. Fragments and data:, blob: and about: addresses have nothing
  // to resolve and stay as well.
  const std::vector<Case> cases = {
      {"a{background:url(img/a.png)}", "a{background:url(https://site.example/css/sub/img/a.png)}"},
      {"a{background:url( 'img/a.png' )}", "a{background:url( 'https://site.example/css/sub/img/a.png' )}"},
      {"a{b:URL(\"../b.png\")}", "a{b:URL(\"https://site.example/css/b.png\")}"},
      {"a{b:url(data:image/png;base64,AA)}", "a{b:url(data:image/png;base64,AA)}"},
      {"a{b:url(#frag) url(blob:x) url(about:blank)}", "a{b:url(#frag) url(blob:x) url(about:blank)}"},
      {"/* url(img/a.png) */", "/* url(img/a.png) */"},
      {"a{content:\"url(img/a.png)\"}", "a{content:\"url(img/a.png)\"}"},
      {"a{b:myurl(img/a.png)}", "a{b:myurl(img/a.png)}"},
      {"a{b:url(img/a.png", "a{b:url(img/a.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(rewrite_css_urls(c.in, *base), c.out) << c.in;
}

TEST(FontFaces, OneSourcePerFamilyWeightAndStyle) {
  // The first sheet has an address of its own to resolve against. The inline one has none, so its
  // references fall back to the page's address.
  const std::vector<PageStyleSheet> sheets = {
      {"@font-face{font-family:A;src:url(a.woff) format('woff'),url(a.woff2) format('woff2')}"
       "@font-face{font-family:Local;src:local(Foo)}"
       "@font-face{font-family:B;src:url(cyr.woff2);unicode-range:U+0400-04FF}"
       "@font-face{font-family:b;src:url(all.woff2)}"
       "@font-face{font-family:B;src:url(latin.woff2);unicode-range:U+0000-00FF}"
       "@font-face{font-family:R;src:url(r.ttf);font-weight:100 900;font-style:italic;font-display:swap}",
       "https://site.example/css/main.css", "css/main.css"},
      {"@font-face{font-family:I;src:url(i.ttf)}", "inline", std::nullopt},
  };
  const auto rules = parse_font_faces(sheets, "https://site.example/page/index.html");
  // Seven rules go in and four come out. Local has no url() source and is dropped, and the three
  // rules for B and b count as one family because case is ignored. That leaves A, b, R and I, in
  // that order.
  ASSERT_EQ(rules.size(), 4u);
  // The woff2 source is chosen although the woff one is listed first.
  EXPECT_EQ(rules[0].url, "https://site.example/css/a.woff2");
  EXPECT_EQ(rules[1].family, "b");  // the rule without a unicode-range wins, in the place B first took
  EXPECT_EQ(rules[1].url, "https://site.example/css/all.woff2");
  // The range "100 900" is split: weight takes its lower end and weight_max its upper end.
  EXPECT_EQ(rules[2].weight, 100);
  EXPECT_EQ(rules[2].weight_max, 900);
  EXPECT_EQ(rules[2].style, FontStyle::Italic);
  EXPECT_EQ(rules[2].display, FontDisplay::Swap);
  EXPECT_EQ(rules[3].url, "https://site.example/page/i.ttf");
  // A page address that cannot be parsed gives no rules at all, not even for the first sheet,
  // whose own address is fine.
  EXPECT_TRUE(parse_font_faces(sheets, "not a url").empty());
}

TEST(PageScripts, ExecutionModes) {
  using Kind = ScriptExecutionMode::Kind;
  // Builds a script with just the attributes that decide its mode. For src only presence matters
  // in these cases, so one fixed address does.
  auto mode = [](std::optional<std::string> type, bool src, bool async, bool defer, bool nomodule) {
    PageScript s;
    s.type_attr = std::move(type);
    if (src) s.src = "https://a.example/a.js";
    s.async_attr = async;
    s.defer_attr = defer;
    s.nomodule_attr = nomodule;
    return script_execution_mode(s);
  };
  // The nomodule attribute counts only for classic scripts; a module carrying it still runs as a
  // module.
  EXPECT_EQ(mode("module", true, false, false, true).kind, Kind::Module);
  EXPECT_EQ(mode("module", true, true, false, false).kind, Kind::ModuleAsync);
  // A parameter after the type is enough to make it no longer a classic script, and the mode then
  // carries the reason for skipping it.
  EXPECT_EQ(mode("text/javascript; charset=utf-8", true, false, false, false).reason,
            "non-classic script types are not implemented yet");
  EXPECT_EQ(mode(std::nullopt, true, false, false, true).reason,
            "nomodule classic scripts are skipped when module support exists");
  EXPECT_EQ(mode(std::nullopt, false, true, false, false).kind, Kind::ClassicAsync);
  // Defer takes effect only together with src. The same attribute on an inline script leaves it
  // blocking, as the pair of checks here shows.
  EXPECT_EQ(mode(std::nullopt, false, false, true, false).kind, Kind::ClassicBlocking);
  EXPECT_EQ(mode(std::nullopt, true, false, true, false).kind, Kind::ClassicDefer);
  // The attribute value is trimmed and compared without regard to case.
  EXPECT_EQ(cross_origin_mode(" AnonYmous "), CrossOriginMode::Anonymous);
  EXPECT_EQ(cross_origin_mode(""), CrossOriginMode::Default);
}

TEST(PageScripts, InlineScriptsInDocumentOrderAroundAnImportMap) {
  // Four script elements, numbered from 0: a classic one, the import map, one with only blanks,
  // and a module whose type needs trimming and lower-casing.
  const std::string html =
      "<script>a()</script><script type=importmap>{}</script><script>  </script>"
      "<script TYPE=' MODULE '>b()</script>";
  // None of the elements has a src, so the client is handed over only because the call asks for
  // one.
  const auto scripts =
      load_page_scripts(*net::page_loader_client(), "https://a.example/", web::ParsedHtml::parse(html).document());
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0].script_index, 0u);
  EXPECT_EQ(scripts[0].body, "a()");
  // The index counts script elements in the document, including those left out of the result. The
  // module is the second entry returned but the fourth element, hence 3 and not 1.
  EXPECT_EQ(scripts[1].script_index, 3u);
  EXPECT_EQ(scripts[1].type_attr, "module");
}

TEST(AppAssets, ZunoAssetPathsStayInsideTheApp) {
  // The second string is either the decoded path or the start of the expected error message.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"zuno-asset://app/img/a.png", "img/a.png"},
      {"zuno-asset://app//img/./a.png", "img/a.png"},
      // The URL parser itself removes dot segments, "%2e%2e" included, so such a URL stays inside the app.
      {"zuno-asset://app/%2e%2e/x", "x"},
      {"zuno-asset://app/%2e%2e%2fx", "ZUNO asset path escapes app root: ../x"},
      {"zuno-asset://app/a%5C..%5Cb", "ZUNO asset path escapes app root: a\\..\\b"},
      {"zuno-asset://app/C%3A/x", "ZUNO asset path escapes app root: C:/x"},
      {"zuno-asset://app/a%00b", "ZUNO asset path contains NUL: a"},
      {"zuno-asset://app/", "ZUNO asset path must not be empty"},
  };
  for (const auto& [input, expected] : cases) {
    const auto url = base::Url::parse(input);
    ASSERT_TRUE(url) << input;
    // Decoding comes after URL parsing, so an escaped separator is still hidden when the parser
    // removes dot segments. "%2e%2e%2fx" is one ordinary segment to the parser and becomes "../x"
    // only here, which is why the decoder has to check for escapes itself. The backslash and drive
    // letter cases depend on the same check.
    const auto path = decode_zuno_asset_path(*url);
    const std::string got = path ? *path : path.error().message();
    // Compares only as many characters as the table lists, because a message may run on past them.
    // The NUL case needs this: a string literal in the table cannot show what follows the zero
    // byte.
    EXPECT_EQ(got.substr(0, expected.size()), expected) << input;
  }
  // Paths given as text are normalised by the same rules.
  for (const char* escaping : {"a/./../b", "a\\..\\b", "../x"}) {
    // A result of 0 from rfind with position 0 means "starts with". Text paths are stricter than
    // URLs: "a/./../b" would come down to "b" inside the app, and is refused all the same because
    // it contains a parent step.
    EXPECT_EQ(zuno_asset_base_url(escaping).error().message().rfind("ZUNO asset path escapes app root: ", 0), 0u)
        << escaping;
  }
  // A leading slash means the app root, not the root of the file system.
  EXPECT_EQ(zuno_asset_base_url("/a/b.png"), "zuno-asset://app/a/b.png");
  // The slashes at the joint are merged into one, and the query and fragment are cut off, since
  // the result is a path and not a URL.
  EXPECT_EQ(resolve_media_asset_reference("apps/one/", "/media/v.mp4?x#y"), "apps/one/media/v.mp4");
  // References with a host or a scheme in any letter case, bare fragments and blank text do not
  // name a file of the app.
  for (const char* bad : {"//cdn/x", "#top", "  ", "DATA:x", "https://x/y"}) {
    EXPECT_EQ(resolve_media_asset_reference("app", bad).error().message().rfind("unsupported ZUNO media asset reference", 0),
              0u)
        << bad;
  }
}

TEST(AppAssets, FileAssetsAreCappedAndContained) {
  const TempDir dir;
  const fs::path root = dir.mkdir("app");
  const fs::path exact = root / "exact.bin";
  const fs::path over = root / "over.bin";
  // Growing an empty file sets its size without writing the content out. The two files sit on
  // either side of the limit: exactly kMaxAssetBytes must load, one byte more must not.
  fs::resize_file(dir.write("app/exact.bin", ""), kMaxAssetBytes);
  fs::resize_file(dir.write("app/over.bin", ""), kMaxAssetBytes + 1);
  const fs::path outside = dir.write("secret.txt", "secret");
  // The link itself lies inside the root, so a check of the path as written would let it pass; the
  // target has to be looked at.
  fs::create_symlink(outside, root / "escape.txt");
  fs::create_symlink(exact, root / "inner-link.bin");
  ApplicationAssetConfig config;
  config.file_root = root;
  auto load = [&](const fs::path& path) {
    return resolve_application_asset(config, *base::Url::from_file_path(path.string()));
  };
  const auto loaded = load(exact);
  // There are two layers to look through: the outer one reports an error, the inner one is empty
  // when the URL is not for the application's assets.
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ((*loaded)->bytes.size(), kMaxAssetBytes);
  EXPECT_EQ((*loaded)->media_type, "application/octet-stream");
  EXPECT_EQ(load(over).error().message(), "asset type/size denied");
  EXPECT_EQ(load(root / "escape.txt").error().message(), "file asset escaped application root");
  // A link to a good file within the root is refused as well, but with the type and size message,
  // as its target has not left the root.
  EXPECT_EQ(load(root / "inner-link.bin").error().message(), "asset type/size denied");
  EXPECT_EQ(load(outside).error().message(), "file asset escaped application root");
  const auto other = resolve_application_asset(config, *base::Url::parse("https://a.example/x.png"));
  ASSERT_TRUE(other);
  // An https URL is no failure here: the call succeeds without an asset, which differs from a
  // denial.
  EXPECT_FALSE(other->has_value());
}

TEST(AppAssets, FileRootsListEachFolderOnce) {
  const TempDir dir;
  const fs::path app = dir.mkdir("app");
  const fs::path data = dir.mkdir("data");
  dir.write("plain.txt", "x");
  // The app folder is listed again among the extra folders, and after data, to show that it comes
  // first in the result and appears once. A folder that does not exist yet is kept, while a plain
  // file is dropped without an error.
  const auto roots = check_app_file_root(app, {data, app, dir.path() / "data/later/deeper", dir.path() / "plain.txt"});
  ASSERT_TRUE(roots) << roots.error().message();
  EXPECT_EQ(roots->app_root, app);
  const std::vector<fs::path> expected = {app, data, data / "later" / "deeper"};
  EXPECT_EQ(roots->roots, expected);
  EXPECT_TRUE(roots->grants->get().empty());
  // The app root is held to more than the extra folders: a plain file in its place is an error,
  // and so is a missing path.
  EXPECT_EQ(check_app_file_root(dir.path() / "plain.txt", {}).error().message(),
            "app file root is not a directory: " + (dir.path() / "plain.txt").string());
  EXPECT_EQ(check_app_file_root(dir.path() / "missing", {}).error().message().rfind("fs.root: ", 0), 0u);
}

TEST(LocalReads, NetworkPagesNeverReadLocalFiles) {
  const TempDir dir;
  const fs::path sheet = dir.write("app/a.css", "a{}");
  dir.write("secret.css", "b{}");
  const auto network_page = *base::Url::parse("https://evil.example/");
  const auto file_page = *base::Url::from_file_path((dir.path() / "app/index.html").string());
  const auto local = *base::Url::from_file_path(sheet.string());
  // A network page gets neither spelling of the local file, the file: URL or the zuno-asset: one,
  // even though the file exists.
  EXPECT_FALSE(zuno_asset_file_path(network_page, local));
  EXPECT_FALSE(zuno_asset_file_path(network_page, *base::Url::parse("zuno-asset://app/a.css")));
  const auto read = zuno_asset_file_path(file_page, local);
  ASSERT_TRUE(read);
  // The string alternative holds the content of the file, not its path.
  EXPECT_EQ(std::get<std::string>(*read), "a{}");
  // A file page reads inside its own folder only.
  EXPECT_FALSE(zuno_asset_file_path(file_page, *base::Url::from_file_path((dir.path() / "secret.css").string())));
  EXPECT_FALSE(zuno_asset_file_path(file_page, *base::Url::parse("file:///etc/passwd")));
  // An address that is not local gives a successful result marked NotLocal, so a caller can tell
  // it from a refused read.
  EXPECT_TRUE(std::holds_alternative<NotLocal>(*zuno_asset_file_path(file_page, network_page)));
}

TEST(LocalReads, RootRelativeReferencesOfFilePages) {
  const TempDir dir;
  dir.write("site/index.html", "");
  dir.write("site/style.css", "");
  dir.write("site/_astro/x.js", "");
  dir.write("site/a/b/index.html", "");
  // The page sits two folders below site, where style.css is, so a leading slash has to be
  // answered from a folder above the page's own.
  const auto page = *base::Url::from_file_path((dir.path() / "site/a/b/index.html").string());
  // Clears any value inherited from the shell, which would otherwise name the app root for the
  // checks that follow.
  const ScopedEnv env{{"MORVA_ZUNO_APP_PATH", std::nullopt}};
  EXPECT_EQ(resolve_app_root_url(page, "/style.css")->href(),
            base::Url::from_file_path((dir.path() / "site/style.css").string())->href());
  // The page's own folder has an index.html too, and the one at the top of the site must win.
  EXPECT_EQ(resolve_app_root_url(page, "/")->href(),
            base::Url::from_file_path((dir.path() / "site/index.html").string())->href());
  // With no such file found, the reference resolves as in any file: URL, from the root of the file
  // system.
  EXPECT_EQ(resolve_app_root_url(page, "/missing.css")->href(), "file:///missing.css");
  // Without a leading slash the reference is relative to the page's folder, and the file need not
  // exist: there is no style.css in a/b.
  EXPECT_EQ(resolve_app_root_url(page, "style.css")->href(),
            base::Url::from_file_path((dir.path() / "site/a/b/style.css").string())->href());
  // The variable names the index file and its folder becomes the root. The root is then known, so
  // new.css resolves there although no such file exists. The inner scope ends first, which puts
  // the settings back in reverse order.
  const ScopedEnv app{{"MORVA_ZUNO_APP_PATH", (dir.path() / "site/index.html").string()}};
  EXPECT_EQ(resolve_app_root_url(page, "/new.css")->href(),
            base::Url::from_file_path((dir.path() / "site/new.css").string())->href());
}

// A WOFF 1.0 file of the given tables, each stored compressed when that is smaller.
std::string make_woff1(const std::vector<std::pair<std::string, std::string>>& tables) {
  std::string directory;
  std::string data;
  // Offsets in the directory count from the start of the file, so the 44-byte header and the 20
  // bytes per table come first. With one table the data starts at 64.
  const std::size_t data_start = 44 + 20 * tables.size();
  // Font files store numbers with the highest byte first, whatever the machine does.
  auto u32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  for (const auto& [tag, table] : tables) {
    // Goes in as the room available, the worst case for zlib, and comes back from compress as the
    // length really used; the buffer is then cut to it.
    uLongf size = compressBound(table.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(table.data()), table.size());
    packed.resize(size);
    // Compressed data must be strictly smaller, because equal lengths in a WOFF record mean that
    // the table is stored as it is. Three bytes such as "xyz" grow under zlib and stay raw.
    const std::string& stored = packed.size() < table.size() ? packed : table;
    // A record is tag, offset, stored length, original length and checksum. The tag must have
    // exactly four characters or later records shift. The offset has to be taken before the data
    // is appended; the padding added afterwards is not part of the stored length.
    directory += tag + u32(static_cast<std::uint32_t>(data_start + data.size())) +
                 u32(static_cast<std::uint32_t>(stored.size())) + u32(static_cast<std::uint32_t>(table.size())) + u32(0);
    data += stored;
    while (data.size() % 4) data.push_back('\0');
  }
  // The total length and the checksums are left at zero, so these files only serve a decoder that
  // does not compare them.
  std::string header = "wOFF" + u32(0x00010000) + u32(0);
  header += std::string{static_cast<char>(tables.size() >> 8), static_cast<char>(tables.size())};
  // Fills the remaining header fields with zeros up to the 44 bytes that data_start counts on.
  header.resize(44, '\0');
  return header + directory + data;
}

TEST(WebFonts, Woff1RebuildsTheOffsetTable) {
  struct Case {
    std::size_t tables;
    std::uint16_t search_range, entry_selector, range_shift;
  };
  // The search range is 16 times the largest power of two that fits the table count, the selector
  // is that power's exponent, and the shift is what remains. For five tables: 4 * 16 = 64,
  // exponent 2, and 5 * 16 - 64 = 16. One and four are powers of two themselves, so nothing
  // remains.
  for (const Case c : {Case{1, 16, 0, 0}, Case{4, 64, 2, 0}, Case{5, 64, 2, 16}}) {
    std::vector<std::pair<std::string, std::string>> tables;
    for (std::size_t i = 0; i < c.tables; ++i) {
      // Even tables are too short to shrink and odd ones are 300 equal bytes that do, so both the
      // raw and the compressed path are run. The tags ascend, so a directory sorted by tag keeps
      // the order of the input.
      tables.emplace_back("tb" + std::to_string(i) + " ", i % 2 ? std::string(300, char('a' + i)) : "xyz");
      tables.back().first.resize(4);
    }
    const auto font = woff1_to_sfnt(make_woff1(tables));
    ASSERT_TRUE(font) << font.error().message();
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(((*font)[at] << 8) | (*font)[at + 1]); };
    EXPECT_EQ(u16(4), c.tables);
    EXPECT_EQ(u16(6), c.search_range);
    EXPECT_EQ(u16(8), c.entry_selector);
    EXPECT_EQ(u16(10), c.range_shift);
    // Each table's data comes back whole at the offset its record names.
    for (std::size_t i = 0; i < c.tables; ++i) {
      // The offset table takes 12 bytes and each record 16, with the offset at byte 8 and the
      // length at byte 12. Record 1 therefore starts at 28.
      const std::size_t record = 12 + 16 * i;
      const std::uint32_t offset = (u16(record + 8) << 16) | u16(record + 10);
      const std::uint32_t length = (u16(record + 12) << 16) | u16(record + 14);
      EXPECT_EQ(std::string(font->begin() + offset, font->begin() + offset + length), tables[i].second);
    }
  }
}

TEST(WebFonts, Woff1DeclaredLengthsAreCheckedBeforeInflating) {
  std::string woff = make_woff1({{"abcd", std::string(1000, 'a')}});
  // Uncompressed length far beyond the cap, with the compressed data as it was.
  std::string huge = woff;
  // The original length is the fourth field of the record, 12 bytes in. Changing its top byte
  // turns 1000 into 0x7f0003e8, about 2 GB, which must be refused from the number alone, before
  // memory is set aside for it.
  huge[44 + 12] = static_cast<char>(0x7f);
  EXPECT_EQ(woff1_to_sfnt(huge).error().message(), "WOFF1 font larger than 32 MiB");
  std::string outside = woff;
  outside[44 + 4] = static_cast<char>(0x10);  // offset far past the end
  EXPECT_EQ(woff1_to_sfnt(outside).error().message(), "WOFF1 table data lies outside the file");
  // Fifty bytes hold the whole header but only six of the 20 bytes of the first record.
  EXPECT_EQ(woff1_to_sfnt(woff.substr(0, 50)).error().message(), "WOFF1 table directory truncated");
  EXPECT_EQ(woff1_to_sfnt("wOFF").error().message(), "WOFF1 data too short");
  EXPECT_EQ(decode_web_font("<html>").error().message(), "unknown font format");
  // The first four bytes are right, so this passes the format check and fails in the decompressor,
  // unlike the HTML text above.
  EXPECT_EQ(decode_web_font("wOF2garbage").error().message(), "WOFF2 decompression failed");
}

TEST(WebFonts, DecodedWoff2RegistersWithTheTextProvider) {
  const morva::base::testing::ShownProgress shown{"web-fonts"};
  const auto ttf = zog::text::testing::read_font_file(zog::text::testing::kDejaVuSansMono);
  std::string woff2(woff2::MaxWOFF2CompressedSize(ttf.data(), ttf.size()), '\0');
  // Carries the room of the buffer into the conversion and the size of the result out of it.
  std::size_t length = woff2.size();
  ASSERT_TRUE(woff2::ConvertTTFToWOFF2(ttf.data(), ttf.size(), reinterpret_cast<std::uint8_t*>(woff2.data()), &length));
  woff2.resize(length);
  const auto decoded = decode_web_font(woff2);
  ASSERT_TRUE(decoded) << decoded.error().message();
  ASSERT_GE(decoded->size(), 4u);
  // A TrueType font starts with the version bytes 0, 1, 0, 0; the size check above keeps these
  // reads in range.
  EXPECT_EQ((*decoded)[0], 0);
  EXPECT_EQ((*decoded)[1], 1);

  const zog::text::testing::TestFonts fonts;
  auto provider = zog::draw::SystemTextProvider::create(fonts.database());
  ASSERT_TRUE(provider);
  zog::draw::TextRunRequest request;
  request.text = "iiiiiiii";
  request.family = "Zuno Web Mono";
  // Measured before the family is registered, so this is the width in whatever font stands in for
  // the unknown name.
  const float fallback = (*provider)->measure_run(request);
  WebFontBatch batch{"page", {LoadedWebFont{"Zuno Web Mono", *decoded, 400, 400, 400}}};
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(register_web_fonts(**provider, batch));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[web-fonts] \u2713 Registered: Zuno Web Mono (weight 400, style normal)\n");
  // The very same request goes to the same provider again, so registering must also take effect
  // for text that was measured earlier.
  const float web = (*provider)->measure_run(request);
  // Monospaced i's are far wider than proportional ones.
  EXPECT_GT(web, fallback * 1.5f);
}

TEST(WebFontNames, AWeightSuffixGivesAnAliasWhenItsWeightIsClose) {
  // A suffix may follow a blank, a dash, an underscore or nothing, and the separators before it go
  // too. The longer suffix has to win: taking only "Bold" from "Inter Semi Bold" would leave
  // "Inter Semi". At weight 300 that name gives no alias, as the weight is too far from semi bold,
  // and "Bold" alone gives none because no family would be left.
  struct Case {
    const char* family;
    std::uint16_t weight;
    std::optional<std::string> alias;
  } cases[] = {
      {"Inter Semi Bold", 600, "Inter"},  {"Inter Semi Bold", 300, std::nullopt}, {"Roboto-Bold", 700, "Roboto"},
      {"Roboto_Light", 300, "Roboto"},    {"Bold", 700, std::nullopt},          {"InterBold", 700, "Inter"},
      {"Open Sans Extra Light", 200, "Open Sans"}, {"Lato  -Black", 900, "Lato"}, {"Lato", 400, std::nullopt},
      {"Mono Regular", 400, "Mono"},
  };
  for (const Case& c : cases) EXPECT_EQ(weight_alias(c.family, c.weight), c.alias) << c.family << " @" << c.weight;

  // The full name comes first and the alias after it; the registration messages keep this order.
  EXPECT_EQ(web_font_names("Inter Semi Bold", 600), (std::vector<std::string>{"Inter Semi Bold", "Inter"}));
  EXPECT_EQ(web_font_names("Inter", 400), (std::vector<std::string>{"Inter"}));
  EXPECT_EQ(web_font_names("", 400), (std::vector<std::string>{""}));
}

TEST(WebFontNames, AVariableFontRegistersTheStandardWeightsOfItsRange) {
  // The three numbers are the weight, then the lowest and the highest weight the font covers.
  LoadedWebFont font{"Var", {}, 400, 300, 700};
  EXPECT_EQ(web_font_weights(font), (std::vector<std::uint16_t>{300, 400, 500, 600, 700}));
  font.weight_min = 450;
  font.weight_max = 480;
  // No multiple of 100 lies between 450 and 480, so such a range registers no weight at all. A
  // static font, whose limits are equal, keeps its own weight even when it is 350.
  EXPECT_TRUE(web_font_weights(font).empty());
  EXPECT_EQ(web_font_weights(LoadedWebFont{"Static", {}, 350, 350, 350}), (std::vector<std::uint16_t>{350}));
}

TEST(WebFonts, ABatchRegistersEachNameAndWeightOnceAndAKnownBatchNothing) {
  const morva::base::testing::ShownProgress shown{"web-fonts"};
  const zog::text::testing::TestFonts fonts;
  auto provider = zog::draw::SystemTextProvider::create(fonts.database());
  ASSERT_TRUE(provider);
  const std::vector<std::uint8_t> bytes =
      zog::text::testing::read_font_file(zog::text::testing::kDejaVuSansMono);
  // Two names, the full one and the alias "Zuno", times the weights 500 and 600 make four
  // registrations. The second font has three bytes of data and must fail without holding back the
  // first.
  const WebFontBatch batch{"page", {LoadedWebFont{"Zuno Semi Bold", bytes, 600, 500, 600},
                                    LoadedWebFont{"Broken", {1, 2, 3}, 400, 400, 400, FontStyle::Italic}}};
  std::vector<std::string> admitted;
  const CanvasFontAdmission admit = [&](const LoadedWebFont& font) { admitted.push_back(font.family); };
  ::testing::internal::CaptureStderr();
  // The result is true although one font of the batch failed.
  EXPECT_TRUE(register_web_fonts(**provider, batch, admit));
  std::string printed = ::testing::internal::GetCapturedStderr();
  // Both weights of one name are done before the next name starts. The expected text stops before
  // the reason for the failure, which comes from the provider.
  EXPECT_NE(printed.find("[web-fonts] \u2713 Registered: Zuno Semi Bold (weight 500, style normal)\n"
                         "[web-fonts] \u2713 Registered: Zuno Semi Bold (weight 600, style normal)\n"
                         "[web-fonts] \u2713 Registered alias: Zuno Semi Bold -> Zuno (weight 500, style normal)\n"
                         "[web-fonts] \u2713 Registered alias: Zuno Semi Bold -> Zuno (weight 600, style normal)\n"
                         "[web-fonts] Failed to register Broken (source Broken): "),
            std::string::npos)
      << printed;
  // The callback gets each font once, not once per name and weight.
  EXPECT_EQ(admitted, (std::vector<std::string>{"Zuno Semi Bold", "Broken"})) << "a refused font is still offered";

  // Leaves out the broken font, whose failure could print a line again. What remains is already
  // registered, so the call returns false and prints nothing.
  const WebFontBatch again{"page", {batch.fonts[0]}};
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(register_web_fonts(**provider, again));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(WebFonts, CacheFolderIsPrivateAndKeyedByUrl) {
  const TempDir home;
  // Takes the place of the HOME shared by the other tests, so the folder has to be created from
  // nothing here.
  const ScopedEnv env{{"HOME", home.path().string()}};
  const auto folder = font_cache_folder();
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, home.path() / ".morva" / "font-cache");
  // The mask drops the special bits, such as set-group-ID, that may come from the parent folder;
  // what is left must be access for the owner alone.
  EXPECT_EQ(fs::status(*folder).permissions() & fs::perms::all, fs::perms::owner_all);
  const fs::path key = font_cache_key(*folder, "https://a.example/f.woff2", "ttf");
  EXPECT_EQ(key.parent_path(), *folder);
  EXPECT_EQ(key.extension(), ".ttf");
  // Only hex digits in the name means that no character of the URL, such as a slash, can reach the
  // path.
  EXPECT_EQ(key.stem().string().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(key.stem(), font_cache_key(*folder, "https://a.example/g.woff2", "ttf").stem());
  // 64 hex digits are 256 bits. The length does not depend on the extension, which is added
  // without being asked for its dot.
  EXPECT_EQ(font_cache_key(*folder, "https://a.example/f.woff2", "otf").stem().string().size(), 64u);
}

TEST(Settings, PerfTraceFile) {
  const TempDir dir;
  const fs::path path = dir.write("trace.json", "old content");
  const auto trace = PerfTrace::open(path);
  ASSERT_TRUE(trace);
  (*trace)->write("{\"a\":1}\n");
  // Holds only while the line is shorter than the trace's buffer.
  EXPECT_EQ(fs::file_size(path), 0u);  // emptied, and the line still in the buffer
  (*trace)->flush();
  EXPECT_EQ(*base::read_file_bytes(path.string()), "{\"a\":1}\n");
  // The trace is handed out as a bare pointer, and the caller has to delete it.
  delete *trace;
  ::testing::internal::CaptureStderr();
  // Missing parent folders are not created; opening fails and says so on stderr.
  EXPECT_FALSE(PerfTrace::open(dir.path() / "missing" / "trace.json"));
  // Only the start is compared, since the rest is the reason for the failure.
  EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("[perf-trace] cannot create " + (dir.path() / "missing/trace.json").string() + ": ", 0), 0u);
}

}  // namespace
}  // namespace morva::scene
