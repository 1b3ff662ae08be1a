// The desktop's URL handler, over a stand-in "xdg-open" found first on PATH that records its arguments.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "morva-base/env.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "platform/url_opener/url_opener.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class UrlOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The script writes argv.tmp and then renames it to the record's name, so the record is
    // complete from the moment it exists and a polling reader can't catch it half written.
    const fs::path stub = dir_.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" +
                                                        (dir_.path() / "argv.tmp").string() + "\"\nmv \"" +
                                                        (dir_.path() / "argv.tmp").string() + "\" \"" +
                                                        record().string() + "\"\n");
    fs::permissions(stub, fs::perms::owner_all);
    // The former PATH stays behind the stub's folder because the script itself needs `mv` from it.
    const std::string path = morva::base::env_raw("PATH").value_or("/usr/bin:/bin");
    env_ = std::make_unique<morva::base::testing::ScopedEnv>(
        std::initializer_list<std::pair<const char*, std::optional<std::string>>>{
            {"PATH", (dir_.path() / "bin").string() + ":" + path}});
  }

  fs::path record() const { return dir_.path() / "argv"; }

  // What the stand-in was started with (its argument count, then each argument), once it has written it.
  std::string recorded() const {
    // Waits up to 500 x 10 ms, about five seconds. If the record does not appear, the stream fails
    // to open and the result is empty, so the caller's comparison fails instead of hanging.
    for (int i = 0; i < 500 && !fs::exists(record()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Declared before env_, so it is destroyed after it: PATH stops naming the folder before the
  // folder goes.
  morva::base::testing::TempDir dir_;
  std::unique_ptr<morva::base::testing::ScopedEnv> env_;
};

TEST_F(UrlOpenerTest, TheUrlReachesTheHandlerAsOneArgumentWithoutAShell) {
  // A shell would split this at the space, cut it at `&` and `;`, and run the two substitutions.
  // The leading "1" in the record shows that one whole argument arrived.
  const std::string url = "https://example.test/a b?x=1&y=$(touch pwned);`id`";
  ASSERT_TRUE(open_external_url(url).has_value());
  EXPECT_EQ(recorded(), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(UrlOpenerTest, OnlyWebAndMailUrlsAreOpened) {
  for (const char* url : {"http://a.test/", "HTTPS://a.test/", "mailto:someone@a.test"}) {
    EXPECT_TRUE(external_url_scheme_allowed(url)) << url;
  }
  // The last entry has no colon, so its scheme is empty and the message quotes nothing.
  const std::pair<const char*, const char*> refused[] = {
      {"file:///etc/passwd", "Unable to open URL: scheme 'file' is not allowed"},
      {"javascript:alert(1)", "Unable to open URL: scheme 'javascript' is not allowed"},
      {"myapp://x", "Unable to open URL: scheme 'myapp' is not allowed"},
      {"/usr/bin/xterm", "Unable to open URL: scheme '' is not allowed"},
  };
  for (const auto& [url, message] : refused) {
    const auto opened = open_external_url(url);
    ASSERT_FALSE(opened.has_value()) << url;
    EXPECT_EQ(opened.error().message(), message);
  }
  // A handler runs as its own process, so checking at once would prove little; the pause gives a
  // wrongly started one time to write its record.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(record())) << "a refused URL starts nothing";
}

TEST_F(UrlOpenerTest, AMissingHandlerIsAnError) {
  // Replaces PATH entirely with a folder that is not created, so neither the stub nor a real
  // xdg-open can be found.
  morva::base::testing::ScopedEnv no_path{{"PATH", (dir_.path() / "empty").string()}};
  const auto opened = open_url_with_system_handler("https://a.test/");
  ASSERT_FALSE(opened.has_value());
  EXPECT_NE(opened.error().message().find("xdg-open could not be started"), std::string::npos);
}

}  // namespace
}  // namespace platform
