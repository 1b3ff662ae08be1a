/*
 * Gathers the style sheets of a parsed page in document order and puts the text of imported sheets
 * in place of their @import statements. Each linked sheet gets a thread that fetches it and then
 * follows its imports recursively, with one set of visited URLs for the whole recursion; style
 * elements are taken as they stand. Imported text has its url() references made absolute before it
 * joins the importing sheet. A linked sheet or import that fails is logged and noted in the
 * optional dropped list, while the other sheets still load.
 */
#include "morva-scene/loader/page_stylesheets.h"

#include <spdlog/logger.h>

#include <charconv>
#include <chrono>
#include <thread>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-net/loader_text.h"
#include "morva-net/network_guard.h"
#include "morva-net/page_fetch.h"
#include "morva-scene/loader/html_walk.h"
#include "morva-scene/loader/subresources.h"
#include "morva-web/html/parsed_html.h"

namespace morva::scene {

namespace {

spdlog::logger& log() { return base::logger("morva_scene::web_content"); }

// The statement is the exact source text, because replace_statement searches for it later. The URL
// is still unresolved, and the condition is absent when nothing follows the URL.
struct ImportEntry {
  std::string url;
  std::string statement;
  std::optional<std::string> condition;
};

// Read anew at each call. The whole value must be a decimal number: "12x", "-1", an empty value or
// one too large for size_t leave the default of 10. With 0 no import is resolved, since depth 0
// already meets the limit.
std::size_t import_max_depth() {
  const auto value = base::env_raw("MORVA_CSS_IMPORT_MAX_DEPTH");
  std::size_t depth = 10;
  if (!value) return depth;
  std::size_t parsed = 0;
  const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), parsed);
  if (ec == std::errc() && end == value->data() + value->size() && !value->empty()) depth = parsed;
  return depth;
}

bool resource_timing_enabled() {
  // Looked up once per process, so a later change of the environment has no effect. The fetch
  // threads may get here together; the initialization of a local static is thread-safe.
  static const bool enabled = base::env_present("MORVA_WEB_RESOURCE_TIMING");
  return enabled;
}

// Where the statement ends: its first ";" outside quotes and parentheses (included), else the whole line.
std::size_t statement_end(std::string_view line) {
  // In `@import url("a;b.css") print;` the first semicolon is inside quotes, so the second one
  // ends the statement. A backslash inside quotes skips the next character, so an escaped quote
  // does not close the string.
  char quote = 0;
  int depth = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (c == '\\') {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // A stray ")" must not take the depth below 0, or a later semicolon would no longer be seen
      // at depth 0.
      if (depth > 0) --depth;
    } else if (c == ';' && depth == 0) {
      return i + 1;
    }
  }
  return line.size();
}

std::string_view ltrim(std::string_view text) {
  while (!text.empty() && base::trim_ascii(text.substr(0, 1)).empty()) text.remove_prefix(1);
  return text;
}

// A quoted URL at the start of `text`: (url, rest after the closing quote).
std::optional<std::pair<std::string, std::string_view>> quoted_url(std::string_view text) {
  if (text.empty() || (text[0] != '\'' && text[0] != '"')) return std::nullopt;
  // The closing quote must be the same character as the opening one, so "it's.css" in double
  // quotes keeps its apostrophe.
  const auto close = text.find(text[0], 1);
  if (close == std::string_view::npos) return std::nullopt;
  return std::pair{std::string(text.substr(1, close - 1)), text.substr(close + 1)};
}

