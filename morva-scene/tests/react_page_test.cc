// A React 18 to-do page (React's own UMD builds, installed from the lock file into a folder of the build on first
// use) under morva-runpage: it renders, a click a timer makes toggles an item within the page's turns, and a syntax
// error in the app's script names the file, its line and its column.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "morva-base/testing/child_process.h"
#include "morva-base/testing/npm_packages.h"
#include "morva-base/testing/temp_dir.h"
#include "zog-text/testing/test_fonts.h"

namespace {

namespace fs = std::filesystem;
using morva::base::testing::ChildResult;
using morva::base::testing::run_child;
using morva::base::testing::TempDir;

// The app: a list of to-dos, each a <li> whose click toggles its done state through React's state.
constexpr const char* kApp = R"(const e = React.createElement;
function App() {
  const [items, setItems] = React.useState([{text: 'milk', done: false}, {text: 'bread', done: false}]);
  const toggle = i => setItems(items.map((item, j) => j === i ? {...item, done: !item.done} : item));
  return e('ul', null, items.map((item, i) =>
    e('li', {key: i, className: item.done ? 'done' : '', onClick: () => toggle(i)}, item.text)));
}
ReactDOM.createRoot(document.getElementById('root')).render(e(App));
)";

class ReactPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path folder = fs::path(MORVA_SCENE_BUILD_DIR) / "react-umd";
    const std::string installed =
        morva::base::testing::install_npm_packages(fs::path(MORVA_SOURCE_DIR) / "morva-scene/tests/react-umd", folder,
                                                   "node_modules/react-dom/umd/react-dom.development.js");
    ASSERT_EQ(installed, "");
    for (const char* name : {"react/umd/react.development.js", "react-dom/umd/react-dom.development.js"}) {
      fs::copy_file(folder / "node_modules" / name, dir_.path() / fs::path(name).filename(),
                    fs::copy_options::overwrite_existing);
    }
    dir_.write("index.html",
               "<!doctype html><div id=root></div>\n<script src=react.development.js></script>\n"
               "<script src=react-dom.development.js></script>\n<script src=app.js></script>\n"
               "<script>setTimeout(function click() { const li = document.querySelectorAll('li')[1];"
               " if (li) li.click(); else setTimeout(click, 20); }, 20)</script>");
  }
  ChildResult run_page(const std::vector<std::string>& args) {
    std::vector<std::string> all{(dir_.path() / "index.html").string()};
    all.insert(all.end(), args.begin(), args.end());
    return run_child(MORVA_RUNPAGE, all,
                     {{"FONTCONFIG_FILE", fonts_.config_file().string()}, {"HOME", home_.path().string()}});
  }

  TempDir dir_;
  TempDir home_;
  zog::text::testing::TestFonts fonts_;
};

TEST_F(ReactPageTest, AToDoRendersAndATimersClickTogglesItsItem) {
  dir_.write("app.js", kApp);
  const ChildResult result = run_page(
      {"--ticks", "30", "--eval", "[...document.querySelectorAll('li')].map(li => li.textContent + ':' + li.className)"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "[\"milk:\",\"bread:done\"]\n") << result.err;
}

TEST_F(ReactPageTest, ASyntaxErrorInTheAppNamesItsFileLineAndColumn) {
  std::string broken = kApp;
  // Line 3 loses the closing parenthesis of useState's call.
  broken.replace(broken.find("}]);"), 4, "}];");
  dir_.write("app.js", broken);
  const ChildResult result = run_page({"--ticks", "1"});
  EXPECT_NE(result.err.find("/app.js:3:"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("SyntaxError"), std::string::npos) << result.err;
}

}  // namespace
