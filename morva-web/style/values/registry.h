// The property registry: the one list of the CSS properties the engine knows. Each name has one entry in
// `properties` (whether it inherits, and the applier that writes its values into a computed style); the 175
// longhands and 36 shorthands whose values are parsed also have their value parser or shorthand expander, and the
// other properties reach their appliers as the declared text. Declaration expansion (expansion.h) is the only
// caller of the parsers and expanders; style resolution reaches the appliers through the name -> applier table
// built from this registry (resolve/apply/appliers.h).
//
// Lookups compare the whole name byte for byte: no case folding, no prefix stripping, no aliases. Vendor and
// alternative names ('-webkit-user-select', 'word-wrap') are entries of their own that share the standard
// name's parser, initial value and inherited flag, and a value declared under one is kept under that name.
// The logical shorthands ('margin-inline', 'inset-block', ...) set physical longhands. No custom property
// ('--x') is ever a key.
//
// What the parsers let through on purpose, for the cascade to clamp when it computes values:
// - negative lengths and percentages that CSS rejects: paddings, widths and heights, border widths, font-size
//   (margins may be negative anyway);
// - non-finite numbers: `z-index` 'calc(-INFINITY)' is -infinity, `aspect-ratio` 'infinity' is +infinity, and
//   calc() results may be infinite (see property_value.h).
#pragma once

#include <string_view>
#include <unordered_map>
#include <vector>

#include "morva-web/style/values/property_value.h"

namespace morva::web {

struct Application;  // one declaration being applied: resolve/apply/application.h
using ApplyHandler = void (*)(Application&);

// One property name and what applies its values.
struct PropertyEntry {
  std::string_view name;        // equal to the entry's key
  bool inherited = false;       // a shorthand inherits when all its longhands do; not read by the engine
  ApplyHandler apply = nullptr;  // null: accepted without effect, or applied only through its longhands

  friend bool operator==(const PropertyEntry&, const PropertyEntry&) = default;
};

struct LonghandEntry {
  PropertyValue initial;     // not read by the engine; kept for the catalogue's completeness
  std::string_view name;     // equal to the entry's key
  LonghandParser parse = nullptr;
  bool inherited = false;    // not read by the engine either

  friend bool operator==(const LonghandEntry&, const LonghandEntry&) = default;
};

struct ShorthandEntry {
  std::vector<std::string_view> longhands;  // in order; every name is a key of the same registry's longhands
  ShorthandExpander expand = nullptr;

  friend bool operator==(const ShorthandEntry&, const ShorthandEntry&) = default;
};

// Never changed after it is built. Keys are views of static storage, so lookups never allocate.
struct PropertyRegistry {
  std::unordered_map<std::string_view, LonghandEntry> longhands;
  std::unordered_map<std::string_view, ShorthandEntry> shorthands;
  // Every property name: the longhands, the shorthands and the properties applied from their declared text.
  std::unordered_map<std::string_view, PropertyEntry> properties;

  // The entry under exactly `name`, or null.
  [[nodiscard]] const PropertyEntry* find(std::string_view name) const;
  [[nodiscard]] const LonghandEntry* find_longhand(std::string_view name) const;
  [[nodiscard]] const ShorthandEntry* find_shorthand(std::string_view name) const;

  friend bool operator==(const PropertyRegistry&, const PropertyRegistry&) = default;
};

// A new registry with exactly the engine's 175 longhands, 36 shorthands and 206 properties applied from their
// text, each with its family's applier where it has one. Stops the program when an applier names no property or
// two appliers name one.
[[nodiscard]] PropertyRegistry build_property_registry();

// The process-wide registry, built on the first call (other threads calling meanwhile wait for it) and the
// same immutable object on every later call. Every caller uses this one: a private registry would be equal.
[[nodiscard]] const PropertyRegistry& shared_property_registry();

}  // namespace morva::web
