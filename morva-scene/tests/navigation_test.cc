// Where a request to go somewhere leads: typed text, the shell history, links, the app's own scheme, and what a
// page may ask for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/url.h"
#include "morva-scene/page/navigation/navigation_request.h"
#include "morva-scene/page/navigation/shell_state.h"

namespace morva::scene {
namespace {

namespace fs = std::filesystem;
using base::testing::TempDir;

// The navigation calls in these tests take no state object, so the history and the pending request
// outlive a test unless they are cleared. The reset runs before and after each test, so neither an
// earlier test nor a failed one leaves entries that would shift the lists compared here.
class ShellNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_shell_state_for_testing(); }
  void TearDown() override {
    reset_shell_state_for_testing();
    // The endpoint is restored by a call of its own because the first test replaces it. Left in
    // place, searches in later tests of the same process would still go to search.test.
    set_web_search_endpoint(std::string(kDefaultSearchEndpoint));
  }
};

TEST_F(ShellNavigationTest, TypedTextBecomesAUrlOrASearch) {
  set_web_search_endpoint("https://search.test/?q=");
  const std::pair<const char*, const char*> cases[] = {
      {"   ", ""},
      {"hello world", "https://search.test/?q=hello%20world"},
      {"caf\u00e9 & co", "https://search.test/?q=caf%C3%A9%20%26%20co"},
      {"localhost:3000", "https://localhost:3000"},
      {"127.0.0.1:8080/x", "https://127.0.0.1:8080/x"},
      {"example.com", "https://example.com"},
      {"morva:home", "morva://home"},
      {"ir:demo", "ir://demo"},
      {"/srv/pkg", "/srv/pkg"},
      {"  file:///c:/x  ", "file:///c:/x"},
      {"about:blank", "about:blank"},
  };
  for (const auto& [typed, url] : cases) EXPECT_EQ(typed_text_to_url(typed), url) << typed;
}

TEST_F(ShellNavigationTest, UrlsAreClassifiedIntoModes) {
  // Scheme and host are compared without regard to case. Two hosts under morva lead to Home and a
  // different one, such as settings, to IRApp, so the scheme alone does not decide the mode.
  const std::pair<const char*, ShellMode> cases[] = {
      {"about:blank", ShellMode::Browser}, {"MORVA://Home", ShellMode::Home},     {"morva://lumo", ShellMode::Home},
      {"https://a.test/", ShellMode::Browser}, {"HTTP://a.test/", ShellMode::Browser}, {"ir://x", ShellMode::IRApp},
      {"file:///tmp/x", ShellMode::IRApp},    {"morva://settings", ShellMode::IRApp},
  };
  for (const auto& [url, mode] : cases) EXPECT_EQ(classify_shell_url(url), mode) << url;
}

TEST_F(ShellNavigationTest, HistoryGrowsOnNewUrlsAndBackAndForwardMoveBetweenTheLists) {
  // The capture has to exist before the first request, since the line checked below is logged
  // while the request is handled.
  base::testing::LogCapture log("morva_scene::shell::state");
  request_shell_navigation("https://x.test/", ShellMode::Browser, false);
  request_shell_navigation("https://y.test/", ShellMode::Browser, false);
  request_shell_navigation("https://a.test/", ShellMode::Browser, false);
  request_shell_navigation("https://a.test/", ShellMode::Browser, false);  // the current URL again: no entry
  EXPECT_NE(log.text().find("Navigation requested: https://a.test/ (mode: Browser)"), std::string::npos);
  ShellStateSnapshot state = shell_state_snapshot();
  // The list runs from oldest to newest and leaves out the current URL. Four requests give two
  // entries: the first has no earlier URL to store, the second stores x, the third stores y, and
  // the repeated one stores nothing.
  EXPECT_EQ(state.back_history, (std::vector<std::string>{"https://x.test/", "https://y.test/"}));
  EXPECT_FALSE(take_pending_shell_navigation().has_value()) << "only the user's requests are pending";

  // Going back returns the URL that is now current, takes it off the back list and puts the one
  // just left on the forward list, so the three URLs stay split as x, y and a.
  EXPECT_EQ(shell_go_back(), "https://y.test/");
  state = shell_state_snapshot();
  EXPECT_EQ(state.current_url, "https://y.test/");
  EXPECT_EQ(state.back_history, std::vector<std::string>{"https://x.test/"});
  EXPECT_EQ(state.forward_history, std::vector<std::string>{"https://a.test/"});
  EXPECT_TRUE(state.can_go_back);
  EXPECT_TRUE(state.can_go_forward);

  request_shell_navigation_classified("morva:settings");
  state = shell_state_snapshot();
  EXPECT_TRUE(state.forward_history.empty()) << "a new URL after going back empties the forward history";
  EXPECT_FALSE(state.can_go_forward);
  EXPECT_EQ(state.mode, ShellMode::IRApp);
  EXPECT_EQ(take_pending_shell_navigation(), "morva://settings");
  EXPECT_FALSE(shell_go_forward().has_value());
}