// `line` must start with "@import", whose 7 characters are cut off unchecked. `rest` and
// `condition` are views into entry.statement, which must stay unchanged until the condition is
// copied. `@import url(p.css) print;` gives the URL p.css and the condition "print".
std::optional<ImportEntry> parse_import(std::string_view line) {
  ImportEntry entry;
  entry.statement = std::string(line.substr(0, statement_end(line)));
  std::string_view rest = ltrim(std::string_view(entry.statement).substr(7));
  std::string_view condition;
  if (rest.starts_with("url(")) {
    rest = ltrim(rest.substr(4));
    if (auto quoted = quoted_url(rest)) {
      std::string_view after = ltrim(quoted->second);
      if (!after.starts_with(')')) return std::nullopt;
      entry.url = std::move(quoted->first);
      condition = after.substr(1);
    } else {
      const auto close = rest.find(')');
      if (close == std::string_view::npos) return std::nullopt;
      entry.url = std::string(base::trim_ascii(rest.substr(0, close)));
      condition = rest.substr(close + 1);
    }
  } else if (auto quoted = quoted_url(rest)) {
    entry.url = std::move(quoted->first);
    condition = quoted->second;
  } else {
    return std::nullopt;
  }
  condition = base::trim_ascii(condition);
  // The statement includes its closing semicolon, which ends up at the tail of the condition. If
  // nothing else is left, the condition stays absent and the sheet goes in without an @media
  // block.
  if (condition.ends_with(';')) condition = base::trim_ascii(condition.substr(0, condition.size() - 1));
  if (!condition.empty()) entry.condition = std::string(condition);
  return entry;
}

// Reads line by line and stops at the first line that is not blank, a one-line comment, @charset,
// @layer or a readable @import, as CSS accepts imports only ahead of other rules. Imports further
// down stay in the text as written.
std::vector<ImportEntry> collect_imports(std::string_view css) {
  std::vector<ImportEntry> entries;
  for (std::string_view raw : base::split_at(css, '\n')) {
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    const std::string_view line = base::trim_ascii(raw);
    if (line.empty() || (line.starts_with("/*") && line.ends_with("*/")) || line.starts_with("@charset") ||
        line.starts_with("@layer")) {
      continue;
    }
    if (!line.starts_with("@import")) break;
    auto entry = parse_import(line);
    if (!entry) break;
    entries.push_back(std::move(*entry));
  }
  return entries;
}

// Searches afresh at each call, because earlier replacements have moved the text. A newline right
// behind the statement goes with it, so a removed import leaves no empty line. If the statement is
// not found, nothing changes.
void replace_statement(std::string& text, const std::string& statement, const std::string& replacement) {
  const auto at = text.find(statement);
  if (at == std::string::npos) return;
  std::size_t length = statement.size();
  if (at + length < text.size() && text[at + length] == '\n') ++length;
  text.replace(at, length, replacement);
}

// These references are not relative to the sheet's location. Joining "#clip" with the sheet's URL,
// for example, would turn a reference within the document into one to the sheet file.
bool preserved_url(std::string_view value) {
  const std::string lower = base::ascii_lowercase(base::trim_ascii(value));
  return lower.empty() || lower.starts_with('#') || lower.starts_with("data:") || lower.starts_with("blob:") ||
         lower.starts_with("about:");
}

// The end of a quoted string that starts at `start` (one past its closing quote), or the text's end.
std::size_t string_end(std::string_view css, std::size_t start) {
  // `start` must be the index of the opening quote. A backslash skips the character after it, and
  // an unclosed string takes up the rest of the text.
  const char quote = css[start];
  for (std::size_t i = start + 1; i < css.size(); ++i) {
    if (css[i] == '\\') {
      ++i;
    } else if (css[i] == quote) {
      return i + 1;
    }
  }
  return css.size();
}

