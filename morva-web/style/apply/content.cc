// The generated-content family: `content` and the list markers.
#include <span>
#include <string>

#include "morva-css/content/content.h"
#include "morva-web/style/apply/families.h"
#include "morva-web/style/apply/value_kinds.h"
#include "morva-web/style/values/value_parse.h"

namespace morva::web {
namespace {

// The whole text goes to the content parser in one piece, and its result replaces the earlier
// content. Values without keyword text are ignored.
void content(Application& a) {
  if (const std::string* text = a.keyword()) a.style.content = css::parse_content_value(*text);
}

// Keywords outside each list property's own list leave the field.
void write_list_style_type(css::ComputedStyle& style, std::string_view text) {
  using L = css::ListStyleType;
  // The latin names are synonyms of the alpha ones in CSS, so they map to the same enum values
  // before the general lookup.
  if (text == "lower-latin") {
    style.list_style_type = L::LowerAlpha;
  } else if (text == "upper-latin") {
    style.list_style_type = L::UpperAlpha;
  } else if (const auto type = css_keyword<L>(text)) {
    style.list_style_type = *type;
  }
}

// Takes a bare word and not an Application, so that the longhand and each word of the shorthand
// can share it.
void write_list_style_position(css::ComputedStyle& style, std::string_view text) {
  if (const auto position = css_keyword<css::ListStylePosition>(text)) style.list_style_position = *position;
}

void list_style_type(Application& a) {
  if (const std::string* text = a.keyword()) write_list_style_type(a.style, *text);
}

void list_style_position(Application& a) {
  if (const std::string* text = a.keyword()) write_list_style_position(a.style, *text);
}

// The shorthand as text: list-style-type words and "inside"/"outside" are applied, other words (images, url()
// references) skipped.
void list_style(Application& a) {
  const std::string* text = a.keyword();
  if (!text) return;
  // Words are applied from left to right, so a later word of the same sort overwrites an earlier
  // one. For "inside lower-latin" the first word sets the position and the second sets the type to
  // LowerAlpha.
  for (const std::string_view word : split_top_level_whitespace(*text)) {
    if (word == "inside" || word == "outside") {
      write_list_style_position(a.style, word);
    } else {
      // Every word that is not a position is tried as a type, and one the type lookup does not
      // know changes nothing.
      write_list_style_type(a.style, word);
    }
  }
}

// list-style writes the same fields as the two longhands, so cascade order decides between them.
constexpr NamedApplier kAppliers[] = {
    {"content", content},
    {"list-style-type", list_style_type},
    {"list-style-position", list_style_position},
    {"list-style", list_style},
};

}  // namespace

std::span<const NamedApplier> content_appliers() { return kAppliers; }

}  // namespace morva::web
