/*
 * Turns parsed HTML into live nodes in one tree walk, for a whole page or for a fragment inserted
 * later. Entering an element gathers its attributes, script, style or svg body, form-control state
 * and element data in a pending record; leaving it moves that record into the document, once the
 * ids of its children are known. Script and sheet sources come from texts fetched beforehand, with
 * scripts also looked up by resolved URL. For a whole page, labels are linked to their inputs
 * after the walk, when the id index and the control descriptors are complete.
 */
#include "morva-web/dom/build.h"

#include <algorithm>
#include <vector>

#include "morva-base/utf8.h"
#include "morva-web/dom/attribute_ingestion.h"
#include "morva-web/dom/form_controls/initial_state.h"
#include "morva-web/dom/parsed_tree_walk.h"
#include "morva-web/html/parsed_html.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
// Internal bookkeeping of earlier engine passes; never part of a node's attributes.
constexpr std::string_view kReservedNodeIdAttribute = "__morva_node_id";

// Looks at direct children only; an svg holding just text or comments counts as having none.
bool has_element_child(ParsedNode node) {
  for (std::size_t i = 0; i < node.child_count(); ++i) {
    if (node.child(i).kind() == ParsedNodeKind::Element) return true;
  }
  return false;
}

std::optional<std::string> non_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The element's record, built up from the enter to the leave of its parsed node.
struct PendingElement {
  ElementTag tag;
  AttributeMap attributes;
  Boxed<ScriptBody> script;
  Boxed<StyleSheetBody> style;
  Boxed<InlineSvgBody> svg;
  css::SharedBox<ElementData> element_data;
};

// `pending_` is a stack of the open elements: `enter` pushes and `leave` pops, so its back is the
// element being left. The two must therefore stay paired, and text and comments never touch the
// stack.
class DocumentBuilder final : public ParsedTreeVisitor {
 public:
  // Keeps references and a span, so the document, states, texts and bases must all outlive the
  // walk.
  DocumentBuilder(ViewDocument& document, FormControlStates& form_controls, const FetchedTexts& fetched,
                  std::span<const base::Url> bases)
      : document_(document), form_controls_(form_controls), fetched_(fetched), bases_(bases) {}

  void enter(ParsedNode node, NodeId id) override {
    if (node.kind() != ParsedNodeKind::Element) return;
    // This reference is good only until the next push, which may move the records; nothing called
    // from here pushes another one.
    PendingElement& element = pending_.emplace_back();
    element.tag = ElementTag::from_name(node.local_name());
    for (std::size_t i = 0; i < node.attribute_count(); ++i) {
      const ParsedAttribute attribute = node.attribute(i);
      // Skipped before anything reads the map, so it reaches neither the node's attributes nor its
      // element data.
      if (attribute.name == kReservedNodeIdAttribute) continue;
      element.attributes.insert_or_assign(std::string(attribute.name), std::string(attribute.value));
    }
    if (const std::string* id_value = element.attributes.find("id")) document_.index_element_id(*id_value, id);
    // The steps from here on read the finished attribute map, so they must follow the loop above.
    // They also have to run before `leave`, which moves the tag and attributes away.
    make_bodies(node, element);
    if (auto descriptor = describe_element(element.tag, element.attributes, node)) {
      seed_form_control_state(form_controls_, id, *descriptor);
      form_controls_.descriptors.insert_or_assign(id, std::move(*descriptor));
    }
    element.element_data = element_data_cache_.get(element.tag, element.attributes);
  }

  void leave(ParsedNode node, NodeId id, std::span<const NodeId> children) override {
    switch (node.kind()) {
      case ParsedNodeKind::Text:
        document_.emplace_node(id, NodeKind::text_node(std::string(node.text())), ElementTag::unknown("#text"));
        return;
      case ParsedNodeKind::Comment:
        document_.emplace_node(id, NodeKind::comment(std::string(node.text())), ElementTag::unknown("#comment"));
        return;
      default:
        break;
    }
    // A parent is linked from its own `leave`, since only then does it have the list of its
    // children's ids. An id with no live node is passed over here but stays in the children list.
    for (NodeId child : children) {
      if (ViewNode* live = document_.node(child)) live->parent = id;
    }
    PendingElement element = std::move(pending_.back());
    pending_.pop_back();
    // Only an element that was given svg markup raised the count, so only such an element lowers
    // it. The test must come before `svg` is moved into the node.
    if (element.svg) --open_svg_markups_;
    ViewNode& created = document_.emplace_node(id, NodeKind::element(), std::move(element.tag));
    created.attributes = std::move(element.attributes);
    created.children.assign(children.begin(), children.end());
    created.script = std::move(element.script);
    created.style = std::move(element.style);
    created.svg = std::move(element.svg);
    created.element_data = std::move(element.element_data);
  }

