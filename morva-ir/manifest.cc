/*
 * Reads a view package's manifest and table of contents from their text. Each record's describe()
 * list names its keys and says which may be missing, and the codec applies these lists through the
 * nested records. Parse and read failures both come back as the error of the Result.
 */
#include "morva-ir/manifest.h"

#include "morva-base/json/codec.h"
#include "morva-ir/json_text.h"

namespace morva::ir {

using base::Presence;
using base::field;

// A view-package array with too few or too many fields is refused before any element is read.
constexpr auto kLengthFirst = base::LengthCheck::Before;

constexpr auto describe(std::type_identity<ManifestEntrypoint>) {
  using E = ManifestEntrypoint;
  // A missing title or logic path leaves its optional empty, while the other three keys are
  // required.
  return base::record<E>("ManifestEntrypoint", kLengthFirst, field("id", &E::id), field("data", &E::data), field("view", &E::view),
                         field("page_title", &E::page_title, Presence::Default),
                         field("logic", &E::logic, Presence::Default));
}

constexpr auto describe(std::type_identity<LocaleOverrides>) {
  using L = LocaleOverrides;
  // Each key may be missing, so {} is a valid entry that overrides nothing.
  return base::record<L>("LocaleOverrides", kLengthFirst, field("data", &L::data, Presence::Default),
                         field("view", &L::view, Presence::Default), field("logic", &L::logic, Presence::Default));
}

constexpr auto describe(std::type_identity<MorvaManifest>) {
  using M = MorvaManifest;
  // Missing "locales" reads the same as an empty object, but "integrity" is an optional map, so a
  // missing one differs from {}.
  return base::record<M>("MorvaManifest", kLengthFirst, field("schema_version", &M::schema_version),
                         field("entrypoint", &M::entrypoint), field("locales", &M::locales, Presence::Default),
                         field("capabilities", &M::capabilities, Presence::Default),
                         field("integrity", &M::integrity, Presence::Default));
}

constexpr auto describe(std::type_identity<TocEntry>) {
  using E = TocEntry;
  // All three keys are required, so the zero defaults never hide a missing size or offset.
  return base::record<E>("TocEntry", kLengthFirst, field("sha256", &E::sha256), field("size", &E::size),
                         field("offset", &E::offset));
}

constexpr auto describe(std::type_identity<TableOfContents>) {
  // An empty table must still be written as {"entries":{}}.
  return base::record<TableOfContents>("TableOfContents", kLengthFirst, field("entries", &TableOfContents::entries));
}

base::Result<MorvaManifest> read_manifest(std::string_view text) {
  // The record owns its strings, so text need not outlive the call.
  return read_json_text(text, base::json::deserialize<MorvaManifest>);
}

base::Result<TableOfContents> read_table_of_contents(std::string_view text) {
  return read_json_text(text, base::json::deserialize<TableOfContents>);
}

}  // namespace morva::ir
