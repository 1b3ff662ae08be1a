/*
 * Builds, measures and prints calc() trees, and manages the inline storage in which a
 * declaration's longhand values sit. Tree nodes are made only through the factories, which decide
 * what operands a kind has; the accessors, depth and the debug printer rely on that. The longhand
 * map constructs and destroys its entries by hand, with size_ as the one record of which slots are
 * alive.
 */
#include "morva-web/style/values/property_value.h"

#include <algorithm>
#include <charconv>

#include "morva-base/error.h"

namespace morva::web {

CalcNode CalcNode::leaf(Kind kind, float amount) {
  // Relies on the enum listing the leaf kinds first, with Percent as the last of them; a new leaf
  // kind has to go before it.
  if (kind > Kind::Percent) base::invariant_failed("CalcNode::leaf called with an operation kind");
  return CalcNode(kind, amount);
}

CalcNode CalcNode::add(CalcNode left, CalcNode right) {
  CalcNode node(Kind::Add, 0.0f);
  node.left_ = std::move(left);
  node.right_ = std::move(right);
  return node;
}

CalcNode CalcNode::sub(CalcNode left, CalcNode right) {
  CalcNode node(Kind::Sub, 0.0f);
  node.left_ = std::move(left);
  node.right_ = std::move(right);
  return node;
}

CalcNode CalcNode::mul(CalcNode child, float factor) {
  CalcNode node(Kind::Mul, factor);
  node.left_ = std::move(child);
  return node;
}

CalcNode CalcNode::div(CalcNode child, float divisor) {
  CalcNode node(Kind::Div, divisor);
  node.left_ = std::move(child);
  return node;
}

const CalcNode& CalcNode::left() const {
  // An empty left box is what marks a leaf here, since the four operation factories all fill it.
  if (!left_) base::invariant_failed("CalcNode::left called on a leaf");
  return *left_;
}

const CalcNode& CalcNode::right() const {
  if (!right_) base::invariant_failed("CalcNode::right called on a node without a right operand");
  return *right_;
}

// Sub(Vh 100, Px 64) gives 2: each leaf returns 1 and the node adds itself.
int CalcNode::depth() const {
  int below = 0;
  if (left_) below = left_->depth();
  if (right_) below = std::max(below, right_->depth());
  return below + 1;
}

namespace {

// Indexed by the numeric value of the kind, so the names must stay in the order of CalcNode::Kind.
constexpr std::string_view kKindNames[] = {"Number", "Px",   "Em",      "Rem", "Vh",  "Vw",  "Vmin",
                                           "Vmax",   "Percent", "Add", "Sub", "Mul", "Div"};

void append_number(std::string& out, float value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  // When the conversion fails the range is empty and nothing is appended.
  out.append(buffer, ec == std::errc{} ? end : buffer);
}

void append_calc(std::string& out, const CalcNode& node) {
  out += kKindNames[static_cast<int>(node.kind())];
  if (node.is_leaf()) {
    out += ' ';
    append_number(out, node.amount());
    return;
  }
  out += '(';
  append_calc(out, node.left());
  out += ", ";
  // Mul and Div have no right child, so their second operand is printed from the amount: 1.5 in
  // "Mul(Rem 1, 1.5)".
  if (node.kind() == CalcNode::Kind::Add || node.kind() == CalcNode::Kind::Sub) {
    append_calc(out, node.right());
  } else {
    append_number(out, node.amount());
  }
  out += ')';
}

}  // namespace

std::string calc_debug_text(const CalcNode& node) {
  std::string out;
  append_calc(out, node);
  return out;
}

LonghandValues& LonghandValues::operator=(const LonghandValues& other) {
  // Without this test, clearing would destroy the very entries about to be copied.
  if (this != &other) {
    clear();
    append_all(other);
  }
  return *this;
}

LonghandValues& LonghandValues::operator=(LonghandValues&& other) noexcept {
  if (this != &other) {
    clear();
    append_all(std::move(other));
  }
  return *this;
}

void LonghandValues::append_all(const LonghandValues& other) {
  for (const Entry& entry : other) {
    new (entries() + size_) Entry(entry);
    // Raised only after the entry is constructed, so size_ never counts a slot without a live
    // object.
    ++size_;
  }
}

void LonghandValues::append_all(LonghandValues&& other) noexcept {
  for (std::size_t i = 0; i < other.size_; ++i) {
    new (entries() + size_) Entry(std::move(other.entries()[i]));
    ++size_;
  }
  // Moved-from entries are still objects and need their destructors run; this also leaves the
  // source empty.
  other.clear();
}

void LonghandValues::clear() noexcept {
  for (std::size_t i = 0; i < size_; ++i) entries()[i].~Entry();
  size_ = 0;
}

void LonghandValues::insert(std::string_view name, PropertyValue value) {
  for (std::size_t i = 0; i < size_; ++i) {
    if (entries()[i].first == name) {
      entries()[i].second = std::move(value);
      return;
    }
  }
  // Checked after the search, so a full map still accepts a new value for a name it holds.
  if (size_ == kCapacity) base::invariant_failed("LonghandValues::insert: more than twelve longhands");
  new (entries() + size_) Entry(name, std::move(value));
  ++size_;
}

const PropertyValue* LonghandValues::find(std::string_view name) const {
  for (const Entry& entry : *this) {
    if (entry.first == name) return &entry.second;
  }
  return nullptr;
}

bool LonghandValues::erase(std::string_view name) {
  for (std::size_t i = 0; i < size_; ++i) {
    if (entries()[i].first != name) continue;
    // The order carries no meaning: the last entry fills the hole.
    if (i + 1 != size_) entries()[i] = std::move(entries()[size_ - 1]);
    // Erasing b from a, b, c moves c into slot 1, then destroys the moved-from object in slot 2.
    entries()[--size_].~Entry();
    return true;
  }
  return false;
}

bool operator==(const LonghandValues& a, const LonghandValues& b) {
  // Names are unique within a map, so with equal sizes a one-way search is enough to prove both
  // hold the same names.
  if (a.size() != b.size()) return false;
  return std::all_of(a.begin(), a.end(), [&](const LonghandValues::Entry& entry) {
    const PropertyValue* other = b.find(entry.first);
    return other != nullptr && *other == entry.second;
  });
}

}  // namespace morva::web
