/*
 * Resolves the references a page makes, records parts of its parsed markup in the node registry,
 * and gives its realm a function that writes a test report to disk. Root-relative references on
 * file and app-asset pages are placed under a configured root; the rest follow ordinary URL
 * joining. Recording walks the tree with an explicit stack and numbers the nodes from the caller's
 * counter. The report is checked for its expected shape before anything is written.
 */
#include "morva-scene/page/sources/page_sources.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "morva-base/json/json.h"
#include "morva-base/json/text.h"
#include "morva-base/private_files.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-js/engine/v8/native.h"
#include "morva-scene/loader/asset_urls.h"

namespace morva::scene {

namespace {

// Shared by each failure of `file_asset_url`, so a caller cannot tell an escape from the root from
// a malformed URL by the message.
constexpr std::string_view kInvalidAssetUrl = "invalid application asset URL";

// A root-relative reference of a file page: its path (percent-decoded, so that an encoded "../" is one) joined
// under the root and kept there; its query and fragment carried over.
base::Result<base::Url> file_asset_url(const std::filesystem::path& root, std::string_view reference) {
  // The query and fragment are cut off before decoding, so an encoded "%3F" stays part of the file
  // name. "/a%3Fb.png?v=1" splits into the path "/a%3Fb.png" and the rest "?v=1".
  const std::size_t path_end = reference.find_first_of("?#");
  const std::string_view path_part = reference.substr(0, path_end);
  const std::string_view rest = path_end == std::string_view::npos ? std::string_view() : reference.substr(path_end);
  // Leading slashes must go, because joining an absolute path would replace the root. A reference
  // of just "/" leaves an empty path and names the root itself.
  const std::size_t first = path_part.find_first_not_of('/');
  const std::string relative =
      base::percent_decode(first == std::string_view::npos ? std::string_view() : path_part.substr(first));
  // Normalising is purely textual, so the file need not exist. With the root /app, "/%2e%2e/x"
  // decodes to "../x", joins to /app/../x and becomes /x, which lies outside and is refused.
  const std::filesystem::path normal_root = root.lexically_normal();
  const std::filesystem::path joined = (normal_root / relative).lexically_normal();
  if (!base::lies_inside(joined, normal_root)) return base::fail(std::string(kInvalidAssetUrl));
  base::Result<base::Url> url = base::Url::from_file_path(joined.string());
  if (!url) return base::fail(std::string(kInvalidAssetUrl));
  if (rest.empty()) return url;
  // The rest is appended as it was written, still encoded, and the whole is parsed again.
  base::Result<base::Url> with_rest = base::Url::parse(url->href() + std::string(rest));
  if (!with_rest) return base::fail(std::string(kInvalidAssetUrl));
  return with_rest;
}

// The elements whose records a page's scripts find in the registry.
constexpr std::string_view kRecordedElements[] = {"html", "head",  "body", "script", "style",
                                                  "link", "meta", "title", "base",  "noscript"};

bool is_recorded_element(std::string_view local_name) {
  for (std::string_view name : kRecordedElements) {
    if (name == local_name) return true;
  }
  return false;
}

// "//host/x" is excluded because it names a host, not a path under the page's root.
bool is_root_relative(std::string_view reference) { return reference.starts_with('/') && !reference.starts_with("//"); }

// `has` tests for an object first, and `&&` stops at the first miss, so no `at` call reaches a
// missing key. The version must be an unsigned integer: 1 passes, while 1.0 and "1" are refused.
base::Result<void> valid_report(const base::json::Json& report) {
  const auto has = [&report](const char* key) { return report.is_object() && report.contains(key); };
  const bool valid = has("schema_version") && report.at("schema_version").is_number_unsigned() &&
                     report.at("schema_version").get<std::uint64_t>() == 1 && has("status") &&
                     report.at("status") == "complete" && has("subtests") && report.at("subtests").is_array() &&
                     has("harness") && report.at("harness").is_object() && has("duration_ms") &&
                     report.at("duration_ms").is_number();
  if (!valid) return base::fail("invalid WPT harness report payload");
  return {};
}

// A copy of JSON text in which each escaped UTF-16 surrogate that is not half of a pair reads "\ufffd" instead: the
// JSON parser refuses such escapes, which script JSON writes for subtest names that hold a lone surrogate.
std::string without_lone_surrogate_escapes(std::string_view text) {
  const auto unit_at = [text](std::size_t i) -> std::optional<unsigned> {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return std::nullopt;
    unsigned unit = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
      const char c = text[k];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return std::nullopt;
      unit = unit * 16 + static_cast<unsigned>(digit);
    }
    return unit;
  };
  // Reading goes on in `text` while edits go to `out`. Both share the same indices because each
  // replacement is exactly as long as the escape it covers, six characters.
  std::string out(text);
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    const std::optional<unsigned> unit = unit_at(i);
    if (!unit || *unit < 0xD800 || *unit > 0xDFFF) {
      ++i;  // an escape of two characters, or one whose four digits are read as plain text
      continue;
    }
    const std::optional<unsigned> next = unit_at(i + 6);
    if (*unit <= 0xDBFF && next && *next >= 0xDC00 && *next <= 0xDFFF) {
      i += 11;
      continue;
    }
    // Replaces just this one escape. After a high half followed by another high half, the second
    // is examined afresh, as it may begin a valid pair.
    out.replace(i, 6, "\\ufffd");
    i += 5;
  }
  return out;
}

}  // namespace

