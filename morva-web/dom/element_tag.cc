/*
 * Turns element names into tags and tags back into names. `from_name` lower-cases a name and looks
 * it up in a table built from the header's tag list; a miss goes to `unknown`, which points at a
 * shared string or allocates one the tag owns. The ownership flag then decides whether a copy
 * duplicates the text and whether assignment deletes the old one.
 */
#include "morva-web/dom/element_tag.h"

#include <array>
#include <unordered_map>

#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// Entries follow the order of `TagKind`, so a kind's numeric value is its index here. `Unknown`
// equals the array size and must be ruled out before indexing.
constexpr std::array<std::string_view, kKnownTagCount> kTagNames = {
#define MORVA_WEB_TAG_NAME(kind, name) name,
    MORVA_WEB_ELEMENT_TAGS(MORVA_WEB_TAG_NAME)
#undef MORVA_WEB_TAG_NAME
};

// The longest known name ("blockquote", "figcaption").
constexpr std::size_t kLongestKnownName = 10;

// Built on first use and deliberately never freed, so lookups stay valid during static
// destruction. The keys are views of string literals.
const std::unordered_map<std::string_view, TagKind>& tags_by_name() {
  static const auto* const table = [] {
    auto* map = new std::unordered_map<std::string_view, TagKind>();
    for (std::size_t i = 0; i < kTagNames.size(); ++i) map->emplace(kTagNames[i], static_cast<TagKind>(i));
    return map;
  }();
  return *table;
}

const std::string* shared_unknown_name(std::string_view name) {
  static const std::string* const text = new std::string("#text");
  static const std::string* const comment = new std::string("#comment");
  if (name == *text) return text;
  if (name == *comment) return comment;
  return nullptr;
}

}  // namespace

ElementTag::ElementTag(const ElementTag& other)
    : kind_(other.kind_), owns_name_(other.owns_name_),
      name_(other.owns_name_ ? new std::string(*other.name_) : other.name_) {}

ElementTag& ElementTag::operator=(const ElementTag& other) {
  // The copy is made in a temporary first, so a failed allocation leaves this tag unchanged.
  if (this != &other) *this = ElementTag(other);
  return *this;
}

ElementTag& ElementTag::operator=(ElementTag&& other) noexcept {
  if (this != &other) {
    if (owns_name_) delete name_;
    kind_ = other.kind_;
    // Taking both the flag and the pointer keeps the source's destructor from deleting the text
    // now held here.
    owns_name_ = std::exchange(other.owns_name_, false);
    name_ = std::exchange(other.name_, nullptr);
  }
  return *this;
}

ElementTag ElementTag::unknown(std::string name) {
  ElementTag tag(TagKind::Unknown);
  if (name.empty()) return tag;
  if (const std::string* shared = shared_unknown_name(name)) {
    tag.name_ = shared;
  } else {
    tag.name_ = new std::string(std::move(name));
    tag.owns_name_ = true;
  }
  return tag;
}

ElementTag ElementTag::from_name(std::string_view name) {
  // A longer name cannot be a known one, so it skips the table. The same test keeps the loop
  // inside the stack buffer.
  if (name.size() <= kLongestKnownName) {
    std::array<char, kLongestKnownName> buffer{};
    for (std::size_t i = 0; i < name.size(); ++i) buffer[i] = ascii_lower(name[i]);
    const std::string_view lowered(buffer.data(), name.size());
    const auto& table = tags_by_name();
    if (auto it = table.find(lowered); it != table.end()) return ElementTag(it->second);
    return unknown(std::string(lowered));
  }
  return unknown(ascii_lowercase(name));
}

std::string_view ElementTag::as_str() const {
  if (kind_ == TagKind::Unknown) return name_ != nullptr ? std::string_view(*name_) : std::string_view();
  return kTagNames[static_cast<std::size_t>(kind_)];
}

std::string_view known_tag_name(TagKind kind) {
  if (kind == TagKind::Unknown) return {};
  return kTagNames[static_cast<std::size_t>(kind)];
}

}  // namespace morva::web