// The first ")" outside quotes from `start`, or npos.
std::size_t reference_end(std::string_view css, std::size_t start) {
  for (std::size_t i = start; i < css.size(); ++i) {
    if (css[i] == '\'' || css[i] == '"') {
      // One less than the end, because the loop's own step then lands right behind the string.
      // After an unclosed string the loop ends and the result is npos.
      i = string_end(css, i) - 1;
    } else if (css[i] == '\\') {
      ++i;
    } else if (css[i] == ')') {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

// A single pass that copies everything except url() references unchanged; strings and comments are
// copied whole, so a "url(" inside them is left alone. An absolute URL keeps its target, which
// lets resolve_css_imports apply this again at each outer level.
std::string rewrite_css_urls(std::string_view css, const base::Url& base) {
  std::string out;
  out.reserve(css.size());
  std::size_t i = 0;
  while (i < css.size()) {
    const char c = css[i];
    if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      const auto close = css.find("*/", i + 1);
      const std::size_t end = close == std::string_view::npos ? css.size() : close + 2;
      out.append(css.substr(i, end - i));
      i = end;
      continue;
    }
    if (c == '\'' || c == '"') {
      const std::size_t end = string_end(css, i);
      out.append(css.substr(i, end - i));
      i = end;
      continue;
    }
    // "url(" counts in upper or lower case, but only where a name begins: in "my-url(" the u
    // follows a "-" and is no reference. The length test comes first, as it keeps css[i + 3]
    // inside the text.
    const bool starts_reference =
        (c == 'u' || c == 'U') && i + 3 < css.size() && base::equals_ignoring_ascii_case(css.substr(i, 3), "url") &&
        css[i + 3] == '(' &&
        (i == 0 || !(base::is_ascii_alphanumeric(css[i - 1]) || css[i - 1] == '-' || css[i - 1] == '_'));
    if (!starts_reference) {
      out.push_back(c);
      ++i;
      continue;
    }
    const std::size_t open = i + 4;
    const std::size_t close = reference_end(css, open);
    if (close == std::string_view::npos) {
      // Without a closing parenthesis only this one character is copied and the scan goes on
      // behind it, so no text is lost.
      out.push_back(c);
      ++i;
      continue;
    }
    out.append(css.substr(i, 4));
    const std::string_view content = css.substr(open, close - open);
    const std::string_view value = base::trim_ascii(content);
    // The white space around the value is measured so that it can be put back. For a quoted
    // "a.png" with a space on each side, lead is 1, the value has 7 characters and one space
    // trails. A blank value counts wholly as lead, without relying on where its view points.
    const std::size_t lead = value.empty() ? content.size() : static_cast<std::size_t>(value.data() - content.data());
    const std::string_view leading = content.substr(0, lead);
    const std::string_view trailing = content.substr(std::min(content.size(), lead + value.size()));
    std::string_view unquoted = value;
    std::string quote;
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front()) {
      quote = std::string(1, value.front());
      unquoted = value.substr(1, value.size() - 2);
    }
    std::optional<base::Url> joined;
    if (!preserved_url(unquoted)) {
      if (auto parsed = base::Url::parse(unquoted, &base)) joined = std::move(*parsed);
    }
    // Preserved and unparsable references keep their exact spelling. The others go back in their
    // own quotes: in a sheet at /css/main.css, "img/a.png" becomes the absolute URL with the path
    // /css/img/a.png.
    if (!joined) {
      out.append(content);
    } else {
      out.append(leading);
      out.append(quote);
      out.append(joined->href());
      out.append(quote);
      out.append(trailing);
    }
    out.push_back(')');
    i = close + 1;
  }
  return out;
}

// `depth` is 0 for the linked sheet and grows by one per nested import. With the default limit of
// 10, imports are fetched at depths 0 to 9, and text reached at depth 10 keeps its @import lines.
// The caller must seed `visited` with the sheet's own URL, so that a sheet importing itself is
// caught. `dropped` may be null.
std::string resolve_css_imports(const net::HttpClient& client, const base::Url& page_url, std::string_view css,
                                const base::Url& base, std::size_t depth, std::set<std::string>& visited,
                                std::vector<DroppedResource>* dropped) {
  const std::size_t max_depth = import_max_depth();
  if (depth >= max_depth) {
    log().debug("CSS @import max depth reached; stopping resolution depth={} max_depth={}", depth, max_depth);
    return std::string(css);
  }
  const auto entries = collect_imports(css);
  std::string result(css);
  // Going from last to first lets the later of two imports of one URL claim it in `visited`; the
  // earlier one is then removed.
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    auto joined = base::Url::parse(entry->url, &base);
    if (!joined) {
      log().warn("failed to resolve @import URL err={} url={}", joined.error().one_line(), entry->url);
      // Here and after a failed fetch the statement stays in the text; the log and `dropped` are
      // what tell of it.
      if (dropped) dropped->push_back({"import", entry->url, joined.error().one_line()});
      continue;
    }
    if (visited.contains(joined->href())) {
      log().debug("skipping @import cycle url={}", joined->href());
      replace_statement(result, entry->statement, "");
      continue;
    }
    // Entered before the fetch and the recursion, so that sheets further down already find it. If
    // a imports b and b imports a, the statement in b is removed and the recursion ends there.
    visited.insert(joined->href());
    auto fetched = fetch_stylesheet_cached(client, page_url, base, entry->url);
    if (!fetched) {
      log().warn("failed to fetch @import stylesheet err={} url={}", fetched.error().one_line(), joined->href());
      if (dropped) dropped->push_back({"import", joined->href(), fetched.error().one_line()});
      continue;
    }
    const std::string nested = resolve_css_imports(client, page_url, *fetched, *joined, depth + 1, visited, dropped);
    // Must happen before the text joins the importer's, where relative references would resolve
    // against the importer's URL. References from deeper levels are already absolute by now and
    // keep their targets.
    const std::string rewritten = rewrite_css_urls(nested, *joined);
    // `@import "p.css" print;` turns into an @media print block around the sheet's text, so the
    // condition still governs the rules.
    const std::string replacement =
        entry->condition ? "@media " + *entry->condition + " {\n" + rewritten + "\n}" : rewritten;
    replace_statement(result, entry->statement, replacement);
  }
  return result;
}

