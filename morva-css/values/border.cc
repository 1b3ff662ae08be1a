#include "morva-css/values/border.h"

#include "morva-css/values/json_codec.h"

namespace morva::css {

using namespace json_rules;

namespace {
// Every field a document leaves out takes its default, in both forms: {} and [] are the default side.
constexpr auto kBorder =
    record<Border>("Border", field("width", &Border::width, Missing::Default),
                   field("style", &Border::style, Missing::Default), field("color", &Border::color, Missing::Default));
}  // namespace

base::Result<void> read_json(const Json& value, Border& out) { return read_record(value, out, kBorder); }
Json write_json(const Border& value) { return write_record(value, kBorder); }

}  // namespace morva::css
