// Reading "morva.toml" into the configuration records, from their field lists (morva-base/record.h).
// Every record is read the same way: a table by its keys (unknown keys skipped), an array by position
// (fields in declaration order), a date-time as the record's defaults; any other value, or the first
// refused field value, fails the whole file.
#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine-config/config.h"
#include "engine-config/config_reader.h"
#include "morva-base/float.h"
#include "morva-base/record.h"

namespace morva::config {
namespace {

using base::Result;
using base::fail;

// Without a precision, std::to_chars writes the fewest digits that read back to the same double:
// 0.1 gives 0.1, and 1.0 gives 1 with no decimal point.
std::string shortest(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// How a value is named in messages, as the JSON reader names it.
std::string found(const toml::node& node) {
  // Each case dereferences the as_...() pointer unchecked, which holds because node.type() has
  // just named that type. Strings are quoted as they are, with no escaping, so a quote or line
  // break in the value appears unchanged in the message.
  switch (node.type()) {
    case toml::node_type::string: return "string \"" + node.as_string()->get() + "\"";
    case toml::node_type::integer: return "integer `" + std::to_string(node.as_integer()->get()) + "`";
    case toml::node_type::floating_point: return "floating point `" + shortest(node.as_floating_point()->get()) + "`";
    case toml::node_type::boolean: return node.as_boolean()->get() ? "boolean `true`" : "boolean `false`";
    case toml::node_type::array: return "sequence";
    case toml::node_type::table: return "map";
    default: return "date-time";
  }
}

// TOML has three separate date and time types. They are grouped here because the record reader
// accepts all three, while the scalar and list readers refuse them through their own type checks.
bool is_date_time(const toml::node& node) {
  const auto t = node.type();
  return t == toml::node_type::date || t == toml::node_type::time || t == toml::node_type::date_time;
}

// For `demo = 3` the text is: invalid type: integer `3`, expected struct DemoConfig. The key is
// not part of the message.
std::unexpected<base::Error> invalid_type(const toml::node& node, std::string_view expected) {
  return fail("invalid type: " + found(node) + ", expected " + std::string(expected));
}

// For a node that is an integer but lies outside the field's range: -1 for a 32-bit count gives
// "invalid value: integer `-1`, expected u32".
std::unexpected<base::Error> invalid_value(std::int64_t value, std::string_view expected) {
  return fail("invalid value: integer `" + std::to_string(value) + "`, expected " + std::string(expected));
}

// Field values, one reader per type; `expected` is the phrase a type error ends with.
Result<void> read_value(const toml::node& node, bool& out, std::string_view expected) {
  // Nothing is converted to a boolean: both 1 and the string "true" are refused.
  if (!node.is_boolean()) return invalid_type(node, expected);
  out = node.as_boolean()->get();
  return {};
}

Result<void> read_value(const toml::node& node, std::string& out, std::string_view expected) {
  if (!node.is_string()) return invalid_type(node, expected);
  out = node.as_string()->get();
  return {};
}

Result<void> read_value(const toml::node& node, std::filesystem::path& out, std::string_view expected) {
  if (!node.is_string()) return invalid_type(node, expected);
  // The text becomes the path as written. Nothing is expanded, made absolute or looked up on disk
  // at this point.
  out = std::filesystem::path(node.as_string()->get());
  return {};
}

Result<void> read_value(const toml::node& node, float& out, std::string_view expected) {
  if (node.is_floating_point()) {
    out = base::narrow_to_float(node.as_floating_point()->get());
  } else if (node.is_integer()) {
    // Whole numbers are welcome for float fields, so `text_size = 12` reads as 12.0f. Every 64-bit
    // integer lies within float's range, but large ones lose digits: 16777217 has no float of its
    // own.
    out = static_cast<float>(node.as_integer()->get());
  } else {
    return invalid_type(node, expected);
  }
  return {};
}

Result<void> read_value(const toml::node& node, std::uint32_t& out, std::string_view expected) {
  if (!node.is_integer()) return invalid_type(node, expected);
  const std::int64_t v = node.as_integer()->get();
  // Both bounds are tested while the value is still signed and 64 bits wide. After the cast it
  // would be too late: 4294967296 would have become 0, and -1 would have become 4294967295.
  if (v < 0 || v > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) return invalid_value(v, expected);
  out = static_cast<std::uint32_t>(v);
  return {};
}

// Both the 64-bit and the size-type counts (the same type here; the expected text tells them apart).
Result<void> read_value(const toml::node& node, std::uint64_t& out, std::string_view expected) {
  if (!node.is_integer()) return invalid_type(node, expected);
  const std::int64_t v = node.as_integer()->get();
  // Only the lower bound needs a test, because a TOML integer is held as a signed 64-bit value and
  // its maximum fits in the unsigned type.
  if (v < 0) return invalid_value(v, expected);
  out = static_cast<std::uint64_t>(v);
  return {};
}

Result<void> read_value(const toml::node& node, std::vector<std::string>& out, std::string_view expected) {
  if (!node.is_array()) return invalid_type(node, expected);
  // Items are gathered aside and then replace the whole list, so a list in the file takes the
  // place of the default entries instead of adding to them, and an empty array gives an empty
  // list. A refused element leaves `out` as it was.
  std::vector<std::string> items;
  for (const toml::node& element : *node.as_array()) {
    std::string item;
    MORVA_TRY(read_value(element, item, "a string"));
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return {};
}

Result<void> read_value(const toml::node& node, SmaaMode& out, std::string_view expected) {
  // The position of a word is cast straight to SmaaMode, so this order must match the enumerators:
  // "auto" is index 2. Reordering either side alone would silently swap modes.
  static constexpr std::array<std::string_view, 3> kNames = {"off", "on", "auto"};
  if (!node.is_string()) return invalid_type(node, expected);
  const std::string& word = node.as_string()->get();
  const std::size_t index = base::find_name(kNames, word);
  // An index equal to the table's size means that no name matched. The message is then built from
  // the refused word and the accepted ones.
  if (index == kNames.size()) return fail(base::unknown_variant_message(word, kNames));
  out = static_cast<SmaaMode>(index);
  return {};
}

// Declared ahead of its definition so that read_field, a template further up than that definition,
// can see it. Argument-dependent lookup does not reach into an unnamed namespace, so without this
// line a field that is itself a record would find no reader.
template <base::Described R>
Result<void> read_value(const toml::node& node, R& out, std::string_view expected);

// Runs only when the value is present, so a successful read always leaves the optional filled.
// TOML has no null, hence a file can replace a default such as the one of `model` but cannot clear
// it. On failure `out` keeps what it held.
template <typename T>
Result<void> read_value(const toml::node& node, std::optional<T>& out, std::string_view expected) {
  T value{};
  MORVA_TRY(read_value(node, value, expected));
  out = std::move(value);
  return {};
}

// The phrase a type error of each field type ends with.
std::string expected_of(std::type_identity<bool>) { return "a boolean"; }
std::string expected_of(std::type_identity<std::string>) { return "a string"; }
std::string expected_of(std::type_identity<std::filesystem::path>) { return "path string"; }
std::string expected_of(std::type_identity<float>) { return "f32"; }
std::string expected_of(std::type_identity<std::uint32_t>) { return "u32"; }
std::string expected_of(std::type_identity<std::uint64_t>) { return "u64"; }
std::string expected_of(std::type_identity<std::vector<std::string>>) { return "a sequence"; }
std::string expected_of(std::type_identity<SmaaMode>) { return "enum SmaaMode"; }
// The wrapper does not show in messages: an optional 32-bit field reports "u32", exactly as a
// plain one would.
template <typename T>
std::string expected_of(std::type_identity<std::optional<T>>) {
  return expected_of(std::type_identity<T>{});
}
template <base::Described R>
std::string expected_of(std::type_identity<R>) {
  return "struct " + std::string(base::description_of<R>().name);
}

// A field's codec here: the phrase of its type errors where the type alone does not tell it (a
// count of items is a size, "usize", though it is held as 64 bits like a "u64").
struct Expecting {
  std::string_view text;
};

// f.of(record) is the field inside the record being filled, so the chosen overload of read_value
// writes there directly. The choice between the field's own phrase and its type's phrase is made
// at compile time; for a nested record the call leads back into the record reader.
template <typename F, typename R>
Result<void> read_field(const toml::node& node, const F& f, R& record) {
  using T = typename F::Type;
  if constexpr (std::is_same_v<std::remove_cvref_t<decltype(f.codec)>, Expecting>) {
    return read_value(node, f.of(record), f.codec.text);
  } else {
    return read_value(node, f.of(record), expected_of(std::type_identity<T>{}));
  }
}

}  // namespace

// The records of the file. Every key may be left out: the field then keeps its default.
using base::Presence;
using base::field;
// The record reader never consults this mark. It visits only the entries the file holds, and a
// field left out stays as R{} made it.
constexpr auto D = Presence::Default;
// With this codec a string given for `max_history_messages` ends in "expected usize", whereas one
// given for `typing_delay_ms` ends in "expected u64".
constexpr Expecting kUsize{"usize"};

// In this and the following lists the first string is the key looked up in the file, and the order
// of the fields is the meaning of a section written as an array. Inserting or moving a field
// therefore changes how existing array-style sections are read.
constexpr auto describe(std::type_identity<LumoLlmConfig>) {
  using L = LumoLlmConfig;
  return base::record<L>("LumoLlmConfig", field("provider", &L::provider, D), field("model", &L::model, D),
                         field("api_key_env", &L::api_key_env, D), field("endpoint", &L::endpoint, D),
                         field("model_path", &L::model_path, D), field("tokenizer_path", &L::tokenizer_path, D),
                         field("context_size", &L::context_size, D), field("max_tokens", &L::max_tokens, D),
                         field("temperature", &L::temperature, D), field("vision_enabled", &L::vision_enabled, D));
}

// Written by position, `automation = [10, 20]` sets typing_delay_ms to 10 and action_delay_ms to
// 20, and leaves max_wait_timeout_ms at 30000.
constexpr auto describe(std::type_identity<LumoAutomationConfig>) {
  using A = LumoAutomationConfig;
  return base::record<A>("LumoAutomationConfig", field("typing_delay_ms", &A::typing_delay_ms, D),
                         field("action_delay_ms", &A::action_delay_ms, D),
                         field("max_wait_timeout_ms", &A::max_wait_timeout_ms, D));
}

// Each list replaces its default as a whole: `auto_approve = ["read"]` leaves "click" and "scroll"
// out. The words are not compared with a set of known actions here.
constexpr auto describe(std::type_identity<LumoPermissionsConfig>) {
  using P = LumoPermissionsConfig;
  return base::record<P>("LumoPermissionsConfig", field("require_approval_for", &P::require_approval_for, D),
                         field("auto_approve", &P::auto_approve, D));
}

constexpr auto describe(std::type_identity<LumoMemoryConfig>) {
  using M = LumoMemoryConfig;
  return base::record<M>("LumoMemoryConfig", field("max_history_messages", &M::max_history_messages, D, kUsize),
                         field("store_user_preferences", &M::store_user_preferences, D),
                         field("store_credentials", &M::store_credentials, D));
}

constexpr auto describe(std::type_identity<LumoPrivacyConfig>) {
  using P = LumoPrivacyConfig;
  return base::record<P>("LumoPrivacyConfig", field("send_page_content", &P::send_page_content, D),
                         field("send_screenshots", &P::send_screenshots, D),
                         field("send_form_data", &P::send_form_data, D), field("anonymize_urls", &P::anonymize_urls, D));
}

// default_format takes any string; reading checks its type and not its wording.
constexpr auto describe(std::type_identity<LumoExtractionConfig>) {
  using E = LumoExtractionConfig;
  return base::record<E>("LumoExtractionConfig", field("max_results", &E::max_results, D, kUsize),
                         field("default_format", &E::default_format, D));
}

// Every field here is a record, so [lumo.llm] is reached by the record reader calling itself from
// the root through `lumo` to `llm`. A section given in part keeps the defaults of its other
// fields.
constexpr auto describe(std::type_identity<LumoConfig>) {
  using L = LumoConfig;
  return base::record<L>("LumoConfig", field("llm", &L::llm, D), field("automation", &L::automation, D),
                         field("permissions", &L::permissions, D), field("memory", &L::memory, D),
                         field("privacy", &L::privacy, D), field("extraction", &L::extraction, D));
}

constexpr auto describe(std::type_identity<DemoConfig>) {
  return base::record<DemoConfig>("DemoConfig", field("scene", &DemoConfig::scene, D));
}

// Numbers are checked for type and not for range, so `line_padding = -1.5` is taken as it is.
constexpr auto describe(std::type_identity<TextConfig>) {
  using T = TextConfig;
  return base::record<T>("TextConfig", field("font", &T::font, D), field("subpixel_offset", &T::subpixel_offset, D),
                         field("snap_x", &T::snap_x, D), field("text_size", &T::text_size, D),
                         field("line_padding", &T::line_padding, D));
}

// enable_smaa and smaa_mode are read independently, and both may be present. Which of them counts
// is settled later by RenderingConfig::smaa_enabled.
constexpr auto describe(std::type_identity<RenderingConfig>) {
  using R = RenderingConfig;
  return base::record<R>("RenderingConfig", field("use_intermediate", &R::use_intermediate, D),
                         field("debug_radial", &R::debug_radial, D), field("path_tolerance", &R::path_tolerance, D),
                         field("enable_smaa", &R::enable_smaa, D), field("smaa_mode", &R::smaa_mode, D),
                         field("smaa_auto_max_scale_factor", &R::smaa_auto_max_scale_factor, D));
}

// The word is stored unchecked, so "blue" reads without an error; AppearanceConfig::theme_choice
// gives it a meaning afterwards.
constexpr auto describe(std::type_identity<AppearanceConfig>) {
  return base::record<AppearanceConfig>("AppearanceConfig", field("theme", &AppearanceConfig::theme, D));
}

// default_url is stored with any surrounding spaces; IrConfig::start_url trims it when asked.
constexpr auto describe(std::type_identity<IrConfig>) {
  using I = IrConfig;
  return base::record<I>("IrConfig", field("use_ir", &I::use_ir, D), field("package_path", &I::package_path, D),
                         field("default_url", &I::default_url, D), field("diagnostics", &I::diagnostics, D),
                         field("ua_heading_margins", &I::ua_heading_margins, D),
                         field("search_endpoint", &I::search_endpoint, D));
}

// Accepted with any content; nothing in it is read.
constexpr auto describe(std::type_identity<LayoutConfig>) { return base::record<LayoutConfig>("LayoutConfig"); }

// The root of the file: each key that names a section is read by that section's record.
constexpr auto describe(std::type_identity<MorvaConfig>) {
  using M = MorvaConfig;
  return base::record<M>("MorvaConfig", field("demo", &M::demo, D), field("text", &M::text, D),
                         field("rendering", &M::rendering, D), field("appearance", &M::appearance, D),
                         field("ir", &M::ir, D), field("layout", &M::layout, D), field("lumo", &M::lumo, D));
}

namespace {

// A table by its keys (unknown keys skipped), an array by position (elements past the last field
// passed over), a date-time as the record's defaults.
template <base::Described R>
Result<void> read_value(const toml::node& node, R& out, std::string_view expected) {
  constexpr auto desc = base::description_of<R>();
  // Filling starts from a fresh default record and not from what `out` holds, and `out` is
  // assigned only on success. A refused value halfway through therefore never leaves a partly read
  // section behind.
  R record{};
  if (is_date_time(node)) {
    out = record;
    return {};
  }
  if (const toml::table* table = node.as_table()) {
    // A record without fields, such as LayoutConfig, has nothing to visit, so the loop is left out
    // at compile time and the table's content is accepted unseen.
    if constexpr (desc.size > 0) {
      for (const auto& [key, value] : *table) {
        const std::size_t index = desc.find(key.str());
        if (index >= desc.size) continue;
        // toml++ keeps a table sorted by key, so entries are not visited in file order. With bad
        // values for both `use_ir` and `diagnostics`, the one reported is `diagnostics`, wherever
        // it stands in the section.
        MORVA_TRY(desc.visit(index, [&](const auto& f) { return read_field(value, f, record); }));
      }
    }
  } else if (const toml::array* array = node.as_array()) {
    if constexpr (desc.size > 0) {
      // For `rendering = [false, true]` this is min(2, 6) = 2: the first two fields are set and
      // the other four keep their defaults. The bound also keeps array->get(i) from returning
      // null.
      const std::size_t count = std::min(array->size(), desc.size);
      for (std::size_t i = 0; i < count; ++i) {
        MORVA_TRY(desc.visit(i, [&](const auto& f) { return read_field(*array->get(i), f, record); }));
      }
    }
  } else {
    return invalid_type(node, expected);
  }
  out = std::move(record);
  return {};
}

}  // namespace

// Works in two stages: toml++ turns the text into a tree, then the record reader fills a
// MorvaConfig from it. `source` is only handed on to toml++; the failure text built here does not
// include it.
Result<MorvaConfig> parse_config_text(std::string_view text, std::string_view source) {
  toml::table root;
  try {
    // toml++ reports bad syntax by throwing. The catch below turns that into an ordinary failure,
    // so callers need to look only at the Result.
    root = toml::parse(text, source);
  } catch (const toml::parse_error& error) {
    const auto& begin = error.source().begin;
    return fail(std::string(error.description()) + " at line " + std::to_string(begin.line) + " column " +
                std::to_string(begin.column));
  }
  MorvaConfig config;
  // The root is always a table, so its own type phrase never shows up; failures at this step come
  // from the fields below it.
  MORVA_TRY(read_value(root, config, expected_of(std::type_identity<MorvaConfig>{})));
  return config;
}

}  // namespace morva::config
