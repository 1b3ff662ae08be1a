// Pointer capture, drag and drop and the clipboard as a page's script runtime sees them, driven through the page's
// input as the window drives it: capture errors and events and the retargeting of moves and the release; the drop
// effect negotiated from the keys and effectAllowed, the drop only when a dragover listener accepted it, dragend
// at the source and the DataTransfer released after; DataTransfer's data rules; external drags stepped by a fake
// window (protected mode until the drop, the cursor from the page's dropEffect, drops outside the page); the
// file-drop intake's caps; and the clipboard's read rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "morva-js/engine_runtime/script_engine.h"
#include "morva-scene/page/input/drag_drop.h"
#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/page/transfer/external_drag.h"
#include "morva-scene/page/transfer/file_drop_intake.h"
#include "morva-scene/page/transfer/page_clipboard.h"
#include "morva-scene/page/transfer/pointer_moves.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "zog-text/layout/text_layout.h"

namespace morva::scene {
namespace {

// A page whose input and script runtime share one set of documents, so that a node removed by
// script is gone for the pointer helpers too. The helpers take the target's node id from the test
// and do no hit testing.
struct DragPage {
  explicit DragPage(const std::string& html, bool inline_frame = false) {
    static const web::testing::FixedAdvanceTextMeasurer measurer;
    web::DocumentPipelineOutput built = web::process_top_level_document(html, {}, {800, 600}, measurer);
    // Counted before the document is moved from on the next line, since the moved-from object can
    // no longer be relied on for its size.
    const std::size_t live_nodes = built.document.nodes.size();
    documents = SharedDocuments{base::SharedCell<web::ViewDocument>(std::move(built.document)),
                                base::SharedCell<web::FormControlStates>(std::move(built.form_controls)),
                                base::SharedCell<web::PaintTable>(std::move(built.paint)),
                                base::SharedCell<web::DirtySet>(web::DirtySet(live_nodes))};
    // The runtime receives this same input below, so what a test queues here is what the runtime
    // delivers when it ticks.
    input = std::make_shared<PageInput>(documents);
    input->navigation.url = "https://app.test/index.html";
    PageRuntimeInputs inputs;
    inputs.viewport_width = 800;
    inputs.viewport_height = 600;
    inputs.page_url = "https://app.test/index.html";
    inputs.page_html = html;
    inputs.shared_documents = documents;
    inputs.page_input = input;
    inputs.inline_frame = inline_frame;
    base::Result<std::unique_ptr<WebPageRuntime>> made = construct_web_page_runtime(inputs);
    if (!made) ADD_FAILURE() << made.error().one_line();
    runtime = std::move(*made);
    // note logs the event type and the id of its target, as in drop@zone. The document is logged
    // by name, and a target without an id as a question mark.
    js("globalThis.log = []; globalThis.note = function (e) { log.push(e.type + '@' + (e.target && e.target.id || "
       "(e.target === document ? 'document' : '?'))); };");
  }

  // A script error comes back as text that begins with error:, so a comparison on the result fails
  // with the message in view.
  std::string js(std::string_view source) {
    base::Result<std::string> text = js::eval_to_string(runtime->engine, source);
    return text ? *text : "error: " + text.error().one_line();
  }
  // Turns an id from the markup into the node id as text, the form in which the input functions
  // take a target. An id the document does not hold throws.
  std::string id(const std::string& html_id) {
    return std::to_string(documents->document.borrow()->id_index.at(html_id));
  }
  void tick() { (void)runtime->tick(); }
  // Listens to `types` on the document (capture phase), noting each event's type and target.
  void listen(std::initializer_list<std::string_view> types) {
    // Capturing on the document puts an entry in the log before the target's own listeners add
    // theirs, and also catches events that do not bubble.
    for (std::string_view type : types) js("document.addEventListener('" + std::string(type) + "', note, true);");
  }
  std::string log() { return js("log.join(' ')"); }
  void clear_log() { js("log.length = 0;"); }