 private:
  // Called on enter, before the children are visited: text and markup are read from the parsed
  // subtree, not from live nodes. At most one of the three bodies is filled, and for other tags
  // none is.
  void make_bodies(ParsedNode node, PendingElement& element) {
    const AttributeMap& attributes = element.attributes;
    switch (element.tag.kind()) {
      case TagKind::Script: {
        ScriptBody& script = element.script.emplace();
        // The presence of src decides, not its value: with src="" the inline text is still
        // ignored, and the body stays unset unless a fetched text is found.
        if (const std::string* src = attributes.find("src")) {
          script.src = *src;
          // The inline text of a script with a src is never run.
          // Fetched bytes are decoded as the page is: each ill-formed sequence reads as U+FFFD.
          if (const std::string* text = fetched_.script_text(*src, bases_)) {
            script.body = base::utf8_with_replacement(*text);
          }
        } else {
          script.body = non_empty(parsed_text_content(node));
        }
        script.type_attr = owned(attributes.get("type"));
        script.nonce = owned(attributes.get("nonce"));
        script.integrity = owned(attributes.get("integrity"));
        script.crossorigin = owned(attributes.get("crossorigin"));
        // Presence alone counts, so async="false" also sets the flag.
        script.async_attr = attributes.contains("async");
        script.defer_attr = attributes.contains("defer");
        return;
      }
      case TagKind::Style: {
        StyleSheetBody& sheet = element.style.emplace();
        fill_sheet_attributes(attributes, sheet);
        sheet.body = non_empty(parsed_text_content(node));
        if (sheet.body) sheet.rules = parse_stylesheet_rules(*sheet.body);
        return;
      }
      case TagKind::Link: {
        const std::string* rel = attributes.find("rel");
        // A link that is not a style sheet leaves `style` empty, which sets it apart from a sheet
        // whose text was not fetched: that one has a `style` with its href and attributes but no
        // body or rules.
        if (rel == nullptr || !rel_has_stylesheet(*rel)) return;
        StyleSheetBody& sheet = element.style.emplace();
        sheet.href = owned(attributes.get("href"));
        fill_sheet_attributes(attributes, sheet);
        if (sheet.href) {
          if (const std::string* text = fetched_.sheet_text(*sheet.href)) {
            sheet.body = base::utf8_with_replacement(*text);
          }
        }
        if (sheet.body) sheet.rules = parse_stylesheet_rules(*sheet.body);
        return;
      }
      case TagKind::Svg:
        // An svg inside one that carries markup is drawn as part of that markup and never laid out itself, so
        // it carries none: a copy of its subtree for every nested svg would cost time and memory quadratic
        // in the nesting.
        if (open_svg_markups_ == 0 && !attributes.contains("src") && has_element_child(node)) {
          element.svg.emplace(InlineSvgBody{ensure_svg_namespace(node.serialize_html())});
          ++open_svg_markups_;
        }
        return;
      default:
        return;
    }
  }

  static void fill_sheet_attributes(const AttributeMap& attributes, StyleSheetBody& sheet) {
    sheet.media = owned(attributes.get("media"));
    sheet.title = owned(attributes.get("title"));
    sheet.type_attr = owned(attributes.get("type"));
    sheet.disabled = attributes.contains("disabled");
  }

  ViewDocument& document_;
  FormControlStates& form_controls_;
  const FetchedTexts& fetched_;
  std::span<const base::Url> bases_;
  std::vector<PendingElement> pending_;
  ElementDataCache element_data_cache_;
  // The open elements whose svg markup holds everything below them.
  std::size_t open_svg_markups_ = 0;
};

// The first element named "base" that has an "href", in tree order.
std::optional<std::string_view> first_base_href(ParsedNode document) {
  std::vector<ParsedNode> work{document};
  while (!work.empty()) {
    const ParsedNode node = work.back();
    work.pop_back();
    if (node.kind() == ParsedNodeKind::Element && node.element_namespace() == ParsedNamespace::Html &&
        node.local_name() == "base") {
      if (auto href = node.find_attribute("href")) return href;
    }
    // Pushed last to first, so the first child is popped first and the walk keeps tree order.
    for (std::size_t i = node.child_count(); i > 0; --i) work.push_back(node.child(i - 1));
  }
  return std::nullopt;
}

// The URLs against which script srcs may have been resolved: the document base URL (the HTML standard's: the
// first base element's href resolved against the page URL) and the page URL itself.
std::vector<base::Url> script_bases(ParsedNode document, const base::Url* document_url) {
  std::vector<base::Url> bases;
  // Without a page URL there is nothing to resolve against, and scripts are found only by their
  // src as written.
  if (document_url == nullptr) return bases;
  if (auto href = first_base_href(document)) {
    if (auto resolved = base::Url::parse(*href, document_url)) bases.push_back(std::move(*resolved));
  }
  // The page URL goes last, and is left out when the base URL equals it, so that no lookup is made
  // twice. If the base href does not parse, the page URL is the only entry.
  if (bases.empty() || !(bases.front() == *document_url)) bases.push_back(*document_url);
  return bases;
}

}  // namespace

