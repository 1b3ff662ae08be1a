// zuno-shell: parses the command line and runs the mode it names.
#include "morva-base/log.h"
#include "zuno-shell/main/cli.h"
#include "zuno-shell/main/entry.h"

int main(int argc, char** argv) {
  auto parsed = zuno::shell::parse_cli(argc, argv);
  if (!parsed.cli) return parsed.exit_code;
  auto result = zuno::shell::run_shell(*parsed.cli);
  if (!result) {
    morva::base::write_stderr_line("Error: " + result.error().render());
    return 1;
  }
  return 0;
}
