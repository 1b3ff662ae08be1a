// morva-dumpdoc PAGE.html: builds the live document of a page and prints it, one node a line in document
// order, so that a person can see what the parser and the document builder made of the markup.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-web/dom/build.h"

namespace {

using morva::base::debug_quoted;
using morva::web::NodeId;
using morva::web::ViewDocument;
using morva::web::ViewNode;

// Script and style bodies and SVG markup appear as byte counts, not text, so that a large one does
// not swamp the listing.
void print_node(const ViewNode& node, int depth, std::ostream& out) {
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << node.node_id << ' ';
  if (node.kind.is_element()) {
    out << '<' << node.tag.as_str() << '>';
    for (const auto& [name, value] : node.attributes) out << ' ' << name << '=' << debug_quoted(value);
  } else {
    out << node.tag.as_str();
  }
  out << " parent=";
  if (node.parent) {
    out << *node.parent;
  } else {
    out << '-';
  }
  if (node.kind.is_element()) {
    // These are the ids as stored. One that has no node in the document still shows here, although
    // print_document skips it when walking.
    out << " children=[";
    for (std::size_t i = 0; i < node.children.size(); ++i) out << (i == 0 ? "" : " ") << node.children[i];
    out << ']';
  } else {
    out << ' ' << debug_quoted(node.kind.text);
  }
  if (node.script) {
    // A dash means there is no value at all; an empty body prints as "0 bytes".
    out << " script(src=" << (node.script->src ? debug_quoted(*node.script->src) : "-")
        << " body=" << (node.script->body ? std::to_string(node.script->body->size()) + " bytes" : "-") << ')';
  }
  if (node.style) {
    out << " sheet(body=" << (node.style->body ? std::to_string(node.style->body->size()) + " bytes" : "-")
        << " rules=" << node.style->rules.size() << ')';
  }
  if (node.svg) out << " svg(markup=" << node.svg->markup.size() << " bytes)";
  out << '\n';
}

void print_document(const ViewDocument& document, std::ostream& out) {
  out << "root " << document.root << ", " << document.nodes.size() << " nodes, next_node_id "
      << document.next_node_id << '\n';
  // Every node without a parent starts a tree, so detached subtrees are printed too, not just the
  // one under the root.
  std::vector<NodeId> tops;
  for (const auto& [id, node] : document.nodes) {
    if (!node.parent) tops.push_back(id);
  }
  // Sorting by id makes the output independent of the order in which the node container is
  // iterated.
  std::sort(tops.begin(), tops.end());
  struct Item {
    NodeId id;
    int depth;
  };
  for (const NodeId top : tops) {
    // An explicit stack instead of recursion, so deeply nested markup cannot exhaust the call
    // stack.
    std::vector<Item> work{{top, 0}};
    while (!work.empty()) {
      const Item item = work.back();
      work.pop_back();
      const ViewNode* node = document.node(item.id);
      if (node == nullptr) continue;
      print_node(*node, item.depth, out);
      // Reverse order puts the first child on top: children 4 and 5 are pushed as 5, 4, and
      // everything under 4 is printed before 5.
      for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
        work.push_back({*child, item.depth + 1});
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Prints the live document that the engine builds from an HTML page."};
  std::string page;
  app.add_option("PAGE", page, "the HTML file")->required();
  CLI11_PARSE(app, argc, argv);

  const morva::base::Result<std::string> html = morva::base::read_file_bytes(page);
  if (!html) {
    morva::base::write_stderr_line("morva-dumpdoc: cannot read " + page);
    return 1;
  }
  const morva::web::BuiltDocument built = morva::web::build_view_document(*html, morva::web::FetchedTexts{});
  print_document(built.document, std::cout);
  return 0;
}
