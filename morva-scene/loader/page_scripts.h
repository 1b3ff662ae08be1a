// The script elements of a loaded page: which the page's policy allows, the parser-blocking classic scripts
// fetched at once and in parallel, and every script kept in document order for the page runtime, which runs
// them later (and fetches the deferred, asynchronous and module ones itself).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/url.h"
#include "morva-net/http_client.h"
#include "morva-web/html/parsed_html.h"

namespace morva::scene {

enum class CrossOriginMode : std::uint8_t { Default, Anonymous, UseCredentials };
[[nodiscard]] std::string_view cross_origin_label(CrossOriginMode mode);
[[nodiscard]] CrossOriginMode cross_origin_mode(std::optional<std::string_view> attribute);

struct PageScript {
  std::optional<std::string> src;        // absolute URL; absent for inline scripts
  std::optional<std::string> type_attr;  // trimmed, lower case; absent when blank
  std::optional<std::string> nonce;
  std::optional<std::string> integrity;
  CrossOriginMode crossorigin = CrossOriginMode::Default;
  bool nomodule_attr = false;
  bool async_attr = false;
  bool defer_attr = false;
  std::optional<std::string> body;   // trimmed source text; absent when empty, blocked or not fetched
  std::optional<std::string> error;  // why there is no usable source
  // Where the body's first character sits in the file that holds it (the page for an inline script), 0-based, so
  // that errors and stacks name the file's own lines and columns.
  std::uint32_t line_offset = 0;
  std::uint32_t column_offset = 0;
  std::optional<std::uint32_t> script_index;  // position among all script elements of the document
  std::optional<std::uint64_t> fetch_ms;
  std::vector<std::pair<std::string, std::string>> extra_pairs;

  friend bool operator==(const PageScript&, const PageScript&) = default;
};

struct ScriptExecutionMode {
  enum class Kind : std::uint8_t { ClassicBlocking, ClassicAsync, ClassicDefer, Module, ModuleAsync, Skipped };
  Kind kind = Kind::ClassicBlocking;
  std::string reason;  // Skipped only

  friend bool operator==(const ScriptExecutionMode&, const ScriptExecutionMode&) = default;
};

[[nodiscard]] ScriptExecutionMode script_execution_mode(const PageScript& script);
// The src (or "<inline>"), then " type=" and the type when there is one.
[[nodiscard]] std::string script_label(const PageScript& script);

// The scripts of the parsed page `document`, those that block the parser fetched.
[[nodiscard]] std::vector<PageScript> load_page_scripts(const net::HttpClient& client, std::string_view page_url,
                                                        const web::ParsedNode& document);

// The script's text and how long the fetch took (0 from the cache or a local file). Integrity is verified
// over the bytes as received, also for a cached text.
[[nodiscard]] base::Result<std::pair<std::string, std::uint64_t>> fetch_script_with_retry(
    const net::HttpClient& client, std::string_view page_url, const PageScript& script);

}  // namespace morva::scene
