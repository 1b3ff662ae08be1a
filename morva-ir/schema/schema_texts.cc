// The schema texts. Every "$ref" is local, so nothing is ever fetched.
#include "morva-ir/schema/document_schemas.h"

namespace morva::ir {

// Node rules come in two layers. `properties` lists the fields a node may carry whatever its kind,
// and the `if`/`then` pairs add what a kind must have: `text` for text, `label` for an action, a
// non-empty `source` for image, video and audio, `columns` and `rows` for a table. A text node
// with an `href` therefore passes here, and the reader drops the field. Each `if` also requires
// `kind`, because `const` holds for an absent property; without that, a node lacking `kind` would
// set off all the `then` parts and bury the real violation under theirs.
std::string_view data_document_schema_text() {
  // Objects are closed with `additionalProperties: false`, so a misspelt key is refused. Ids are
  // checked as written, before validate_bindings makes them canonical: "long_id_10" fits the 4 to
  // 16 characters, "img" does not. The two branches of TextSemanticRole take different `role`
  // values, so at most one can match, as `oneOf` needs: a heading must have a level from 1 to 6,
  // and a paragraph with a level is refused. `default` is an annotation that validation does not
  // act on: a missing `mode` passes and the reader fills in pull, while `nodes` must be present
  // whatever its default.
  static constexpr std::string_view kText = R"json({
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "$id": "https://schemas.morva.dev/schemas/data_document.schema.json",
  "title": "Morva Data Document",
  "type": "object",
  "additionalProperties": false,
  "required": ["document_id", "nodes"],
  "properties": {
    "$schema": { "type": "string" },
    "document_id": { "type": "string", "minLength": 1 },
    "nodes": { "type": "array", "items": { "$ref": "#/$defs/DataNode" }, "default": [] },
    "bindings": { "type": "array", "items": { "$ref": "#/$defs/DataBinding" }, "default": [] },
    "channels": { "type": "array", "items": { "$ref": "#/$defs/DataChannel" }, "default": [] }
  },
  "$defs": {
    "NodeId": { "type": "string", "pattern": "^[A-Za-z0-9_-]{4,16}$" },
    "WidgetId": { "type": "string", "minLength": 1, "maxLength": 64 },
    "DataNode": {
      "type": "object",
      "additionalProperties": false,
      "required": ["node_id", "kind"],
      "properties": {
        "node_id": { "$ref": "#/$defs/NodeId" },
        "widget_id": { "$ref": "#/$defs/WidgetId" },
        "kind": { "type": "string", "enum": ["group", "text", "action", "image", "video", "audio", "table"] },
        "label": { "type": "string" },
        "description": { "type": "string" },
        "text": { "type": "string" },
        "action": { "type": "string" },
        "href": { "type": "string" },
        "intent": { "type": "string" },
        "source": { "type": "string" },
        "semantic_role": { "$ref": "#/$defs/TextSemanticRole" },
        "width": { "type": "number" },
        "height": { "type": "number" },
        "columns": { "type": "array", "items": { "type": "string" } },
        "rows": { "type": "array", "items": { "type": "array", "items": { "type": "string" } } }
      },
      "allOf": [
        {
          "if": { "required": ["kind"], "properties": { "kind": { "const": "group" } } },
          "then": { "properties": { "label": { "type": "string" }, "description": { "type": "string" } } }
        },
        {
          "if": { "required": ["kind"], "properties": { "kind": { "const": "text" } } },
          "then": { "required": ["text"] }
        },
        {
          "if": { "required": ["kind"], "properties": { "kind": { "const": "action" } } },
          "then": { "required": ["label"] }
        },
        {
          "if": { "required": ["kind"], "properties": { "kind": { "const": "image" } } },
          "then": { "required": ["source"], "properties": { "source": { "type": "string", "minLength": 1 } } }
        },
        {
          "if": { "required": ["kind"], "properties": { "kind": { "const": "video" } } },
          "then": { "required": ["source"], "properties": { "source": { "type": "string", "minLength": 1 } } }
        },
        {
          "if": { "required": ["kind"], "properties": { "kind": { "const": "audio" } } },
          "then": { "required": ["source"], "properties": { "source": { "type": "string", "minLength": 1 } } }
        },
        {
          "if": { "required": ["kind"], "properties": { "kind": { "const": "table" } } },
          "then": {
            "required": ["columns", "rows"],
            "properties": {
              "columns": { "$ref": "#/$defs/DataNode/properties/columns" },
              "rows": { "$ref": "#/$defs/DataNode/properties/rows" }
            }
          }
        }
      ]
    },
    "TextSemanticRole": {
      "oneOf": [
        {
          "type": "object",
          "additionalProperties": false,
          "required": ["role", "level"],
          "properties": {
            "role": { "type": "string", "const": "heading" },
            "level": { "type": "integer", "minimum": 1, "maximum": 6 }
          }
        },
        {
          "type": "object",
          "additionalProperties": false,
          "required": ["role"],
          "properties": {
            "role": { "type": "string", "enum": ["paragraph", "label"] }
          }
        }
      ]
    },
    "DataBinding": {
      "type": "object",
      "additionalProperties": false,
      "required": ["target", "path"],
      "properties": {
        "target": { "$ref": "#/$defs/NodeId" },
        "path": { "type": "string", "minLength": 1 },
        "mode": { "type": "string", "enum": ["pull", "push", "duplex"], "default": "pull" }
      }
    },
    "DataChannel": {
      "type": "object",
      "additionalProperties": false,
      "required": ["channel_id"],
      "properties": {
        "channel_id": { "type": "string", "minLength": 1 },
        "kind": { "type": "string", "enum": ["broadcast", "request_response"], "default": "broadcast" },
        "description": { "type": "string" }
      }
    }
  }
})json";
  // The view refers to a string literal, which lives as long as the program, so callers may keep
  // it without copying. A slip in the JSON still builds; compile in document_schemas.cc reports it
  // through base::invariant_failed when the first data document is checked.
  return kText;
}