// Serves linked sheets and imports alike, on the fetch threads. Unlike the script cache entries,
// the text fetched from the network is stored after UTF-8 repair, as no integrity check needs the
// raw bytes here.
base::Result<std::string> fetch_stylesheet_cached(const net::HttpClient& client, const base::Url& page_url,
                                                  const base::Url& base, std::string_view reference) {
  auto resolved = resolve_app_root_url(base, reference);
  if (!resolved) {
    return base::fail(base::Error("invalid stylesheet href: " + std::string(reference), std::move(resolved).error()));
  }
  // The resolved URL is the key, so different relative spellings of one sheet share an entry.
  const std::string key = resolved->href();
  if (auto cached = cached_resource_text(ResourceKind::Css, key)) {
    base::progress("web-rendering", "stylesheet cache hit (" + std::to_string(cached->size()) +
                   " bytes): " + key);
    return std::move(*cached);
  }
  auto local = zuno_asset_file_path(page_url, *resolved);
  if (!local) return std::unexpected(std::move(local).error());
  if (auto* text = std::get_if<std::string>(&*local)) {
    store_resource_text(ResourceKind::Css, key, *text);
    return std::move(*text);
  }

  const auto start = std::chrono::steady_clock::now();
  const net::HttpRequest request{key, {{"Accept", "text/css"}}, std::chrono::seconds(resource_request_timeout_secs()),
                                 net::kMaxStyleSheetBodyBytes};
  const net::HttpClient guarded = net::guarded_page_client(client, page_url.href());
  auto response = guarded.get(request);
  if (!response) {
    const net::HttpError& error = response.error();
    // A failed connection or a body that could not be read gets one more attempt; other errors are
    // returned at once. The time measured from `start` covers both attempts.
    const bool transient = error.kind == net::HttpErrorKind::Connect || net::is_transient_body_error(error);
    if (transient) {
      log().warn("retrying stylesheet fetch after transient failure url={} error={}", key, error.message);
      response = guarded.get(request);
    }
  }
  if (!response) {
    return base::fail(base::Error("failed to fetch stylesheet from " + key, base::Error(response.error().message)));
  }
  const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
  // A fetch of 250 ms or more is reported even when the timing variable is not set.
  if (resource_timing_enabled() || elapsed >= std::chrono::milliseconds(250)) {
    base::progress("web-rendering", "stylesheet fetched in " + net::fixed_seconds(elapsed, 2) + "s (" +
                   std::to_string(response->body.size()) + " bytes): " + key);
  }
  std::string text = base::utf8_with_replacement(response->body);
  store_resource_text(ResourceKind::Css, key, text);
  return text;
}

