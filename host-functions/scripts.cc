/*
 * Wraps each of the four embedded API scripts in a function of its own, behind a copy of the
 * bridge script, and hands the results out as named sections.
 */
#include "host-functions/scripts.h"

#include <string>

namespace morva::host {

extern const std::string_view kHostApiBridgeScript;
extern const std::string_view kHostApi1Script;
extern const std::string_view kHostApi2Script;
extern const std::string_view kHostApi3Script;
extern const std::string_view kHostApi4Script;

namespace {

std::string section_source(std::string_view modules) {
  std::string source = "(function () {\n";
  source += kHostApiBridgeScript;
  source += modules;
  source += "\n  globalThis.host = root.host;\n})();\n";
  return source;
}

}  // namespace

const std::array<HostApiSection, 4>& host_api_sections() {
  // Holds the text that the sections below only view. It is static and declared first, so it is
  // built before those views are taken and destroyed after them; a local array would leave them
  // dangling.
  static const std::array<std::string, 4> sources = {section_source(kHostApi1Script), section_source(kHostApi2Script),
                                                     section_source(kHostApi3Script), section_source(kHostApi4Script)};
  static const std::array<HostApiSection, 4> sections = {{{"morva:host-api-1", sources[0]},
                                                          {"morva:host-api-2", sources[1]},
                                                          {"morva:host-api-3", sources[2]},
                                                          {"morva:host-api-4", sources[3]}}};
  return sections;
}

}  // namespace morva::host
