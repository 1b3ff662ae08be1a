// The page's canvas API over a live page: canvas elements, their 2D contexts' drawing state and paths, and the
// pixels the natives draw, read back through getImageData.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "morva-base/json/text.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/tests/live_page_fixture.h"
#include "morva-js/media/media_host_factory.h"
#include "morva-js/tests/null_media_host.h"

namespace morva::js {
namespace {

using testing::LiveDomPage;
using testing::WithShim;

// `text` with every `word` in it replaced by `with`.
std::string replace_all(std::string text, std::string_view word, const std::string& with) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + with.size())) {
    text.replace(at, word.size(), with);
  }
  return text;
}

// Counts the calls a draw makes to the path natives from here on, in `calls`; and the count with the canvas's bytes.
constexpr std::string_view kCountPathCalls =
    " var calls = 0, real = __morva_canvasPaths;"
    " __morva_canvasPaths = function () { ++calls; return real.apply(null, arguments); };";
constexpr std::string_view kCallsAndPixels = "[calls, Array.from(ctx.getImageData(0, 0, 100, 50).data)]";

struct ScriptPage : LiveDomPage {
  explicit ScriptPage(std::string_view html =
                          "<body><canvas id=c width=100 height=50></canvas><canvas id=d></canvas></body>")
      : LiveDomPage(html, WithShim::Yes) {
    attach_canvas_document(*shim_handles.canvas_realm.borrow_mut(), document);
    (void)call("(function () { globalThis.canvas = document.getElementById('c');"
               " globalThis.ctx = canvas.getContext('2d'); })()");
  }
  // Runs statements, then answers the value of `expression` as JSON (or "threw <name>: <message>" as JSON).
  std::string js(const std::string& statements, const std::string& expression) {
    return call("(function () { try { " + statements + "; return JSON.stringify(" + expression +
                "); } catch (e) { return JSON.stringify('threw ' + e.name + ': ' + e.message); } })()");
  }
  std::string pixel(int x, int y) {
    return js("", "Array.from(ctx.getImageData(" + std::to_string(x) + "," + std::to_string(y) + ",1,1).data)");
  }
};

TEST(CanvasElementScript, SizesContextsAndTheDisposedRealm) {
  ScriptPage page;
  EXPECT_EQ(page.js("", "[canvas.width, canvas.height, document.getElementById('d').width]"), "[100,50,300]");
  EXPECT_EQ(page.js("canvas.width = -1", "canvas.width"), "300");
  EXPECT_EQ(page.js("canvas.width = 2.9; canvas.height = 'x'", "[canvas.width, canvas.height]"), "[2,0]");
  EXPECT_EQ(page.js("canvas.setAttribute('WIDTH', '7')", "canvas.width"), "7");
  EXPECT_EQ(page.js("", "canvas.getContext('2d') === ctx && ctx.canvas === canvas"), "true");
  EXPECT_EQ(page.js("", "canvas.getContext('webgpu')"), "null");
  EXPECT_EQ(page.js("", "Object.prototype.toString.call(ctx)"), "\"[object CanvasRenderingContext2D]\"");
  EXPECT_EQ(page.js("", "canvas instanceof HTMLCanvasElement"), "true");
  EXPECT_EQ(page.js("", "canvas.getContext()"), "\"threw TypeError: getContext requires contextId\"");

  const std::string reports =
      "var seen = []; var report = __morva_dom.reportUnsupportedWebApi;"
      " __morva_dom.reportUnsupportedWebApi = function (name) { seen.push(name); };"
      " var d = document.getElementById('d'); var first = d.getContext('webgl'); var second = d.getContext('webgl');"
      " __morva_dom.reportUnsupportedWebApi = report";
  EXPECT_EQ(page.js(reports, "[first, second, seen]"), "[null,null,[\"HTMLCanvasElement.getContext(webgl)\"]]");

  EXPECT_EQ(page.js("__morva_canvasSetDpr(2)", "[devicePixelRatio, __morva_canvasSetDpr(2)]"), "[2,false]");
  EXPECT_EQ(page.js("__morva_canvas_shutdown()", "devicePixelRatio"), "2");
  EXPECT_EQ(page.js("", "canvas.width"), "\"threw InvalidStateError: Canvas realm has been disposed\"");
  EXPECT_EQ(page.js("", "ctx.fillRect(0, 0, 1, 1)"), "\"threw InvalidStateError: Canvas realm has been disposed\"");
}

// A WebGPU canvas's context is the page's one GPUCanvasContext for it, and its snapshot names the canvas.
TEST(CanvasElementScript, AWebGpuCanvasHasOneGpuContext) {
  ScriptPage page;
  EXPECT_EQ(page.js("globalThis.d = document.getElementById('d'); globalThis.g = d.getContext('webgpu')",
                    "[Object.prototype.toString.call(g), g === d.getContext('webgpu'), g.canvas === d,"
                    " d.getContext('2d'), g.getConfiguration()]"),
            "[\"[object GPUCanvasContext]\",true,true,null,null]");
  EXPECT_EQ(page.js("d.width = 20", "(function () { try { g.getCurrentTexture(); } catch (e) { return e.message; } })()"),
            "\"GPUCanvasContext is not configured\"");
}

TEST(CanvasElementScript, ADetachedCanvasDrawsAndReadsBack) {
  ScriptPage page;
  EXPECT_EQ(page.js("var c = document.createElement('canvas'); c.width = 4; c.height = 4;"
                    " var x = c.getContext('2d'); x.fillStyle = 'lime'; x.fillRect(0, 0, 4, 4)",
                    "Array.from(x.getImageData(3, 3, 1, 1).data)"),
            "[0,255,0,255]");
}

TEST(CanvasContextScript, DrawingStateSettersAndTheStateStack) {
  ScriptPage page;
  struct Case {
    std::string statements, expression, answer;
  };
  const Case cases[] = {
      {"ctx.globalAlpha = 2", "ctx.globalAlpha", "1"},
      {"ctx.globalAlpha = 0.25", "ctx.globalAlpha", "0.25"},
      {"ctx.lineWidth = 0", "ctx.lineWidth", "1"},
      {"ctx.fillStyle = 'rgba(255,0,0,0.5)'", "ctx.fillStyle", "\"rgba(255, 0, 0, 0.5)\""},
      {"ctx.fillStyle = 'RED'", "ctx.fillStyle", "\"#ff0000\""},
      {"ctx.fillStyle = '#00000080'", "ctx.fillStyle", "\"rgba(0, 0, 0, 0.502)\""},
      // Drawn with the alpha's byte, read back as written, also after a restore.
      {"ctx.strokeStyle = 'rgba(255,0,0,0.9)'; ctx.save(); ctx.strokeStyle = 'red'; ctx.restore()", "ctx.strokeStyle",
       "\"rgba(255, 0, 0, 0.9)\""},
      {"ctx.fillStyle = 'red'; ctx.fillStyle = 'no colour'", "ctx.fillStyle", "\"#ff0000\""},
      // A style saved before its text was ever read reads back after the restore, also after a gradient.
      {"ctx.fillStyle = '#123456'; ctx.save(); ctx.fillStyle = ctx.createLinearGradient(0, 0, 1, 1); ctx.restore()",
       "ctx.fillStyle", "\"#123456\""},
      {"ctx.lineCap = 'round'; ctx.lineCap = 'flat'", "ctx.lineCap", "\"round\""},
      {"ctx.setLineDash([5, -1])", "ctx.getLineDash()", "[]"},
      {"ctx.setLineDash([5])", "ctx.getLineDash()", "[5,5]"},
      {"ctx.font = 'bold 2em \"Times New Roman\"'", "ctx.font", "\"bold 32px \\\"Times New Roman\\\"\""},
      // A canvas outside the document has no style: its relative sizes are of the default 10px font.
      {"var d = document.createElement('canvas').getContext('2d'); d.font = '1.5em serif'", "d.font",
       "\"15px serif\""},
      {"ctx.font = '12px serif'; ctx.font = 'twelve serif'", "ctx.font", "\"12px serif\""},
      {"ctx.font = 'italic 20px SERIF, \"SERIF\"'", "ctx.font", "\"italic 20px serif, SERIF\""},
      {"ctx.translate(5, 0); ctx.scale(2, 3)", "[ctx.getTransform().a, ctx.getTransform().d, ctx.getTransform().e]",
       "[2,3,5]"},
      {"ctx.lineWidth = 4; ctx.save(); ctx.lineWidth = 9; ctx.restore()", "ctx.lineWidth", "4"},
      {"for (var i = 0; i < 1024; ++i) ctx.save()", "(function () { try { ctx.save(); } catch (e) {"
       " return e.name + ': ' + e.message; } })()", "\"QuotaExceededError: Canvas 2D state stack exhausted\""},
      {"ctx.lineWidth = 6; canvas.width = canvas.width", "ctx.lineWidth", "1"},
      {"", "ctx.fillRect(0, 0, 1)", "\"threw TypeError: Not enough arguments\""},
  };
  for (const Case& c : cases) {
    ScriptPage fresh;
    EXPECT_EQ(fresh.js(c.statements, c.expression), c.answer) << c.statements;
  }
}

// The context sees its canvas resized by every road that writes the size, though between writes it does not ask
// the natives for the canvas's serial: the state and the picture go, and the new size holds. Writes that leave
// the size alone keep both.
TEST(CanvasContextScript, EveryRoadThatResizesTheCanvasResetsItsContext) {
  struct Case {
    std::string road, size;
    bool resets;
  };
  const Case cases[] = {
      {"canvas.setAttribute('width', '20')", "[20,50]", true},
      {"canvas.setAttribute('HEIGHT', '9')", "[100,9]", true},
      {"canvas.setAttributeNS(null, 'width', '20')", "[20,50]", true},
      {"canvas.getAttributeNode('width').value = '20'", "[20,50]", true},
      {"canvas.attributes.height.nodeValue = '9'", "[100,9]", true},
      {"var a = document.createAttribute('width'); a.value = '20'; canvas.setAttributeNode(a)", "[20,50]", true},
      {"canvas.toggleAttribute('width')", "[300,50]", true},
      {"canvas.removeAttribute('height')", "[100,150]", true},
      {"canvas.removeAttributeNode(canvas.getAttributeNode('height'))", "[100,150]", true},
      {"Element.prototype.setAttribute.call(canvas, 'width', '20')", "[20,50]", true},
      {"canvas.width = 20", "[20,50]", true},
      {"canvas.height = canvas.height", "[100,50]", true},
      {"canvas.outerHTML = '<canvas id=c width=7></canvas>'", "[100,50]", false},
      {"document.body.innerHTML = '<canvas id=c width=7></canvas>'", "[100,50]", false},
      {"canvas.setAttribute('title', 'x'); canvas.setAttribute('data-width', '3')", "[100,50]", false},
  };
  for (const Case& c : cases) {
    ScriptPage page;
    const std::string before = "ctx.fillStyle = '#ff0000'; ctx.fillRect(0, 0, 100, 50); ctx.fillRect(0, 0, 1, 1)";
    const std::string answer =
        c.resets ? "[\"#000000\"," + c.size + ",[0,0,0,0]]" : "[\"#ff0000\"," + c.size + ",[255,0,0,255]]";
    EXPECT_EQ(page.js(before + "; " + c.road,
                      "[ctx.fillStyle, [ctx.canvas.width, ctx.canvas.height], Array.from(ctx.getImageData(0, 0, 1, 1).data)]"),
              answer)
        << c.road;
  }
  // A canvas outside the document is watched as one in it is.
  ScriptPage page;
  EXPECT_EQ(page.js("var d = document.createElement('canvas').getContext('2d'); d.fillStyle = 'red';"
                    " d.fillRect(0, 0, 1, 1); d.canvas.setAttributeNS(null, 'width', '5')",
                    "[d.fillStyle, d.canvas.width, d.getImageData(0, 0, 1, 1).data[3]]"),
            "[\"#000000\",5,0]");
  // Between such writes, drawing asks the natives for no serial.
  EXPECT_EQ(page.js("ctx.fillRect(0, 0, 1, 1); var asked = 0; var state = __morva_canvasState;"
                    " __morva_canvasState = function (node, action) { if (action === 'serial') ++asked;"
                    " return state.apply(this, arguments); };"
                    " for (var i = 0; i < 50; ++i) { ctx.fillStyle = i % 2 ? 'red' : 'blue'; ctx.fillRect(i, 0, 1, 1); }"
                    " var quiet = asked; canvas.setAttribute('width', '60'); ctx.fillRect(0, 0, 1, 1);"
                    " __morva_canvasState = state",
                    "[quiet, asked > quiet, canvas.width]"),
            "[0,true,60]");
}

