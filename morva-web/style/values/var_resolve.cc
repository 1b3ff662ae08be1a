/*
 * Replaces var() references in a value with custom property values or fallbacks, then passes the
 * result on for env() substitution. The work is recursive: each level copies plain text to one
 * shared output and descends into the value or fallback of each reference it meets. Cycles are
 * caught by the list of names on the current path, nesting by a level limit, and total work by a
 * budget shared by all levels.
 */
#include "morva-web/style/values/var_resolve.h"

#include <spdlog/logger.h>

#include <algorithm>

#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-web/style/values/env_resolve.h"

namespace morva::web {

namespace {

constexpr std::string_view kLogTarget = "morva_web::pipeline::support::properties";
constexpr std::string_view kVarOpen = "var(";

// One substitution's state: the map, the names being substituted on the current path, and what it has
// spent so far. Every level appends to the one output text; once over budget every level returns at once.
struct Substitution {
  const CustomPropertyMap& properties;
  VarNamesInProgress& in_progress;
  std::string& out;
  // Counted over the whole substitution, not per level, so values that fan out into many
  // references use up one common budget.
  std::size_t references = 0;
  bool over_budget = false;

  void resolve(std::string_view text, std::uint32_t level);
  void resolve_name(std::string_view name, const ReferenceParts& parts, std::uint32_t level);
  void fallback(const ReferenceParts& parts, std::uint32_t level);
};

// Too deep: every reference is cut out, its fallback with it; an unclosed one takes the rest of the text.
void delete_references(std::string_view text, std::string& out) {
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = text.find(kVarOpen, pos);
    if (open == std::string_view::npos) {
      out.append(text.substr(pos));
      return;
    }
    out.append(text.substr(pos, open - pos));
    const std::size_t close = find_reference_close(text, open + kVarOpen.size() - 1);
    if (close == std::string_view::npos) return;
    pos = close + 1;
  }
}

// Runs only when the name gave no value, so an unused fallback spends none of the budget. Without
// a fallback the reference adds nothing to the output.
void Substitution::fallback(const ReferenceParts& parts, std::uint32_t level) {
  if (parts.has_fallback) resolve(base::trim_white_space(parts.fallback), level + 1);
}

void Substitution::resolve_name(std::string_view name, const ReferenceParts& parts, std::uint32_t level) {
  // The path check comes first: a property that reaches itself sees its own reference as a cycle.
  if (std::find(in_progress.begin(), in_progress.end(), name) != in_progress.end()) return fallback(parts, level);
  const auto found = properties.find(name);
  if (found == properties.end()) return fallback(parts, level);
  // A property whose whole value is 'initial', in any letter case, counts as not set. An empty
  // value does count as set, so it replaces the reference with nothing and the fallback is not
  // used.
  if (base::equals_ignoring_ascii_case(base::trim_white_space(found->second), "initial")) {
    return fallback(parts, level);
  }
  // The name is listed only while its own value is being expanded, so 'var(--a) var(--a)'
  // substitutes twice. With --a as 'var(--b, 1px)' and --b as 'var(--a)', the inner --a is a cycle
  // without a fallback and gives nothing; 1px is not used, because --b itself was found.
  in_progress.push_back(found->first);
  resolve(found->second, level + 1);
  in_progress.pop_back();
}

void Substitution::resolve(std::string_view text, std::uint32_t level) {
  if (over_budget) return;
  if (level > kMaxVarDepth) {
    delete_references(text, out);
  } else {
    std::size_t pos = 0;
    while (true) {
      const std::size_t open = text.find(kVarOpen, pos);
      if (open == std::string_view::npos) {
        out.append(text.substr(pos));
        break;
      }
      out.append(text.substr(pos, open - pos));
      const std::size_t paren = open + kVarOpen.size() - 1;
      const std::size_t close = find_reference_close(text, paren);
      if (close == std::string_view::npos) {
        // An unclosed reference is copied as written with everything after it, unlike the too-deep
        // case, which drops it.
        out.append(text.substr(open));
        break;
      }
      if (++references > kMaxSubstitutedReferences) over_budget = true;
      // The output may be cut off in the middle here; resolve_var discards it when the budget is
      // exceeded.
      if (over_budget) return;
      const ReferenceParts parts = split_reference(text.substr(paren + 1, close - paren - 1));
      resolve_name(parts.name, parts, level);
      if (over_budget) return;
      pos = close + 1;
    }
  }
  // Size is checked when a level ends, so the output can pass the limit for a while before the
  // flag stops the other levels.
  if (out.size() > kMaxSubstitutedBytes) over_budget = true;
}

}  // namespace

// `open` is the index of the '(' itself, hence the starting depth of 1. In 'var(--a, calc(1px))'
// with `open` 3, the ')' at 17 closes calc and 18 is returned.
std::size_t find_reference_close(std::string_view text, std::size_t open) {
  std::size_t depth = 1;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == '(') {
      ++depth;
    } else if (text[i] == ')' && --depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

ReferenceParts split_reference(std::string_view inner) {
  std::size_t depth = 0;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (c == ',' && depth == 0) {
      // Only the first top-level comma separates: '--a, 1px, 2px' has the name '--a' and the
      // fallback ' 1px, 2px', later commas included.
      return ReferenceParts{base::trim_white_space(inner.substr(0, i)), true, inner.substr(i + 1)};
    }
  }
  return ReferenceParts{base::trim_white_space(inner), false, {}};
}

std::string resolve_var(std::string_view text, const CustomPropertyMap& properties, VarNamesInProgress& in_progress,
                        std::uint32_t level) {
  std::string out;
  out.reserve(text.size());
  Substitution substitution{properties, in_progress, out};
  substitution.resolve(text, level);
  if (substitution.over_budget) {
    base::logger(kLogTarget)
        .debug("var() substitution stopped after {} references or {} bytes; the value is empty",
               kMaxSubstitutedReferences, kMaxSubstitutedBytes);
    return {};
  }
  return out;
}

std::string substitute_var_and_env(std::string_view text, const CustomPropertyMap& properties) {
  VarNamesInProgress in_progress;
  // The order matters: an env() that comes out of a custom property or a fallback is in the text
  // by the time resolve_env sees it.
  return resolve_env(resolve_var(text, properties, in_progress, 0));
}

}  // namespace morva::web
