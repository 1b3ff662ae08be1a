/*
 * Turns a mutation into one line of the developer tools' log by visiting the variant with one
 * overload per kind. There is no catch-all overload, so a kind added to IrMutation does not
 * compile until it gets a line here. Long texts, URLs and object names are shortened by bytes,
 * while targets are copied whole.
 */
#include "morva-ir/logic/mutation/ir_mutation.h"

#include "morva-base/utf8.h"

namespace morva::ir {
namespace {

constexpr std::string_view kArrow = " \u2192 ";

// truncate_for_log returns a view into the mutation's own string; copying it lets the log line
// outlive the mutation.
std::string cut(std::string_view text, std::size_t limit) { return std::string(truncate_for_log(text, limit)); }

// Each kind's line; the overload set is the table of labels, targets and details.
struct Describe {
  MutationLogLine operator()(const mutation::ReplaceText& m) const {
    // The quotes come on top of the limit, so the detail can reach 42 bytes.
    return {"ReplaceText", m.target, "\"" + cut(m.text, 40) + "\""};
  }
  MutationLogLine operator()(const mutation::AugmentPendingForm& m) const {
    // Gives just the number of fields, so their keys and values stay out of the log.
    return {"AugmentPendingForm", m.target, std::to_string(m.extra_fields.size()) + " extra keys"};
  }
  MutationLogLine operator()(const mutation::CancelFormSubmit& m) const {
    return {"CancelFormSubmit", m.target, "cancel pending submit"};
  }
  MutationLogLine operator()(const mutation::OpenOverlay& m) const {
    return {"OpenOverlay", "", m.overlay + " " + m.extra.value_or("")};
  }
  MutationLogLine operator()(const mutation::CloseOverlay&) const { return {"CloseOverlay", "", "dismiss overlay"}; }
  MutationLogLine operator()(const mutation::HttpGetReplaceText& m) const {
    return {"HttpGetReplaceText", m.target, "GET " + cut(m.url, 40) + " field=" + m.field.value_or("body")};
  }
  MutationLogLine operator()(const mutation::IrDiff& m) const {
    return {"IrDiff", "", std::to_string(m.ops.size()) + " ops"};
  }
  MutationLogLine operator()(const mutation::HttpFetch& m) const {
    // A request without a method is shown as GET; its body and headers do not appear.
    return {"HttpFetch", "", m.method.value_or("GET") + " " + cut(m.url, 30) + " cb=" + cut(m.callback, 20)};
  }
  MutationLogLine operator()(const mutation::CancelHttpRequest& m) const {
    return {"CancelHttpRequest", "", "id=" + std::to_string(m.id)};
  }
  MutationLogLine operator()(const mutation::MountPartial& m) const {
    return {"MountPartial", m.target, "url=" + cut(m.url, 40)};
  }
  MutationLogLine operator()(const mutation::DispatchIntent& m) const {
    // Tests whether the optional is set, not what it holds, so a payload of JSON null still adds "
    // +payload".
    return {"DispatchIntent", "", cut(m.intent, 30) + (m.payload ? " +payload" : "")};
  }
  MutationLogLine operator()(const mutation::SetColor3D& m) const {
    return {"3D:SetColor", m.target, cut(m.object, 20) + std::string(kArrow) + m.color};
  }
  MutationLogLine operator()(const mutation::SetVisible3D& m) const {
    return {"3D:SetVisible", m.target, cut(m.object, 20) + std::string(kArrow) + (m.visible ? "true" : "false")};
  }
  MutationLogLine operator()(const mutation::SetTransform3D& m) const {
    return {"3D:SetTransform", m.target, "obj=" + cut(m.object, 20)};
  }
  MutationLogLine operator()(const mutation::SetCamera3D& m) const {
    return {"3D:SetCamera", m.target, "update camera"};
  }
  MutationLogLine operator()(const mutation::SetSlots& m) const {
    const auto n = m.slots.size();
    // Singular for exactly one: "0 slots", "1 slot", "2 slots".
    return {"SetSlots", "", std::to_string(n) + (n == 1 ? " slot" : " slots")};
  }
};

}  // namespace

// std::visit throws std::bad_variant_access if the variant is valueless after a failed assignment.
MutationLogLine describe_mutation(const IrMutation& mutation) { return std::visit(Describe{}, mutation); }

std::string_view truncate_for_log(std::string_view text, std::size_t limit) {
  // A character that straddles the limit is dropped whole: "abcé" takes five bytes, and a limit of
  // 4 gives "abc". The result points into text and is valid only as long as text is.
  return text.substr(0, base::floor_char_boundary(text, limit));
}

}  // namespace morva::ir