  PointerPoint at(float x, float y) { return PointerPoint{x, y, x, y, 0, 0}; }
  // Like move and up, it queues the input and then ticks, so the page's listeners have run by the
  // time the helper returns.
  void down(const std::string& target, float x, float y, js::Modifiers keys = {}) {
    (void)input->queue_pointer_down(target, at(x, y), 0, keys);
    tick();
  }
  void move(const std::string& target, float x, float y, js::Modifiers keys = {}) {
    dispatch_pointer_move(*input, target, x, y, 0, 0, keys);
    tick();
  }
  void up(const std::string& target, float x, float y, js::Modifiers keys = {}) {
    input->queue_pointer_up(target, at(x, y), 0, keys);
    tick();
  }

  // Members are destroyed in reverse order, so the runtime goes first, while the input and the
  // documents it was given are still there.
  std::optional<SharedDocuments> documents;
  std::shared_ptr<PageInput> input;
  std::unique_ptr<WebPageRuntime> runtime;
};

// ---- Pointer capture ----

TEST(PagePointerCapture, ErrorsAndTheNoButtonCase) {
  DragPage page("<body><div id=a>a</div></body>");
  page.js("globalThis.a = document.getElementById('a');");
  // No pointer event has reached the page yet, so no pointer is active and the id 7 is refused
  // with an error.
  EXPECT_EQ(page.js("try { a.setPointerCapture(7); 'none' } catch (e) { e.name + ': ' + e.message }"),
            "NotFoundError: Pointer is not active");
  // With no button down, capturing is not an error but has no effect: the call returns and the
  // element does not hold the pointer.
  page.move(page.id("a"), 5, 5);  // the mouse is known now, no button down
  EXPECT_EQ(page.js("a.setPointerCapture(1); String(a.hasPointerCapture(1))"), "false");
  // The mouse is active by now, so the error comes from the element, which was never put in the
  // document.
  EXPECT_EQ(page.js("var d = document.createElement('div'); try { d.setPointerCapture(1); 'none' } catch (e) { "
                    "e.name + ': ' + e.message }"),
            "InvalidStateError: Element is disconnected");
}

TEST(PagePointerCapture, MovesAndTheReleaseGoToTheCapturingElementWithItsEvents) {
  DragPage page("<body><div id=a style='height:50px'>a</div><div id=b style='height:50px'>b</div></body>");
  page.listen({"pointermove", "gotpointercapture", "lostpointercapture", "pointerup", "mousemove"});
  // Node a captures from within its pointerdown listener. The second listener logs the coordinates
  // that the lostpointercapture event carries.
  page.js("document.getElementById('a').addEventListener('pointerdown', function (e) { "
          "e.target.setPointerCapture(e.pointerId); });"
          "document.addEventListener('lostpointercapture', function (e) { log.push('at=' + e.clientX + ',' + "
          "e.clientY); });");
  page.down(page.id("a"), 5, 5);
  page.clear_log();
  // gotpointercapture was not sent during the press. It comes with the next pointer event and
  // ahead of it, which is why it is still in the log after clearing.
  page.move(page.id("b"), 5, 70);  // over b, captured by a
  EXPECT_EQ(page.log(), "gotpointercapture@a pointermove@a mousemove@a");
  page.clear_log();
  // The release is over b but goes to a, and capture ends after it, with the position of the
  // release.
  page.up(page.id("b"), 6, 71);
  EXPECT_EQ(page.log(), "pointerup@a lostpointercapture@a at=6,71");
  page.clear_log();
  page.move(page.id("b"), 7, 72);  // released: moves keep their hit target again
  EXPECT_EQ(page.log(), "pointermove@b mousemove@b");
}

// An element that has left the document cannot be told that it lost the pointer, so the document
// is told instead, before the next move goes to its own hit target.
TEST(PagePointerCapture, RemovingTheCapturingElementSendsLostCaptureToTheDocumentFirst) {
  DragPage page("<body><div id=a>a</div><div id=b>b</div></body>");
  page.listen({"gotpointercapture", "lostpointercapture", "pointermove"});
  page.js("document.getElementById('a').addEventListener('pointerdown', function (e) { "
          "e.target.setPointerCapture(1); });");
  page.down(page.id("a"), 5, 5);
  // Lets the pending capture take effect and deliver gotpointercapture, so that the removal below
  // hits a capture already in force.
  page.move(page.id("a"), 6, 6);
  page.js("document.getElementById('a').remove();");
  page.clear_log();
  page.move(page.id("b"), 7, 30);
  EXPECT_EQ(page.log(), "lostpointercapture@document pointermove@b");
}

// ---- Drop effects ----

TEST(PageDragEffects, KeysAndEffectAllowedGiveTheDecision) {
  // A case without an allowed value stands for a drag that has no transfer, which gives no
  // operation whatever the keys.
  struct Case {
    std::optional<std::string> allowed;
    js::Modifiers keys;
    DragOperation expected;
  };
  // With no keys, copy is preferred to move: copyMove gives copy, linkMove gives move. Shift asks
  // for move, and shift with ctrl for link. When the keys ask for something the allowed value
  // lacks, the result is None and not another permitted operation, as in the case of link with
  // alt. Blanks and capitals in the allowed value do not matter.
  const Case cases[] = {
      {"copyMove", {}, DragOperation::Copy},
      {"copyMove", {.shift = true}, DragOperation::Move},
      {"copyMove", {.ctrl = true, .alt = true}, DragOperation::None},
      {" ALL ", {.shift = true, .ctrl = true}, DragOperation::Link},
      {"uninitialized", {.alt = true, .meta = true}, DragOperation::Link},
      {"none", {}, DragOperation::None},
      {"linkMove", {}, DragOperation::Move},
      {"link", {.alt = true}, DragOperation::None},
      {std::nullopt, {}, DragOperation::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(negotiate_drag_operation(c.allowed, c.keys), c.expected) << c.allowed.value_or("(no transfer)");
  }
  for (DragOperation op : {DragOperation::Copy, DragOperation::Link, DragOperation::Move}) {
    EXPECT_TRUE(effect_allowed_admits(" ALL ", op));
    EXPECT_FALSE(effect_allowed_admits("none", op));
  }
}

// The blocks are 40px high, so a pointer that goes from y 5 to y 60 has moved further than the
// source is tall.
constexpr std::string_view kDragPage =
    "<body><div id=src draggable=true style='height:40px'>drag me</div>"
    "<div id=zone style='height:40px'>zone</div><div id=other style='height:40px'>other</div></body>";

// Presses on the source and moves the pointer onto `over` far enough to start the drag.
void drag_onto(DragPage& page, const std::string& over, js::Modifiers keys = {}) {
  // The press alone starts nothing. The single move then brings dragstart, dragenter and dragover
  // in one tick, so the first log of a test can already hold them.
  page.down(page.id("src"), 5, 5);
  page.move(over, 5, 60, keys);
}

TEST(PageDragDrop, AnAcceptedDropGetsDropThenDragendAndTheTransferIsReleasedAfter) {
  // The braces matter: with parentheses this line would declare a function that takes a parameter
  // named kDragPage.
  DragPage page{std::string(kDragPage)};
  page.listen({"dragenter", "dragleave", "drop", "dragend"});
  // The source allows copyMove and stores its data under the short name text; the drop reads it
  // back as text/plain, which is the same entry.
  page.js("var src = document.getElementById('src'), zone = document.getElementById('zone');"
          "src.addEventListener('dragstart', function (e) { e.dataTransfer.effectAllowed = 'copyMove'; "
          "e.dataTransfer.setData('text', 'hello'); });"
          "zone.addEventListener('dragover', function (e) { log.push('over:' + e.dataTransfer.dropEffect); "
          "e.preventDefault(); });"
          "zone.addEventListener('drop', function (e) { log.push('data:' + e.dataTransfer.getData('text/plain')); });");
  // Shift turns the default copy into a move, and copyMove permits it, so the dragover listener
  // sees move as the drop effect.
  drag_onto(page, page.id("zone"), {.shift = true});
  EXPECT_EQ(page.log(), "dragenter@zone over:move");
  ASSERT_TRUE(page.input->drag.session);
  EXPECT_TRUE(page.input->drag.session->drop_accepted);
  // Copied now because the release ends the session, while the id is still needed to look for the
  // transfer afterwards.
  const std::string drag_id = page.input->drag.session->drag_id;
  page.clear_log();
  page.up(page.id("zone"), 5, 60);
  // The data could still be read in the drop listener, and dragend goes to the source and not to
  // the zone. The transfer is released after both.
  EXPECT_EQ(page.log(), "drop@zone data:hello dragend@src");
  EXPECT_FALSE(page.input->drag.session);
  // The page's script keeps transfers by drag id. The double negation turns a missing entry into
  // false.
  EXPECT_EQ(page.js("String(!!__morva_dom.__dragDataTransfers['" + drag_id + "'])"), "false");
}

TEST(PageDragDrop, AReleaseOverATargetThatDidNotAcceptGetsDragleaveAndNoDrop) {
  DragPage page{std::string(kDragPage)};
  page.listen({"dragleave", "drop", "dragend"});
  // The difference from the accepted drop is the missing preventDefault: choosing a drop effect
  // does not count as accepting.
  page.js("document.getElementById('zone').addEventListener('dragover', function (e) { "
          "e.dataTransfer.dropEffect = 'copy'; });");  // sets an effect but does not accept
  drag_onto(page, page.id("zone"));
  EXPECT_FALSE(page.input->drag.session->drop_accepted);
  page.clear_log();
  page.up(page.id("zone"), 5, 60);
  // The zone gets dragleave in place of drop, and the source still gets its dragend.
  EXPECT_EQ(page.log(), "dragleave@zone dragend@src");
}

// The move queues the later drag records along with dragstart, before any listener has run.
// Canceling dragstart therefore has to take those records out again, and the source gets no
// dragend either.
TEST(PageDragDrop, ACanceledDragstartEndsTheDragAndDropsItsLaterRecords) {
  DragPage page{std::string(kDragPage)};
  page.listen({"drag", "dragenter", "dragover", "dragend"});
  page.js("document.getElementById('src').addEventListener('dragstart', function (e) { e.preventDefault(); });");
  drag_onto(page, page.id("zone"));
  EXPECT_EQ(page.log(), "");
  EXPECT_FALSE(page.input->drag.session);
}

// ---- DataTransfer ----

TEST(PageDataTransfer, TypesItemsAndTheirErrors) {
  DragPage page("<body></body>");
  // One transfer serves the whole test, and later expectations count on what earlier ones stored,
  // so their order matters.
  page.js("globalThis.t = new DataTransfer();");
  EXPECT_EQ(page.js("t.setData('text', 'a'); t.types.join() + '|' + t.getData('text/plain')"), "text/plain|a");
  EXPECT_EQ(page.js("try { t.items.add('x'); 'none' } catch (e) { e.constructor.name + ': ' + e.message }"),
            "TypeError: DataTransferItemList.add requires a type for string data");
  // Types are compared without regard to case, so this clashes with the text/plain entry set
  // above.
  EXPECT_EQ(page.js("try { t.items.add('b', 'TEXT/PLAIN'); 'none' } catch (e) { e.name }"), "NotSupportedError");
  EXPECT_EQ(page.js("try { t.items.remove(4); 'none' } catch (e) { e.name }"), "IndexSizeError");
  // Under the name url the first line that is not a comment is returned, while text/uri-list gives
  // back the whole text of three lines.
  EXPECT_EQ(page.js("t.setData('URL', '# c\\nhttps://a.test/\\nhttps://b.test/'); t.getData('url') + '|' + "
                    "t.getData('text/uri-list').split('\\n').length"),
            "https://a.test/|3");
  // An unknown effect is ignored and the earlier copy stays.
  EXPECT_EQ(page.js("t.dropEffect = 'copy'; t.dropEffect = 'bogus'; t.dropEffect"), "copy");
  // The file is the third item, after text/plain and text/uri-list, hence index 2. It appears as
  // Files at the end of the types.
  EXPECT_EQ(page.js("t.items.add(new File(['xy'], 'f.txt')); t.types[t.types.length - 1] + '|' + t.files.length + "
                    "'|' + t.items.length + '|' + t.items[2].kind"),
            "Files|1|3|file");
  // Strict mode is what turns a refused write into an exception; otherwise the assignment would be
  // dropped without a word and the script would report it as written.
  EXPECT_EQ(page.js("'use strict'; try { t.files[0] = null; 'written' } catch (e) { 'refused' }"), "refused");
  EXPECT_EQ(page.js("String(__morva_dom.getDragDataTransfer('') === __morva_dom.getDragDataTransfer('default'))"),
            "true");
  EXPECT_EQ(page.js("try { t.setDragImage({}, 1, 2); 'none' } catch (e) { e.message }"),
            "DataTransfer.setDragImage requires an Element");
}

// Even though the data is there already, the callback waits until the running script has ended, so
// sync is logged first. The pump step then delivers the string.
TEST(PageDataTransfer, GetAsStringAnswersAfterTheCurrentTask) {
  DragPage page("<body></body>");
  page.js("globalThis.got = []; var t = new DataTransfer(); t.setData('text/plain', 'q');"
          "t.items[0].getAsString(function (s) { got.push(s); }); got.push('sync');");
  (void)js::pump_step_with_frame(page.runtime->engine);
  EXPECT_EQ(page.js("got.join()"), "sync,q");
}

// ---- External drags ----

ExternalDragPoint point_over(const std::optional<std::string>& target, float x = 10, float y = 10) {
  // A missing target stands for a point outside the page. No keys are held in these drags.
  return ExternalDragPoint{target, x, y, {}};
}

// The cursor returned by external_drag_over depends on what the page's listeners did, so queued
// events have to run inside the call. The flush callback does that by ticking the page, and it
// keeps the reasons it was given.
struct ExternalPage : DragPage {
  ExternalPage() : DragPage("<body><div id=a style='height:40px'>a</div><div id=b style='height:40px'>b</div></body>") {
    listen({"dragenter", "dragleave", "dragover", "drop"});
    // Captures this, so a page has to stay where it was made for as long as its flush is in use.
    flush = [this](std::string_view reason) {
      reasons.emplace_back(reason);
      tick();
    };
  }
  std::vector<std::string> reasons;
  ExternalDragFlush flush;
};

ExternalDragFile file_named(std::string name, std::string bytes) {
  ExternalDragFile file;
  file.name = std::move(name);
  file.bytes.assign(bytes.begin(), bytes.end());
  return file;
}

TEST(ExternalDrag, TargetChangesAndProtectedDataUntilTheDrop) {
  ExternalPage page;
  page.js("var b = document.getElementById('b');"
          "b.addEventListener('dragover', function (e) { e.preventDefault(); log.push('seen:' + e.dataTransfer.types.join() "
          "+ ':' + JSON.stringify(e.dataTransfer.getData('text/plain')) + ':' + e.dataTransfer.files.length); });"
          "b.addEventListener('drop', function (e) { var f = e.dataTransfer.files; log.push('got:' + "
          "e.dataTransfer.getData('text/plain') + ':' + f.length + ':' + f[0].name + ',' + f[1].name + ',' + f[2].name "
          "+ ':' + f[0].size); });");
  // While hovering the window knows the names of the files but passes no contents; those come with
  // the drop below.
  ExternalDragPayload hover;
  hover.items = {{"text/plain", "note"}};
  hover.file_names = {"a.txt", "b.txt", "c.txt"};
  // Node a has no listener that accepts, so the cursor stays the default one, where b below gives
  // the copy cursor.
  EXPECT_EQ(external_drag_over(*page.input, point_over(page.id("a")), hover, page.flush), CursorIcon::Default);
  page.clear_log();
  EXPECT_EQ(external_drag_over(*page.input, point_over(page.id("b"), 10, 50), hover, page.flush), CursorIcon::Copy);
  // During dragover the page may learn which types are carried, Files included, but not the data:
  // the text reads as an empty string and the file list has no entries.
  EXPECT_EQ(page.log(), "dragleave@a dragenter@b dragover@b seen:text/plain,Files:\"\":0");
  page.clear_log();
  ExternalDragPayload dropped = hover;
  dropped.files = {file_named("a.txt", "AAAA"), file_named("b.txt", "B"), file_named("c.txt", "C")};
  EXPECT_TRUE(external_drag_drop(*page.input, point_over(page.id("b"), 10, 50), dropped, page.flush));
  // The drop sends one more dragover first, still with the data withheld, and opens the data for
  // the drop event alone. The 4 at the end is the size of AAAA.
  EXPECT_EQ(page.log(), "dragover@b seen:text/plain,Files:\"\":0 drop@b got:note:3:a.txt,b.txt,c.txt:4");
  EXPECT_EQ(page.reasons.back(), "external-file-drop");
  EXPECT_FALSE(page.input->drag.session);
  EXPECT_EQ(page.js("Object.keys(__morva_dom.__dragDataTransfers).length"), "0");
}

TEST(ExternalDrag, PlainTextIsDerivedFromAUriListOrHtml) {
  struct Case {
    ExternalDragItem item;
    std::string text;
  };
  // For a URI list the comment and the blank line are skipped and the first address is taken. For
  // HTML the tags go, the entity is decoded, and the script's content is left out.
  const Case cases[] = {
      {{"text/uri-list", "# comment\n\nhttps://a.test/x\nhttps://b.test/"}, "https://a.test/x"},
      {{"text/html", "<p>Tom &amp; <b>Jerry</b></p><script>x()</script>"}, "Tom & Jerry"},
  };
  for (const Case& c : cases) {
    ExternalPage page;
    page.js("document.getElementById('a').addEventListener('dragover', function (e) { e.preventDefault(); });"
            "document.getElementById('a').addEventListener('drop', function (e) { log.push('text=' + "
            "e.dataTransfer.getData('text/plain') + '|' + e.dataTransfer.types.join()); });");
    ExternalDragPayload payload;
    payload.items = {c.item};
    (void)external_drag_over(*page.input, point_over(page.id("a")), payload, page.flush);
    page.clear_log();
    EXPECT_TRUE(external_drag_drop(*page.input, point_over(page.id("a")), payload, page.flush));
    // The derived text/plain is added behind the type that was dropped, so the page sees both.
    EXPECT_EQ(page.log(), "dragover@a drop@a text=" + c.text + "|" + c.item.mime_type + ",text/plain");
  }
}

TEST(ExternalDrag, DropsOutsideThePageOrWithoutAcceptanceDeliverNoDrop) {
  ExternalPage page;
  ExternalDragPayload payload;
  payload.items = {{"text/plain", "x"}};
  EXPECT_EQ(external_drag_over(*page.input, point_over(page.id("a")), payload, page.flush), CursorIcon::Default);
  // Leaving the page gives the NoDrop cursor, unlike hovering over a target that does not accept,
  // which keeps the default.
  EXPECT_EQ(external_drag_over(*page.input, point_over(std::nullopt), payload, page.flush), CursorIcon::NoDrop);
  page.clear_log();
  // The dragleave for a went out when the pointer left the page, so a drop outside has no one left
  // to tell and the log stays empty.
  EXPECT_FALSE(external_drag_drop(*page.input, point_over(std::nullopt), payload, page.flush));
  EXPECT_EQ(page.log(), "");
  EXPECT_FALSE(page.input->drag.session);

  (void)external_drag_over(*page.input, point_over(page.id("a")), payload, page.flush);
  page.clear_log();
  // The target is asked once more with a dragover before the drop is given up. As it still does
  // not accept, it gets a dragleave.
  EXPECT_FALSE(external_drag_drop(*page.input, point_over(page.id("a")), payload, page.flush));
  EXPECT_EQ(page.log(), "dragover@a dragleave@a");

  (void)external_drag_over(*page.input, point_over(page.id("b")), payload, page.flush);
  page.clear_log();
  // A drag that is called off while over b ends with a dragleave there, flushed under a reason of
  // its own.
  external_drag_cancel(*page.input, page.flush);
  EXPECT_EQ(page.log(), "dragleave@b");
  EXPECT_EQ(page.reasons.back(), "external-file-cancel");
}

TEST(ExternalDrag, ThePagesDropEffectChoosesTheCursor) {
  ExternalPage page;
  page.js("document.getElementById('a').addEventListener('dragover', function (e) { e.preventDefault(); "
          "e.dataTransfer.dropEffect = 'link'; });");
  ExternalDragPayload payload;
  payload.items = {{"text/plain", "x"}};
  // The link chosen by the page lies within copyLink, so it is honored and shown as the alias
  // cursor.
  payload.effect_allowed = "copyLink";
  EXPECT_EQ(external_drag_over(*page.input, point_over(page.id("a")), payload, page.flush), CursorIcon::Alias);
  // b declares nothing: the default cursor.
  EXPECT_EQ(external_drag_over(*page.input, point_over(page.id("b"), 10, 50), payload, page.flush), CursorIcon::Default);
}

// ---- File drop intake ----

TEST(FileDropIntake, ThreeHoveredFilesDropOnceInHoverOrderWithinTheCaps) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "morva-file-drop-intake";
  std::filesystem::create_directories(dir);
  const auto write = [&](const char* name, std::size_t size) {
    std::ofstream(dir / name, std::ios::binary) << std::string(size, 'x');
    return dir / name;
  };
  // The sizes of 3, 20 and 5 bytes are picked for the limits used further down, where b alone is
  // too large.
  const std::filesystem::path a = write("a", 3), b = write("b", 20), c = write("c", 5);
  FileDropIntake intake;
  EXPECT_TRUE(intake.hovered(a));
  EXPECT_TRUE(intake.hovered(b));
  EXPECT_TRUE(intake.hovered(c));
  testing::internal::CaptureStderr();
  // A path that cannot be read still returns true, but a line is logged and its name stays out of
  // the payload.
  EXPECT_TRUE(intake.hovered(dir / "missing"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("[web-dnd] Failed to read hovered file: "), std::string::npos);
  EXPECT_EQ(intake.hover_payload().file_names, (std::vector<std::string>{"a", "b", "c"}));
  // The files of one drop are reported one at a time. The first report, here for b, hands over the
  // complete list in hover order, and the reports for the others return nothing, so the page gets
  // a single drop.
  const auto drop = intake.dropped(b);
  ASSERT_TRUE(drop);
  EXPECT_EQ(*drop, (std::vector<std::filesystem::path>{a, b, c}));
  EXPECT_FALSE(intake.dropped(a));
  EXPECT_FALSE(intake.dropped(c));

  testing::internal::CaptureStderr();
  // The files a and c add up to 3 + 5 = 8 bytes and both limits hold that, while the 20 bytes of b
  // exceed either. A file that is left out uses up no room and does not end the reading.
  const std::vector<ExternalDragFile> read = read_drop_files({a, b, c}, 10, 8);
  const std::string warnings = testing::internal::GetCapturedStderr();
  ASSERT_EQ(read.size(), 2u);  // b passes the file cap, then c still fits in the drop's
  EXPECT_EQ(read[0].name, "a");
  EXPECT_EQ(read[1].name, "c");
  EXPECT_GT(read[0].last_modified, 0u);
  EXPECT_NE(warnings.find("left out"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(FileDropIntake, AFilesBytesCountAgainstTheCapWhateverItsSizeSaid) {
  // Generated files report a size of 0: what is read of them counts, and no more than the cap is read.
  const std::filesystem::path comm = "/proc/self/comm";
  // The content is the name of the running process, so its length depends on the test program. It
  // is read once here, and the limits below are worked out from what came back.
  const std::optional<ExternalDragFile> small = read_dropped_file(comm, 64);
  ASSERT_TRUE(small);
  EXPECT_FALSE(small->bytes.empty());
  EXPECT_EQ(small->name, "comm");
  // Exactly at the cap is kept; one byte less is left out as too large, not as unreadable.
  EXPECT_TRUE(read_dropped_file(comm, small->bytes.size()));
  testing::internal::CaptureStderr();
  // The message must say that the file is too large and name the limit, since a plain read error
  // would send whoever reads the log the wrong way.
  EXPECT_FALSE(read_dropped_file(comm, small->bytes.size() - 1));
  EXPECT_FALSE(read_dropped_file("/proc/self/maps", 16));
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_NE(warnings.find("/proc/self/comm is larger than " + std::to_string(small->bytes.size() - 1) + " bytes"),
            std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find("/proc/self/maps is larger than 16 bytes"), std::string::npos) << warnings;
}

// ---- Clipboard ----

class FakeClipboard final : public zog::text::Clipboard {
 public:
  base::Result<std::string> read_text() override { return text; }
  base::Result<void> write_text(std::string_view value) override {
    text = value;
    return {};
  }
  // The starting text differs from anything the page writes, so finding it in the page's result
  // shows that the read went through this object.
  std::string text = "from the system";
};

TEST(PageClipboard, ReadsNeedTheTopPageAFocusedWindowAndARecentGesture) {
  PageInput input(std::nullopt);
  // A fixed instant instead of the real clock, so the age of the gesture is exact and the test
  // does not depend on how fast it runs.
  std::chrono::steady_clock::time_point now{std::chrono::seconds(100)};
  // No gesture has been recorded yet, and that alone is enough to refuse.
  EXPECT_FALSE(clipboard_read_allowed(input, true, now));
  input.last_user_input_dispatch = now - std::chrono::seconds(4);
  EXPECT_TRUE(clipboard_read_allowed(input, true, now));
  EXPECT_FALSE(clipboard_read_allowed(input, false, now));
  input.window_focused = false;
  EXPECT_FALSE(clipboard_read_allowed(input, true, now));
  // Set back to true so that the last refusal is due to age alone: the gesture is 4 + 2 = 6
  // seconds old by then, while 4 seconds was still accepted.
  input.window_focused = true;
  EXPECT_FALSE(clipboard_read_allowed(input, true, now + std::chrono::seconds(2)));
}

TEST(PageClipboard, NavigatorClipboardOverTheNatives) {
  DragPage page("<body><button id=b>b</button></body>");
  FakeClipboard clipboard;
  bool allowed = false;
  // The rule is passed as a callback that captures the flag by reference, so changing the flag
  // later affects the next read without installing the natives again.
  ASSERT_TRUE(install_clipboard_natives(page.runtime->engine.realm(), clipboard, [&] { return allowed; }));
  page.js("globalThis.out = []; function read() { navigator.clipboard.readText().then(function (t) { "
          "out.push('text:' + t); }, function (e) { out.push(e.name); }); }");
  // This read is refused although the flag is true by the time its promise is settled below, so
  // the rule is consulted when the call is made.
  page.js("read();");
  allowed = true;
  page.js("read(); navigator.clipboard.writeText('put');");
  (void)js::pump_step_with_frame(page.runtime->engine);
  // The permitted read was called before writeText, so it gives the old text, and the new one is
  // seen in the clipboard itself.
  EXPECT_EQ(page.js("out.join()"), "NotAllowedError,text:from the system");
  EXPECT_EQ(clipboard.text, "put");
}

TEST(PageClipboard, AClickListenerMayReadATimerAndAnInlineFrameMayNot) {
  for (const bool inline_frame : {false, true}) {
    DragPage page("<body><button id=b>b</button></body>", inline_frame);
    page.js("globalThis.out = []; function read(tag) { navigator.clipboard.readText().then(function () { "
            "out.push(tag + ':ok'); }, function (e) { out.push(tag + ':' + e.name); }); }"
            "document.getElementById('b').addEventListener('click', function () { read('click'); });");
    // Called outside a dispatch and with no gesture before it, so it is refused in the top page as
    // well as in the frame.
    page.js("read('timer');");
    // Delivered by the tick as a click, which counts as user input, so the listener's read falls
    // within a recent gesture.
    page.input->events.push(js::new_mouse_event("click", page.id("b"), 1, 1, std::nullopt, 0, {}));
    page.tick();
    (void)js::pump_step_with_frame(page.runtime->engine);
    const std::string out = page.js("out.join()");
    EXPECT_NE(out.find("timer:NotAllowedError"), std::string::npos) << out;
    // In the frame the same gesture does not help. For the top page the check is merely that the
    // read was not refused, because no fake clipboard is installed here and the result of a
    // permitted read depends on the machine.
    if (inline_frame) EXPECT_NE(out.find("click:NotAllowedError"), std::string::npos) << out;
    else EXPECT_EQ(out.find("click:NotAllowedError"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace morva::scene