TEST(CanvasContextScript, PathsAreBuiltInDeviceSpace) {
  ScriptPage page;
  // A recorder in place of the path native: the draws the script sends, each path read back from its numbers
  // (an opcode, then its coordinates), and a draw sent all as numbers read back to its transform and pen width.
  const std::string record =
      "var sent = []; var paths = __morva_canvasPaths; var sizes = [2, 2, 4, 6, 0, 13];"
      " __morva_canvasPaths = function (action, json, flat, count) { var d, at = 0;"
      " if (action === 'drawNumbers') { d = {draw: {transform: Array.from(flat.subarray(2, 8)),"
      " stroke: flat[13] ? {width: flat[14]} : null}}; at = 20 + flat[19];"
      " if (count !== undefined) flat = flat.subarray(0, count); } else d = JSON.parse(json);"
      " if (flat) { d.draw.path = []; for (var i = at; i < flat.length; i += 1 + sizes[flat[i]])"
      " d.draw.path.push(Array.from(flat.subarray(i, i + 1 + sizes[flat[i]]))); }"
      " sent.push(d); return '{\"value\":null}'; }";
  EXPECT_EQ(page.js(record + "; ctx.beginPath(); ctx.arc(0, 0, 10, 0, 2 * Math.PI); ctx.fill('nonzero');"
                             " __morva_canvasPaths = paths",
                    "sent[0].draw.path"),
            "[[0,10,0],[5,0,0,10,10,0,0,6.283185307179586,1,0,0,1,0,0]]");
  EXPECT_EQ(page.js(record + "; ctx.beginPath(); ctx.roundRect(0, 0, 10, 10, 20); ctx.fill();"
                             " __morva_canvasPaths = paths",
                    "[sent[0].draw.path[0], sent[0].draw.path[1]]"),
            "[[0,5,0],[1,5,0]]");
  // A box of a negative side is the positive one mirrored from its start: the first radius stays at the starting
  // corner, and a box mirrored once runs the other way round, cancelling an unmirrored one under the non-zero rule
  // where one mirrored twice adds to it.
  EXPECT_EQ(page.js("ctx.resetTransform(); ctx.beginPath(); ctx.roundRect(0, 0, 10, 10, 0);"
                    " ctx.roundRect(10, 0, -10, 10, 0); var once = ctx.isPointInPath(5, 5); ctx.beginPath();"
                    " ctx.roundRect(0, 0, 10, 10, 0); ctx.roundRect(10, 10, -10, -10, 0); var twice = ctx.isPointInPath(5, 5);"
                    " ctx.beginPath(); ctx.roundRect(20, 0, -20, 10, [5, 0, 0, 0])",
                    "[once, twice, ctx.isPointInPath(19.5, 0.5), ctx.isPointInPath(0.5, 0.5), ctx.isPointInPath(15, 5)]"),
            "[false,true,false,true,true]");
  EXPECT_EQ(page.js(record + "; ctx.translate(10, 20); ctx.beginPath(); ctx.moveTo(1, 2); ctx.lineTo(3, 4);"
                             " ctx.lineWidth = 3; ctx.stroke(); __morva_canvasPaths = paths",
                    "[sent[0].draw.path, sent[0].draw.stroke.width, sent[0].draw.transform]"),
            "[[[0,11,22],[1,13,24]],3,[1,0,0,1,10,20]]");
  // A path that outgrows its first numbers keeps them all; the next path starts empty; a second close is
  // nothing, and a line after a close goes on from the subpath's start. (The fills the recorder must see name
  // their rule: a plain fill() goes to the canvas without the script while the run holds its head, as it does from
  // the context's creation on.)
  EXPECT_EQ(page.js(record + "; ctx.resetTransform(); ctx.beginPath(); for (var i = 0; i < 10; ++i)"
                             " ctx.arc(10 + i, 0, 1, 0, 1); ctx.fill(); ctx.beginPath(); ctx.moveTo(1, 2);"
                             " ctx.lineTo(3, 4); ctx.closePath(); ctx.closePath(); ctx.lineTo(5, 6); ctx.fill('nonzero');"
                             " __morva_canvasPaths = paths",
                    "[sent[0].draw.path.length, sent[0].draw.path[1][1], sent[0].draw.path[19][1], sent[1].draw.path]"),
            "[20,10,19,[[0,1,2],[1,3,4],[4],[1,5,6]]]");
  EXPECT_EQ(page.js("ctx.resetTransform(); ctx.beginPath(); ctx.rect(10, 10, 10, 10)",
                    "[ctx.isPointInPath(20, 15), ctx.isPointInPath(21, 15), ctx.isPointInStroke(20.4, 15)]"),
            "[true,false,true]");
  EXPECT_EQ(page.js("var p = new Path2D('M0 0 H10 V10 Z')", "ctx.isPointInPath(p, 9, 1)"), "true");
  EXPECT_EQ(page.js("", "ctx.arc(0, 0, -1, 0, 1)"), "\"threw IndexSizeError: Negative arc radius\"");
  // An arc of a Path2D keeps its shape under the path's own and the context's transforms (a circle of radius 8
  // about (30, 25) after the move, stretched twice across).
  EXPECT_EQ(page.js("ctx.resetTransform(); var p = new Path2D(); p.arc(20, 25, 8, 0, 2 * Math.PI);"
                    " var q = new Path2D(); q.addPath(p, {e: 10}); ctx.scale(2, 1)",
                    "[ctx.isPointInPath(q, 75, 25), ctx.isPointInPath(q, 77, 25), ctx.isPointInPath(q, 60, 32),"
                    " ctx.isPointInPath(q, 60, 34)]"),
            "[true,false,true,false]");
  // Each arc counts every cubic it stands for against the path limit: a move, then 3,855 times a line and a
  // full turn of 16 pieces, and one line more reach it exactly.
  EXPECT_EQ(page.js("ctx.resetTransform(); ctx.beginPath(); for (var i = 0; i < 3855; ++i)"
                    " ctx.arc(50, 25, 10, 0, 2 * Math.PI); ctx.lineTo(0, 0)",
                    "(function () { try { ctx.lineTo(1, 1); return 'drawn'; } catch (e) { return e.name; } })()"),
            "\"QuotaExceededError\"");
}

// The context's path methods are natives writing its path in place; a Path2D's are script. Each sequence of
// calls, made on the context under a transform and on a Path2D then filled under the same transform, must send
// the same commands, whatever road set the transform.
TEST(CanvasContextScript, TheContextsPathMethodsBuildAsAPath2DDoes) {
  ScriptPage page;
  EXPECT_EQ(page.js("", "['beginPath', 'moveTo', 'lineTo', 'closePath', 'arc', 'ellipse', 'rect'].map(function (n)"
                        " { return /native code/.test(Function.prototype.toString.call(ctx[n])) &&"
                        " ctx[n].name === n; }).join()"),
            "\"true,true,true,true,true,true,true\"");
  const std::string sequences[] = {
      "moveTo(1, 2); lineTo(3, 4); closePath(); closePath(); lineTo(5, 6)",
      "closePath(); moveTo(3, 3); closePath(); lineTo(5, 5); lineTo(6, 7); closePath(); moveTo(1, 1); closePath()",
      "arc(10, 10, 5, 0, Math.PI); arc(30, 10, 5, 0, 2 * Math.PI, true); closePath(); lineTo(0, 0)",
      "arc(10, 10, 5, 1, -1, undefined); arc(10, 10, 5, 1, -1, 0); arc(10, 10, 5, 1, -1); arc(10, 10, 0, 1, 2)",
      "ellipse(20, 20, 10, 5, 0.5, 0, 3, true); ellipse(20, 20, 10, 5, -0, 3, 0); rect(1, 2, 3, -4); lineTo(9, 9)",
      "moveTo(NaN, 1); lineTo(1, Infinity); arc(1, 1, Infinity, 0, 1); rect(0, 0, NaN, 1); ellipse(1, 1, 1, 1, 0,"
      " 0, -Infinity); lineTo('7', {valueOf: function () { return 8; }})",
      "rect(0, 0, 10, 10); arc(5, 5, 3, 7, 1, true); closePath(); lineTo(2, 3)",
  };
  const std::string transforms[] = {
      "ctx.setTransform(2, 0.5, -0.25, 1.5, 10, 20)",
      "ctx.save(); ctx.scale(3, 3); ctx.restore(); ctx.translate(4, 5); ctx.rotate(0.3)",
      "ctx.setTransform({a: 1.5, d: 0.5, f: 3}); ctx.transform(1, 0.1, 0.2, 1, 0, 0)",
      "ctx.scale(7, 7); ctx.resetTransform(); ctx.translate(-3, 2)",
      "ctx.scale(7, 7); ctx.reset(); ctx.scale(1e300, 1)",
  };
  const std::string record =
      "globalThis.sent = []; var paths = __morva_canvasPaths; var sizes = [2, 2, 4, 6, 0, 13];"
      " __morva_canvasPaths = function (action, json, flat, count) { var out = [];"
      " for (var i = 20; i < count; i += 1 + sizes[flat[i]]) out.push(Array.from(flat.subarray(i, i + 1 +"
      " sizes[flat[i]]))); sent.push(out); return '{\"value\":null}'; };";
  for (const std::string& transform : transforms) {
    for (const std::string& calls : sequences) {
      std::string on_context = "ctx.beginPath(); ";
      std::string on_path = "var p = new Path2D(); ";
      std::string rest = calls;
      // Each call, "name(args)", made once on the context and once on the Path2D.
      for (std::size_t at = 0; at < rest.size();) {
        const std::size_t end = rest.find("); ", at);
        const std::string call = rest.substr(at, end == std::string::npos ? std::string::npos : end + 2 - at);
        on_context += "ctx." + call + "; ";
        on_path += "p." + call + "; ";
        at = end == std::string::npos ? rest.size() : end + 3;
      }
      const std::string statements = transform + "; " + record + on_context + "ctx.fill('nonzero'); " + on_path +
                                     "ctx.fill(p); __morva_canvasPaths = paths";
      ScriptPage fresh;
      const std::string sent = fresh.js(statements, "[sent.length, sent[0]]");
      EXPECT_EQ(sent, fresh.js("", "[2, sent[1]]")) << transform << "; " << calls;
      EXPECT_NE(fresh.js("", "sent[0].length"), "0") << transform << "; " << calls;
    }
  }
  // The point an arc ends at, which arcTo starts from (under a scale, whose inverse is exact).
  ScriptPage page2;
  std::string on_context = "ctx.beginPath(); ";
  std::string on_path = "var p = new Path2D(); ";
  for (const char* call : {"ellipse(50, 25, 20, 10, 0.5, 0, 2)", "arcTo(10, 10, 10, 40, 5)",
                           "arc(30, 30, 5, 1, 2, true)", "arcTo(60, 20, 70, 40, 3)"}) {
    on_context += std::string("ctx.") + call + "; ";
    on_path += std::string("p.") + call + "; ";
  }
  const std::string from_context = page2.js("ctx.scale(2, 2); " + record + on_context + "ctx.fill(); " + on_path +
                                                "ctx.fill(p); __morva_canvasPaths = paths",
                                            "sent[0]");
  EXPECT_EQ(from_context, page2.js("", "sent[1]"));
}

