// zuno-shell: parses the command line and runs the mode it names.
#include <cstdio>
#include <string>

#include "zuno-shell/main/cli.h"
#include "zuno-shell/main/entry.h"

int main(int argc, char** argv) {
  auto parsed = zuno::shell::parse_cli(argc, argv);
  if (!parsed.cli) return parsed.exit_code;
  auto result = zuno::shell::run_shell(*parsed.cli);
  if (!result) {
    std::string text = "Error: " + result.error().render() + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    return 1;
  }
  return 0;
}
