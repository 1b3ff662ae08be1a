#include "morva-ir/schema/document_schemas.h"

#include <nlohmann/json.hpp>
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

#include <memory>
#include <string>

namespace morva::ir {
namespace {

// Builds a schema from its built-in text. The texts are draft 2020-12; the validator is set to its
// newest draft (7), whose rules agree with 2020-12 for every keyword these texts use. "$defs" is
// not a keyword of draft 7, but every reference into it is a plain JSON Pointer, which resolves the
// same under both drafts.
std::unique_ptr<valijson::Schema> compile(std::string_view text) {
  nlohmann::json document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) base::invariant_failed("embedded schema should parse as JSON");
  auto schema = std::make_unique<valijson::Schema>();
  try {
    valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
    valijson::adapters::NlohmannJsonAdapter adapter(document);
    parser.populateSchema(adapter, *schema);
  } catch (const std::exception&) {
    base::invariant_failed("embedded schema should compile");
  }
  return schema;
}

// Process-wide, built on first use; the function-local statics give the one-time guard, and the
// compiled schemas are only read afterwards.
const valijson::Schema& data_document_schema() {
  static const std::unique_ptr<valijson::Schema> schema = compile(data_document_schema_text());
  return *schema;
}

const valijson::Schema& view_document_schema() {
  static const std::unique_ptr<valijson::Schema> schema = compile(view_document_schema_text());
  return *schema;
}

// "<root>", "[nodes]", "[0]" becomes "/nodes/0".
std::string pointer_of(const std::vector<std::string>& context) {
  std::string out;
  for (const auto& token : context) {
    if (token == "<root>") continue;
    std::string_view t = token;
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') t = t.substr(1, t.size() - 2);
    out += '/';
    out += t;
  }
  return out.empty() ? "/" : out;
}

base::Result<void> check(const valijson::Schema& schema, const Json& value, std::string_view label) {
  // The adapter reads the library's plain value type; key order does not matter to a check.
  const nlohmann::json plain = value;
  valijson::adapters::NlohmannJsonAdapter target(plain);
  valijson::ValidationResults results;
  // A validator keeps a regular-expression cache, so each check has its own.
  valijson::Validator validator;
  if (validator.validate(schema, target, &results)) return {};
  std::string message = std::string(label) + " failed schema validation:\n";
  bool first = true;
  for (const auto& error : results) {
    // The validator follows each failed member or item with a line that only repeats, one level
    // up, that it failed; the failed rule itself is already listed.
    if (error.description.starts_with("Failed to validate item #") ||
        error.description.starts_with("Failed to validate against schema associated with property name")) {
      continue;
    }
    if (!first) message += '\n';
    first = false;
    message += pointer_of(error.context) + ": " + error.description;
  }
  return base::fail(std::move(message));
}

}  // namespace

base::Result<void> validate_data_document(const Json& value) {
  return check(data_document_schema(), value, "data document");
}

base::Result<void> validate_view_document(const Json& value) {
  return check(view_document_schema(), value, "view document");
}

}  // namespace morva::ir