// What a path method does before it adds anything, natively as in script: each argument converted once, in
// order, before any error; too few arguments, another receiver, and a radius below zero refused; the
// transform as the call starts; a context whose canvas was resized meanwhile starts its path afresh.
TEST(CanvasContextScript, PathMethodsConvertTheirArgumentsFirst) {
  struct Case {
    std::string statements, expression, answer;
  };
  const std::string logged =
      "var log = []; function n(v) { return {valueOf: function () { log.push(v); return v; }}; }";
  const Case cases[] = {
      {logged + " ctx.arc(n(1), n(2), n(-3), n(4), n(5), n(6))", "log.join()", "\"threw IndexSizeError: Negative arc radius\""},
      {logged + " try { ctx.arc(n(1), n(2), n(-3), n(4), n(5)); } catch (e) { log.push(e.name); }", "log.join()",
       "\"1,2,-3,4,5,IndexSizeError\""},
      {logged + " try { ctx.ellipse(n(1), n(2), n(3), n(-4), n(5), n(6), n(7)); } catch (e) { log.push(e.name); }",
       "log.join()", "\"1,2,3,-4,5,6,7,IndexSizeError\""},
      {logged + " ctx.rect(n(1), n(2), n(3), n(4)); ctx.moveTo(n(5), n(6)); ctx.lineTo(n(7), n(8))", "log.join()",
       "\"1,2,3,4,5,6,7,8\""},
      {logged + " try { ctx.arc(n(1), n(2), n(3), n(4)); } catch (e) { log.push(e.name); }", "log.join()",
       "\"TypeError\""},
      {"", "ctx.lineTo(1)", "\"threw TypeError: Not enough arguments\""},
      {"", "ctx.ellipse(1, 1, -1, 1, 0, 0, 1)", "\"threw IndexSizeError: Negative ellipse radius\""},
      {"", "CanvasRenderingContext2D.prototype.moveTo.call({}, 1, 2)",
       "\"threw TypeError: Illegal CanvasRenderingContext2D receiver\""},
      {"", "CanvasRenderingContext2D.prototype.beginPath.call(new Path2D())",
       "\"threw TypeError: Illegal CanvasRenderingContext2D receiver\""},
      // A BigInt converts as Number() converts it.
      {"ctx.rect(0n, 0n, 10n, 10n)", "ctx.isPointInPath(5, 5)", "true"},
      // The transform a conversion sets is the next call's.
      {"ctx.beginPath(); ctx.moveTo(0, 0); ctx.lineTo({valueOf: function () { ctx.translate(50, 0); return 10; }},"
       " 10); ctx.lineTo(20, 0); ctx.closePath()",
       "[ctx.isPointInPath(9, 6), ctx.isPointInPath(60, 5), ctx.isPointInPath(60, 1)]", "[true,false,true]"},
      {"ctx.rect(0, 0, 10, 10); canvas.width = 100", "ctx.isPointInPath(5, 5)", "false"},
      {"ctx.rect(0, 0, 10, 10); ctx.arc({valueOf: function () { canvas.width = 100; return 30; }}, 5, 2, 0, 7)",
       "[ctx.isPointInPath(5, 5), ctx.isPointInPath(30, 5)]", "[false,false]"},
      {"ctx.rect(0, 0, 10, 10); ctx.save(); ctx.beginPath(); ctx.restore()", "ctx.isPointInPath(5, 5)", "false"},
      {"ctx.rect(0, 0, 10, 10); ctx.save(); ctx.translate(20, 0); ctx.restore(); ctx.rect(30, 0, 10, 10)",
       "[ctx.isPointInPath(5, 5), ctx.isPointInPath(35, 5), ctx.isPointInPath(55, 5)]", "[true,true,false]"},
  };
  for (const Case& c : cases) {
    ScriptPage fresh;
    EXPECT_EQ(fresh.js(c.statements, c.expression), c.answer) << c.statements;
  }
}

