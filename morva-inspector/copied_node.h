// The selected node as a JSON document for people: its identity, directives, attributes, computed style and
// children, in the pretty text layout, copied by the developer tools' copy shortcut.
#pragma once

#include <string>
#include <string_view>

#include "morva-base/json/pretty_writer.h"
#include "morva-ir/view_node.h"

namespace zog::text {
class Clipboard;
}

namespace morva::inspector {

// One whole member: the key, the colon and the directive object ("var", "collection", then "id_prefix" only when
// the directive has one).
void write_json_text(base::json::PrettyJsonWriter& writer, std::string_view key, const ir::DataForDirective& directive);

// The node document: "id", the present identity and directive members, the non-empty maps, "computed_style"
// when the style is not the default, and "children" when there are any; nothing absent is written as null.
[[nodiscard]] std::string copied_node_json(const ir::IrViewNode& node);

// Prints "[devtools] Copied node JSON:", the document and a line feed on standard error, and puts the document on
// the clipboard when one is given (a clipboard that fails is logged and otherwise ignored).
void write_copied_node(const ir::IrViewNode& node, zog::text::Clipboard* clipboard);

}  // namespace morva::inspector