TEST_F(ShellNavigationTest, LinksResolveAgainstTheShownPage) {
  TempDir dir;
  dir.write("site/docs/index.html", "<p>docs</p>");
  dir.write("site/index.html", "<p>home</p>");
  // The expected file URLs go through the same path conversion as the page's own, so escaping in
  // the temporary folder's name cannot make them differ.
  const std::string page = base::Url::from_file_path((dir.path() / "site/index.html").string())->href();
  const std::string folder_index = base::Url::from_file_path((dir.path() / "site/docs/index.html").string())->href();
  struct Case {
    const char* target;
    std::optional<std::string> current;
    std::string url;
  };
  // Fragments, mailto and javascript targets come back untouched, and other relative ones resolve
  // against the page's folder after trimming. A link to a folder leads to its index.html: for the
  // file page, docs exists on disk and gives site/docs/index.html, while missing.html still
  // resolves although no such file exists. With no current page there is nothing to resolve
  // against, so next.html is returned as given.
  const Case cases[] = {
      {"#top", "https://a.test/p/", "#top"},
      {"mailto:a", "https://a.test/p/", "mailto:a"},
      {"javascript:void(0)", "https://a.test/p/", "javascript:void(0)"},
      {" next.html ", "https://a.test/p/", "https://a.test/p/next.html"},
      {"https://b.test/", "https://a.test/p/", "https://b.test/"},
      {"docs/", "zuno-asset://app/index.html", "zuno-asset://app/docs/index.html"},
      {"docs", "zuno-asset://app/index.html", "zuno-asset://app/docs/index.html"},
      {"docs/index", "zuno-asset://app/index.html", "zuno-asset://app/docs/index"},
      {"docs/page.html", "zuno-asset://app/index.html", "zuno-asset://app/docs/page.html"},
      {"docs", page, folder_index},
      {"missing.html", page, base::Url::from_file_path((dir.path() / "site/missing.html").string())->href()},
      {"next.html", std::nullopt, "next.html"},
  };
  for (const Case& c : cases) {
    const LinkTarget link = link_navigation_scheme(c.target, c.current);
    EXPECT_EQ(link.url, c.url) << c.target;
  }
  EXPECT_TRUE(link_navigation_scheme("morva://settings", std::string("https://a.test/")).is_package);
  EXPECT_FALSE(link_navigation_scheme("next.html", std::string("https://a.test/")).is_package);
}