// The colour styles read back as the script writes a colour, whichever road set it: the forms the natives take
// themselves, every other text through the script's parser, and values that are not colours ignored; a colour
// set before a save, a restore or a resize belongs to the state it was set in.
TEST(CanvasContextScript, ColourStylesReadBackAsWritten) {
  ScriptPage page;
  EXPECT_EQ(page.js("var p = CanvasRenderingContext2D.prototype; function d(n) {"
                    " return Object.getOwnPropertyDescriptor(p, n).set; }",
                    "[d('fillStyle'), d('strokeStyle'), p.fillRect, p.strokeRect, p.clearRect].map(function (f) {"
                    " return /native code/.test(Function.prototype.toString.call(f)) + ' ' + f.name; }).join()"),
            "\"true set fillStyle,true set strokeStyle,true fillRect,true strokeRect,true clearRect\"");
  struct Case {
    std::string statements, answer;
  };
  const Case cases[] = {
      {"ctx.fillStyle = '#ABC'", "[\"#aabbcc\",\"#000000\"]"},
      {"ctx.strokeStyle = 'RGB(1,2,3)'", "[\"#000000\",\"#010203\"]"},
      {"ctx.fillStyle = 'rgba(10, 20, 30)'; ctx.strokeStyle = '#fFeE0d'", "[\"#0a141e\",\"#ffee0d\"]"},
      {"ctx.fillStyle = 'rgb(1,  2,3)'", "[\"#010203\",\"#000000\"]"},
      {"ctx.fillStyle = 'rgb(300,0,0)'", "[\"#ff0000\",\"#000000\"]"},
      {"ctx.fillStyle = 'rgba(1,2,3,0.5)'", "[\"rgba(1, 2, 3, 0.5)\",\"#000000\"]"},
      {"ctx.fillStyle = ' #123'", "[\"#112233\",\"#000000\"]"},
      {"ctx.fillStyle = new String('#123')", "[\"#112233\",\"#000000\"]"},
      {"ctx.fillStyle = 'red'; ctx.fillStyle = 'rgb(255,0,0)x'", "[\"#ff0000\",\"#000000\"]"},
      {"ctx.fillStyle = '#0f0'; ctx.fillStyle = 'rgb(1,2'", "[\"#00ff00\",\"#000000\"]"},
      {"ctx.fillStyle = '#0f0'; ctx.fillStyle = '#12345'", "[\"#00ff00\",\"#000000\"]"},
      {"ctx.fillStyle = '#0f0'; ctx.fillStyle = 'rgb(1,2,3,)'", "[\"#00ff00\",\"#000000\"]"},
      {"ctx.fillStyle = '#0f0'; ctx.fillStyle = 'rgb(1,2,3))'", "[\"#00ff00\",\"#000000\"]"},
      {"ctx.fillStyle = '#0f0'; ctx.fillStyle = 'rgb(1,2,1000)'", "[\"#0102ff\",\"#000000\"]"},
      {"ctx.fillStyle = '#0f0'; ctx.fillStyle = 5; ctx.strokeStyle = null", "[\"#00ff00\",\"#000000\"]"},
      {"ctx.fillStyle = '#0f0'; try { ctx.fillStyle = Symbol(); }"
       " catch (e) { ctx.strokeStyle = '#' + e.name.length * 111; }",
       "[\"#00ff00\",\"#999999\"]"},
      {"ctx.fillStyle = '#0f0'; ctx.save(); ctx.fillStyle = '#00f'; ctx.strokeStyle = '#f00'; ctx.restore()",
       "[\"#00ff00\",\"#000000\"]"},
      {"ctx.save(); ctx.fillStyle = '#0f0'; ctx.save(); ctx.restore(); ctx.restore(); ctx.strokeStyle = '#00f'",
       "[\"#000000\",\"#0000ff\"]"},
      {"ctx.fillStyle = '#0f0'; canvas.width = 100", "[\"#000000\",\"#000000\"]"},
      {"canvas.width = 100; ctx.fillStyle = '#0f0'", "[\"#00ff00\",\"#000000\"]"},
      {"ctx.fillStyle = '#0f0'; ctx.fillStyle = ctx.createLinearGradient(0, 0, 1, 1); ctx.strokeStyle = '#00f';"
       " ctx.fillStyle = '#f00'",
       "[\"#ff0000\",\"#0000ff\"]"},
      {"var set = Object.getOwnPropertyDescriptor(CanvasRenderingContext2D.prototype, 'fillStyle').set;"
       " try { set.call({}, '#fff'); } catch (e) { ctx.strokeStyle = e instanceof TypeError ? '#0f0' : '#f00'; }",
       "[\"#000000\",\"#00ff00\"]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page.js("ctx.reset(); canvas.width = 100; " + c.statements, "[ctx.fillStyle, ctx.strokeStyle]"), c.answer)
        << c.statements;
  }
}

// A rectangle converts its four numbers in order before anything else, and is drawn in the state as it stands
// once they are converted, whatever changed it since the last rectangle: the alpha, a clip, a composite, a shadow,
// a gradient, the transform, the pen, a resize, or a conversion's own script.
TEST(CanvasContextScript, RectanglesDrawInTheStateAfterTheirConversions) {
  struct Case {
    std::string statements, expression, answer;
  };
  const std::string logged =
      "var log = []; function n(v) { return {valueOf: function () { log.push(v); return v; }}; }";
  const std::string at = "function at(x, y) { return Array.from(ctx.getImageData(x, y, 1, 1).data); }";
  // A rectangle first, so that the one under test follows a drawn one.
  const std::string drawn = at + " ctx.fillRect(99, 49, 1, 1); ";
  const Case cases[] = {
      {logged + " ctx.fillRect(n(1), n(2), n(3), n(4)); ctx.strokeRect(n(5), n(6), n(7), n(8));"
                " ctx.clearRect(n(9), n(10), n(11), n(12))",
       "log.join()", "\"1,2,3,4,5,6,7,8,9,10,11,12\""},
      {logged + " try { ctx.fillRect(n(1), {valueOf: function () { throw new RangeError('no'); }}, n(3), n(4)); }"
                " catch (e) { log.push(e.name); }",
       "log.join()", "\"1,RangeError\""},
      {logged + " try { ctx.strokeRect(n(1), n(2), n(3)); } catch (e) { log.push(e.message); }", "log.join()",
       "\"Not enough arguments\""},
      {"", "CanvasRenderingContext2D.prototype.clearRect.call({}, 0, 0, 1, 1)",
       "\"threw TypeError: Illegal CanvasRenderingContext2D receiver\""},
      {drawn + "ctx.fillStyle = '#00f'; ctx.fillRect(0n, 0n, 10n, 10n)", "at(5, 5)", "[0,0,255,255]"},
      {drawn + "ctx.fillRect(0, 0, Infinity, 10); ctx.fillRect(NaN, 0, 10, 10); ctx.fillRect(0, 0, 0, 10);"
               " ctx.strokeRect(0, 0, 0, 0)",
       "[at(0, 0), at(5, 5)]", "[[0,0,0,0],[0,0,0,0]]"},
      {drawn + "ctx.strokeRect(10, 10, 0, 10)", "at(10, 15)[3] > 0", "true"},
      {drawn + "ctx.fillStyle = '#00f'; ctx.fillRect(0, 0, 10, 10); ctx.globalAlpha = 0.5; ctx.fillRect(20, 0, 10, 10)",
       "[at(5, 5), at(25, 5)]", "[[0,0,255,255],[0,0,255,128]]"},
      {drawn + "ctx.rect(0, 0, 5, 5); ctx.clip(); ctx.fillStyle = '#f00'; ctx.fillRect(0, 0, 10, 10)",
       "[at(2, 2), at(7, 7)]", "[[255,0,0,255],[0,0,0,0]]"},
      {drawn + "ctx.fillStyle = '#f00'; ctx.fillRect(0, 0, 10, 10); ctx.globalCompositeOperation = 'destination-out';"
               " ctx.fillRect(0, 0, 5, 10)",
       "[at(2, 2), at(7, 2)]", "[[0,0,0,0],[255,0,0,255]]"},
      {drawn + "ctx.shadowColor = '#0f0'; ctx.shadowOffsetX = 20; ctx.fillStyle = '#f00'; ctx.fillRect(0, 0, 10, 10)",
       "[at(5, 5), at(25, 5)]", "[[255,0,0,255],[0,255,0,255]]"},
      {drawn + "var g = ctx.createLinearGradient(0, 0, 100, 0); g.addColorStop(0, '#0f0'); g.addColorStop(1, '#0f0');"
               " ctx.fillStyle = g; ctx.fillRect(0, 0, 10, 10); ctx.fillStyle = '#00f'; ctx.fillRect(20, 0, 10, 10)",
       "[at(5, 5), at(25, 5)]", "[[0,255,0,255],[0,0,255,255]]"},
      {drawn + "ctx.fillStyle = '#f00'; ctx.fillRect({valueOf: function () { ctx.globalAlpha = 0.5;"
               " ctx.fillStyle = '#00f'; return 20; }}, 0, 10, 10)",
       "at(25, 5)", "[0,0,255,128]"},
      {drawn + "ctx.fillStyle = '#f00'; ctx.fillRect(0, 0, 1, 1);"
               " ctx.fillRect({valueOf: function () { ctx.fillStyle = '#00f'; return 20; }}, 0, 10, 10)",
       "at(25, 5)", "[0,0,255,255]"},
      {drawn + "ctx.fillStyle = '#00f'; ctx.translate(30, 0); ctx.fillRect(0, 0, 10, 10)", "[at(5, 5), at(35, 5)]",
       "[[0,0,0,0],[0,0,255,255]]"},
      {drawn + "ctx.strokeStyle = '#0f0'; ctx.lineWidth = 4; ctx.strokeRect(10, 10, 20, 20)", "[at(9, 20), at(20, 20)]",
       "[[0,255,0,255],[0,0,0,0]]"},
      {drawn + "ctx.strokeStyle = '#0f0'; ctx.lineWidth = 2; ctx.setLineDash([4, 4]); ctx.strokeRect(10, 10, 30, 20)",
       "[at(12, 10), at(16, 10)]", "[[0,255,0,255],[0,0,0,0]]"},
      {drawn + "ctx.lineJoin = 'round'; ctx.lineWidth = 10; ctx.strokeRect(10, 10, 20, 20)", "[at(7, 7), at(5, 5)]",
       "[[0,0,0,255],[0,0,0,0]]"},
      {drawn + "ctx.fillStyle = '#f00'; ctx.fillRect(0, 0, 20, 20); ctx.clearRect(5, 5, 5, 5)", "[at(2, 2), at(7, 7)]",
       "[[255,0,0,255],[0,0,0,0]]"},
      {drawn + "ctx.fillRect(0, 0, 20, 20); ctx.rect(0, 0, 5, 20); ctx.clip(); ctx.clearRect(0, 0, 20, 20)",
       "[at(2, 2), at(10, 10)]", "[[0,0,0,0],[0,0,0,255]]"},
      {drawn + "ctx.fillStyle = '#f00'; canvas.width = 100; ctx.fillRect(0, 0, 10, 10)", "at(5, 5)", "[0,0,0,255]"},
      {drawn + "ctx.fillStyle = '#f00'; ctx.fillRect(0, 0, 10, 10); ctx.save(); ctx.fillStyle = '#00f';"
               " ctx.globalAlpha = 0.5; ctx.fillRect(20, 0, 10, 10); ctx.restore(); ctx.fillRect(40, 0, 10, 10)",
       "[at(5, 5), at(25, 5), at(45, 5)]", "[[255,0,0,255],[0,0,255,128],[255,0,0,255]]"},
      // Page code run by a setter's conversion draws a rectangle before the setter changes the state; later
      // rectangles draw in the changed state. A colour a style native takes during a style setter's conversion
      // is older than the setter's own value.
      {drawn + "ctx.fillStyle = '#f00'; ctx.globalAlpha = {valueOf: function () { ctx.fillRect(0, 0, 1, 1);"
               " return 0.5; }}; ctx.fillRect(20, 0, 10, 10)",
       "[at(0, 0), at(25, 5)]", "[[255,0,0,255],[255,0,0,128]]"},
      {drawn + "ctx.fillStyle = {toString: function () { ctx.fillStyle = '#00f'; return 'lime'; }};"
               " ctx.fillRect(0, 0, 10, 10)",
       "at(5, 5)", "[0,255,0,255]"},
      {drawn + "ctx.fillStyle = {toString: function () { ctx.fillStyle = '#00f'; return 'no colour'; }};"
               " ctx.fillRect(0, 0, 10, 10)",
       "at(5, 5)", "[0,0,255,255]"},
  };
  for (const Case& c : cases) {
    ScriptPage fresh;
    EXPECT_EQ(fresh.js(c.statements, c.expression), c.answer) << c.statements;
  }
}

TEST(CanvasContextScript, PixelsReadBackAsDrawn) {
  ScriptPage page;
  struct Case {
    std::string statements, expression, answer;
  };
  const Case cases[] = {
      {"ctx.fillStyle = 'rgba(255,0,0,0.5)'; ctx.fillRect(0, 0, 10, 10)", "Array.from(ctx.getImageData(5,5,1,1).data)",
       "[255,0,0,128]"},
      // A colour's alpha paints as its byte, halves up (0.9 of 255 is a hair under 229.5), on every path: the
      // plain rectangle, a path under a clip, and another composite.
      {"ctx.fillStyle = 'rgba(255,0,0,0.9)'; ctx.fillRect(0, 0, 10, 10); ctx.rect(20, 0, 10, 10); ctx.clip();"
       " ctx.beginPath(); ctx.arc(25, 5, 5, 0, 7); ctx.fill()",
       "[ctx.getImageData(5,5,1,1).data[3], ctx.getImageData(25,5,1,1).data[3]]", "[230,230]"},
      {"ctx.globalCompositeOperation = 'copy'; ctx.fillStyle = 'rgba(0,0,255,0.7)'; ctx.fillRect(0, 0, 2, 2)",
       "Array.from(ctx.getImageData(1,1,1,1).data)", "[0,0,255,179]"},
      {"var d = ctx.createImageData(1, 1); d.data.set([128, 0, 0, 128]); ctx.putImageData(d, 2, 2)",
       "Array.from(ctx.getImageData(2,2,1,1).data)", "[128,0,0,128]"},
      {"ctx.fillRect(0, 0, 100, 50)",
       "Array.from(ctx.getImageData(-2,-2,4,4).data).filter(function (v, i) { return i % 4 === 3 && v === 0; })"
       ".length",
       "12"},
      {"ctx.fillStyle = '#010203'; ctx.fillRect(5, 5, 5, 5)",
       "[ctx.getImageData(10,10,-5,-5).width, Array.from(ctx.getImageData(10,10,-5,-5).data.slice(0, 4))]",
       "[5,[1,2,3,255]]"},
      {"var d = ctx.createImageData(4, 1); d.data.set([1,1,1,255, 2,2,2,255, 3,3,3,255, 4,4,4,255]);"
       " ctx.putImageData(d, -3, 0)",
       "Array.from(ctx.getImageData(0,0,2,1).data)", "[4,4,4,255,0,0,0,0]"},
      {"ctx.globalCompositeOperation = 'lighter'; ctx.fillStyle = 'rgba(255,0,0,0.5)'; ctx.fillRect(0,0,4,4);"
       " ctx.fillRect(0,0,4,4)",
       "Array.from(ctx.getImageData(1,1,1,1).data)", "[255,0,0,255]"},
      {"ctx.fillStyle = 'green'; ctx.shadowColor = 'blue'; ctx.shadowOffsetX = 50; ctx.fillRect(0, 0, 50, 50)",
       "[Array.from(ctx.getImageData(75,25,1,1).data), Array.from(ctx.getImageData(25,25,1,1).data)]",
       "[[0,0,255,255],[0,128,0,255]]"},
      {"ctx.fillStyle = 'green'; ctx.shadowColor = 'blue'; ctx.shadowOffsetX = 50; ctx.beginPath();"
       " ctx.arc(20, 25, 10, 0, 2 * Math.PI); ctx.fill()",
       "[Array.from(ctx.getImageData(70,25,1,1).data), Array.from(ctx.getImageData(20,25,1,1).data),"
       " ctx.getImageData(70,37,1,1).data[3]]",
       "[[0,0,255,255],[0,128,0,255],0]"},
      {"ctx.fillStyle = 'blue'; for (var i = 0; i < 70000; ++i) ctx.fillRect(i % 100, 0, 1, 1)",
       "Array.from(ctx.getImageData(99,0,1,1).data)", "[0,0,255,255]"},
      {"ctx.fillRect(0, 0, 10, 10); ctx.clearRect(0, 0, 100, 50)", "Array.from(ctx.getImageData(1,1,1,1).data)",
       "[0,0,0,0]"},
      // Start and end a whole turn apart against the drawing direction: the whole circle; the same angle twice
      // and a hair short of a turn against it: nothing to see.
      {"ctx.beginPath(); ctx.arc(20, 25, 10, 0, 2 * Math.PI, true); ctx.fill(); ctx.beginPath();"
       " ctx.arc(50, 25, 10, 4 * Math.PI, 0); ctx.fill(); ctx.beginPath(); ctx.arc(80, 25, 10, 1, 1, true);"
       " ctx.arc(80, 25, 10, 0, 2 * Math.PI - 1e-4, true); ctx.fill()",
       "[ctx.getImageData(20,25,1,1).data[3], ctx.getImageData(50,25,1,1).data[3],"
       " ctx.getImageData(80,25,1,1).data[3]]",
       "[255,255,0]"},
      {"ctx.beginPath(); ctx.arc(50, 25, 10, 0, 2 * Math.PI); ctx.clip(); ctx.fillRect(0, 0, 100, 50)",
       "[ctx.getImageData(50,25,1,1).data[3], ctx.getImageData(50,37,1,1).data[3], ctx.getImageData(57,25,1,1).data[3]]",
       "[255,0,255]"},
      // The rectangle calls convert each argument once, in order; a non-finite one or an empty side draws nothing,
      // except that a stroked rectangle with one side still draws its line.
      {"var log = []; function n(v) { return {valueOf: function () { log.push(v); return v; }}; }"
       " ctx.fillRect(n(1), n(2), n(3), n(4))",
       "log.join()", "\"1,2,3,4\""},
      {"ctx.fillRect(0, 0, 10, 10); ctx.clearRect(0, 0, Infinity, 50); ctx.clearRect(NaN, 0, 10, 10);"
       " ctx.clearRect(0, 0, 0, 50)",
       "Array.from(ctx.getImageData(5,5,1,1).data)", "[0,0,0,255]"},
      {"ctx.lineWidth = 2; ctx.strokeRect(5, 0, 0, 20); ctx.strokeRect(30, 0, 0, 0)",
       "[ctx.getImageData(5,10,1,1).data[3], ctx.getImageData(30,0,1,1).data[3]]", "[255,0]"},
      // Opaque pixels cross as they are, in runs of any length and place; a translucent one among them is
      // premultiplied on the way in and divided back on the way out.
      {"var d = ctx.createImageData(11, 1); for (var i = 0; i < 11; ++i) d.data.set(i === 5 || i === 10"
       " ? [200, 100, 50, 128] : [i * 20, 255 - i, i, 255], i * 4); ctx.putImageData(d, 1, 0)",
       "Array.from(ctx.getImageData(0, 0, 12, 1).data).join()",
       "\"0,0,0,0,0,255,0,255,20,254,1,255,40,253,2,255,60,252,3,255,80,251,4,255,199,100,50,128,"
       "120,249,6,255,140,248,7,255,160,247,8,255,180,246,9,255,199,100,50,128\""},
      // Past sixteen pixels opaque runs are found sixteen at a time: a translucent pixel in the first or the last
      // word of such a step still takes the table both ways.
      {"var d = ctx.createImageData(40, 1); for (var i = 0; i < 40; ++i) d.data.set(i === 17 || i === 34"
       " ? [200, 100, 50, 128] : [i * 6, 255 - i, i, 255], i * 4); ctx.putImageData(d, 0, 0)",
       "(function () { var got = ctx.getImageData(0, 0, 40, 1).data, bad = []; for (var i = 0; i < 40; ++i) {"
       " var want = i === 17 || i === 34 ? [199, 100, 50, 128] : [i * 6, 255 - i, i, 255];"
       " for (var c = 0; c < 4; ++c) if (got[i * 4 + c] !== want[c]) bad.push(i); } return bad.join(); })()",
       "\"\""},
      // A read of a few pixels divides each by its alpha as a larger read's table does, for every alpha.
      {"var d = ctx.createImageData(16, 16); for (var i = 0; i < 256; ++i) d.data.set([(i * 7) % 256,"
       " 255 - i, (i * 101) % 256, i], i * 4); ctx.putImageData(d, 0, 0)",
       "(function () { var all = ctx.getImageData(0, 0, 16, 16).data, bad = []; for (var i = 0; i < 256; ++i) {"
       " var one = ctx.getImageData(i % 16, i >> 4, 1, 1).data; for (var c = 0; c < 4; ++c)"
       " if (one[c] !== all[i * 4 + c]) bad.push(i); }"
       " var corner = ctx.getImageData(-1, -1, 3, 2).data; if (corner.slice(0, 16).some(Boolean) ||"
       " corner.slice(16, 20).join() !== '0,0,0,0' || corner.slice(20).join() !== Array.from(all.slice(4, 8)).join())"
       " bad.push('corner'); return [bad.join(), all.filter(function (v, i) { return i % 4 < 3 && v > 0; }).length > 700];"
       " })()",
       "[\"\",true]"},
      {"var o = document.createElement('canvas').getContext('2d', {alpha: false});"
       " var d = o.createImageData(5, 1); d.data.fill(128); o.putImageData(d, 0, 0)",
       "Array.from(o.getImageData(0, 0, 5, 1).data).join()",
       "\"128,128,128,255,128,128,128,255,128,128,128,255,128,128,128,255,128,128,128,255\""},
      {"", "ctx.getImageData(0, 0, 0, 10)", "\"threw IndexSizeError: Empty pixel rectangle\""},
      {"", "ctx.getImageData(0, 0, 8193, 1)", "\"threw QuotaExceededError: Canvas pixel operation failed\""},
      {"", "ctx.getImageData(0, 0, 1)", "\"threw TypeError: Not enough pixel arguments\""},
  };
  for (const Case& c : cases) {
    ScriptPage fresh;
    EXPECT_EQ(fresh.js(c.statements, c.expression), c.answer) << c.statements;
  }
}

// A fill or stroke in a plain colour goes to the natives as numbers; the same draw under a clip of the whole
// canvas goes as a record. Both must ink the same pixels, for every rule, cap, join, dash and transform.
TEST(CanvasContextScript, ADrawSentAsNumbersInksAsItsRecordDoes) {
  const std::string draws[] = {
      "ctx.beginPath(); ctx.arc(50, 25, 20, 0, 5); ctx.fillStyle = 'rgba(0,128,255,0.7)'; ctx.fill('nonzero')",
      "ctx.beginPath(); ctx.rect(10, 10, 60, 30); ctx.rect(20, 15, 20, 10); ctx.fill('evenodd')",
      "ctx.lineWidth = 6; ctx.lineCap = 'round'; ctx.lineJoin = 'bevel'; ctx.setLineDash([7, 3]);"
      " ctx.lineDashOffset = 2; ctx.strokeStyle = '#c40'; ctx.beginPath(); ctx.moveTo(5, 5); ctx.lineTo(90, 20);"
      " ctx.lineTo(10, 45); ctx.stroke()",
      "ctx.lineWidth = 8; ctx.lineCap = 'square'; ctx.miterLimit = 2; ctx.globalAlpha = 0.5; ctx.rotate(0.2);"
      " ctx.beginPath(); ctx.moveTo(20, 5); ctx.lineTo(60, 30); ctx.lineTo(20, 40); ctx.stroke()",
      "ctx.lineJoin = 'round'; ctx.setLineDash([4, 4]); ctx.lineWidth = 3; ctx.strokeRect(20, 10, 30, 20)",
      // Text drawn from its outlines either way: stroked, and filled under a rotation.
      "ctx.font = '20px sans-serif'; ctx.lineWidth = 2; ctx.setLineDash([3, 2]); ctx.strokeStyle = '#048';"
      " ctx.strokeText('Ag', 10, 35)",
      "ctx.font = '20px sans-serif'; ctx.rotate(0.1); ctx.fillStyle = 'rgba(200,0,0,0.8)'; ctx.fillText('Ag', 10, 30)",
      // A fill after a dashed stroke of more numbers: nothing of the stroke's pen carries over.
      "ctx.lineWidth = 6; ctx.setLineDash([7, 3, 2, 3]); ctx.beginPath(); ctx.moveTo(5, 5); ctx.lineTo(90, 20);"
      " ctx.lineTo(60, 45); ctx.stroke(); ctx.beginPath(); ctx.arc(40, 30, 12, 0, 6.3); ctx.fill()",
      // A path that outgrows its first run of numbers several times over.
      "ctx.beginPath(); for (var i = 0; i < 40; ++i) ctx.arc(5 + i * 2.3, 25, 4 + i % 5, 0, 6); ctx.fill()",
      // A new path after one too large to keep, closed back to its start and drawn on from there, then stroked
      // undashed.
      "ctx.beginPath(); for (var i = 0; i < 1500; ++i) ctx.lineTo(i % 97, (i * 7) % 50); ctx.beginPath();"
      " ctx.moveTo(10, 10); ctx.lineTo(80, 20); ctx.lineTo(30, 45); ctx.closePath(); ctx.lineTo(90, 45);"
      " ctx.fill('evenodd'); ctx.lineWidth = 3; ctx.stroke()",
      // Filled from the glyphs' coverage either way, squeezed to a maximum width.
      "ctx.font = '18px serif'; ctx.fillStyle = '#036'; ctx.fillText('Wide text', 5.3, 30, 40)",
  };
  // The road each draw took: its draw as numbers, or as a record.
  const std::string watch =
      "var routes = []; var real = __morva_canvasPaths; __morva_canvasPaths = function (a, j, f, n) {"
      " if (a === 'drawNumbers' || a === 'textNumbers' || (a === 'textDraw' && f)) routes.push('numbers');"
      " else if (a === 'draw' || a === 'textDraw') routes.push('record'); return real(a, j, f, n); };";
  const std::string clip = "ctx.beginPath(); ctx.rect(0, 0, 100, 50); ctx.clip();";
  const std::string pixels = "[Array.from(new Set(routes)).join(), Array.from(ctx.getImageData(0, 0, 100, 50).data)]";
  for (const std::string& draw : draws) {
    ScriptPage plain, clipped;
    const nlohmann::json numbers = nlohmann::json::parse(plain.js(watch + draw, pixels));
    const nlohmann::json record = nlohmann::json::parse(clipped.js(clip + watch + draw, pixels));
    ASSERT_TRUE(numbers.is_array() && record.is_array()) << draw << ": " << numbers << " / " << record;
    EXPECT_EQ(numbers[0], "numbers") << draw;
    EXPECT_EQ(record[0], "record") << draw;
    int inked = 0;
    for (std::size_t i = 3; i < numbers[1].size(); i += 4) inked += numbers[1][i].get<int>() > 0 ? 1 : 0;
    EXPECT_GT(inked, 50) << draw;
    EXPECT_EQ(numbers[1], record[1]) << draw;
  }
}

// What a script does before a fill, and whether that fill is then the natives' own.
struct FillCase {
  std::string script;
  bool natively;
};

// Runs `draws` twice, each time in a fresh page, with FILL as a plain fill() and as a fill that names its rule (which
// the script's road always takes): whether the plain fill was the natives' own (no path call reached the script),
// and that both inked alike. Gives the path calls the named fills made (-1 when a page gave no answer).
int expect_fills_alike(const std::string& draws, bool natively, const std::string& label) {
  const std::string read(kCallsAndPixels);
  ScriptPage natives, script;
  const nlohmann::json drawn = nlohmann::json::parse(natives.js(replace_all(draws, "FILL", "ctx.fill()"), read));
  const nlohmann::json named =
      nlohmann::json::parse(script.js(replace_all(draws, "FILL", "ctx.fill('nonzero')"), read));
  EXPECT_TRUE(drawn.is_array() && named.is_array()) << label << ": " << drawn << " / " << named;
  if (!drawn.is_array() || !named.is_array()) return -1;
  EXPECT_EQ(drawn[0] == 0, natively) << "[" << label << "]";
  EXPECT_EQ(drawn[1], named[1]) << label;
  return named[0].get<int>();
}

// A plain fill() of the current path right after another is the natives' own, from the head the script left in
// the path's run: after each change of the drawing state between two fills, the second inks as a fill that names
// its rule (which the script always makes) does, and the natives take it while the state stays plain.
TEST(CanvasContextScript, AFillAfterAFillFollowsEveryStateChangeBetween) {
  const FillCase cases[] = {
      {"ctx.fillStyle = 'rgba(0, 160, 80, 0.6)'", true},
      // A colour the style natives take waits in the context's fields: the head kept for the fill is stale.
      {"ctx.fillStyle = '#0a0'", false},
      {"ctx.fillStyle = '#0a0'; FILL; ctx.strokeStyle = '#00f'", true},
      {"ctx.fillStyle = '#c00'; ctx.globalAlpha = 0.5; ctx.fillStyle = 'not a colour'", false},
      {"ctx.translate(30, 5); ctx.rotate(0.3)", true},
      {"ctx.setTransform(2, 0, 0, 0.5, 0, 10); ctx.transform(1, 0.2, 0, 1, 0, 0)", true},
      {"ctx.scale(0, 1)", true},
      {"ctx.save(); ctx.fillStyle = '#00f'; ctx.translate(5, 5); ctx.beginPath(); ctx.rect(60, 5, 10, 10); FILL;"
       " ctx.restore()", true},
      {"ctx.fillStyle = 'red'; ctx.translate(10, 0); FILL; ctx.reset()", true},
      {"ctx.fillStyle = 'red'; FILL; canvas.width = 100", true},
      {"ctx.shadowColor = 'red'; ctx.shadowOffsetX = 4", false},
      {"ctx.shadowColor = 'red'; ctx.shadowOffsetX = 4; FILL; ctx.shadowOffsetX = 0", false},
      {"ctx.globalCompositeOperation = 'xor'", false},
      {"ctx.filter = 'blur(1px)'", false},
      {"ctx.beginPath(); ctx.rect(0, 0, 30, 50); ctx.clip()", false},
      {"var g = ctx.createLinearGradient(0, 0, 100, 0); g.addColorStop(0, 'red'); g.addColorStop(1, 'blue');"
       " ctx.fillStyle = g; FILL; ctx.fillStyle = 'green'", false},
      {"ctx.lineWidth = 4; ctx.strokeStyle = '#f80'; ctx.stroke()", false},
      {"ctx.beginPath(); ctx.rect(50, 10, 20, 20); ctx.rect(55, 15, 5, 5); ctx.fill('evenodd')", false},
      // A path too large to keep: the next beginPath gives the path a new run, without the head.
      {"ctx.beginPath(); for (var i = 0; i < 1500; ++i) ctx.lineTo(i % 97, (i * 7) % 50); FILL", false},
  };
  for (const FillCase& c : cases) {
    expect_fills_alike("ctx.beginPath(); ctx.arc(20, 20, 10, 0, 7); FILL; " + c.script + ";" +
                           std::string(kCountPathCalls) +
                           " ctx.beginPath(); ctx.arc(50, 25, 15, 0, 7); ctx.rect(70, 30, 15, 10); FILL;"
                           " __morva_canvasPaths = real",
                       c.natively, c.script);
  }
  // The natives' fill is the script's to any other receiver, and throws the script's error when the canvas
  // refuses the draw (here its surfaces outgrew the pixel budget).
  ScriptPage page("<body><canvas id=c width=4096 height=2730></canvas></body>");
  EXPECT_EQ(page.js("", "/native code/.test(Function.prototype.toString.call(ctx.fill)) && ctx.fill.name === 'fill'"
                        " && ctx.fill.length === 2"),
            "true");
  EXPECT_EQ(page.js("", "CanvasRenderingContext2D.prototype.fill.call({})"),
            "\"threw TypeError: Illegal CanvasRenderingContext2D receiver\"");
  const std::string refused = "\"threw QuotaExceededError: Canvas path draw failed\"";
  EXPECT_EQ(page.js("ctx.rect(0, 0, 5, 5); ctx.fill(); canvas.height = 2731", "ctx.fill()"), refused);
  EXPECT_EQ(page.js("globalThis.calls = 0; var real = __morva_canvasPaths;"
                    " __morva_canvasPaths = function () { ++calls; return real.apply(null, arguments); };"
                    " try { ctx.fill(); } finally { __morva_canvasPaths = real; }",
                    "calls"),
            refused);
  EXPECT_EQ(page.js("", "calls"), "0");
  EXPECT_EQ(page.js("canvas.height = 10; ctx.rect(0, 0, 5, 5); ctx.fill(); ctx.fill()", "ctx.getImageData(1, 1, 1, 1).data[3]"), "255");
}

// A new context's record is brought up to date and its fill head written as it is made, so its first path and fill
// are the natives' own; whatever happens before that first fill, it inks as the script's road draws it.
TEST(CanvasContextScript, ANewContextsFirstFillIsTheNativesOwn) {
  const FillCase cases[] = {
      {"", true},
      {"ctx.translate(7, 3); ctx.fillStyle = 'rgba(0, 160, 80, 0.6)'", true},
      {"canvas.width = 90", true},
      {"ctx.globalCompositeOperation = 'xor'", false},
      {"var g = ctx.createLinearGradient(0, 0, 100, 0); g.addColorStop(0, 'red'); g.addColorStop(1, 'blue');"
       " ctx.fillStyle = g", false},
  };
  for (const FillCase& c : cases) {
    EXPECT_NE(expect_fills_alike(c.script + ";" + std::string(kCountPathCalls) +
                                     " ctx.beginPath(); ctx.arc(40, 25, 15, 0, 7); FILL; __morva_canvasPaths = real",
                                 c.natively, c.script),
              0)
        << c.script;
  }
}

// fillText of a string at numbers is the text native's own while the state the script mirrored after a plain text
// fill holds: after each change between two draws, the second inks as the script's road draws it (a text given as
// a String object goes that road), and the native takes it only while nothing it cannot see has changed.
TEST(CanvasContextScript, AFillTextAfterAFillTextFollowsEveryStateChangeBetween) {
  struct Case {
    std::string change;
    bool natively;  // whether the second draw is the native's own
  };
  const Case cases[] = {
      {"", true},
      // A colour the style natives take waits in the context's fields, which the native reads.
      {"ctx.fillStyle = '#0a0'", true},
      {"ctx.fillStyle = '#0a0'; ctx.fillRect(0, 0, 8, 8); ctx.strokeStyle = '#00f'", true},
      {"ctx.fillStyle = 'rgba(0, 160, 80, 0.6)'", false},
      {"ctx.globalAlpha = 0.5", false},
      {"ctx.translate(7.25, 3)", false},
      {"ctx.font = '22px serif'", false},
      // A rectangle drawn by the script's road mirrors the state for the rectangle natives, not for text.
      {"ctx.font = '22px serif'; ctx.fillRect(0, 0, 8, 8)", false},
      {"ctx.textAlign = 'center'; ctx.fillStyle = 'blue'; ctx.fillRect(0, 0, 8, 8)", false},
      {"ctx.save(); ctx.font = 'bold 20px sans-serif'; TEXT; ctx.restore()", false},
      {"ctx.font = 'bold 20px sans-serif'; TEXT", true},
      // The font set again as it stands changes nothing.
      {"ctx.font = '16px sans-serif'", true},
      {"ctx.font = '16px sans-serif'; ctx.fillStyle = '#c60'; ctx.font = '16px sans-serif'", true},
      // A font naming a family may need its faces loaded before every draw: the script draws each.
      {"ctx.font = '16px \"DejaVu Serif\"'; TEXT", false},
      {"canvas.width = 100", false},
      {"ctx.beginPath(); ctx.rect(0, 0, 60, 50); ctx.clip()", false},
      {"ctx.shadowColor = 'red'; ctx.shadowOffsetX = 3", false},
      {"ctx.globalCompositeOperation = 'xor'", false},
      {"var g = ctx.createLinearGradient(0, 0, 100, 0); g.addColorStop(0, 'red'); g.addColorStop(1, 'blue');"
       " ctx.fillStyle = g", false},
      {"ctx.strokeText('Ag', 60, 20)", false},
      // An inherited direction and language are read again once their counts move.
      {"canvas.setAttribute('dir', 'rtl')", false},
      {"canvas.setAttribute('dir', 'rtl'); TEXT; canvas.removeAttribute('dir')", false},
      {"ctx.direction = 'rtl'; TEXT; canvas.setAttribute('dir', 'ltr')", true},
      {"document.documentElement.lang = 'tr'", false},
  };
  const auto script_of = [](const std::string& text, const std::string& draw) { return replace_all(text, "TEXT", draw); };
  // The canvas's first draw moves the computed-style count: the second is the one mirrored.
  const std::string draws = "ctx.font = '16px sans-serif'; TEXT; TEXT; CHANGE;" + std::string(kCountPathCalls) +
                            " ctx.fillText(WORD, 40.5, 40); __morva_canvasPaths = real";
  const std::string read(kCallsAndPixels);
  for (const Case& c : cases) {
    std::string with_change = draws;
    with_change.replace(with_change.find("CHANGE"), 6, c.change);
    const std::string text = script_of(with_change, "ctx.fillText('Ag', 10.25, 30)");
    std::string own = text, script = text;
    own.replace(own.find("WORD"), 4, "'Ag'");
    script.replace(script.find("WORD"), 4, "new String('Ag')");
    ScriptPage natives, scripted;
    const nlohmann::json drawn = nlohmann::json::parse(natives.js(own, read));
    const nlohmann::json named = nlohmann::json::parse(scripted.js(script, read));
    ASSERT_TRUE(drawn.is_array() && named.is_array()) << c.change << ": " << drawn << " / " << named;
    EXPECT_EQ(drawn[0] == 0, c.natively) << c.change;
    EXPECT_NE(named[0], 0) << c.change;
    EXPECT_EQ(drawn[1], named[1]) << c.change;
  }
}

// The text native's own arguments draw as the script's road draws them (given a String object), and everything
// else it hands to the script.
TEST(CanvasContextScript, TheTextNativeTakesItsArgumentsAsTheScriptDoes) {
  // `Nothing`: a text neither road draws (the script's road returns before it reaches the canvas), so which road
  // took it cannot be told; both must leave the canvas as it was.
  enum class Road { Native, Script, Nothing };
  const struct {
    const char* args;
    Road road;
  } calls[] = {
      {"'Ag', 30, 30", Road::Native},
      {"'Ag', 30.6, 30.5, undefined", Road::Native},
      {"'Wide text', 2, 30, 40", Road::Native},
      {"'Ag', 30, 30, 0", Road::Nothing},
      {"'Ag', 30, 30, NaN", Road::Nothing},
      {"'Ag', 30, 30, -5", Road::Nothing},
      {"'Ag', Infinity, 30", Road::Nothing},
      {"'Ag', 30, NaN", Road::Nothing},
      {"'Gr\\u00fc\\u00dfe \\u2713', 5, 30", Road::Native},
      {"'\\ud800x\\udc00', 20, 30", Road::Native},
      {"'', 20, 30", Road::Native},
      {"'Ag', '30', 30", Road::Script},
      {"'Ag', 30, 30, '40'", Road::Script},
  };
  // Two draws first: the canvas's first draw moves the computed-style count.
  const std::string warm = "ctx.font = '16px sans-serif'; ctx.fillStyle = '#036'; ctx.fillText('x', 0, 0);"
                           " ctx.fillText('x', 0, 0);" + std::string(kCountPathCalls);
  const std::string read(kCallsAndPixels);
  for (const auto& c : calls) {
    const std::string args = c.args;
    ScriptPage natives, scripted;
    const nlohmann::json drawn = nlohmann::json::parse(natives.js(warm + "ctx.fillText(" + args + ")", read));
    const std::size_t comma = args.find(',');
    const std::string as_object = "new String(" + args.substr(0, comma) + ")" + args.substr(comma);
    const nlohmann::json named = nlohmann::json::parse(scripted.js(warm + "ctx.fillText(" + as_object + ")", read));
    ASSERT_TRUE(drawn.is_array() && named.is_array()) << args << ": " << drawn << " / " << named;
    if (c.road == Road::Nothing) {
      ScriptPage untouched;
      EXPECT_EQ(drawn[1], nlohmann::json::parse(untouched.js(warm, read))[1]) << args;
    } else {
      EXPECT_EQ(drawn[0] == 0, c.road == Road::Native) << args;
    }
    EXPECT_EQ(drawn[1], named[1]) << args;
  }
  ScriptPage page;
  EXPECT_EQ(page.js("ctx.fillText('x', 0, 0)",
                    "/native code/.test(Function.prototype.toString.call(ctx.fillText)) && ctx.fillText.name ==="
                    " 'fillText' && ctx.fillText.length === 3 && ctx.strokeText.length === 3"),
            "true");
  EXPECT_EQ(page.js("", "ctx.fillText('x', 0)"), "\"threw TypeError: Not enough arguments\"");
  EXPECT_EQ(page.js("", "CanvasRenderingContext2D.prototype.fillText.call({}, 'x', 0, 0)"),
            "\"threw TypeError: Illegal CanvasRenderingContext2D receiver\"");
  // Page code the script's conversions run sees the draw made in its own order.
  EXPECT_EQ(page.js("var seen = []; ctx.fillText({ toString: function () { seen.push('text'); return 'A'; } },"
                    " { valueOf: function () { seen.push('x'); return 1; } }, 20)",
                    "seen"),
            "[\"x\",\"text\"]");
}

// Text settings changed between two draws: the second draw inks as it does on a context that never had the
// first settings (the context keeps the settings it last drew with, and must see each change).
TEST(CanvasContextScript, TextDrawsWithTheSettingsOfEachCall) {
  const std::string first = "ctx.font = '16px sans-serif'; ctx.fillText('Ag', 30, 30); ctx.clearRect(0, 0, 100, 50);";
  const std::string changes[] = {
      "ctx.textAlign = 'center'",
      "ctx.textBaseline = 'top'",
      "ctx.direction = 'rtl'",
      "ctx.letterSpacing = '3px'",
      "ctx.font = '22px sans-serif'",
      "ctx.font = 'italic bold 16px sans-serif'",
      "ctx.save(); ctx.textAlign = 'end'; ctx.fillText('x', 0, 0); ctx.restore(); ctx.textBaseline = 'middle'",
  };
  const std::string pixels = "Array.from(ctx.getImageData(0, 0, 100, 50).data)";
  for (const std::string& change : changes) {
    const std::string then = change + "; ctx.clearRect(0, 0, 100, 50); ctx.fillText('Ag', 30, 30)";
    ScriptPage warm, fresh;
    const std::string after = warm.js(first + then, pixels);
    EXPECT_TRUE(after == fresh.js("ctx.font = '16px sans-serif'; " + then, pixels)) << change;
    ScriptPage unchanged;
    EXPECT_TRUE(after != unchanged.js(first + "ctx.fillText('Ag', 30, 30)", pixels)) << change << " changes nothing";
  }
  // Past the settings the natives keep, text still draws with its own settings (sent with the call).
  ScriptPage many, one;
  const std::string last = "ctx.clearRect(0, 0, 100, 50); ctx.font = '19.5px sans-serif'; ctx.fillText('Ag', 30, 30)";
  const std::string past = many.js(
      "for (var i = 0; i < 1100; ++i) { ctx.font = (8 + i / 100) + 'px sans-serif'; ctx.fillText('Ag', 30, 30); }" +
          last,
      pixels);
  EXPECT_TRUE(past == one.js(last, pixels));
  EXPECT_TRUE(past != one.js("ctx.clearRect(0, 0, 100, 50)", pixels));
}

// Text in the language "inherit" follows every change between two draws, however many draws came before it: the
// canvas's lang, else the root's, else "en", written by any road.
TEST(CanvasContextScript, InheritedLanguageFollowsTheDocument) {
  ScriptPage page(
      "<html lang=ru><body><div id=box lang=sr><canvas id=c width=120 height=40></canvas></div>"
      "<canvas id=d width=120 height=40></canvas></body></html>");
  // Serbian italic Cyrillic has letters of its own forms in DejaVu Serif. A draw answers a hash of its pixels.
  const std::string draw =
      "(function (lang) { var c = lang ? document.getElementById('d').getContext('2d') : ctx; if (lang) c.lang = lang;"
      " c.clearRect(0, 0, 120, 40); c.font = 'italic 24px \"DejaVu Serif\"'; c.fillText('\u0431\u0433\u0434', 60, 30);"
      " var d = c.getImageData(0, 0, 120, 40).data, h = 0;"
      " for (var i = 3; i < d.length; i += 4) h = (Math.imul(h, 31) + d[i]) | 0; return h; })";
  (void)page.js("globalThis.draw = " + draw, "0");
  const std::string ru = page.js("", "draw('ru')");
  const std::string sr = page.js("", "draw('sr')");
  const std::string en = page.js("", "draw('en')");
  ASSERT_NE(ru, sr);
  // The root's, not the nearer ancestor's.
  EXPECT_EQ(page.js("for (var i = 0; i < 3; ++i) draw()", "draw()"), ru);
  const struct {
    const char* change;
    const std::string& drawn;
  } cases[] = {
      {"canvas.setAttribute('lang', 'sr')", sr},
      {"canvas.removeAttribute('lang')", ru},
      {"canvas.lang = 'sr'", sr},
      {"canvas.lang = ''", ru},
      {"document.documentElement.lang = 'sr'", sr},
      {"document.documentElement.removeAttribute('lang')", en},
      {"document.documentElement.setAttribute('LANG', 'ru')", ru},
      {"canvas.setAttribute('lang', 'sr'); document.body.appendChild(canvas)", sr},
      {"var old = canvas.getAttributeNode('lang'); canvas.removeAttributeNode(old)", ru},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page.js(std::string(c.change) + "; draw()", "draw()"), c.drawn) << c.change;
  }
}

