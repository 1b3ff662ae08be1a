// morva-runpage as a child process over file pages: its exit codes, the order it runs a page's scripts in, timers
// across turns, modules read beside the page, script errors on standard error, the budget of a turn, and the
// events a page's own clicks, focus moves and history traversals cause in its turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/testing/child_process.h"
#include "morva-base/testing/sanitizers.h"
#include "morva-base/testing/temp_dir.h"
#include "zog-text/testing/test_fonts.h"

namespace {

using morva::base::testing::ChildResult;
using morva::base::testing::run_child;
using morva::base::testing::TempDir;

class RunPageToolTest : public ::testing::Test {
 protected:
  ChildResult run_page(const std::string& html, const std::vector<std::string>& extra) {
    std::vector<std::string> args{dir_.write("page.html", html).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return run(args);
  }
  // Runs the tool with `log` as MORVA_LOG (unset by default).
  ChildResult run(const std::vector<std::string>& args, std::optional<std::string> log = std::nullopt) {
    return run_child(MORVA_RUNPAGE, args,
                     {{"FONTCONFIG_FILE", fonts_.config_file().string()},
                      {"HOME", home_.path().string()},
                      {"MORVA_LOG", std::move(log)}});
  }

  TempDir dir_;
  TempDir home_;
  zog::text::testing::TestFonts fonts_;
};

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The GPU policy is chosen once from the environment; the device pages draw WebGPU on is made when one first asks,
// which a page that may have WebGPU does at construction, for its WebGL layer: once.
TEST_F(RunPageToolTest, ChoosesTheGpuPolicyOnceAndMakesTheDeviceOnceForThePagesWebGlLayer) {
  const std::string page = dir_.write("page.html", "<script>globalThis.x = 1</script>").string();
  const ChildResult result = run_child(MORVA_RUNPAGE, {page, "--ticks", "2", "--eval", "x"},
                                       {{"FONTCONFIG_FILE", fonts_.config_file().string()},
                                        {"HOME", home_.path().string()},
                                        {"MORVA_GPU_DOCUMENT_MEMORY_BUDGET_MIB", " +600 "},
                                        // The device line is a progress line.
                                        {"MORVA_LOG", "gpu=info"}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "1\n");
  EXPECT_EQ(count_of(result.err, "[gpu-policy] document memory budget: 600 MiB\n"), 1u) << result.err;
  EXPECT_EQ(count_of(result.err, "[gpu] device: "), 1u) << result.err;
}

TEST_F(RunPageToolTest, BadArgumentsExitTwoAndAPageThatDoesNotLoadExitsOne) {
  const std::string page = dir_.write("page.html", "<p>x</p>").string();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{},
                                                                                    {page, "--ticks", "-1"},
                                                                                    {page, "--ticks", "x"},
                                                                                    {page, "--budget-ms", "0"},
                                                                                    {page, "--bogus"},
                                                                                    {page, "--eval"}}) {
    EXPECT_EQ(run(args).exit_code, 2) << (args.empty() ? "" : args.back());
  }
  const ChildResult missing = run({(dir_.path() / "none.html").string(), "--eval", "1"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("morva-runpage: cannot load file://"), std::string::npos) << missing.err;
}

TEST_F(RunPageToolTest, PrintsTheJsonOfTheExpressionAfterTheScriptsAndTurns) {
  const struct {
    const char* html;
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {"<script>window.x = [1, 2].map(v => v * 2)</script>", {"--eval", "x"}, "[2,4]\n"},
      {"<script>setTimeout(() => t = 1, 50)</script>", {"--ticks", "2", "--eval", "t"}, "1\n"},
      {"<script>globalThis.t = 0; setTimeout(() => t = 1, 50)</script>", {"--eval", "t"}, "0\n"},
      {"<p>no scripts</p>", {"--eval", "undefined"}, "undefined\n"},
      // The host API (every page has it, whatever it is granted), the observers of the compatibility script and
      // the DOM bridge's document.
      {"<p>x</p>",
       {"--eval", "[typeof host, typeof MutationObserver, typeof ResizeObserver, typeof document.createElement]"},
       "[\"object\",\"function\",\"function\",\"function\"]\n"},
      {"<script>globalThis.o = {a: 'b'}</script>", {"--eval", "o // a comment"}, "{\"a\":\"b\"}\n"},
      // A refused move reaches the page's element objects as the DOM's error.
      {"<p>x</p>",
       {"--eval", "(()=>{try{document.body.appendChild(document.body)}catch(e){return e.name}})()"},
       "\"HierarchyRequestError\"\n"},
      // The document's lifecycle advances one step a turn after the scripts, as in a window.
      {"<script>globalThis.seen = [document.readyState]; "
       "document.addEventListener('DOMContentLoaded', () => seen.push('ready ' + document.readyState)); "
       "window.addEventListener('load', () => seen.push('load ' + document.readyState))</script>",
       {"--ticks", "3", "--eval", "seen"},
       "[\"loading\",\"ready interactive\",\"load complete\"]\n"},
      {"<script>globalThis.seen = []; window.onload = () => seen.push('load')</script>",
       {"--ticks", "1", "--eval", "[document.readyState, seen]"},
       "[\"interactive\",[]]\n"},
      // A message posted during the scripts is delivered in the first turn, not before it.
      {"<script>globalThis.got = []; const c = new MessageChannel(); c.port1.onmessage = e => got.push(e.data); "
       "c.port2.postMessage('m')</script>",
       {"--ticks", "1", "--eval", "got"},
       "[\"m\"]\n"},
  };
  for (const auto& c : cases) {
    const ChildResult result = run_page(c.html, c.args);
    EXPECT_EQ(result.exit_code, 0) << c.html << "\n" << result.err;
    EXPECT_EQ(result.out, c.out) << c.html;
  }
}

TEST_F(RunPageToolTest, ComputedStylesComeFromTheCascadeAndFollowStyleSheetEdits) {
  // Each read after an edit of the sheet (a rule's declarations, an inserted rule, the style element's text)
  // sees the cascade the edit made, not the values read before it.
  const ChildResult result = run_page(
      "<style id=s>#t { color: green; }</style><div id=t>x</div><script>"
      "const t = document.getElementById('t'); const sheet = document.getElementById('s').sheet; "
      "const read = () => [getComputedStyle(t).color, getComputedStyle(t).marginLeft].join(' '); "
      "globalThis.seen = [read()]; sheet.cssRules[0].style.cssText = 'margin-left: 4px'; seen.push(read()); "
      "sheet.insertRule('#t { color: rgb(1, 2, 3) }', 1); seen.push(read()); "
      "document.getElementById('s').textContent = '#t { margin-left: 9px }'; seen.push(read());</script>",
      {"--eval", "seen"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "[\"rgb(0, 128, 0) 0px\",\"rgb(0, 0, 0) 4px\",\"rgb(1, 2, 3) 4px\",\"rgb(0, 0, 0) 9px\"]\n");
}

// Canvas text in the direction "inherit" takes the canvas's computed direction as each change left it, however many
// draws came before: the canvas keeps what it read until something that can change a computed value happens.
TEST_F(RunPageToolTest, CanvasTextFollowsTheCanvasDirectionThroughEveryChange) {
  const ChildResult result = run_page(
      "<style id=s>.r { direction: rtl }</style>"
      "<div id=box><canvas id=c width=100 height=30></canvas></div><p id=far dir=rtl></p><script>"
      "const canvas = document.getElementById('c'), ctx = canvas.getContext('2d');"
      "const box = document.getElementById('box'), style = document.getElementById('s');"
      "ctx.font = '16px sans-serif';"
      // Text aligned to its start inks right of x = 50 in a left-to-right canvas, left of it in a right-to-left one.
      "const side = () => { ctx.clearRect(0, 0, 100, 30); ctx.fillText('Ab', 50, 20);"
      "  const d = ctx.getImageData(0, 0, 50, 30).data;"
      "  for (let i = 3; i < d.length; i += 4) if (d[i]) return 'rtl';"
      "  return 'ltr'; };"
      "const changes = ["
      "  ['first', () => {}],"
      "  ['class', () => { canvas.className = 'r'; }],"
      "  ['no class', () => { canvas.className = ''; }],"
      "  ['parent class', () => { box.classList.add('r'); }],"
      "  ['no parent class', () => { box.classList.remove('r'); }],"
      "  ['dir', () => { canvas.dir = 'rtl'; }],"
      "  ['no dir', () => { canvas.removeAttribute('dir'); }],"
      "  ['body dir', () => { document.body.setAttribute('dir', 'rtl'); }],"
      "  ['no body dir', () => { document.body.dir = ''; }],"
      "  ['rule', () => { style.sheet.insertRule('#c { direction: rtl }', 0); }],"
      "  ['no rule', () => { style.sheet.deleteRule(0); }],"
      "  ['sheet', () => { const s = document.createElement('style'); s.id = 'late';"
      "    s.textContent = 'div { direction: rtl }'; document.head.appendChild(s); }],"
      "  ['no sheet', () => { document.getElementById('late').remove(); }],"
      "  ['sheet text', () => { style.textContent = 'canvas { direction: rtl }'; }],"
      "  ['old sheet text', () => { style.textContent = '.r { direction: rtl }'; }],"
      "  ['style attribute', () => { canvas.setAttribute('style', 'direction: rtl'); }],"
      "  ['no style attribute', () => { canvas.removeAttribute('style'); }],"
      "  ['moved', () => { document.getElementById('far').appendChild(canvas); }],"
      "  ['moved back', () => { box.appendChild(canvas); }],"
      "  ['own rtl', () => { ctx.direction = 'rtl'; }],"
      "  ['own inherit', () => { ctx.direction = 'inherit'; }],"
      "];"
      "globalThis.seen = changes.map(([name, change]) => {"
      "  change(); const first = side(); side(); side(); return name + ': ' + first; }).join(', ');</script>",
      {"--eval", "seen"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "\"first: ltr, class: rtl, no class: ltr, parent class: rtl, no parent class: ltr, dir: rtl, no dir: ltr, "
            "body dir: rtl, no body dir: ltr, rule: rtl, no rule: ltr, sheet: rtl, no sheet: ltr, sheet text: rtl, "
            "old sheet text: ltr, style attribute: rtl, no style attribute: ltr, moved: rtl, moved back: ltr, "
            "own rtl: rtl, own inherit: ltr\"\n");
}

TEST_F(RunPageToolTest, AStyleSheetLinkHasItsSheetAndOtherLinksNone) {
  (void)dir_.write("a.css", "p { color: green }");
  const ChildResult result = run_page("<link id=a rel=stylesheet href=a.css><link id=b rel=icon href=x.png><p>x</p>",
                                      {"--eval",
                                       "[document.getElementById('a').sheet.cssRules[0].cssText, "
                                       "document.getElementById('b').sheet, "
                                       "document.getElementById('a').sheet === document.styleSheets[0]]"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "[\"p { color: green; }\",null,true]\n");
}

TEST_F(RunPageToolTest, AnExpressionThatThrowsExitsOneWithItsJsErrorLine) {
  const ChildResult syntax = run_page("<p>x</p>", {"--eval", "nope("});
  EXPECT_EQ(syntax.exit_code, 1);
  EXPECT_EQ(syntax.out, "");
  EXPECT_NE(syntax.err.find("\nJsError: SyntaxError: missing ) after argument list"), std::string::npos) << syntax.err;
  const ChildResult thrown = run_page("<p>x</p>", {"--eval", "missing.member"});
  EXPECT_EQ(thrown.exit_code, 1);
  EXPECT_NE(thrown.err.find("JsError: ReferenceError: missing is not defined"), std::string::npos) << thrown.err;
  // A DOM native that refuses says why rather than answering for no node.
  const ChildResult refused = run_page("<p>x</p>", {"--eval", "__morva_el_appendChild('1', 'x')"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("JsError: Error: HierarchyRequestError: "), std::string::npos) << refused.err;
}

TEST_F(RunPageToolTest, ScriptsRunInHtmlOrderAndAFailingOneLeavesTheOthersRunning) {
  dir_.write("deferred.js", "order.push('deferred')");
  dir_.write("async.js", "order.push('async')");
  dir_.write("module.js", "order.push('module ' + import.meta.url.split('/').pop())");
  const ChildResult result = run_page(
      "<script>globalThis.order = ['first']</script>"
      "<script type=module>order.push('inline module')</script>"
      "<script src=deferred.js defer></script>"
      "<script>throw new RangeError('second fails')</script>"
      "<script src=async.js async></script>"
      "<script type=module src=module.js></script>"
      "<script type=text/plain>order.push('never')</script>"
      "<script>order.push('last classic')</script>",
      {"--eval", "order"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The parser-blocking scripts first; then, in document order, the deferred and module scripts a window runs
  // after its first paint; the asynchronous ones last.
  EXPECT_EQ(result.out, R"(["first","last classic","inline module","deferred","module module.js","async"])"
                        "\n");
  EXPECT_NE(result.err.find("[web-js] script 2/3 failed (36 bytes): RangeError: second fails"), std::string::npos)
      << result.err;
  // Two runs: the blocking scripts, then the four staged ones.
  EXPECT_NE(result.err.find("[web-js] executed scripts: total=3 succeeded=2 skipped=0 failed=1 timed_out=false\n"
                            "[web-js] first script error: RangeError: second fails"),
            std::string::npos)
      << result.err;
  // A clean run's summary is progress; the failing run's above is written by default.
  EXPECT_EQ(result.err.find("[web-js] executed scripts: total=4"), std::string::npos) << result.err;
  const ChildResult logged = run({dir_.path().string() + "/page.html", "--eval", "order"}, "web-js=info");
  EXPECT_NE(logged.err.find("[web-js] executed scripts: total=4 succeeded=4 skipped=0 failed=0 timed_out=false"),
            std::string::npos)
      << logged.err;
}

TEST_F(RunPageToolTest, ModulesImportTheirNeighboursAndReportWhatFails) {
  dir_.write("lib.js", "export const twice = v => v * 2;");
  dir_.write("main.js", "import {twice} from './lib.js'; globalThis.fromFile = twice(4);");
  dir_.write("sub/late.js",
             "await new Promise(r => setTimeout(r, 20)); globalThis.late = import.meta.url.endsWith('sub/late.js');");
  const ChildResult result = run_page(
      "<script type=module>import {twice} from './lib.js'; globalThis.inline = twice(21);</script>"
      "<script type=module src=main.js></script>"
      "<script type=module>import './sub/late.js';</script>"
      "<script type=module>import './missing.js';</script>",
      {"--ticks", "3", "--eval", "[inline, fromFile, globalThis.late]"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "[42,8,true]\n");
  EXPECT_NE(result.err.find("[web-js] first script error: [module resolution error] file://"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("module fetch failed for 'file://" + (dir_.path() / "missing.js").string() + "'"),
            std::string::npos)
      << result.err;
}

// The memory line's figures, by name.
std::map<std::string, double> memory_figures(const std::string& err) {
  std::map<std::string, double> figures;
  const std::size_t at = err.find("memory: ");
  if (at == std::string::npos) return figures;
  std::istringstream line(err.substr(at + 8, err.find('\n', at) - at - 8));
  std::string name;
  double bytes = 0;
  while (line >> name >> bytes) figures[name] = bytes;
  return figures;
}

TEST_F(RunPageToolTest, TheMemoryLineTellsWhatAPageKeepsFromWhatItOnceHeld) {
  constexpr double kMiB = 1 << 20;
  const auto figures = [&](const std::string& script) {
    const ChildResult result = run_page("<p>x</p><script>" + script + "</script>", {"--memory"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return memory_figures(result.err);
  };
  const auto tiny = figures("");
  // 32 MiB of buffer kept to the end, and 32 MiB held by the script only while it ran.
  const auto kept = figures("globalThis.kept = new Uint8Array(32 << 20).fill(1);");
  const auto dropped = figures("new Uint8Array(32 << 20).fill(1);");
  for (const auto* run : {&tiny, &kept, &dropped}) {
    ASSERT_EQ(run->size(), 4u);
    EXPECT_LE(run->at("own-peak"), run->at("peak"));
    EXPECT_LE(run->at("own-settled"), run->at("settled"));
  }
  EXPECT_GT(kept.at("own-settled") - tiny.at("own-settled"), 30 * kMiB);
  EXPECT_GT(dropped.at("own-peak") - tiny.at("own-peak"), 30 * kMiB);
  // AddressSanitizer's quarantine holds freed memory back from reuse, so what a page once held stays counted.
  if (morva::base::testing::kAddressSanitized) {
    GTEST_SKIP() << "the settled figure of a dropped buffer is not bounded under AddressSanitizer: its quarantine "
                    "keeps freed memory counted";
  }
  EXPECT_LT(dropped.at("own-settled") - tiny.at("own-settled"), 8 * kMiB);
}

// The engine's progress lines are written only for the areas MORVA_LOG asks for; the page's console lines and the
// errors of its scripts always are.
TEST_F(RunPageToolTest, ProgressLinesAreWrittenOnlyWhenTheLogAsksForThem) {
  dir_.write("style.css", "p { color: red }");
  const std::string page = dir_.write("page.html",
                                      "<link rel=stylesheet href=style.css><p>x</p>"
                                      "<script>console.log('ready', {a: 1})</script>"
                                      "<script>throw new TypeError('broken')</script>")
                               .string();
  const std::vector<std::string> progress = {"[web-timing] +", "[web-rendering] HTML fetched",
                                             "[web-rendering] Injected 1 external stylesheet(s)"};
  struct Case {
    std::optional<std::string> log;
    std::vector<bool> shown;  // for each of `progress`
  } cases[] = {
      {std::nullopt, {false, false, false}},
      {"warn", {false, false, false}},
      {"info", {true, true, true}},
      {"web-timing=info", {true, false, false}},
      {"debug,web-rendering=warn", {true, false, false}},
  };
  for (const Case& c : cases) {
    const std::string label = c.log.value_or("(unset)");
    const ChildResult result = run({page, "--ticks", "1"}, c.log);
    EXPECT_EQ(result.exit_code, 0) << label << "\n" << result.err;
    // Each console line once, whatever the log shows besides.
    EXPECT_EQ(count_of(result.err, "ready {a: 1}"), 1u) << label << "\n" << result.err;
    EXPECT_NE(result.err.find("[js:info] ready {a: 1}\n"), std::string::npos) << label << "\n" << result.err;
    EXPECT_NE(result.err.find("[web-js] script 2/2 failed"), std::string::npos) << label << "\n" << result.err;
    for (std::size_t i = 0; i < progress.size(); ++i) {
      EXPECT_EQ(result.err.find(progress[i]) != std::string::npos, c.shown[i])
          << label << ": " << progress[i] << "\n" << result.err;
    }
  }
}

TEST_F(RunPageToolTest, AScriptFilesErrorNamesTheFileLineAndColumn) {
  dir_.write("app.js", "\n// the app\nconst items = [1, 2;\n");
  const ChildResult result = run_page("<p>to-do</p>\n<script src=app.js></script>", {});
  EXPECT_NE(result.err.find("SyntaxError: Unexpected token ';' (at file://"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("/app.js:3:20)"), std::string::npos) << result.err;
}

TEST_F(RunPageToolTest, ErrorsOfLaterTurnsAreReported) {
  const ChildResult result = run_page(
      "<script>setTimeout(() => { throw new TypeError('in a timer'); }, 0); Promise.reject(new Error('unheard'));"
      "</script>",
      {"--ticks", "1"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.err.find("JsError: [fireTimers] in a timer"), std::string::npos) << result.err;
  // A rejection no handler took is the page's error line, once, as the window writes it.
  const std::string rejection = "[js:error] Uncaught (in promise) Error: unheard\n";
  EXPECT_NE(result.err.find(rejection), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("Uncaught (in promise)"), result.err.rfind("Uncaught (in promise)")) << result.err;

  // What a message handler or a module's evaluation after a timer leaves uncaught is the page's error line too
  // (the window writes no other), once.
  const ChildResult later = run_page(
      "<script>const channel = new MessageChannel();"
      "channel.port1.onmessage = () => { throw new Error('in a message'); }; channel.port2.postMessage(1);</script>"
      "<script type=module>await new Promise(done => setTimeout(done, 0)); throw new Error('in a module');</script>",
      {"--ticks", "3"});
  EXPECT_EQ(later.exit_code, 0) << later.err;
  EXPECT_EQ(count_of(later.err, "[js:error] [pump] in a message"), 1u) << later.err;
  EXPECT_EQ(count_of(later.err, "[js:error] [module eval error] "), 1u) << later.err;
  EXPECT_NE(later.err.find("Error: in a module"), std::string::npos) << later.err;
}

// Images fire load and error at their handlers however they were made, each handler once: a parsed `<img>`'s
// content attributes, a body's onload (the window's), markup set by script, an element given a src, `new Image()`.
TEST_F(RunPageToolTest, ImagesFireLoadAndErrorAtTheirHandlersHoweverTheyWereMade) {
  // A 7 x 5 PNG.
  dir_.write("pic.png", std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x07"
                                    "\x00\x00\x00\x05\x08\x02\x00\x00\x00\x06\xf8\x61\x8f\x00\x00\x00\x12\x49\x44\x41"
                                    "\x54\x78\x9c\x63\xf8\xcf\xc0\x80\x89\xb0\x08\x51\x45\x14\x00\xa1\x2f\x22\xde\x7b"
                                    "\x95\x7d\x9f\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
                                    75));
  const ChildResult result = run_page(
      "<body onload=\"seen.push('body onload')\"><script>var seen = [];</script>"
      "<img id=a src=pic.png onload=\"seen.push('a load ' + this.naturalWidth)\" onerror=\"seen.push('a error')\">"
      "<img id=b src=missing.png onerror=\"seen.push('b error ' + event.type)\">"
      "<div id=host></div><script>"
      "seen.push('a.onload ' + typeof a.onload + ' ' + typeof b.onload);"
      "host.innerHTML = '<img src=pic.png onload=\"seen.push(\\'markup load \\' + this.complete)\">';"
      "var made = document.createElement('img'); made.onload = () => seen.push('made load ' + made.naturalHeight);"
      "made.src = 'pic.png';"
      "var constructed = new Image(); constructed.src = 'missing.png';"
      "constructed.addEventListener('error', () => seen.push('constructed error ' + constructed.complete));"
      "</script></body>",
      {"--ticks", "20", "--eval", "seen.sort()"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "[\"a load 7\",\"a.onload function object\",\"b error error\",\"body onload\","
            "\"constructed error true\",\"made load 5\",\"markup load true\"]\n")
      << result.err;
}

// The handler attributes of parsed elements, of markup a script sets and of a script's own setAttribute are the
// elements' handlers, each run once by a dispatch and readable as the element's property.
TEST_F(RunPageToolTest, HandlerAttributesAreTheElementsHandlersWhereverTheyCameFrom) {
  const ChildResult result = run_page(
      "<div id=host></div><button id=parsed onclick=\"seen.push('parsed ' + (this === parsed))\">p</button>"
      "<input id=field oninput=\"seen.push('input ' + event.type)\"><script>var seen = [];"
      "host.innerHTML = '<button id=markup onclick=\"seen.push(\\'markup\\')\">m</button>';"
      "markup.click();"
      "host.innerHTML = '<button id=quoted title=\"a>b\" onclick=\"seen.push(\\'quoted\\')\">q</button>';"
      "quoted.click(); parsed.click(); field.dispatchEvent(new Event('input'));"
      "var made = document.createElement('button'); made.setAttribute('onclick', \"seen.push('set')\"); made.click();"
      "seen.push(typeof parsed.onclick);"
      "parsed.removeAttribute('onclick'); parsed.click();"
      "</script>",
      {"--ticks", "2", "--eval", "seen"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "[\"markup\",\"quoted\",\"parsed true\",\"input input\",\"set\",\"function\"]\n")
      << result.err;
}

// What any task's callback leaves uncaught reaches the window as an "error" event with the place it was thrown, as
// a timer's does; a listener's preventDefault keeps the error line back for none of them.
TEST_F(RunPageToolTest, EveryKindOfTaskReportsItsUncaughtErrorToTheWindow) {
  struct Case {
    const char* kind;
    // Schedules `fail`, whose error is made on line 3 of the page, column 25.
    const char* schedule;
  };
  const std::vector<Case> cases = {
      {"timer", "setTimeout(fail, 0);"},
      {"message", "const c = new MessageChannel(); c.port1.onmessage = fail; c.port2.postMessage(1);"},
      {"animation frame", "requestAnimationFrame(fail);"},
      {"queued microtask", "queueMicrotask(fail);"},
  };
  for (const Case& c : cases) {
    const std::string html = std::string("<script>const seen = [];\n") +
                             "addEventListener('error', e => seen.push([e.message, e.filename.split('/').pop(), "
                             "e.lineno, e.colno, e.error instanceof RangeError]));\n"
                             "function fail() { throw new RangeError('out of range'); }\n" +
                             c.schedule + "\n</script>";
    const ChildResult result = run_page(html, {"--ticks", "3", "--eval", "seen"});
    EXPECT_EQ(result.exit_code, 0) << c.kind << "\n" << result.err;
    EXPECT_EQ(result.out, "[[\"out of range\",\"page.html\",3,25,true]]\n") << c.kind << "\n" << result.err;
    EXPECT_EQ(count_of(result.err, "[js:error] "), 1u) << c.kind << "\n" << result.err;
  }
}

TEST_F(RunPageToolTest, AnEndlessIntervalUsesUpEachTurnsBudgetAndTheRunEnds) {
  // The same run of a page without work is the baseline, so a loaded machine's start-up does not count: the endless
  // interval may add its four budgets of 300 ms and little else.
  const std::vector<std::string> args = {"--budget-ms", "300", "--ticks", "3", "--eval", "1 + 1"};
  const auto baseline_start = std::chrono::steady_clock::now();
  const ChildResult baseline = run_page("<script></script>", args);
  const auto baseline_time = std::chrono::steady_clock::now() - baseline_start;
  ASSERT_EQ(baseline.exit_code, 0) << baseline.err;
  const auto start = std::chrono::steady_clock::now();
  const ChildResult result = run_page("<script>setInterval(() => { for (;;); }, 0)</script>", args);
  EXPECT_LT(std::chrono::steady_clock::now() - start - baseline_time, std::chrono::seconds(2));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "2\n");
  std::size_t lines = 0;
  for (std::size_t at = result.err.find("timed out before completion"); at != std::string::npos;
       at = result.err.find("timed out before completion", at + 1)) {
    ++lines;
  }
  // Once in the pump that closes the script run, then once in each tick.
  EXPECT_EQ(lines, 4u) << result.err;
}

TEST_F(RunPageToolTest, WithTheTimingSwitchEachTickWritesOneTimingLine) {
  const auto timing_lines = [](const std::string& err) {
    std::vector<std::string> lines;
    for (std::size_t at = err.find("[web-rendering] tick: total="); at != std::string::npos;
         at = err.find("[web-rendering] tick: total=", at + 1)) {
      lines.push_back(err.substr(at, err.find('\n', at) - at));
    }
    return lines;
  };
  const std::string page = dir_.write("page.html", "<script>setTimeout(() => 0, 50)</script>").string();
  const ChildResult quiet = run({page, "--ticks", "2"});
  EXPECT_TRUE(timing_lines(quiet.err).empty()) << quiet.err;
  const ChildResult timed =
      run_child(MORVA_RUNPAGE, {page, "--ticks", "2"},
                {{"FONTCONFIG_FILE", fonts_.config_file().string()}, {"HOME", home_.path().string()},
                 {"MORVA_WEB_RUNTIME_TIMING", "any text"}});
  const std::vector<std::string> lines = timing_lines(timed.err);
  ASSERT_EQ(lines.size(), 2u) << timed.err;
  for (const std::string& line : lines) {
    EXPECT_EQ(std::count(line.begin(), line.end(), '='), 24) << line;
    EXPECT_NE(line.find(" synth_clicks=0.00s(0) "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(" missing_apis=0 first_error=")) << line;
  }
  EXPECT_NE(lines[0].find(" timers=1 "), std::string::npos) << lines[0];
}

TEST_F(RunPageToolTest, AScriptThatNeverEndsSpendsTheRunsBudget) {
  const ChildResult result = run_page("<script>for (;;);</script><script>globalThis.after = 1</script>",
                                      {"--budget-ms", "200", "--eval", "typeof after"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The run's budget is spent by the first script, so the second is not run.
  EXPECT_EQ(result.out, "\"undefined\"\n");
  EXPECT_NE(result.err.find("[web-js] script 1/2 failed (9 bytes): script execution timed out before completion"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("[web-js] \u26a0 script execution timed out after 0.2s \u2014 skipping 1/2 remaining "
                            "scripts"),
            std::string::npos)
      << result.err;
  // The script the cut left unrun counts as skipped, and the console names the cut script.
  EXPECT_NE(result.err.find("total=2 succeeded=0 skipped=1 failed=1 timed_out=true"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("[js:error] Script execution timed out after 0.2s: file://"), std::string::npos)
      << result.err;
}

TEST_F(RunPageToolTest, ScriptClicksFocusMovesAndHistoryTraversalsReachThePagesListeners) {
  const struct {
    const char* name;
    const char* html;
    const char* eval;
    const char* out;
    // A focus decision the run traces (its operation and its reason), or none.
    const char* operation;
    const char* reason;
  } cases[] = {
      {"a script click on a checkbox's label clicks the checkbox, which then changes",
       "<label id=l for=c>label</label><input id=c type=checkbox><script>globalThis.log = [];"
       "var c = document.getElementById('c');"
       "document.body.addEventListener('click', function (e) { log.push('click@' + e.target.id); });"
       "c.addEventListener('input', function () { log.push('input'); });"
       "c.addEventListener('change', function () { log.push('change'); });"
       "document.getElementById('l').click();</script>",
       "[log, c.checked]", "[[\"click@l\",\"click@c\",\"input\",\"change\"],true]\n", nullptr, nullptr},
      {"a timer cannot take focus from a text entry",
       "<input id=t><button id=b>b</button><script>globalThis.log = []; document.getElementById('t').focus();"
       "setTimeout(function () { document.getElementById('b').focus(); log.push(document.activeElement.id); }, 0);"
       "</script>",
       "log", "[\"t\"]\n", "__morva_el_focus/pinned", "focus held on text entry (no user-input dispatch active)"},
      {"a click listener can",
       "<input id=t><button id=b>b</button><script>globalThis.log = []; var t = document.getElementById('t');"
       "t.focus(); t.addEventListener('click', function () { document.getElementById('b').focus();"
       "  log.push(document.activeElement.id); }); t.click();</script>",
       "log", "[\"b\"]\n", "__morva_el_focus/set", "JS element.focus()"},
      {"focus moved three times in one turn is one move from the first to the last",
       "<button id=a>a</button><button id=b>b</button><button id=c>c</button><script>globalThis.log = [];"
       "['a', 'b', 'c'].forEach(function (id) { var el = document.getElementById(id);"
       "  ['focus', 'blur', 'focusin', 'focusout'].forEach(function (type) { el.addEventListener(type,"
       "    function (e) { log.push(type + ':' + id + '/' + (e.relatedTarget ? e.relatedTarget.id : '-')); }); });"
       "  el.focus(); });</script>",
       "log", "[\"blur:a/c\",\"focusout:a/c\",\"focus:c/a\",\"focusin:c/a\"]\n", nullptr, nullptr},
      {"the focus changes a script takes are taken once",
       "<button id=a>a</button><button id=b>b</button><script>var a = document.getElementById('a');"
       "var b = document.getElementById('b'); a.focus(); __morva_takeFocusEvents(); b.focus();"
       "var names = function (text) { return JSON.parse(text).map(function (row) { return row.map(function (v) {"
       "  return v === String(a.__node_id) ? 'a' : v === String(b.__node_id) ? 'b' : v; }); }); };"
       "globalThis.log = [names(__morva_takeFocusEvents()), __morva_takeFocusEvents()];</script>",
       "log", "[[[\"blur\",\"a\",\"b\"],[\"focus\",\"b\",\"a\"]],\"[]\"]\n", nullptr, nullptr},
      {"history.back() delivers popstate with the entry's state",
       "<script>globalThis.log = []; window.addEventListener('popstate', function (e) {"
       "  log.push(e.type + ':' + (e.state && e.state.x)); });"
       "history.pushState({x: 1}, '', '#one'); history.pushState({x: 2}, '', '#two'); history.back();</script>",
       "log", "[\"popstate:1\"]\n", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const std::string page = dir_.write("page.html", std::string("<body>") + c.html + "</body>").string();
    const ChildResult result = run_child(MORVA_RUNPAGE, {page, "--ticks", "2", "--eval", c.eval},
                                         {{"FONTCONFIG_FILE", fonts_.config_file().string()},
                                          {"HOME", home_.path().string()},
                                          {"MORVA_FOCUS_TRACE", "1"}});
    EXPECT_EQ(result.exit_code, 0) << c.name << "\n" << result.err;
    EXPECT_EQ(result.out, c.out) << c.name;
    if (c.operation == nullptr) continue;
    // "[focus-trace] <operation> prev=Some(<the text entry>) next=Some(<the button>) <reason>".
    const std::size_t at = result.err.find(std::string("[focus-trace] ") + c.operation + " prev=Some(");
    ASSERT_NE(at, std::string::npos) << c.name << "\n" << result.err;
    const std::string line = result.err.substr(at, result.err.find('\n', at) - at);
    EXPECT_TRUE(line.ends_with(std::string(") ") + c.reason)) << line;
    EXPECT_NE(line.find(") next=Some("), std::string::npos) << line;
  }
}

}  // namespace