TEST_F(ShellNavigationTest, AppSchemeUrlsOpenOnlyHtmlFilesInsideTheAppFolder) {
  TempDir dir;
  dir.write("app/index.html", "<p>entry</p>");
  dir.write("app/help/index.html", "<p>help</p>");
  dir.write("app/notes.txt", "text");
  dir.write("app/Upper.HTM", "<p>upper</p>");
  dir.write("secret/out.html", "<p>outside</p>");
  // The link lies inside the app folder but leads out of it. Since out.html can be reached through
  // it, a refusal of that URL must come from where the path really ends, not from a missing file.
  fs::create_directory_symlink(dir.path() / "secret", dir.path() / "app/link");
  const std::string entry = base::Url::from_file_path((dir.path() / "app/index.html").string())->href();
  const std::string help = base::Url::from_file_path((dir.path() / "app/help/index.html").string())->href();

  // A folder opens its index.html, and the query and fragment are carried over to the file URL.
  EXPECT_EQ(resolve_app_scheme_url("myapp:/help?tab=2#top", entry), help + "?tab=2#top");
  EXPECT_EQ(resolve_app_scheme_url("myapp:/Upper.HTM", entry),
            base::Url::from_file_path((dir.path() / "app/Upper.HTM").string()).value().href())
      << "the extension in any case";
  for (const char* url : {"myapp:/notes.txt", "myapp:/missing.html", "myapp:/link/out.html", "myapp:/../secret/out.html"}) {
    EXPECT_EQ(resolve_app_scheme_url(url, entry), std::nullopt) << url;
  }
  // The app folder is taken from the entry URL, so an entry that is not a file gives no folder to
  // look in.
  EXPECT_EQ(resolve_app_scheme_url("myapp:/help", "https://a.test/index.html"), std::nullopt);

  const AppIdentity app{"myapp", entry};
  // An app URL is kept, a foreign scheme gives nothing, and a relative target resolves against the
  // current app page: help from /docs/a.html becomes /docs/help. Without a current page it starts
  // at the app's root.
  EXPECT_EQ(app_scheme_target("myapp:/help", std::nullopt, app), "myapp:/help");
  EXPECT_EQ(app_scheme_target("https://a.test/", std::nullopt, app), std::nullopt);
  EXPECT_EQ(app_scheme_target("/help", std::nullopt, app), "myapp:/help") << "a leading slash is not doubled";
  EXPECT_EQ(app_scheme_target("help", std::string("myapp:/docs/a.html"), app), "myapp:/docs/help");
  // An empty identity has no scheme to match, so even a URL that looks like the app's is not a
  // target.
  EXPECT_EQ(app_scheme_target("myapp:/help", std::nullopt, AppIdentity{}), std::nullopt);
}

TEST_F(ShellNavigationTest, PagesOpenOnlyWhatTheirKindOfPageMay) {
  TempDir dir;
  dir.write("app/index.html", "<p>entry</p>");
  dir.write("app/b.html", "<p>b</p>");
  const std::string entry = base::Url::from_file_path((dir.path() / "app/index.html").string())->href();
  const std::string inside = base::Url::from_file_path((dir.path() / "app/b.html").string())->href();
  const AppIdentity app{"myapp", entry};
  struct Case {
    const char* page;
    std::string target;
    bool allowed;
  };
  const Case cases[] = {
      {"http://127.0.0.1:9/", "https://b.test/", true},
      {"http://127.0.0.1:9/", "about:blank", true},
      {"http://127.0.0.1:9/", "file:///etc/passwd", false},
      {"http://127.0.0.1:9/", "morva://settings", false},
      {"http://127.0.0.1:9/", "ir://examples/x", false},
      {"http://127.0.0.1:9/", "myapp:/b.html", false},
      {"http://127.0.0.1:9/", "zuno-asset://app/a.html", false},
      {"http://127.0.0.1:9/", "/srv/pkg", false},
      {"file:///x/index.html", inside, true},
      {"file:///x/index.html", "file:///etc/passwd", false},
      {"file:///x/index.html", "zuno-asset://app/a.html", true},
      {"file:///x/index.html", "myapp:/b.html", true},
      {"file:///x/index.html", "morva://settings", false},
      {"zuno-asset://app/index.html", "https://b.test/", true},
  };
  // The call takes the target before the page, the reverse of the order in Case. With the two
  // swapped, the check would ask about the opposite direction.
  for (const Case& c : cases) EXPECT_EQ(page_may_navigate_to(c.target, c.page, app), c.allowed) << c.page << " -> " << c.target;
  // The origin keeps the port and drops path and query. File pages share one origin without a
  // path.
  EXPECT_EQ(page_navigation_source("http://127.0.0.1:8080/a/b?c").origin, "http://127.0.0.1:8080");
  EXPECT_EQ(page_navigation_source("file:///x/index.html").origin, "file://");
  EXPECT_EQ(navigation_refusal_line("morva://settings", "http://127.0.0.1:8080"),
            "[navigation] refused navigation to morva://settings requested by http://127.0.0.1:8080");
}

}  // namespace
}  // namespace morva::scene