// Entries are collected first, fetched in parallel and then put together in document order,
// because the cascade depends on the order of the sheets and not on which fetch ends first. A
// sheet that fails is left out without changing the order of the rest.
std::vector<PageStyleSheet> load_page_stylesheets(const net::HttpClient& client, std::string_view page_url,
                                                  const web::ParsedNode& document,
                                                  std::vector<DroppedResource>* dropped) {
  const auto page = base::Url::parse(page_url);
  if (!page) {
    base::write_stderr_line("[web-pipeline] stylesheet extraction failed (non-fatal): invalid base URL: " +
                            std::string(page_url));
    return {};
  }
  struct Entry {
    std::optional<std::string> inline_css;
    std::string href;
  };
  std::vector<Entry> entries;
  for_each_element(document, [&](const web::ParsedNode& element) {
    const std::string name = element.local_name();
    if (name == "style") {
      std::string text = descendant_text(element);
      if (base::trim_white_space(text).empty()) return;
      entries.push_back({std::move(text), {}});
    } else if (name == "link") {
      const auto rel = element.find_attribute("rel");
      // The whole value is compared, so a link with further tokens, such as "alternate
      // stylesheet", is not loaded.
      if (!rel || !base::equals_ignoring_ascii_case(*rel, "stylesheet")) return;
      const auto href = element.find_attribute("href");
      if (!href) return;
      entries.push_back({std::nullopt, std::string(*href)});
    }
  });

  std::vector<std::optional<base::Result<PageStyleSheet>>> fetched(entries.size());
  // Each fetch thread notes the imports it leaves out in its own list.
  std::vector<std::vector<DroppedResource>> dropped_imports(entries.size());
  // Declared after the vectors the threads write to, so it is destroyed first and its jthreads
  // join before that data goes away.
  std::vector<std::jthread> threads(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].inline_css) continue;
    try {
      threads[i] = std::jthread([&, i]() {
        const std::string& href = entries[i].href;
        auto text = fetch_stylesheet_cached(client, *page, *page, href);
        if (!text) {
          fetched[i] = std::unexpected(std::move(text).error());
          return;
        }
        // Imports resolve against the sheet's own URL, not the page's, and the same URL seeds
        // `visited` below.
        base::Url sheet_url = *page;
        if (auto resolved = resolve_app_root_url(*page, href)) {
          sheet_url = std::move(*resolved);
        } else if (auto joined = base::Url::parse(href, &*page)) {
          sheet_url = std::move(*joined);
        }
        std::set<std::string> visited{sheet_url.href()};
        std::string css = resolve_css_imports(client, *page, *text, sheet_url, 0, visited, &dropped_imports[i]);
        fetched[i] = PageStyleSheet{std::move(css), sheet_url.href(), href};
      });
    } catch (const std::system_error&) {
      // Recorded like a failed fetch, so that the loop below logs the sheet and adds it to
      // `dropped`.
      fetched[i] = base::fail("failed to start the stylesheet fetch thread");
    }
  }

  std::vector<PageStyleSheet> sheets;
  std::size_t total = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The join must come before fetched[i] and dropped_imports[i] are read and entries[i] is moved
    // from, since the thread uses all three by reference. Merging one entry at a time keeps
    // `dropped` in document order and needs no lock.
    if (threads[i].joinable()) threads[i].join();
    if (dropped) dropped->insert(dropped->end(), dropped_imports[i].begin(), dropped_imports[i].end());
    if (entries[i].inline_css) {
      // A style element has no file of its own, so "inline" stands where a linked sheet carries
      // its URL, and there is no href.
      sheets.push_back({std::move(*entries[i].inline_css), "inline", std::nullopt});
    } else if (!fetched[i]) {
      log().warn("stylesheet fetch thread panicked href={}", entries[i].href);
      if (dropped) dropped->push_back({"stylesheet", entries[i].href, "the fetch thread did not finish"});
      continue;
    } else if (!*fetched[i]) {
      log().warn("failed to fetch linked stylesheet err={} href={}", fetched[i]->error().one_line(), entries[i].href);
      if (dropped) dropped->push_back({"stylesheet", entries[i].href, fetched[i]->error().one_line()});
      continue;
    } else {
      sheets.push_back(std::move(**fetched[i]));
    }
    total += sheets.back().css.size();
  }
  log().debug("\nExtracted {} stylesheets ({} bytes total)", sheets.size(), total);
  return sheets;
}

}  // namespace morva::scene
