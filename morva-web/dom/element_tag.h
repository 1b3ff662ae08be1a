// The element kind of every node in the live document. A fixed list of HTML tags has a kind of its own so that
// the cascade, layout, painting and the DOM bridge can branch on it without comparing text; any other name is
// kept as text (`TagKind::Unknown`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace morva::web {

// The known tags in their fixed order: (kind, tag name).
#define MORVA_WEB_ELEMENT_TAGS(X) \
  X(P, "p") \
  X(H1, "h1") \
  X(H2, "h2") \
  X(H3, "h3") \
  X(H4, "h4") \
  X(H5, "h5") \
  X(H6, "h6") \
  X(Span, "span") \
  X(Em, "em") \
  X(Strong, "strong") \
  X(B, "b") \
  X(I, "i") \
  X(U, "u") \
  X(S, "s") \
  X(Code, "code") \
  X(Pre, "pre") \
  X(Blockquote, "blockquote") \
  X(A, "a") \
  X(Br, "br") \
  X(Hr, "hr") \
  X(Sub, "sub") \
  X(Sup, "sup") \
  X(Small, "small") \
  X(Mark, "mark") \
  X(Abbr, "abbr") \
  X(Q, "q") \
  X(Cite, "cite") \
  X(Dfn, "dfn") \
  X(Kbd, "kbd") \
  X(Samp, "samp") \
  X(Var, "var") \
  X(Wbr, "wbr") \
  X(Ins, "ins") \
  X(Del, "del") \
  X(Time, "time") \
  X(Data, "data") \
  X(Ruby, "ruby") \
  X(Rt, "rt") \
  X(Rp, "rp") \
  X(Bdi, "bdi") \
  X(Bdo, "bdo") \
  X(Div, "div") \
  X(Header, "header") \
  X(Footer, "footer") \
  X(Nav, "nav") \
  X(Main, "main") \
  X(Article, "article") \
  X(Section, "section") \
  X(Aside, "aside") \
  X(Details, "details") \
  X(Summary, "summary") \
  X(Address, "address") \
  X(Figure, "figure") \
  X(Figcaption, "figcaption") \
  X(Dialog, "dialog") \
  X(Hgroup, "hgroup") \
  X(Search, "search") \
  X(Menu, "menu") \
  X(Ul, "ul") \
  X(Ol, "ol") \
  X(Li, "li") \
  X(Dl, "dl") \
  X(Dt, "dt") \
  X(Dd, "dd") \
  X(Table, "table") \
  X(Thead, "thead") \
  X(Tbody, "tbody") \
  X(Tfoot, "tfoot") \
  X(Tr, "tr") \
  X(Th, "th") \
  X(Td, "td") \
  X(Caption, "caption") \
  X(Colgroup, "colgroup") \
  X(Col, "col") \
  X(Input, "input") \
  X(Textarea, "textarea") \
  X(Select, "select") \
  X(Option, "option") \
  X(Button, "button") \
  X(Label, "label") \
  X(Fieldset, "fieldset") \
  X(Legend, "legend") \
  X(Form, "form") \
  X(Output, "output") \
  X(Meter, "meter") \
  X(Progress, "progress") \
  X(Datalist, "datalist") \
  X(Optgroup, "optgroup") \
  X(Img, "img") \
  X(Svg, "svg") \
  X(Canvas, "canvas") \
  X(Video, "video") \
  X(Audio, "audio") \
  X(Source, "source") \
  X(Picture, "picture") \
  X(Iframe, "iframe") \
  X(Object, "object") \
  X(Embed, "embed") \
  X(Html, "html") \
  X(Head, "head") \
  X(Body, "body") \
  X(Title, "title") \
  X(Meta, "meta") \
  X(Link, "link") \
  X(Style, "style") \
  X(Script, "script") \
  X(Noscript, "noscript") \
  X(Template, "template")

enum class TagKind : std::uint8_t {
#define MORVA_WEB_TAG_KIND(kind, name) kind,
  MORVA_WEB_ELEMENT_TAGS(MORVA_WEB_TAG_KIND)
#undef MORVA_WEB_TAG_KIND
  Unknown,
};

inline constexpr std::size_t kKnownTagCount = static_cast<std::size_t>(TagKind::Unknown);
static_assert(kKnownTagCount == 108);

class ElementTag {
 public:
  // A known tag. Constructing `TagKind::Unknown` this way gives the unknown tag with the empty name.
  constexpr ElementTag(TagKind kind = TagKind::Unknown) : kind_(kind) {}  // NOLINT(google-explicit-constructor)
  ElementTag(const ElementTag& other);
  ElementTag(ElementTag&& other) noexcept
      : kind_(other.kind_), owns_name_(std::exchange(other.owns_name_, false)),
        name_(std::exchange(other.name_, nullptr)) {}
  ElementTag& operator=(const ElementTag& other);
  ElementTag& operator=(ElementTag&& other) noexcept;
  constexpr ~ElementTag() {
    if (owns_name_) delete name_;
  }

  // An unknown tag holding `name` as given (no lower-casing, no lookup).
  [[nodiscard]] static ElementTag unknown(std::string name);

  // The tag for an element name: ASCII letters lower-cased (other bytes, non-ASCII ones included, unchanged),
  // then matched exactly against the known names; any other name becomes an unknown tag holding the lowered
  // text. Nothing is trimmed.
  [[nodiscard]] static ElementTag from_name(std::string_view name);

  // The tag name: the lower-case name of a known tag, the held text of an unknown one.
  [[nodiscard]] std::string_view as_str() const;

  [[nodiscard]] TagKind kind() const { return kind_; }
  [[nodiscard]] bool is_unknown() const { return kind_ == TagKind::Unknown; }

  friend bool operator==(const ElementTag& a, const ElementTag& b) {
    return a.kind_ == b.kind_ && a.as_str() == b.as_str();
  }
  friend bool operator==(const ElementTag& tag, TagKind kind) { return tag.kind_ == kind; }

 private:
  TagKind kind_;
  // The name of an unknown tag; null for known tags and the empty name. Every text and comment node carries
  // the tag "#text" or "#comment": those point at one process-wide copy, any other name is owned.
  bool owns_name_ = false;
  const std::string* name_ = nullptr;
};

// The name of a known kind ("p", "h1", ...); the empty text for `TagKind::Unknown`.
[[nodiscard]] std::string_view known_tag_name(TagKind kind);

}  // namespace morva::web
