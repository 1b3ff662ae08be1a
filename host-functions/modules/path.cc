/*
 * Splits path text into a prefix, a rooted flag and names, edits those parts and writes them back
 * with forward slashes. Join and dirname end in slash_text, which normalizes; basename and extname
 * take the last name as written, after "." names are dropped.
 */
#include "host-functions/modules/path.h"

#include <nlohmann/json.hpp>

#include "host-functions/lexical_path.h"

namespace morva::host {

namespace {

using base::json::Json;

std::string slash_text(const LexicalPath& path) {
  const std::string text = normalized(path).text();
  // An empty result is written as ".", so the script gets a path it can use.
  return to_slash_path(text.empty() ? "." : text);
}

// The names that count for the last component: a "." stands for nothing.
LexicalPath without_current(std::string_view text) {
  LexicalPath path = lex_path(text);
  // Lets "a/b/." count as "a/b", with the last name "b".
  std::erase(path.names, ".");
  return path;
}

}  // namespace

std::string join_paths(const Json& segments) {
  LexicalPath joined;
  for (const Json& item : segments) {
    // Items that are not strings, and empty ones, are skipped without an error: ["a", 3, "", "b"]
    // joins to "a/b".
    if (!item.is_string()) continue;
    const std::string& text = item.get_ref<const std::string&>();
    if (text.empty()) continue;
    LexicalPath segment = lex_path(text);
    if (!segment.prefix.empty()) {
      // A segment with its own drive or share discards everything joined before it.
      joined = std::move(segment);
    } else if (segment.rooted) {
      // A root keeps the drive or share before it and replaces the rest.
      joined.rooted = true;
      joined.names = std::move(segment.names);
    } else {
      for (std::string& name : segment.names) joined.names.push_back(std::move(name));
    }
  }
  return slash_text(joined);
}

std::string path_basename(std::string_view path) {
  const LexicalPath parts = without_current(path);
  // A final ".." names no entry of its own, so it gives an empty name, and through path_extname an
  // empty extension.
  if (parts.names.empty() || parts.names.back() == "..") return "";
  return to_slash_path(parts.names.back());
}

std::string path_dirname(std::string_view path) {
  LexicalPath parts = without_current(path);
  if (parts.names.empty()) return ".";
  parts.names.pop_back();
  // "a/b/c" gives "a/b"; a lone "a" leaves no names and gives ".".
  return slash_text(parts);
}

std::string path_extname(std::string_view path) {
  const std::string name = path_basename(path);
  const std::size_t dot = name.rfind('.');
  // A name whose only dot leads it (".bashrc") has no extension.
  if (dot == std::string::npos || dot == 0) return "";
  // The last dot counts, and it is part of the answer: "a.tar.gz" gives ".gz" and "name." gives
  // ".".
  return name.substr(dot);
}

HostResult run_path_method(PathMethod method, const Json& args) {
  // Join goes first because it takes an array of segments, while the other methods share the
  // "path" argument read below.
  if (method == PathMethod::Join) {
    auto segments = args.is_object() ? args.find("segments") : args.end();
    if (!args.is_object() || segments == args.end() || !segments->is_array()) {
      return std::unexpected(HostError::invalid_argument("host.path.join requires segments"));
    }
    return Json(join_paths(*segments));
  }
  auto path = string_field(args, "path");
  if (!path) return std::unexpected(std::move(path.error()));
  switch (method) {
    case PathMethod::Normalize:
      return Json(to_slash_path(normalize_path_lexically(*path)));
    case PathMethod::Basename:
      return Json(path_basename(*path));
    case PathMethod::Dirname:
      return Json(path_dirname(*path));
    case PathMethod::Extname:
      return Json(path_extname(*path));
    case PathMethod::Join:
      break;
  }
  base::invariant_failed("host.path method without a body");
}

}  // namespace morva::host
