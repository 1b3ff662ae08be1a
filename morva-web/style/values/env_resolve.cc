#include "morva-web/style/values/env_resolve.h"

#include <array>

#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-web/style/values/var_resolve.h"

namespace morva::web {

namespace {

constexpr std::string_view kEnvOpen = "env(";

constexpr std::array<std::string_view, 5> kEnvironmentNames = {
    "safe-area-inset-top", "safe-area-inset-right", "safe-area-inset-bottom", "safe-area-inset-left",
    "keyboard-inset-height"};

bool is_environment_name(std::string_view name) {
  for (const std::string_view known : kEnvironmentNames) {
    if (name == known) return true;
  }
  return false;
}

// `depth` counts the fallbacks `text` lies in; a reference in it is nested one deeper. Only fallbacks are
// recursed into, and a reference nested beyond kMaxEnvNesting is empty text, so the recursion is bounded.
std::string resolve_env_at(std::string_view text, std::size_t depth) {
  if (text.find(kEnvOpen) == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = text.find(kEnvOpen, pos);
    if (open == std::string_view::npos) {
      out.append(text.substr(pos));
      return out;
    }
    out.append(text.substr(pos, open - pos));
    const std::size_t paren = open + kEnvOpen.size() - 1;
    const std::size_t close = find_reference_close(text, paren);
    if (close == std::string_view::npos) {
      out.append(text.substr(open));
      return out;
    }
    if (depth + 1 <= kMaxEnvNesting) {
      const ReferenceParts parts = split_reference(text.substr(paren + 1, close - paren - 1));
      if (is_environment_name(parts.name)) {
        out += "0px";
      } else if (parts.has_fallback) {
        out += resolve_env_at(base::trim_white_space(parts.fallback), depth + 1);
      }
    }
    pos = close + 1;
  }
}

}  // namespace

std::string resolve_env(std::string_view text) { return resolve_env_at(text, 0); }

}  // namespace morva::web
