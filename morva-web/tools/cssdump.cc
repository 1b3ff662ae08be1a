// morva-cssdump: shows what the engine makes of a style sheet.
//   --rules SHEET.css            every style rule of the compiled sheet, one a line: selector, specificity,
//                                layer and its rank, media condition and declarations
//   --cssom SHEET.css            the rule list scripts see, with rule paths (hidden at-rules marked)
//   --media TEXT --viewport WxH  the parsed media condition and whether it holds for that viewport
//   PAGE.html [--viewport WxH] [--fields a,b]
//                                the page built and styled: one line a node in tree order with the chosen
//                                computed-style fields (default: display, color, font), as JSON values
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

#include "morva-base/json/json.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include <nlohmann/json.hpp>

#include "morva-css/computed_style_json.h"
#include "morva-web/dom/build.h"
#include "morva-web/dom/stylesheet_rules.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/style/cascade/cascade_pass.h"
#include "morva-web/style/cascade/style_stage.h"
#include "morva-web/style/sheet/media_query.h"
#include "morva-web/style/sheet/style_sheet.h"

namespace {

namespace web = morva::web;
using morva::base::debug_quoted;

// These defaults do not reach the output: parse_viewport overwrites both fields before it returns
// a value, and main supplies its own default text.
struct Viewport {
  float width = 1024.0f;
  float height = 768.0f;
};

// "WxH" in CSS pixels, both positive.
std::optional<Viewport> parse_viewport(const std::string& text) {
  // The first "x" separates the numbers. "800x600x2" leaves "600x2" as the height and fails the
  // length check below, and "0x10" is read as width 0 and refused.
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  // std::stof throws both when there is no number and when it is out of range; either way the
  // caller just gets nothing.
  try {
    std::size_t used = 0;
    Viewport viewport;
    viewport.width = std::stof(text.substr(0, x), &used);
    // std::stof stops quietly at the first character it cannot use, so the count must reach the
    // "x": "10 x5" is refused because only two of three characters were read.
    if (used != x) return std::nullopt;
    const std::string height = text.substr(x + 1);
    viewport.height = std::stof(height, &used);
    // Written as !(n > 0) so that NaN, which fails every comparison, is refused along with zero
    // and negative numbers.
    if (used != height.size() || !(viewport.width > 0) || !(viewport.height > 0)) return std::nullopt;
    return viewport;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Three counts share one integer: the low ten bits, the next ten, and the rest from bit 20 up.
// 1050627 prints as "1050627 (1,2,3)", since it is 1048576 + 2 * 1024 + 3.
std::string specificity_text(std::uint32_t packed) {
  return std::to_string(packed) + " (" + std::to_string(packed >> 20) + "," + std::to_string((packed >> 10) & 1023) +
         "," + std::to_string(packed & 1023) + ")";
}

// A rule's layer is the key into layer_order, whose entry is printed as the rank; at() throws if a
// rule names a layer without an entry.
void print_rules(const web::StyleSheet& sheet, std::ostream& out) {
  for (const web::CssRule& rule : sheet.rules) {
    out << rule.selector_text << "  specificity=" << specificity_text(rule.specificity) << "  layer=" << rule.layer
        << " rank=" << sheet.layer_order.at(rule.layer) << "  media=" << web::media_condition_text(rule.media)
        << "  {";
    for (const web::Declaration& declaration : rule.declarations->written) {
      out << ' ' << declaration.name << ": " << declaration.value << (declaration.important ? " !important" : "")
          << ';';
    }
    out << " }\n";
  }
  out << sheet.rules.size() << " rules, " << sheet.font_faces.size() << " font faces, " << sheet.keyframes.size()
      << " keyframes, " << sheet.property_rules.size() << " property rules, " << sheet.layer_order.size()
      << " layers\n";
}

// The records of one list level; `next` numbers the visible ones, which a hidden wrapper's rules continue.
void print_cssom(const std::vector<web::StyleSheetRule>& rules, const std::string& prefix, std::size_t depth,
                 std::size_t& next, std::ostream& out) {
  const std::string indent(depth * 2, ' ');
  for (const web::StyleSheetRule& rule : rules) {
    // Tested before the plain hidden case, which prints a single line and does not descend: a
    // wrapper caught there would lose its inner rules from the listing.
    if (rule.is_hidden_wrapper()) {
      out << indent << "- hidden " << rule.type_name << ' ' << debug_quoted(*rule.condition_text) << '\n';
      // Prefix and counter are handed on unchanged, so the inner rules are numbered as if they
      // stood in the outer list. A visible rule, a hidden wrapper around one rule and another
      // visible rule get the paths 0, 1 and 2.
      print_cssom(rule.rules, prefix, depth + 1, next, out);
    } else if (rule.hidden) {
      // Takes no number, so the next visible rule continues without a gap.
      out << indent << "- hidden " << rule.type_name << ' ' << debug_quoted(rule.css_text) << '\n';
    } else if (rule.is_grouping()) {
      const std::string path = prefix + std::to_string(next++);
      out << indent << path << ' ' << rule.type_name << ' ' << debug_quoted(rule.condition_text.value_or("")) << '\n';
      // A visible group opens its own numbering: the rules inside the group at path 1 become 1/0,
      // 1/1 and so on, while the outer counter has moved on by one.
      std::size_t inner = 0;
      print_cssom(rule.rules, path + "/", depth + 1, inner, out);
    } else {
      out << indent << prefix << next++ << ' ' << rule.type_name << ' ' << debug_quoted(rule.css_text) << '\n';
    }
  }
}

// Each live node of the styled page in tree order, indented by depth, with the chosen fields.
int print_page_styles(const std::string& html, const Viewport& viewport, const std::string& fields_text,
                      std::ostream& out) {
  std::vector<std::string> fields;
  // The comma position is capped at the text's length, so the last field ends there and start then
  // becomes length + 1, which ends the loop. "a,b" runs with start 0 and 2 and stops at 4. Empty
  // fields, as in "a,,b", are skipped.
  for (std::size_t start = 0; start <= fields_text.size();) {
    const std::size_t comma = std::min(fields_text.find(',', start), fields_text.size());
    const std::string field(morva::base::trim_white_space(std::string_view(fields_text).substr(start, comma - start)));
    if (!field.empty()) {
      // kFieldCount is the answer for an unknown name. Checking before the page is built means a
      // bad name prints no partial output, and the names kept here are the keys looked up in each
      // node's JSON below.
      if (morva::css::ComputedStyle::field_from_name(field) == morva::css::ComputedStyle::kFieldCount) {
        morva::base::write_stderr_line("morva-cssdump: no computed-style field " + debug_quoted(field));
        return 2;
      }
      fields.push_back(field);
    }
    start = comma + 1;
  }
  // The style stage has to run between building and walking, because the loop below prints the
  // computed style it leaves on the nodes.
  web::BuiltDocument built = web::build_view_document(html, web::FetchedTexts{});
  web::ViewDocument& document = built.document;
  (void)run_style_stage(document, viewport.width, viewport.height);
  std::vector<std::pair<web::NodeId, std::size_t>> work{{document.root, 0}};
  while (!work.empty()) {
    // Copied out of the stack, since pop_back destroys the entry and later pushes may move the
    // storage.
    const auto [id, depth] = work.back();
    work.pop_back();
    const web::ViewNode* node = document.node(id);
    if (node == nullptr) continue;
    out << std::string(depth * 2, ' ') << id << ' ';
    if (node->kind.is_element()) {
      out << node->tag.as_str();
    } else {
      out << (node->kind.is_text() ? "#text " : "#comment ") << debug_quoted(node->kind.text);
    }
    if (!node->kind.is_comment()) {
      // The whole style is converted once for a node and the chosen fields are then picked from it
      // in the order given on the command line.
      const morva::css::Json json = morva::css::write_json(node->computed_style);
      for (const std::string& field : fields) out << "  " << field << '=' << morva::base::json::to_text(json.at(field));
    }
    out << '\n';
    // Pushed last to first, so the first child is popped next and its whole subtree is printed
    // before its sibling.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) work.emplace_back(*it, depth + 1);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Shows what the engine makes of a style sheet or a media query."};
  std::string rules_file;
  std::string cssom_file;
  std::string media;
  std::string page_file;
  std::string fields = "display,color,font";
  std::string viewport_text = "1024x768";
  auto* mode = app.add_option_group("mode", "what to show");
  auto* page_option = mode->add_option("page", page_file, "an HTML page to style, one line a node");
  auto* rules_option = mode->add_option("--rules", rules_file, "list the style rules of the compiled sheet");
  mode->add_option("--cssom", cssom_file, "list the rules scripts see, with their paths");
  auto* media_option = mode->add_option("--media", media, "evaluate a media query list");
  // Exactly one of the four modes must be given; the file choice below relies on it.
  mode->require_option(1);
  app.add_option("--viewport", viewport_text, "viewport WIDTHxHEIGHT in CSS pixels (default 1024x768)");
  app.add_option("--fields", fields, "with a page: the computed-style fields to print, comma-separated");
  CLI11_PARSE(app, argc, argv);

  // Checked in every mode, so a malformed --viewport ends the run even with --cssom, which does
  // not use it. Bad arguments found here exit with 2, an unreadable file with 1.
  const std::optional<Viewport> viewport = parse_viewport(viewport_text);
  if (!viewport) {
    morva::base::write_stderr_line("morva-cssdump: the viewport must be WIDTHxHEIGHT, got " + viewport_text);
    return 2;
  }
  // True when the option was given, whatever its text. This mode goes first because its argument
  // is the query itself and there is no file to read.
  if (*media_option) {
    const web::MediaCondition condition = web::parse_media_query_list(media);
    const bool holds = condition.evaluate(web::media_environment_snapshot(viewport->width, viewport->height));
    std::cout << "condition: " << web::media_condition_text(condition) << '\n'
              << "viewport: " << viewport->width << 'x' << viewport->height << '\n'
              << "matches: " << (holds ? "yes" : "no") << '\n';
    return 0;
  }
  // With --media already handled and exactly one mode required, the last case can only be --cssom.
  const std::string& file = *page_option ? page_file : *rules_option ? rules_file : cssom_file;
  const morva::base::Result<std::string> text = morva::base::read_file_bytes(file);
  if (!text) {
    morva::base::write_stderr_line("morva-cssdump: cannot read " + file);
    return 1;
  }
  if (*page_option) return print_page_styles(*text, *viewport, fields, std::cout);
  if (*rules_option) {
    const std::vector<web::SheetSource> sources{{*text, std::nullopt}};
    print_rules(web::StyleSheet::from_sources(sources, viewport->width, viewport->height), std::cout);
  } else {
    std::size_t next = 0;
    print_cssom(web::parse_stylesheet_rules(*text), "", 0, next, std::cout);
  }
  return 0;
}
