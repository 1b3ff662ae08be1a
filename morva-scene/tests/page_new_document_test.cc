// What a newly loaded document gets before and after its first scripts: the image sources it shows, each (kind,
// URL) once, sized before the first layout; the autofocus control focused; and the end of a drag from outside
// the window, with its drag's release scheduled once.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "morva-base/testing/temp_dir.h"
#include "morva-scene/page/input/autofocus.h"
#include "morva-scene/page/input/page_input.h"
#include "morva-scene/paint/image_natural_size.h"
#include "morva-scene/window/runner/native_drag.h"
#include "morva-web/dom/build.h"

namespace morva::scene {
namespace {

web::BuiltDocument build(std::string_view html) { return web::build_view_document(html, web::FetchedTexts{}); }

// Width and height differ, so a test that reads one of each would notice if they were swapped.
const char kSvg[] = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'></svg>";

// Five elements give three entries. The key is the kind together with the URL, so a.svg appears
// once as an image and once as a poster, while the second image and the second poster of it add
// nothing. The first sighting fixes the position.
TEST(ImageSourcesTest, EachKindAndUrlIsCollectedOnceInDocumentOrder) {
  web::BuiltDocument built = build(
      "<img src='a.svg'><video poster='a.svg'></video><img src='a.svg'><img src='b.svg'><video poster='a.svg'>"
      "</video>");
  EXPECT_EQ(collect_image_sources(built.document),
            (std::vector<ImageSourceEntry>{{ImageSourceKind::Image, "a.svg"},
                                           {ImageSourceKind::Poster, "a.svg"},
                                           {ImageSourceKind::Image, "b.svg"}}));
}

TEST(ImageSourcesTest, AKnownSizeReachesEveryElementShowingTheSourceOnce) {
  const base::testing::TempDir dir;
  const std::string file = dir.write("a.svg", kSvg).string();
  web::BuiltDocument built = build("<img id=one src='a.svg'><img id=two src='a.svg'><video poster='a.svg'></video>"
                                   "<img src='later.svg'>");
  int reads = 0;
  // Counts how often a source is looked up. It knows a.svg alone, so later.svg stands for an image
  // whose file cannot be found yet.
  const LocalImageResolver resolve = [&](std::string_view source) -> std::optional<std::string> {
    ++reads;
    return source == "a.svg" ? std::optional<std::string>(file) : std::nullopt;
  };
  EXPECT_TRUE(apply_local_image_sizes(built.document, resolve));
  EXPECT_EQ(reads, 3) << "the image and the poster of one URL are two entries; the unknown one is asked once";
  int images = 0;
  int posters = 0;
  for (const auto& [id, node] : built.document.nodes) {
    // Text and other nodes without element data are skipped before anything is read through the
    // pointer.
    if (!node.element_data) continue;
    if (node.tag == web::TagKind::Img && node.element_data->url == "a.svg") {
      EXPECT_EQ(node.element_data->intrinsic->width, 40.0f);
      ++images;
    } else if (node.tag == web::TagKind::Img) {
      EXPECT_FALSE(node.element_data->intrinsic) << "an image whose size is not known stays as it is";
    }
    if (node.tag == web::TagKind::Video && node.element_data->poster_intrinsic) {
      EXPECT_EQ(node.element_data->poster_intrinsic->height, 20.0f);
      ++posters;
    }
  }
  EXPECT_EQ(images, 2);
  EXPECT_EQ(posters, 1);
  // The result says whether any size changed, not whether all are known: later.svg is still
  // unresolved here, yet the second call returns false.
  EXPECT_FALSE(apply_local_image_sizes(built.document, resolve)) << "sizes known already ask for no relayout";
}

TEST(AutofocusTest, TheFirstInteractiveControlWithAutofocusIsFocused) {
  // Each control tests one rule: "off" has autofocus but is disabled, "plain" is enabled but lacks
  // the attribute, "first" meets both conditions, and the button also does but comes later in the
  // document.
  web::BuiltDocument built =
      build("<input id=off disabled autofocus><input id=plain><input id=first autofocus><button autofocus>b</button>");
  // The parsed document and its control states are moved into shared cells. From here on they must
  // be reached through `documents`, because `built` has been emptied.
  auto documents = SharedDocuments{base::SharedCell<web::ViewDocument>(std::move(built.document)),
                                   base::SharedCell<web::FormControlStates>(std::move(built.form_controls)),
                                   base::SharedCell<web::PaintTable>::make(), base::SharedCell<web::DirtySet>::make()};
  const auto id_of = [&](const std::string& name) { return documents.document.borrow()->id_index.at(name); };
  EXPECT_FALSE(is_autofocus_candidate(*documents.document.borrow(), *documents.form_controls.borrow(), id_of("off")));
  EXPECT_FALSE(
      is_autofocus_candidate(*documents.document.borrow(), *documents.form_controls.borrow(), id_of("plain")));
  PageInput page(documents);
  EXPECT_EQ(focus_autofocus_element(page), id_of("first"));
  // The returned id and the page's own focus state must agree, since other input code reads the
  // state and not the return value.
  EXPECT_EQ(page.focus.borrow()->focused, id_of("first"));

  // Neither element qualifies: the input is disabled, and a paragraph with the attribute is not an
  // interactive control. No target is reported as an empty optional, not as a node id of zero.
  web::BuiltDocument none = build("<input disabled autofocus><p autofocus>x</p>");
  EXPECT_EQ(autofocus_target(none.document, none.form_controls), std::nullopt);
}

TEST(NativeDragEndTest, LeavingClearsEveryListAndADropKeepsTheEnteredTargets) {
  // Positional initialisation, in the order items, item types, item names, entered targets, label.
  // Reordering the struct's fields would silently shift these values where the types match.
  const NativeDragState dragging{{"/tmp/a.txt"}, {"text/plain"}, {"a.txt"}, {"12", "14"}, "a.txt"};
  NativeDragState dropped = dragging;
  // The flag tells a drop (true) from leaving the window (false). Both clear the dragged items and
  // the label, but only a drop keeps the targets "12" and "14".
  end_native_drag(dropped, true);
  EXPECT_TRUE(dropped.items.empty() && dropped.item_types.empty() && dropped.item_names.empty());
  EXPECT_FALSE(dropped.label);
  EXPECT_EQ(dropped.entered, (std::vector<std::string>{"12", "14"}));
  NativeDragState left = dragging;
  end_native_drag(left, false);
  EXPECT_TRUE(left.items.empty() && left.entered.empty());

  // Scheduling a release needs no documents, so the page is built without any.
  PageInput page(std::nullopt);
  schedule_drag_release(page, "7");
  // A repeated id is ignored and the first position is kept: 7, 7, 8 leaves 7, 8.
  schedule_drag_release(page, "7");
  schedule_drag_release(page, "8");
  EXPECT_EQ(page.drags_to_release, (std::vector<std::string>{"7", "8"}));
}

}  // namespace
}  // namespace morva::scene
