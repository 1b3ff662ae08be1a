// What script writes produce and the commit consumes: one `MutationRecord` per change, kept by the
// `DirtySet` as a `MutationNote` until the next commit takes them as a `MutationBatch`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>

namespace morva::web {

using NodeId = std::uint32_t;

// What a change invalidates, as a bit set.
using MutationFlags = std::uint32_t;

namespace mutation_flags {
inline constexpr MutationFlags kChildList = 0x01;      // a child was inserted or removed
inline constexpr MutationFlags kInnerMarkup = 0x02;    // an element's content was replaced from markup
inline constexpr MutationFlags kStyle = 0x04;          // a style write of a property that does not inherit
inline constexpr MutationFlags kInheritedStyle = 0x08; // a style write of an inherited or custom property
inline constexpr MutationFlags kRepaint = 0x10;        // attribute writes, canvas sizes, repainted nodes
inline constexpr MutationFlags kLayoutAlive = 0x20;    // survives a whole-document invalidation
inline constexpr MutationFlags kRelayout = 0x40;       // relayout; survives a whole-document invalidation
inline constexpr MutationFlags kDocument = 0x80;       // whole-document invalidation
inline constexpr MutationFlags kText = 0x100;          // text changed (text changes carry 0x140)
}  // namespace mutation_flags

// `ChildList` sub-kinds.
namespace child_list {
inline constexpr std::uint32_t kAdded = 0;
inline constexpr std::uint32_t kRemoved = 1;
inline constexpr std::uint32_t kReplaced = 2;          // an add and a remove under one target met in one batch
inline constexpr std::uint32_t kTwoNodes = 3;          // a change naming two nodes (the child and a second one)
inline constexpr std::uint32_t kNoPayload = 4;         // a change that names no node
inline constexpr std::uint32_t kSubtreeOverflow = 5;   // too many notes piled up on one node
inline constexpr std::uint32_t kChildrenChanged = 6;   // the children changed as a whole
}  // namespace child_list

// One labelled form carrying a text, and ten numbered forms told apart by their number (the variant index).
// The dirty set reads only `ChildList`; the other payloads pass through to the batch untouched.
struct MutationKind {
  // 3, 5 and 8: forms without a payload that no operation produces; they pass through to the batch like the
  // others and ask the commit for nothing but their flags.
  template <std::uint32_t Form>
  struct PassThrough {
    friend bool operator==(PassThrough, PassThrough) = default;
  };

  // 0: one inline-style property written by a script.
  struct StyleProperty {
    std::uint32_t property = 0;  // the inline-style property number
    std::uint32_t reserved = 0;
    std::uint8_t layout = 0;  // 1 when the property affects layout
    friend bool operator==(const StyleProperty&, const StyleProperty&) = default;
  };
  // 1: the whole inline style was replaced.
  struct StyleText {
    std::uint8_t layout = 0;
    friend bool operator==(const StyleText&, const StyleText&) = default;
  };
  // 2: a property number below 42.
  struct PropertyNumber {
    std::uint32_t property = 0;
    friend bool operator==(const PropertyNumber&, const PropertyNumber&) = default;
  };
  // 4: a child added or removed under the target, or its children changed as a whole.
  struct ChildList {
    std::uint32_t sub_kind = child_list::kAdded;
    NodeId child = 0;
    friend bool operator==(const ChildList&, const ChildList&) = default;
  };
  // 6: the text of the target changed.
  struct TextChange {
    std::uint32_t value = 2;
    friend bool operator==(const TextChange&, const TextChange&) = default;
  };
  // 7: a repaint: a canvas backing changed size or a node was repainted (0), or a control's value changed (1).
  struct Repaint {
    std::uint32_t property = 42;
    std::uint32_t value_changed = 0;
    friend bool operator==(const Repaint&, const Repaint&) = default;
  };
  // 9: a whole-document relayout request.
  struct RelayoutDocument {
    friend bool operator==(RelayoutDocument, RelayoutDocument) = default;
  };
  // Style-sheet bookkeeping ("stylesheet-text", "stylesheet-attach", "stylesheet-detach", "stylesheet-rule")
  // and attribute writes (the attribute name).
  struct Labelled {
    std::string label;
    std::uint8_t flag_byte = 1;
    friend bool operator==(const Labelled&, const Labelled&) = default;
  };

  std::variant<StyleProperty, StyleText, PropertyNumber, PassThrough<3>, ChildList, PassThrough<5>, TextChange,
               Repaint, PassThrough<8>, RelayoutDocument, Labelled>
      value;

  // The form number 0 to 9; nothing for the labelled form.
  [[nodiscard]] std::optional<std::uint32_t> form() const {
    if (std::holds_alternative<Labelled>(value)) return std::nullopt;
    return static_cast<std::uint32_t>(value.index());
  }
  [[nodiscard]] const ChildList* child_list() const { return std::get_if<ChildList>(&value); }
  [[nodiscard]] ChildList* child_list() { return std::get_if<ChildList>(&value); }

  friend bool operator==(const MutationKind&, const MutationKind&) = default;
};

// A pass-through form's number is its place in the variant.
template <std::uint32_t Form>
inline constexpr bool kPassThroughInPlace =
    std::is_same_v<std::variant_alternative_t<Form, decltype(MutationKind::value)>, MutationKind::PassThrough<Form>>;
static_assert(kPassThroughInPlace<3> && kPassThroughInPlace<5> && kPassThroughInPlace<8>);

struct MutationRecord {
  MutationKind kind;
  NodeId target = 0;  // for a child-list change: the parent whose children changed
  MutationFlags flags = 0;

  friend bool operator==(const MutationRecord&, const MutationRecord&) = default;
};

// A style-sheet bookkeeping record ("stylesheet-text", "stylesheet-attach", "stylesheet-detach"): flag byte 1,
// a whole-document invalidation.
[[nodiscard]] inline MutationRecord style_sheet_record(std::string label, NodeId target) {
  return MutationRecord{
      .kind = {MutationKind::Labelled{std::move(label)}}, .target = target, .flags = mutation_flags::kDocument};
}

struct MutationNote {
  MutationKind kind;
  std::uint64_t stamp = 0;
  NodeId node = 0;
  MutationFlags flags = 0;

  friend bool operator==(const MutationNote&, const MutationNote&) = default;
};

}  // namespace morva::web
