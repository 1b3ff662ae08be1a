// The two built-in JSON Schemas of the view-package format and their checks.
#pragma once

#include <string_view>

#include "morva-base/error.h"
#include "morva-ir/json_value.h"

namespace morva::ir {

// The schema texts as built into the program (JSON Schema draft 2020-12).
[[nodiscard]] std::string_view data_document_schema_text();
[[nodiscard]] std::string_view view_document_schema_text();

// Checks a parsed data document against the data-document schema. The failure lists every
// violation: "data document failed schema validation:", a newline, then one line per violation.
[[nodiscard]] base::Result<void> validate_data_document(const Json& value);
// The same against the view-document schema, labelled "view document".
[[nodiscard]] base::Result<void> validate_view_document(const Json& value);

}  // namespace morva::ir