base::Result<base::Url> resolve_page_url(const PageUrlResolver& resolver, std::string_view reference) {
  // Ordinary joining would take "/x" on a file page to the root of the file system, so the two
  // local schemes get their own roots here. Pages of other schemes fall through to the join at the
  // end.
  if (is_root_relative(reference)) {
    const std::string& scheme = resolver.base.scheme();
    if (scheme == "file") {
      if (!resolver.file_asset_root) return base::fail("file asset root unavailable");
      return file_asset_url(*resolver.file_asset_root, reference);
    }
    if (scheme == "zuno-asset") {
      if (!resolver.package_asset_root) return base::fail("package asset root unavailable");
      // Leading slashes are dropped so that exactly one separates the package root from the path.
      const std::size_t first = reference.find_first_not_of('/');
      const std::string path = *resolver.package_asset_root + "/" +
                               std::string(first == std::string_view::npos ? "" : reference.substr(first));
      MORVA_TRY_ASSIGN(std::string url, zuno_asset_base_url(path));
      return base::Url::parse(url);
    }
  }
  return base::Url::parse(reference, &resolver.base);
}

// Adds nodes below `parent` to the registry. The counter is the caller's and is advanced in place,
// so successive calls sharing it and the registry do not repeat an id. Without a parent, text and
// comments that have no recorded ancestor are left out.
void extract_html_parts(js::NodeRegistry& registry, const web::ParsedNode& node, std::optional<std::string> parent,
                        std::uint64_t& counter, bool with_texts) {
  // With `with_texts` off, text and comment nodes are still registered, but without their content.
  const auto text_of = [with_texts](const web::ParsedNode& text) {
    std::map<std::string, std::string, std::less<>> attributes;
    if (with_texts) attributes.emplace("__morva_text_content", std::string(text.text()));
    return attributes;
  };
  const auto record = [&](std::string tag, std::optional<std::string_view> html_id,
                          std::map<std::string, std::string, std::less<>> attributes,
                          const std::optional<std::string>& under) {
    // With the counter at 7, the node becomes "src-7" and the counter moves to 8.
    std::string id = "src-" + std::to_string(counter++);
    registry.insert(js::RegisteredNode{.node_id = id,
                                       .tag = std::move(tag),
                                       .html_id = html_id ? std::optional<std::string>(*html_id) : std::nullopt,
                                       .attributes = std::move(attributes)});
    if (under) registry.link(*under, id);
    return id;
  };
  // Depth first on a stack of its own (markup can nest deeper than the call stack), children in document order.
  struct Pending {
    web::ParsedNode node;
    std::optional<std::string> parent;
  };
  std::vector<Pending> work{{node, std::move(parent)}};
  while (!work.empty()) {
    Pending current = std::move(work.back());
    work.pop_back();
    // An element that is not recorded hands its own parent down. In a body holding a div that
    // holds a script, the script is linked directly under the body.
    std::optional<std::string> children_parent = current.parent;
    switch (current.node.kind()) {
      case web::ParsedNodeKind::Element: {
        const std::string name = current.node.local_name();
        // Leaving the switch still visits the children, whereas the `continue` of other cases
        // drops the node there. An SVG title, for one, is not recorded, because its namespace is
        // not HTML.
        if (current.node.element_namespace() != web::ParsedNamespace::Html || !is_recorded_element(name)) break;
        std::map<std::string, std::string, std::less<>> attributes;
        for (std::size_t i = 0; i < current.node.attribute_count(); ++i) {
          const web::ParsedAttribute attribute = current.node.attribute(i);
          // If a name occurs more than once, the last value is kept.
          attributes.insert_or_assign(std::string(attribute.name), std::string(attribute.value));
        }
        children_parent = record(name, current.node.find_attribute("id"), std::move(attributes), current.parent);
        break;
      }
      case web::ParsedNodeKind::Text:
        // Text of white space alone is left out; other text is stored untrimmed. Comments get no
        // such test, so blank ones are recorded.
        if (current.parent && !base::trim_white_space(current.node.text()).empty()) {
          record("#text", std::nullopt, text_of(current.node), current.parent);
        }
        continue;
      case web::ParsedNodeKind::Comment:
        if (current.parent) {
          record("#comment", std::nullopt, text_of(current.node), current.parent);
        }
        continue;
      case web::ParsedNodeKind::Document:
      case web::ParsedNodeKind::Fragment:
        break;
      case web::ParsedNodeKind::Doctype:
      case web::ParsedNodeKind::ProcessingInstruction:
        continue;
    }
    // Pushed last to first, so that the first child is popped first and both ids and links follow
    // document order.
    for (std::size_t i = current.node.child_count(); i > 0; --i) {
      work.push_back({current.node.child(i - 1), children_parent});
    }
  }
}

