// The diagnostic text forms of the live document's records, the paint and cascade records its nodes hold,
// and the element handles of selector matching (see morva-base/debug_form.h for the rules). Node ids are
// written `NodeId(42)`. They reach standard error only through the selector matcher's debug trace and the
// layout divergence report.
#pragma once

#include "morva-base/debug_form.h"
#include "morva-css/debug_forms.h"
#include "morva-ir/debug_forms.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/paint/paint_records.h"
#include "morva-web/style/cascade/element_adapters.h"
#include "morva-web/style/cascade/interaction_rules.h"
#include "morva-web/style/sheet/media_query.h"

namespace morva::web {

// Enumerations generated with their names (MORVA_WEB_NAMED_ENUM).
template <class E>
  requires std::is_enum_v<E> && requires(E value) { variant_name(value); }
// The constraint admits an enumeration only when variant_name(value) compiles for it, so an
// enumeration generated without names is never picked up here and needs an overload of its own.
void write_debug(base::DebugWriter& out, E value) {
  out.raw(variant_name(value));
}

// The inner write_debug call depends on T and is resolved when the template is instantiated, by
// the namespaces of its arguments. That is why a Boxed record of this namespace can reach an
// overload declared further down.
template <class T>
void write_debug(base::DebugWriter& out, const Boxed<T>& value) {
  // The lambda dereferences the box, so it may run only when has_value() is true. The flag travels
  // beside it so that the base helper can choose between the empty form and the `Some(...)` form
  // without touching the payload.
  base::write_debug_optional(out, value.has_value(), [&](base::DebugWriter& o) { write_debug(o, *value); });
}

// This one is an ordinary function, not a template, so it must stay inline: without that, each
// source file including the header would define it again and the link would fail.
inline void write_debug(base::DebugWriter& out, const OptionalString& value) {
  // The payload is a string, so the call names base:: and takes the string form from there, not
  // from an overload of this namespace.
  base::write_debug_optional(out, value.has_value(), [&](base::DebugWriter& o) { base::write_debug(o, *value); });
}

// `NodeId(42)`.
void write_node_id(base::DebugWriter& out, NodeId id);

// The overloads from here on share one name and shape so that generic callers, such as debug_text
// in the divergence trace, select the form by argument type alone. A const reference parameter
// also accepts implicit conversions, so a new record type that converts to a listed one would
// print in that type's form until it gets its own overload.
void write_debug(base::DebugWriter& out, const ViewDocument& value);
void write_debug(base::DebugWriter& out, const ViewNode& value);
// The divergence trace does not go through this form: divergence_line prints the x, y, width and
// height fields itself, so a change here leaves the trace's geometry columns alone.
void write_debug(base::DebugWriter& out, const NodeGeometry& value);
void write_debug(base::DebugWriter& out, const StickyRecord& value);
// Live and detached nodes are held as different types (ViewDocument::node gives a ViewNode,
// detached_node a DetachedViewNode), hence a separate overload for each.
void write_debug(base::DebugWriter& out, const DetachedViewNode& value);
void write_debug(base::DebugWriter& out, const ViewportWindow& value);
void write_debug(base::DebugWriter& out, const NodeKind& value);
// divergence_line prints its ` tag=` column through this overload, so changing the form changes
// the trace lines that people compare.
void write_debug(base::DebugWriter& out, const ElementTag& value);
void write_debug(base::DebugWriter& out, const AttributeMap& value);
void write_debug(base::DebugWriter& out, const IframeDocument& value);
void write_debug(base::DebugWriter& out, const ElementData& value);
void write_debug(base::DebugWriter& out, const Interaction& value);
void write_debug(base::DebugWriter& out, const IntrinsicSize& value);
void write_debug(base::DebugWriter& out, const ScriptBody& value);
void write_debug(base::DebugWriter& out, const StyleSheetBody& value);
void write_debug(base::DebugWriter& out, const InlineSvgBody& value);
void write_debug(base::DebugWriter& out, const StyleSheetRule& value);
void write_debug(base::DebugWriter& out, const MediaCondition& value);
void write_debug(base::DebugWriter& out, const MediaExpression& value);
void write_debug(base::DebugWriter& out, const InteractionRules& value);
void write_debug(base::DebugWriter& out, const StyleDiff& value);
void write_debug(base::DebugWriter& out, const Fragment& value);
void write_debug(base::DebugWriter& out, const PositionedTextFragment& value);
void write_debug(base::DebugWriter& out, const ParagraphTextRunPaint& value);
void write_debug(base::DebugWriter& out, const ParagraphAtomicPaint& value);
void write_debug(base::DebugWriter& out, const ParagraphFlowPaint& value);
void write_debug(base::DebugWriter& out, const ListItemMarkerPaint& value);
void write_debug(base::DebugWriter& out, const ReplacedPaintGeometry& value);
void write_debug(base::DebugWriter& out, const TextGradientArea& value);
void write_debug(base::DebugWriter& out, const FormControlCaretPaint& value);
void write_debug(base::DebugWriter& out, const FormControlSelectionPaint& value);
void write_debug(base::DebugWriter& out, const FormControlFocusRingPaint& value);
void write_debug(base::DebugWriter& out, const ElementTextPaint& value);
void write_debug(base::DebugWriter& out, const CheckMark& value);
void write_debug(base::DebugWriter& out, const CheckableControlPaint& value);
void write_debug(base::DebugWriter& out, const SelectOptionPaint& value);
void write_debug(base::DebugWriter& out, const SelectPopupPaint& value);
void write_debug(base::DebugWriter& out, const SelectControlPaint& value);
void write_debug(base::DebugWriter& out, const RangeControlPaint& value);
void write_debug(base::DebugWriter& out, const BarControlPaint& value);
void write_debug(base::DebugWriter& out, const FileControlPaint& value);
void write_debug(base::DebugWriter& out, const ColorControlPaint& value);
void write_debug(base::DebugWriter& out, const DateTimePickerDayPaint& value);
void write_debug(base::DebugWriter& out, const DateTimePickerMonthPaint& value);
void write_debug(base::DebugWriter& out, const DateTimePickerYearPaint& value);
void write_debug(base::DebugWriter& out, const DateTimePickerPopupPaint& value);
void write_debug(base::DebugWriter& out, const ClosedTextControlPaint& value);
void write_debug(base::DebugWriter& out, const FormControlPaintKind& value);
void write_debug(base::DebugWriter& out, const FormControlPaint& value);
void write_debug(base::DebugWriter& out, const InteractionState& value);
// These handles stand for elements during matching. DetachedElement, the handle of
// detached_matching.cc, is local to that source file and therefore cannot be named in this list.
void write_debug(base::DebugWriter& out, const ViewDocElement& value);
void write_debug(base::DebugWriter& out, const DomElement& value);

}  // namespace morva::web
