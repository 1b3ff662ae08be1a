// Opens the process-wide page database and cookie store as the shell does, for tests that need a fresh
// process with a home folder of their own.
//   morva_scene_probe open                  prints "file" or "in-memory"
//   morva_scene_probe persist URL VALUE...  fetches URL from the local echo server, which sets each VALUE as a
//                                           cookie, and persists the response's cookies
//   morva_scene_probe cookies               prints the shared store, one cookie-file line each
#include <cstdio>
#include <string>
#include <vector>

#include "morva-base/log.h"
#include "morva-net/cookie_store.h"
#include "morva-net/tests/cookie_client.h"
#include "morva-scene/database/cookie_table.h"
#include "morva-scene/database/page_database.h"

int main(int argc, char** argv) {
  morva::base::init_logging();
  morva::scene::keep_cookies_in_page_database();
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "open") {
    auto database = morva::scene::page_database();
    if (!database) {
      std::printf("none\n");
      return 1;
    }
    std::printf("%s\n", (*database)->in_memory() ? "in-memory" : "file");
    return 0;
  }
  if (command == "persist" && argc > 2) {
    const std::vector<std::string> values(argv + 3, argv + argc);
    const auto fetched = morva::net::testing::fetch_with_jar(*morva::net::shared_cookie_jar(), argv[2], values);
    if (!fetched.error.empty()) {
      std::fprintf(stderr, "%s\n", fetched.error.c_str());
      return 1;
    }
    morva::net::persist_cookie(fetched.headers, argv[2]);
    return 0;
  }
  if (command == "cookies") {
    for (const auto& line : morva::net::shared_cookie_jar()->lines()) std::printf("%s\n", line.c_str());
    return 0;
  }
  std::fprintf(stderr, "usage: morva_scene_probe open | persist URL VALUE... | cookies\n");
  return 2;
}