// The path moves into the function object, which therefore does not depend on the caller's copy.
// Each successful call replaces the report at that path.
base::Result<void> register_wpt_report_native(js::EngineRealm& realm, std::filesystem::path report_path) {
  return js::register_global_fn(
      realm, "__morva_wpt_emit",
      [path = std::move(report_path)](const js::NativeArgs& args) -> base::Result<js::ScriptValue> {
        // The text is checked with lone surrogates read as U+FFFD but written as it came, so that a subtest name
        // keeps the code units its page gave it.
        const std::string text = js::native_arg_string(args, 0);
        base::Result<base::json::Json> report = base::json::parse_json_text(without_lone_surrogate_escapes(text));
        if (!report) return base::fail("invalid WPT harness report JSON: " + report.error().one_line());
        MORVA_TRY(valid_report(*report));
        // Stays clear when the path has no parent or the directory already exists, so the test
        // below reports real creation failures.
        std::error_code error;
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
        if (error) return base::fail("create WPT report directory: " + error.message());
        // A new name no one else can create first (O_EXCL | O_NOFOLLOW, mode 0600), renamed over the report.
        if (base::Result<void> written = base::write_file_atomically(path, text); !written) {
          const std::string& message = written.error().message();
          // The verb hangs on the wording of the writer's message: one that begins with "cannot
          // rename" reads "publish", any other "write". Changing that wording changes this line's
          // result.
          const bool renaming = message.starts_with("cannot rename");
          return base::fail(std::string(renaming ? "publish" : "write") +
                            " WPT harness report: " + written.error().one_line());
        }
        return js::ScriptValue::undefined();
      });
}

}  // namespace morva::scene