// Strictness varies by part. The document, its nodes and the loop directives are closed, so a
// click handler must be spelt `data-onclick`, and `data_onclick` is refused. The style, animation
// and click-payload objects take arbitrary keys and values. In between, `breakpoints` takes only
// numbers, so {"md": 768} passes and {"md": "768px"} does not; `attrs` takes booleans, numbers and
// strings but not null, arrays or objects; `server_props` takes strings alone, so a number has to
// be written as "3".
std::string_view view_document_schema_text() {
  // References between nodes are beyond the schema: `root` and `children` need only hold non-empty
  // strings, and an empty `nodes` array passes. A node's `node_id` is plain text here, without the
  // pattern the data schema sets; validate_bindings matches it with a data node. Under draft 7,
  // which the validator is set to, keywords beside a `$ref` are ignored. `data_s_for` and
  // `data_for` have only a `description` there, so no rule is lost, but a limit added beside the
  // `$ref` would have no effect and belongs in DataForDirective.
  static constexpr std::string_view kText = R"json({
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "$id": "https://schemas.morva.dev/schemas/view_document.schema.json",
  "title": "Morva View Document",
  "type": "object",
  "additionalProperties": false,
  "required": ["view_id", "root", "nodes"],
  "properties": {
    "$schema": { "type": "string" },
    "view_id": { "type": "string", "minLength": 1 },
    "root": { "$ref": "#/$defs/ViewNodeId" },
    "nodes": { "type": "array", "items": { "$ref": "#/$defs/ViewNode" }, "default": [] },
    "breakpoints": {
      "type": "object",
      "additionalProperties": { "type": "number" },
      "default": {},
      "description": "Responsive breakpoint definitions. Keys are breakpoint names (e.g., sm, md, lg), values are min-width in pixels."
    },
    "animations": {
      "type": "object",
      "additionalProperties": true,
      "default": {},
      "description": "Named keyframe animations."
    },
    "computed_styles": {
      "type": "object",
      "additionalProperties": true,
      "default": {},
      "description": "Per-node CSS computed styles, keyed by ViewNodeId."
    },
    "interaction_rules": {
      "type": "object",
      "additionalProperties": true,
      "default": {},
      "description": "Pre-computed interactive pseudo-class style diffs (hover/focus/active), keyed by ViewNodeId."
    }
  },
  "$defs": {
    "ViewNodeId": { "type": "string", "minLength": 1 },
    "DataForDirective": {
      "type": "object",
      "additionalProperties": false,
      "required": ["var", "collection"],
      "properties": {
        "var": { "type": "string", "description": "Loop variable name (e.g., \"item\" in \"item in state.items\")." },
        "collection": { "type": "string", "description": "Path to the collection in DataDocument (e.g., \"state.items\")." },
        "id_prefix": { "type": "string", "description": "Optional prefix for generated node IDs." }
      }
    },
    "AttrValue": {
      "anyOf": [{ "type": "boolean" }, { "type": "number" }, { "type": "string" }],
      "description": "Typed attribute value: boolean, number (includes integer), or string."
    },
    "ViewNode": {
      "type": "object",
      "additionalProperties": false,
      "required": ["id", "type"],
      "properties": {
        "id": { "$ref": "#/$defs/ViewNodeId" },
        "type": {
          "type": "string",
          "enum": [
            "flex_container", "grid_container", "form_container", "text", "button", "image", "video",
            "spacer", "link", "input_box", "text_area", "rte", "checkbox", "radio", "select", "file_input",
            "date_picker", "table", "alert", "modal", "confirm", "box", "camera", "microphone", "audio",
            "toggle_switch", "node_graph", "canvas3d"
          ]
        },
        "node_id": { "type": "string", "description": "Optional stable node identifier." },
        "widget_id": { "type": "string", "description": "Optional widget identifier." },
        "responsive_style": {
          "type": "object",
          "additionalProperties": true,
          "description": "Responsive style overrides with Tailwind-like breakpoint prefixes."
        },
        "data_s_if": { "type": "string", "description": "Server-side conditional expression." },
        "data_s_for": { "$ref": "#/$defs/DataForDirective", "description": "Server-side loop directive." },
        "data_s_bind": { "type": "string", "description": "Server-side binding path." },
        "data_if": { "type": "string", "description": "Client-side conditional expression." },
        "data_for": { "$ref": "#/$defs/DataForDirective", "description": "Client-side loop directive." },
        "data_bind": { "type": "string", "description": "Client-side binding path." },
        "data-onclick": {
          "type": "string",
          "description": "Click handler action (e.g., \"partial:mount\", \"openFolder\")."
        },
        "data-onclick-data": {
          "type": "object",
          "additionalProperties": true,
          "default": {},
          "description": "Click handler payload data."
        },
        "attrs": {
          "type": "object",
          "additionalProperties": { "$ref": "#/$defs/AttrValue" },
          "default": {},
          "description": "Typed behavioral properties (form settings, media controls, etc.)."
        },
        "server_props": {
          "type": "object",
          "additionalProperties": { "type": "string" },
          "default": {},
          "description": "Server-side properties from data-* attributes."
        },
        "computed_style": {
          "type": "object",
          "additionalProperties": true,
          "default": {},
          "description": "CSS computed style — visual properties. Only non-default fields need to be specified."
        },
        "children": {
          "type": "array",
          "items": { "$ref": "#/$defs/ViewNodeId" },
          "default": [],
          "description": "Child node IDs."
        }
      }
    }
  }
})json";
  // Same lifetime as the data schema's text. The raw string ends at the first `)json"`, so that
  // sequence must not appear inside the schema; ordinary quotes, parentheses and backslashes, as
  // in \"item\", reach the JSON parser unchanged.
  return kText;
}

}  // namespace morva::ir
