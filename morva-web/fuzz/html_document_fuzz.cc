// HTML to the live document: the parser over gumbo and the builder of the node tree, element data, bodies and
// form controls. What must hold: every node below the root has a parent that lists it among its children once,
// every node is reachable from the root except comments outside the root element (which stay parentless),
// ids lie below the next id, and the id index points at live nodes.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-web/dom/build.h"
#include "morva-web/style/sheet/style_sheet.h"

namespace {

using morva::fuzz::check;
using morva::web::NodeId;
using morva::web::ViewDocument;

void check_tree(const ViewDocument& document) {
  check(document.nodes.contains(document.root), "the root is a node");
  check(!document.nodes.at(document.root).parent.has_value(), "the root has no parent");
  std::unordered_set<NodeId> reached;
  std::vector<NodeId> pending{document.root};
  while (!pending.empty()) {
    const NodeId id = pending.back();
    pending.pop_back();
    check(reached.insert(id).second, "a node is reached once");
    check(id < document.next_node_id, "ids lie below the next id");
    const auto& node = document.nodes.at(id);
    check(node.node_id == id, "a node carries its own id");
    for (const NodeId child : node.children) {
      const auto found = document.nodes.find(child);
      check(found != document.nodes.end(), "every child is a node");
      check(found->second.parent == id, "a child's parent lists it");
      pending.push_back(child);
    }
  }
  for (const auto& [id, node] : document.nodes) {
    if (reached.contains(id)) continue;
    check(node.kind.is_comment() && !node.parent.has_value(), "every node but a parentless comment is reachable");
  }
  for (const auto& [value, id] : document.id_index) {
    check(document.nodes.contains(id), "the id index points at live nodes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view html = morva::fuzz::as_text(data, size);
  const morva::web::FetchedTexts fetched;
  const auto built = morva::web::build_view_document(html, fetched);
  check_tree(built.document);
  (void)morva::web::document_sheet_sources(built.document);
  return 0;
}