const std::string* FetchedTexts::script_text(std::string_view src, std::span<const base::Url> bases) const {
  if (scripts.empty()) return nullptr;
  if (auto it = scripts.find(std::string(src)); it != scripts.end()) return &it->second;
  for (const base::Url& base : bases) {
    auto resolved = base::Url::parse(src, &base);
    // A src that does not resolve against one base may still resolve against the next.
    if (!resolved) continue;
    if (auto it = scripts.find(resolved->href()); it != scripts.end()) return &it->second;
  }
  return nullptr;
}

const std::string* FetchedTexts::sheet_text(std::string_view href) const {
  auto it = sheets.find(std::string(href));
  return it == sheets.end() ? nullptr : &it->second;
}

std::optional<NodeId> ViewDocument::insert_parsed_node(ParsedNode parsed, FormControlStates& form_controls,
                                                       const FetchedTexts& fetched,
                                                       std::span<const base::Url> script_bases) {
  // Each insertion has its own builder, so the svg count starts at 0 and element data is shared
  // only within the inserted subtree. Labels are not linked here.
  DocumentBuilder builder(*this, form_controls, fetched, script_bases);
  return walk_parsed_node(parsed, next_node_id, builder);
}

BuiltDocument build_view_document(std::string_view html, const FetchedTexts& fetched,
                                  const base::Url* document_url) {
  return build_view_document(ParsedHtml::parse(html), fetched, document_url);
}

BuiltDocument build_view_document(const ParsedHtml& parsed, const FetchedTexts& fetched,
                                  const base::Url* document_url) {
  BuiltDocument built;
  // Finding the first base element can walk the whole tree, so it is skipped when there are no
  // scripts to look up. The vector has to outlive `builder`, which keeps only a span of it.
  const std::vector<base::Url> bases =
      fetched.scripts.empty() ? std::vector<base::Url>{} : script_bases(parsed.document(), document_url);
  DocumentBuilder builder(built.document, built.form_controls, fetched, bases);
  const std::optional<NodeId> root = walk_parsed_document(parsed.document(), built.document.next_node_id, builder);
  // A walk that yields no root also gives 0, so the value alone does not prove that a node exists.
  built.document.root = root.value_or(0);
  built.document.doctype = parsed.doctype();
  link_labels_to_controls(built.document, built.form_controls);
  return built;
}

void link_labels_to_controls(const ViewDocument& document, FormControlStates& form_controls) {
  // Labels in document order (ids are handed out in document order), so the first label for a "for" value
  // is the one that counts.
  std::vector<NodeId> label_ids;
  for (const auto& [id, descriptor] : form_controls.descriptors) {
    if (std::holds_alternative<ElementDescriptor::Label>(descriptor.value)) label_ids.push_back(id);
  }
  std::sort(label_ids.begin(), label_ids.end());
  std::unordered_map<std::string, std::string> label_for;
  for (NodeId id : label_ids) {
    const auto& label = std::get<ElementDescriptor::Label>(form_controls.descriptors.at(id).value);
    const std::string_view text = trim_white_space(label.text);
    // A label with blank text claims nothing: if the first label for "a" is blank and the second
    // reads " Name ", the input gets "Name".
    if (!label.for_ || text.empty()) continue;
    label_for.try_emplace(*label.for_, text);
  }
  for (const auto& [target, text] : label_for) {
    auto indexed = document.id_index.find(target);
    if (indexed == document.id_index.end()) continue;
    auto descriptor = form_controls.descriptors.find(indexed->second);
    if (descriptor == form_controls.descriptors.end()) continue;
    auto* input = std::get_if<ElementDescriptor::Input>(&descriptor->second.value);
    if (input != nullptr && !input->label) input->label = text;
  }
}

// One "xmlns=" anywhere, even on a descendant, returns the markup unchanged; "xmlns:xlink=" does
// not match.
std::string ensure_svg_namespace(std::string markup) {
  if (markup.find("xmlns=") != std::string::npos) return markup;
  std::string declaration = " xmlns=\"";
  declaration.append(kSvgNamespace);
  declaration.push_back('"');
  std::string out;
  out.reserve(markup.size() + declaration.size());
  std::size_t from = 0;
  // Copies through each "<svg", adds the declaration, and resumes after those four characters, so
  // "<svg><g/></svg>" gains it before the first ">". The closing tag has a slash after "<" and
  // does not match.
  for (std::size_t at = markup.find("<svg"); at != std::string::npos; at = markup.find("<svg", at + 4)) {
    out.append(markup, from, at + 4 - from);
    out.append(declaration);
    from = at + 4;
  }
  out.append(markup, from, std::string::npos);
  return out;
}

}  // namespace morva::web
