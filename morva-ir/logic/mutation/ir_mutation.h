// The mutations that page logic issues to its host, and their lines in the developer tools'
// mutation log.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "morva-ir/data_document.h"
#include "morva-ir/json_value.h"
#include "morva-ir/view_document.h"

namespace morva::ir {

// One operation on the shown view, produced by the page runtime's script tick; the mutation record only
// carries the list. Operations are told apart by their form number (the variant index); forms 0 and 1 are the
// page runtime's to define.
struct IrDiffOp {
  struct Reserved0 {
    friend bool operator==(Reserved0, Reserved0) = default;
  };
  struct Reserved1 {
    friend bool operator==(Reserved1, Reserved1) = default;
  };
  // 2: a parent's children, in order, by id text.
  struct ParentChildren {
    std::string parent;
    std::vector<std::string> children;
    friend bool operator==(const ParentChildren&, const ParentChildren&) = default;
  };
  // 3: nodes to add to the view.
  struct AddNodes {
    std::vector<IrViewNode> nodes;
    friend bool operator==(const AddNodes&, const AddNodes&) = default;
  };
  // 4: nodes to remove, by id text.
  struct RemoveNodes {
    std::vector<std::string> ids;
    friend bool operator==(const RemoveNodes&, const RemoveNodes&) = default;
  };

  std::variant<Reserved0, Reserved1, ParentChildren, AddNodes, RemoveNodes> value;

  [[nodiscard]] std::uint32_t form() const { return static_cast<std::uint32_t>(value.index()); }

  friend bool operator==(const IrDiffOp&, const IrDiffOp&) = default;
};

// One slot fill of a SetSlots mutation.
struct SlotFill {
  std::string slot;
  IrViewDocument view;
  std::optional<DataDocument> data;
  friend bool operator==(const SlotFill&, const SlotFill&) = default;
};

namespace mutation {
struct ReplaceText {
  std::string target;
  std::string text;
};
struct AugmentPendingForm {
  std::string target;
  std::unordered_map<std::string, std::string> extra_fields;
};
struct CancelFormSubmit {
  std::string target;
};
struct OpenOverlay {
  std::string overlay;
  std::optional<std::string> extra;
};
struct CloseOverlay {};
struct HttpGetReplaceText {
  std::string url;
  std::string target;
  std::optional<std::string> field;
};
struct IrDiff {
  std::vector<IrDiffOp> ops;
};
struct HttpFetch {
  std::string url;
  std::string callback;  // the page function that receives the answer
  std::optional<std::string> method;
  std::optional<std::string> body;
  std::optional<std::unordered_map<std::string, std::string>> headers;
};
struct CancelHttpRequest {
  std::uint64_t id = 0;
};
struct MountPartial {
  std::string target;
  std::string url;
};
struct DispatchIntent {
  std::string intent;
  std::optional<JsonValue> payload;
};
struct SetColor3D {
  std::string target;
  std::string object;
  std::string color;
};
struct SetVisible3D {
  std::string target;
  std::string object;
  bool visible = true;
};
struct SetTransform3D {
  std::string target;
  std::string object;
  std::array<float, 3> position{0.0f, 0.0f, 0.0f};
  std::array<float, 3> rotation{0.0f, 0.0f, 0.0f};  // Euler angles, radians
  std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
};
struct SetCamera3D {
  std::string target;
  std::array<float, 3> position{0.0f, 0.0f, 0.0f};
  std::array<float, 3> look_at{0.0f, 0.0f, 0.0f};
  std::optional<float> fov_degrees;
};
struct SetSlots {
  std::vector<SlotFill> slots;
};
}  // namespace mutation

// In kind order.
using IrMutation =
    std::variant<mutation::ReplaceText, mutation::AugmentPendingForm, mutation::CancelFormSubmit, mutation::OpenOverlay,
                 mutation::CloseOverlay, mutation::HttpGetReplaceText, mutation::IrDiff, mutation::HttpFetch,
                 mutation::CancelHttpRequest, mutation::MountPartial, mutation::DispatchIntent, mutation::SetColor3D,
                 mutation::SetVisible3D, mutation::SetTransform3D, mutation::SetCamera3D, mutation::SetSlots>;

// The three texts of one mutation-log line.
struct MutationLogLine {
  std::string label;   // names the kind
  std::string target;  // what the mutation acts on; empty for kinds without one
  std::string detail;
  friend bool operator==(const MutationLogLine&, const MutationLogLine&) = default;
};

[[nodiscard]] MutationLogLine describe_mutation(const IrMutation& mutation);

// The longest prefix of at most `limit` bytes that ends on a UTF-8 character boundary. Nothing
// marks the cut.
[[nodiscard]] std::string_view truncate_for_log(std::string_view text, std::size_t limit);

}  // namespace morva::ir
