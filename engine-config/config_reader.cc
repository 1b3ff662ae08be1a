// Reading "morva.toml" into the configuration records. Every record is read the same way: a table by its
// keys (unknown keys skipped), an array by position (fields in declaration order), a date-time as the
// record's defaults; any other value, or the first refused field value, fails the whole file.
#include <toml++/toml.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <charconv>
#include <string>
#include <limits>
#include <string_view>

#include "engine-config/config.h"
#include "engine-config/config_reader.h"

namespace morva::config {
namespace {

using base::Result;
using base::fail;

std::string shortest(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

std::string describe(const toml::node& node) {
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

bool is_date_time(const toml::node& node) {
  const auto t = node.type();
  return t == toml::node_type::date || t == toml::node_type::time || t == toml::node_type::date_time;
}

std::unexpected<base::Error> invalid_type(const toml::node& node, std::string_view expected) {
  return fail("invalid type: " + describe(node) + ", expected " + std::string(expected));
}

std::unexpected<base::Error> invalid_value(std::int64_t value, std::string_view expected) {
  return fail("invalid value: integer `" + std::to_string(value) + "`, expected " + std::string(expected));
}

// Narrows to single precision keeping the sign; values past the largest float become infinite.
float narrow_to_float(double value) {
  // Halfway between the largest float and the next power of two: from here on rounding gives infinity.
  constexpr double kOverflow = 0x1.ffffffp+127;
  if (std::isfinite(value) && std::abs(value) >= kOverflow) {
    return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(std::signbit(value) ? -1 : 1));
  }
  return static_cast<float>(value);
}

// Field values, one reader per type; `expected` is the phrase a type error ends with.
Result<void> read_value(const toml::node& node, bool& out, std::string_view expected) {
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
  out = std::filesystem::path(node.as_string()->get());
  return {};
}

Result<void> read_value(const toml::node& node, float& out, std::string_view expected) {
  if (node.is_floating_point()) {
    out = narrow_to_float(node.as_floating_point()->get());
  } else if (node.is_integer()) {
    out = static_cast<float>(node.as_integer()->get());
  } else {
    return invalid_type(node, expected);
  }
  return {};
}

Result<void> read_value(const toml::node& node, std::uint32_t& out, std::string_view expected) {
  if (!node.is_integer()) return invalid_type(node, expected);
  const std::int64_t v = node.as_integer()->get();
  if (v < 0 || v > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) return invalid_value(v, expected);
  out = static_cast<std::uint32_t>(v);
  return {};
}

// Both the 64-bit and the size-type counts (the same type here; the expected text tells them apart).
Result<void> read_value(const toml::node& node, std::uint64_t& out, std::string_view expected) {
  if (!node.is_integer()) return invalid_type(node, expected);
  const std::int64_t v = node.as_integer()->get();
  if (v < 0) return invalid_value(v, expected);
  out = static_cast<std::uint64_t>(v);
  return {};
}

Result<void> read_value(const toml::node& node, std::vector<std::string>& out, std::string_view expected) {
  if (!node.is_array()) return invalid_type(node, expected);
  std::vector<std::string> items;
  for (const toml::node& element : *node.as_array()) {
    std::string item;
    if (auto r = read_value(element, item, "a string"); !r) return r;
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return {};
}

Result<void> read_value(const toml::node& node, SmaaMode& out, std::string_view expected) {
  if (!node.is_string()) return invalid_type(node, expected);
  const std::string& word = node.as_string()->get();
  if (word == "off") {
    out = SmaaMode::Off;
  } else if (word == "on") {
    out = SmaaMode::On;
  } else if (word == "auto") {
    out = SmaaMode::Auto;
  } else {
    return fail("unknown variant `" + word + "`, expected one of `off`, `on`, `auto`");
  }
  return {};
}

// Each record's fields in declaration order (specialised below).
template <typename R>
struct RecordSpec;

template <typename R>
concept ConfigRecord = requires { RecordSpec<R>::fields; };

template <ConfigRecord R>
Result<void> read_value(const toml::node& node, R& out, std::string_view expected);

template <typename T>
Result<void> read_value(const toml::node& node, std::optional<T>& out, std::string_view expected) {
  T value{};
  if (auto r = read_value(node, value, expected); !r) return r;
  out = std::move(value);
  return {};
}

// One field of a record: its key, the expected text of its type errors, and its reader.
template <typename R>
struct FieldSpec {
  std::string_view key;
  std::string_view expected;
  Result<void> (*read)(const toml::node&, R&, std::string_view);
};

template <typename>
struct MemberOf;
template <typename R, typename T>
struct MemberOf<T R::*> {
  using Record = R;
};

template <auto Member>
constexpr FieldSpec<typename MemberOf<decltype(Member)>::Record> field(std::string_view key,
                                                                       std::string_view expected) {
  using R = typename MemberOf<decltype(Member)>::Record;
  return {key, expected, [](const toml::node& node, R& record, std::string_view exp) {
            return read_value(node, record.*Member, exp);
          }};
}

template <>
struct RecordSpec<LumoLlmConfig> {
  static constexpr std::array fields = {
      field<&LumoLlmConfig::provider>("provider", "a string"),
      field<&LumoLlmConfig::model>("model", "a string"),
      field<&LumoLlmConfig::api_key_env>("api_key_env", "a string"),
      field<&LumoLlmConfig::endpoint>("endpoint", "a string"),
      field<&LumoLlmConfig::model_path>("model_path", "a string"),
      field<&LumoLlmConfig::tokenizer_path>("tokenizer_path", "a string"),
      field<&LumoLlmConfig::context_size>("context_size", "u32"),
      field<&LumoLlmConfig::max_tokens>("max_tokens", "u32"),
      field<&LumoLlmConfig::temperature>("temperature", "f32"),
      field<&LumoLlmConfig::vision_enabled>("vision_enabled", "a boolean"),
  };
};

template <>
struct RecordSpec<LumoAutomationConfig> {
  static constexpr std::array fields = {
      field<&LumoAutomationConfig::typing_delay_ms>("typing_delay_ms", "u64"),
      field<&LumoAutomationConfig::action_delay_ms>("action_delay_ms", "u64"),
      field<&LumoAutomationConfig::max_wait_timeout_ms>("max_wait_timeout_ms", "u64"),
  };
};

template <>
struct RecordSpec<LumoPermissionsConfig> {
  static constexpr std::array fields = {
      field<&LumoPermissionsConfig::require_approval_for>("require_approval_for", "a sequence"),
      field<&LumoPermissionsConfig::auto_approve>("auto_approve", "a sequence"),
  };
};

template <>
struct RecordSpec<LumoMemoryConfig> {
  static constexpr std::array fields = {
      field<&LumoMemoryConfig::max_history_messages>("max_history_messages", "usize"),
      field<&LumoMemoryConfig::store_user_preferences>("store_user_preferences", "a boolean"),
      field<&LumoMemoryConfig::store_credentials>("store_credentials", "a boolean"),
  };
};

template <>
struct RecordSpec<LumoPrivacyConfig> {
  static constexpr std::array fields = {
      field<&LumoPrivacyConfig::send_page_content>("send_page_content", "a boolean"),
      field<&LumoPrivacyConfig::send_screenshots>("send_screenshots", "a boolean"),
      field<&LumoPrivacyConfig::send_form_data>("send_form_data", "a boolean"),
      field<&LumoPrivacyConfig::anonymize_urls>("anonymize_urls", "a boolean"),
  };
};

template <>
struct RecordSpec<LumoExtractionConfig> {
  static constexpr std::array fields = {
      field<&LumoExtractionConfig::max_results>("max_results", "usize"),
      field<&LumoExtractionConfig::default_format>("default_format", "a string"),
  };
};

template <>
struct RecordSpec<LumoConfig> {
  static constexpr std::array fields = {
      field<&LumoConfig::llm>("llm", "struct LumoLlmConfig"),
      field<&LumoConfig::automation>("automation", "struct LumoAutomationConfig"),
      field<&LumoConfig::permissions>("permissions", "struct LumoPermissionsConfig"),
      field<&LumoConfig::memory>("memory", "struct LumoMemoryConfig"),
      field<&LumoConfig::privacy>("privacy", "struct LumoPrivacyConfig"),
      field<&LumoConfig::extraction>("extraction", "struct LumoExtractionConfig"),
  };
};

template <>
struct RecordSpec<DemoConfig> {
  static constexpr std::array fields = {
      field<&DemoConfig::scene>("scene", "a string"),
  };
};

template <>
struct RecordSpec<TextConfig> {
  static constexpr std::array fields = {
      field<&TextConfig::font>("font", "path string"),
      field<&TextConfig::subpixel_offset>("subpixel_offset", "f32"),
      field<&TextConfig::snap_x>("snap_x", "a boolean"),
      field<&TextConfig::text_size>("text_size", "f32"),
      field<&TextConfig::line_padding>("line_padding", "f32"),
  };
};

template <>
struct RecordSpec<RenderingConfig> {
  static constexpr std::array fields = {
      field<&RenderingConfig::use_intermediate>("use_intermediate", "a boolean"),
      field<&RenderingConfig::debug_radial>("debug_radial", "a boolean"),
      field<&RenderingConfig::path_tolerance>("path_tolerance", "f32"),
      field<&RenderingConfig::enable_smaa>("enable_smaa", "a boolean"),
      field<&RenderingConfig::smaa_mode>("smaa_mode", "enum SmaaMode"),
      field<&RenderingConfig::smaa_auto_max_scale_factor>("smaa_auto_max_scale_factor", "f32"),
  };
};

template <>
struct RecordSpec<AppearanceConfig> {
  static constexpr std::array fields = {
      field<&AppearanceConfig::theme>("theme", "a string"),
  };
};

template <>
struct RecordSpec<IrConfig> {
  static constexpr std::array fields = {
      field<&IrConfig::use_ir>("use_ir", "a boolean"),
      field<&IrConfig::package_path>("package_path", "path string"),
      field<&IrConfig::default_url>("default_url", "a string"),
      field<&IrConfig::diagnostics>("diagnostics", "a string"),
      field<&IrConfig::ua_heading_margins>("ua_heading_margins", "a boolean"),
  };
};

template <>
struct RecordSpec<LayoutConfig> {
  static constexpr std::array<FieldSpec<LayoutConfig>, 0> fields{};
};

// The root of the file: each key that names a section is read by that section's record.
template <>
struct RecordSpec<MorvaConfig> {
  static constexpr std::array fields = {
      field<&MorvaConfig::demo>("demo", "struct DemoConfig"),
      field<&MorvaConfig::text>("text", "struct TextConfig"),
      field<&MorvaConfig::rendering>("rendering", "struct RenderingConfig"),
      field<&MorvaConfig::appearance>("appearance", "struct AppearanceConfig"),
      field<&MorvaConfig::ir>("ir", "struct IrConfig"),
      field<&MorvaConfig::layout>("layout", "struct LayoutConfig"),
      field<&MorvaConfig::lumo>("lumo", "struct LumoConfig"),
  };
};

template <ConfigRecord R>
Result<void> read_value(const toml::node& node, R& out, std::string_view expected) {
  constexpr const auto& fields = RecordSpec<R>::fields;
  R record{};
  if (is_date_time(node)) {
    out = record;
    return {};
  }
  if (const toml::table* table = node.as_table()) {
    for (const auto& [key, value] : *table) {
      for (const auto& f : fields) {
        if (f.key != key.str()) continue;
        if (auto r = f.read(value, record, f.expected); !r) return r;
        break;
      }
    }
  } else if (const toml::array* array = node.as_array()) {
    const std::size_t count = std::min(array->size(), fields.size());
    for (std::size_t i = 0; i < count; ++i) {
      if (auto r = fields[i].read(*array->get(i), record, fields[i].expected); !r) return r;
    }
  } else {
    return invalid_type(node, expected);
  }
  out = std::move(record);
  return {};
}

}  // namespace

Result<MorvaConfig> parse_config_text(std::string_view text, std::string_view source) {
  toml::table root;
  try {
    root = toml::parse(text, source);
  } catch (const toml::parse_error& error) {
    const auto& begin = error.source().begin;
    return fail(std::string(error.description()) + " at line " + std::to_string(begin.line) + " column " +
                std::to_string(begin.column));
  }
  MorvaConfig config;
  if (auto r = read_value(root, config, "struct MorvaConfig"); !r) return std::unexpected(std::move(r).error());
  return config;
}

}  // namespace morva::config
