// The DOM shim's live ranges, live lists and character data over a real page engine: boundary points that the
// tree's mutations move, the content operations, the lists that follow the tree, and the checked data methods.
#include <gtest/gtest.h>

#include <string>

#include "morva-js/tests/live_page_fixture.h"

namespace morva::js {
namespace {

using testing::LiveDomPage;
using testing::WithShim;

constexpr std::string_view kPage = R"(<html><body><div id=box>ab<i>cd</i><b>ef</b>gh</div>
<p id=para>x<!--note--></p></body></html>)";

// (container id or '#text' with its data, offset) of both ends.
constexpr const char* kEnds =
    "(function (x) { function name(n) { return n.nodeType === 3 ? '#' + n.data : n.id || n.nodeName; }"
    " return name(x.startContainer) + ',' + x.startOffset + '-' + name(x.endContainer) + ',' + x.endOffset; })";

TEST(LiveRanges, MutationsMoveTheBoundaryPoints) {
  LiveDomPage page(kPage, WithShim::Yes);
  page.call("(globalThis.box = document.getElementById('box'), globalThis.range = document.createRange())");
  page.call("(range.setStart(box, 1), range.setEnd(box, 3))");
  // A child before the start leaves: both ends step back.
  page.call("(box.removeChild(box.firstChild))");
  EXPECT_EQ(page.call(std::string(kEnds) + "(range)"), "box,0-box,2");
  // A child inserted at the start's offset stays outside the range: only the end steps forward.
  page.call("(box.insertBefore(document.createElement('u'), box.firstChild))");
  EXPECT_EQ(page.call(std::string(kEnds) + "(range)"), "box,0-box,3");
  // The start's container leaves the tree: the boundary moves to where it was.
  page.call("(range.setStart(box.childNodes[1].firstChild, 1))");
  page.call("(box.removeChild(box.childNodes[1]))");
  EXPECT_EQ(page.call(std::string(kEnds) + "(range)"), "box,1-box,2");
  // A node moved elsewhere counts as removed from its old place.
  page.call("(document.getElementById('para').appendChild(box.firstChild))");
  EXPECT_EQ(page.call(std::string(kEnds) + "(range)"), "box,0-box,1");
}

TEST(LiveRanges, TextEditsMoveOffsetsInsideTheNode) {
  LiveDomPage page(kPage, WithShim::Yes);
  page.call("(globalThis.t = document.getElementById('box').lastChild, globalThis.range = document.createRange())");
  page.call("(range.setStart(t, 1), range.setEnd(t, 2))");
  page.call("(t.insertData(0, 'XYZ'))");
  EXPECT_EQ(page.call(std::string(kEnds) + "(range)"), "#XYZgh,4-#XYZgh,5");
  page.call("(t.deleteData(1, 4))");
  EXPECT_EQ(page.call(std::string(kEnds) + "(range)"), "#X,1-#X,1");
  page.call("(range.setEnd(t, 1), t.data = 'new')");
  EXPECT_EQ(page.call(std::string(kEnds) + "(range)"), "#new,0-#new,0");
}

TEST(LiveRanges, ContentOperationsCollapseTheRangeAndMoveTheNodes) {
  LiveDomPage page(kPage, WithShim::Yes);
  page.call("(globalThis.box = document.getElementById('box'), globalThis.range = document.createRange(),"
            " globalThis.text = function (f) { return Array.from(f.childNodes, function (n) { return n.textContent; })"
            ".join(''); })");
  // From inside the first text to inside the last: the partial texts are cut, the nodes between taken.
  page.call("(range.setStart(box.firstChild, 1), range.setEnd(box.lastChild, 1))");
  EXPECT_EQ(page.call("range.toString()"), "bcdefg");
  page.call("(globalThis.f = range.extractContents())");
  EXPECT_EQ(page.call("f.childNodes.length + ':' + text(f)"), "4:bcdefg");
  EXPECT_EQ(page.call("box.childNodes.length + ':' + box.textContent"), "2:ah");
  EXPECT_EQ(page.call(std::string(kEnds) + "(range)"), "box,1-box,1");
  // Cloning leaves the tree as it is; deleting empties the range's part of it.
  page.call("(range.selectNodeContents(box))");
  EXPECT_EQ(page.call("text(range.cloneContents()) + ':' + box.textContent"), "ah:ah");
  page.call("(range.deleteContents())");
  EXPECT_EQ(page.call("box.childNodes.length + ':' + range.collapsed"), "0:true");
}

TEST(LiveRanges, BoundaryPointsAreChecked) {
  LiveDomPage page(kPage, WithShim::Yes);
  page.call("(globalThis.box = document.getElementById('box'), globalThis.range = document.createRange())");
  EXPECT_EQ(page.call("(function () { try { range.setStart(box, 9); } catch (e) { return e.name; } })()"),
            "IndexSizeError");
  EXPECT_EQ(page.call("(function () { try { range.setStart(null, 0); } catch (e) { return e.name; } })()"),
            "TypeError");
  // A start after the end collapses the range to the start.
  page.call("(range.setEnd(box, 1), range.setStart(box, 3))");
  EXPECT_EQ(page.call(std::string(kEnds) + "(range)"), "box,3-box,3");
  EXPECT_EQ(page.call("new StaticRange({startContainer: box, startOffset: 0, endContainer: box, endOffset: 9})"
                      ".endOffset"),
            "9");
  EXPECT_EQ(page.call("(function () { try { new StaticRange({startContainer: box, startOffset: 0}); }"
                      " catch (e) { return e.name; } })()"),
            "TypeError");
}

TEST(LiveLists, ChildNodesAndCollectionsFollowTheTree) {
  LiveDomPage page(kPage, WithShim::Yes);
  page.call("(globalThis.box = document.getElementById('box'), globalThis.kids = box.childNodes,"
            " globalThis.tags = document.getElementsByTagName('I'))");
  EXPECT_EQ(page.call("kids === box.childNodes && kids instanceof NodeList"), "true");
  EXPECT_EQ(page.call("kids.length + ':' + tags.length"), "4:1");
  page.call("(box.appendChild(document.createElement('i')))");
  EXPECT_EQ(page.call("kids.length + ':' + tags.length + ':' + (kids[4] === box.lastChild)"), "5:2:true");
  // Indexed items are read-only; other names are ordinary expandos.
  page.call("(kids[0] = 'x', kids.extra = 1)");
  EXPECT_EQ(page.call("(kids[0] === box.firstChild) + ':' + kids.extra"), "true:1");
  EXPECT_EQ(page.call("(function () { 'use strict'; try { kids[1] = 1; } catch (e) { return e.name; } })()"),
            "TypeError");
  EXPECT_EQ(page.call("Object.keys(tags).join()"), "0,1");
}

TEST(CharacterDataMethods, OffsetsAreCheckedAndCommentsKeepTheirData) {
  LiveDomPage page(kPage, WithShim::Yes);
  page.call("(globalThis.c = document.getElementById('para').lastChild)");
  EXPECT_EQ(page.call("c.nodeType + ':' + c.data + ':' + c.length"), "8:note:4");
  page.call("(c.replaceData(1, 99, 'ew'))");
  EXPECT_EQ(page.call("c.data"), "new");
  EXPECT_EQ(page.call("(function () { try { c.substringData(4, 1); } catch (e) { return e.name; } })()"),
            "IndexSizeError");
  EXPECT_EQ(page.call("new Comment('made').data + ':' + new Text(42).data"), "made:42");
}

}  // namespace
}  // namespace morva::js