// The font shorthand is read as the pattern its reader is written after reads it (the pattern is the reference
// here): the same answer for every text of a table of hard ones and of many made at random from the characters
// that matter (words, digits, points, exponents, units, slashes, quotes, commas, white space and line ends).
TEST(CanvasContextScript, FontTextsReadAsThePatternReadsThem) {
  const std::string reference = R"JS(
    function reference(text) {
      var m = /^\s*((?:(?:normal|italic|oblique|bold|bolder|lighter|\d+)\s+)*)(\d*\.?\d+(?:e[+-]?\d+)?)(px|pt|pc|in|cm|mm|em|rem|%)(?:\s*\/\s*\S+)?\s+(.+)$/i.exec(text);
      if (!m) return null;
      var italic = false, weight = 400;
      var words = m[1].trim() ? m[1].trim().split(/\s+/) : [];
      for (var i = 0; i < words.length; ++i) {
        var w = words[i].toLowerCase();
        if (w === 'normal') continue;
        if (w === 'italic' || w === 'oblique') italic = true;
        else if (w === 'bold' || w === 'bolder') weight = 700;
        else if (w === 'lighter') weight = 300;
        else { var n = Number(w); if (!(n >= 1 && n <= 1000)) return null; weight = n; }
      }
      // em, rem and % at 16 px: the test's canvas and its document keep the default font size.
      var size = Number(m[2]) * { px: 1, pt: 4 / 3, pc: 16, in: 96, cm: 96 / 2.54, mm: 96 / 25.4, em: 16, rem: 16,
        '%': 0.16 }[m[3].toLowerCase()];
      if (!isFinite(size)) return null;
      var families = [], list = m[4].split(',');
      for (var j = 0; j < list.length; ++j) {
        var written = list[j].trim();
        var name = written.replace(/^(["'])(.*)\1$/, '$2').trim();
        if (!name || /[;{}]/.test(name)) return null;
        if (name === written && ['serif', 'sans-serif', 'monospace', 'cursive', 'fantasy', 'system-ui', 'math']
            .indexOf(name.toLowerCase()) >= 0) name = name.toLowerCase();
        families.push(name);
      }
      var prefix = (italic ? 'italic ' : '') + (weight === 400 ? '' : weight === 700 ? 'bold ' : weight + ' ');
      return prefix + size + 'px ' + families.map(function (f) { return /\s/.test(f) ? '"' + f + '"' : f; })
        .join(', ') + '|' + JSON.stringify(families);
    }
    function ours(text) {
      var parsed = __morva_dom.parseCanvasFont(text, canvas);
      return parsed ? parsed.text + '|' + JSON.stringify(parsed.data.families) : null;
    }
    var texts = ['16px serif', ' BOLD  Italic 12.5PX/1.2 "My Font", Serif', '1e1px a', '1E+1Px a', '1e-1em a',
      '2em a', '1emx a', '5.px a', '.5px a', '1.2.3px a', '12 px a', '16 16px a', '0 16px a', '1001 16px a',
      'bolder lighter 10px a', 'normalx 10px a', '10px/2', '10px /2', '10px /2 ', '10px /2  ', '10px / 2 a',
      '10px/2 a\nb', '10px \na', '10px a\n', '10px \u00a0a', '10px\u3000a', '10px "a b", \'c\', d', '10px "a',
      '10px a;b', '10px , a', '10px', '10px ', '10px  ', '10px \n', ' \t10px a', '10%  a', '10rem a', '10REM a',
      '10px "x\u2028y"', '\ufeff10px a', '10px/ 1 a', '10px /1/2 a', '10px //2 a', 'italic\u00a016px a'];
    var seed = 7;
    function next(n) { seed = (seed * 1103515245 + 12345) % 2147483648; return Math.floor(seed / 65536) % n; }
    var pieces = ['1', '2', '0', '.', 'e', 'E', '+', '-', 'px', 'em', 'rem', '%', 'pt', '/', ' ', ' ', '\t', '\n',
      '\u00a0', 'bold', 'italic', 'x', '"', "'", ',', ';', 'serif', 'A b'];
    var slots = [['', 'bold ', 'Italic ', '700 ', ' ', 'normal  ', 'x ', '0 ', 'oblique\t'],
      ['12', '1.5', '.5', '1e1', '5.', '1E-1', '', '3e', '07'], ['px', 'PX', 'em', 'rem', '%', 'pt', 'p', '', 'in'],
      ['', '', '/1', ' / 2', '/', '/1.2 ', '//', ' /x'], [' ', '', '\n', '  ', '\u00a0', '\t '],
      ['serif', '"A B", c', "'x'", 'a;b', '', ' ', 'sans-serif\n', 'Serif, MONOSPACE', '"q', 'a,,b']];
    for (var k = 0; k < 4000; ++k) {
      texts.push(slots.map(function (slot) { return slot[next(slot.length)]; }).join(''));
      var t = '', count = 1 + next(9);
      for (var q = 0; q < count; ++q) t += pieces[next(pieces.length)];
      texts.push(t);
      texts.push(t + ' serif');
      texts.push('12px' + t);
    }
    var differ = [];
    texts.forEach(function (t) { if (reference(t) !== ours(t)) differ.push([t, reference(t), ours(t)]); });
  )JS";
  ScriptPage page;
  EXPECT_EQ(page.js(reference, "[differ.length, differ.slice(0, 5)]"), "[0,[]]");
  EXPECT_EQ(page.js(reference, "texts.filter(function (t) { return ours(t) !== null; }).length > 1000"), "true");
}

// A font set again to the text it was set from is read again whenever it may stand for another: after a resize
// put the state back to its defaults, and in units of a canvas font size that changed.
TEST(CanvasContextScript, AFontSetAgainIsReadAgainWhenItMayDiffer) {
  ScriptPage page;
  EXPECT_EQ(page.js("ctx.font = '2em sans-serif'; var a = ctx.font; canvas.setAttribute('style', 'font-size: 12px');"
                    " ctx.font = '2em sans-serif'",
                    "[a, ctx.font]"),
            R"(["32px sans-serif","24px sans-serif"])");
  EXPECT_EQ(page.js("ctx.font = '16px serif'; ctx.fillText('x', 0, 0); canvas.width = 100; ctx.font = '16px serif';"
                    " ctx.textAlign = 'center'",
                    "[ctx.font, ctx.textAlign]"),
            R"(["16px serif","center"])");
  EXPECT_EQ(page.js("ctx.save(); ctx.font = 'bold 20px serif'; ctx.restore(); ctx.font = '16px serif'", "ctx.font"),
            R"("16px serif")");
}

TEST(CanvasContextScript, TextInksWhereItsOutlinesAre) {
  ScriptPage page("<body><canvas id=c width=100 height=100></canvas></body>");
  // The columns and rows the glyph H of 100 px DejaVu Sans covers when drawn at (0, 100).
  const std::string ink =
      "(function () { var d = ctx.getImageData(0, 0, 100, 100).data, box = [100, -1, 100, -1];"
      " for (var y = 0; y < 100; ++y) for (var x = 0; x < 100; ++x) if (d[(y * 100 + x) * 4 + 3]) {"
      " box[0] = Math.min(box[0], x); box[1] = Math.max(box[1], x); box[2] = Math.min(box[2], y);"
      " box[3] = Math.max(box[3], y); } return box; })()";
  EXPECT_EQ(page.js("ctx.font = '100px \"DejaVu Sans\"'; ctx.fillText('H', 0, 100)", ink), "[9,65,27,99]");
  EXPECT_EQ(page.js("", "ctx.measureText('H').width"), "75.1953125");
  EXPECT_EQ(page.js("", "Object.prototype.toString.call(ctx.measureText('H'))"), "\"[object TextMetrics]\"");
  // A maxWidth squeezes the text into it; a maxWidth of 0 draws nothing.
  EXPECT_EQ(page.js("ctx.clearRect(0, 0, 100, 100); ctx.fillText('H', 0, 100, 37.59765625)", ink), "[4,32,27,99]");
  EXPECT_EQ(page.js("ctx.clearRect(0, 0, 100, 100); ctx.fillText('H', 0, 100, 0)", ink), "[100,-1,100,-1]");
  EXPECT_EQ(page.js("ctx.fillText('H', 0)", "0"), "\"threw TypeError: Not enough arguments\"");
}

TEST(CanvasContextScript, ImagesAndPatternsFromCanvases) {
  ScriptPage page(
      "<body><canvas id=c width=100 height=50></canvas><canvas id=s width=2 height=2></canvas>"
      "<canvas id=empty width=0 height=2></canvas></body>");
  const std::string source =
      "var s = document.getElementById('s'), sx = s.getContext('2d'); sx.fillStyle = '#00f'; sx.fillRect(0, 0, 2, 2)";
  EXPECT_EQ(page.js(source + "; ctx.drawImage(s, 10, 10)", "[ctx.getImageData(11, 11, 1, 1).data[2], "
                                                               "ctx.getImageData(12, 12, 1, 1).data[3]]"),
            "[255,0]");
  EXPECT_EQ(page.js(source + "; ctx.drawImage(s, 20, 20, 8, 4)", "ctx.getImageData(27, 23, 1, 1).data[2]"), "255");
  EXPECT_EQ(page.js(source + "; ctx.drawImage(s, 1, 0, 1, 2, 40, 0, 4, 4)", "ctx.getImageData(43, 3, 1, 1).data[2]"),
            "255");
  EXPECT_EQ(page.js(source + "; ctx.fillStyle = ctx.createPattern(s, 'repeat'); ctx.fillRect(60, 0, 10, 10)",
                    "ctx.getImageData(69, 9, 1, 1).data[2]"),
            "255");
  const struct {
    std::string statements;
    std::string answer;
  } refused[] = {
      {"ctx.drawImage(document.getElementById('s'), 1, 2, 3)", "\"threw TypeError: Invalid drawImage overload\""},
      {"ctx.drawImage(document.getElementById('empty'), 0, 0)",
       "\"threw InvalidStateError: Empty canvas image\""},
      {"ctx.createPattern(document.getElementById('empty'), null)",
       "\"threw InvalidStateError: Empty pattern canvas\""},
      {"ctx.createPattern(document.getElementById('s'), 'diagonal')", "\"threw SyntaxError: Invalid repetition\""},
      {"ctx.drawImage(new ImageData(1, 1), 0, 0)", "\"threw TypeError: Unsupported image source\""},
  };
  for (const auto& c : refused) EXPECT_EQ(page.js(c.statements, "0"), c.answer) << c.statements;
  EXPECT_EQ(page.js("", "String(ctx.createPattern(document.getElementById('s'), ''))"), "\"[object CanvasPattern]\"");
}

TEST(CanvasContextScript, AssigningATaintedPatternTaintsTheCanvas) {
  ScriptPage page;
  ASSERT_EQ(page.js("globalThis.pattern = ctx.createPattern(document.getElementById('d'), 'repeat')", "0"), "0");
  page.shim_handles.canvas_realm.borrow_mut()->state->tainted_patterns.insert(1);
  EXPECT_EQ(page.js("ctx.fillStyle = pattern", "ctx.getImageData(0, 0, 1, 1)"),
            "\"threw SecurityError: Canvas pixel operation failed\"");
  EXPECT_EQ(page.js("", "canvas.toDataURL()"), "\"threw SecurityError: Canvas export denied\"");
}

TEST(CanvasContextScript, VideoFramesDrawAndTaintUnlessTheirSourceIsRegisteredClean) {
  ScriptPage page("<body><canvas id=c width=10 height=10></canvas><video id=v></video></body>");
  attach_canvas_asset_host(page.shim_handles.canvas_realm, page.engine.assets);
  attach_canvas_video_frames(
      *page.shim_handles.canvas_realm.borrow_mut(),
      SharedMediaHost::make(std::make_unique<testing::OneFrameMediaHost>(VideoFrame{
          .data = std::vector<std::uint8_t>(4 * 4 * 4, 0x80), .width = 4, .height = 4, .stride = 16})));
  const std::string video = "var v = document.getElementById('v')";
  // A video without a current picture yet draws nothing and taints nothing.
  EXPECT_EQ(page.js(video + "; ctx.drawImage(v, 0, 0)", "Array.from(ctx.getImageData(1, 1, 1, 1).data)"),
            "[0,0,0,0]");
  // Its picture once it has one; played from a source the page's assets did not vouch for, it taints.
  EXPECT_EQ(page.js(video + "; v.readyState = 2; ctx.drawImage(v, 0, 0, 2, 2)", "ctx.getImageData(1, 1, 1, 1)"),
            "\"threw SecurityError: Canvas pixel operation failed\"");
  EXPECT_EQ(page.js("", "canvas.toDataURL()"), "\"threw SecurityError: Canvas export denied\"");
  // The same for a pattern of it, on assignment.
  EXPECT_EQ(page.js(video + "; var d = document.createElement('canvas'), dx = d.getContext('2d');"
                            "dx.fillStyle = dx.createPattern(v, 'repeat')",
                    "dx.getImageData(0, 0, 1, 1)"),
            "\"threw SecurityError: Canvas pixel operation failed\"");

  const std::string media_id = page.js(video, "v.__morva_media_id");
  ASSERT_NE(media_id, "null");
  page.engine.assets.borrow_mut()->registered_media_sources[base::json::Json::parse(media_id).get<std::string>()] =
      MediaSourceData{.origin_clean = true};
  EXPECT_EQ(page.js(video + "; var e = document.createElement('canvas'), ex = e.getContext('2d');"
                            "ex.drawImage(v, 0, 0)",
                    "Array.from(ex.getImageData(3, 3, 1, 1).data)"),
            "[128,128,128,128]");
}

TEST(CanvasContextScript, FilterChains) {
  const struct {
    std::string value;
    std::string reads;
  } cases[] = {
      {"blur(2px) drop-shadow(1px 2px 3px red)", "\"blur(2px) drop-shadow(1px 2px 3px red)\""},
      {"blur(-1px)", "\"none\""},
      {"blur(2px", "\"none\""},
      {"sepia(50%) hue-rotate(90deg) opacity()", "\"sepia(50%) hue-rotate(90deg) opacity()\""},
      {"hue-rotate(90)", "\"none\""},
      {"blur(1ex)", "\"threw NotSupportedError: Canvas filter font-relative lengths require shared font metrics\""},
      {"url(#f)",
       "\"threw NotSupportedError: Canvas SVG filter references require the SVG filter-resource integration\""},
      {"blur(calc(1px + 1px))",
       "\"threw NotSupportedError: Canvas filter CSS math requires the shared CSS numeric-value evaluator\""},
  };
  for (const auto& c : cases) {
    ScriptPage page;
    EXPECT_EQ(page.js("ctx.filter = " + base::json::to_text(base::json::Json(c.value)), "ctx.filter"), c.reads)
        << c.value;
  }
  // A blur spreads a filled square's edge; "none" draws it sharp again.
  ScriptPage page;
  EXPECT_EQ(page.js("ctx.filter = 'blur(2px)'; ctx.fillRect(20, 20, 10, 10)", "ctx.getImageData(18, 25, 1, 1).data[3] > 0"),
            "true");
  EXPECT_EQ(page.js("ctx.filter = 'none'; ctx.fillRect(60, 20, 10, 10)", "ctx.getImageData(58, 25, 1, 1).data[3]"),
            "0");
}

TEST(CanvasContextScript, FocusRingsOnlyForTheCanvasesFocusedFallback) {
  ScriptPage page(
      "<body><canvas id=c width=100 height=50><button id=inside>x</button></canvas><button id=out>y</button>"
      "</body>");
  const std::string ring = "ctx.beginPath(); ctx.rect(10, 10, 20, 20); ";
  const std::string alpha = "ctx.getImageData(10, 10, 1, 1).data[3]";
  EXPECT_EQ(page.js(ring + "ctx.drawFocusIfNeeded(document.getElementById('inside'))", alpha), "0")
      << "not focused";
  EXPECT_EQ(page.js(ring + "document.getElementById('out').focus(); ctx.drawFocusIfNeeded(document.getElementById('out'))",
                    alpha),
            "0")
      << "not the canvas's own";
  EXPECT_EQ(page.js(ring + "document.getElementById('inside').focus(); "
                    "ctx.drawFocusIfNeeded(document.getElementById('inside'))",
                    "[document.activeElement.id, " + alpha + ", ctx.getImageData(20, 20, 1, 1).data[3]]"),
            "[\"inside\",255,0]");
}

TEST(CanvasContextScript, ExportAndContextBudgets) {
  ScriptPage page(
      "<body><canvas id=c width=1 height=1></canvas><canvas id=big width=4096 height=4096></canvas>"
      "<canvas id=over width=4096 height=4097></canvas><canvas id=w1 width=4096 height=2730></canvas>"
      "<canvas id=w2 width=4096 height=2731></canvas></body>");
  // Encoding 64 MB of pixels is what is tested, not how fast a loaded machine does it: past the realm's 10 s.
  ScriptBudget budget(page.engine.realm(), std::chrono::steady_clock::now() + std::chrono::minutes(2));
  EXPECT_EQ(page.js("", "document.getElementById('big').toDataURL().slice(0, 22)"), "\"data:image/png;base64,\"");
  EXPECT_EQ(page.js("", "document.getElementById('over').toDataURL()"), "\"data:,\"");
  EXPECT_EQ(page.js("", "document.getElementById('w1').getContext('2d') !== null"), "true");
  EXPECT_EQ(page.js("", "document.getElementById('w2').getContext('2d')"),
            "\"threw QuotaExceededError: Canvas 2D init failed\"");
  EXPECT_EQ(page.js("", "canvas.toBlob()"), "\"threw TypeError: Expected BlobCallback\"");
}

}  // namespace
}  // namespace morva::js
