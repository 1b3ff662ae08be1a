// Partial views: the payload's checks in order, paths kept inside the package (links resolved), the data document
// found beside the view or left out, and mounts that replace what an earlier mount into the slot added.
#include "morva-scene/views/partials/partial_views.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "morva-base/testing/temp_dir.h"

namespace morva::scene {
namespace {

namespace fs = std::filesystem;
using base::testing::TempDir;

constexpr const char* kCard = R"({"view_id": "card", "root": "card", "nodes": [
    {"id": "card", "type": "box", "children": ["label"]}, {"id": "label", "type": "text"}]})";
constexpr const char* kCardData = R"({"document_id": "card", "nodes": [{"node_id": "card_node", "kind": "text", "text": "Card"}]})";

// A slip in a test's own payload text throws from the parser here, so it can't pass for a failure
// of the mount code.
ir::JsonValue payload(const std::string& text) { return ir::JsonValue(nlohmann::json::parse(text)); }

struct Outcome {
  std::string message;
  std::string causes;
};

// A read that succeeds has no error to ask, so it returns `<read>`. That equals no expected
// message, and a case that wrongly succeeds shows up as a plain mismatch.
Outcome failure(const base::Result<ir::SlotFill>& read) {
  if (read) return {"<read>", ""};
  std::string causes;
  for (const std::string& cause : read.error().causes()) causes += cause + "|";
  return {read.error().message(), causes};
}

TEST(PartialViews, ReadsTheViewAndTheDataBesideItOrWithoutIt) {
  TempDir dir;
  dir.write("views/partials/card.plov", kCard);
  dir.write("data/partials/card.json", kCardData);
  dir.write("views/partials/alone.plov", kCard);
  // Outer spaces and one or two leading slashes all lead to the same file under the package root,
  // rather than to an absolute path.
  for (const char* url : {"views/partials/card.plov", " /views/partials/card.plov ", "//views/partials/card.plov"}) {
    base::Result<ir::SlotFill> fill = read_partial_mount(
        payload(R"({"slot_id": "s", "partial_url": ")" + std::string(url) + R"("})"), dir.path());
    ASSERT_TRUE(fill) << url << ": " << fill.error().one_line();
    EXPECT_EQ(fill->slot, "s");
    EXPECT_EQ(fill->view.view_id, "card");
    // No `data_url` is given, so the data is found from the view's own path:
    // `views/partials/card.plov` leads to `data/partials/card.json`.
    ASSERT_TRUE(fill->data) << url;
    EXPECT_EQ(fill->data->document_id, "card");
  }
  // Nothing was written at `data/partials/alone.json`, and the mount still reads, with its data
  // left empty.
  base::Result<ir::SlotFill> alone =
      read_partial_mount(payload(R"({"slot_id": "s", "partial_url": "views/partials/alone.plov"})"), dir.path());
  ASSERT_TRUE(alone) << alone.error().one_line();
  EXPECT_FALSE(alone->data);
  // Naming a data file that does not exist is no error either; the view comes back without data.
  base::Result<ir::SlotFill> named = read_partial_mount(
      payload(R"({"slot_id": "s", "partial_url": "views/partials/alone.plov", "data_url": "nowhere.json"})"),
      dir.path());
  ASSERT_TRUE(named);
  EXPECT_FALSE(named->data);
}

TEST(PartialViews, FailuresCarryTheirOuterMessageInOrder) {
  TempDir dir;
  TempDir outside;
  dir.write("views/partials/card.plov", kCard);
  dir.write("views/partials/broken.plov", std::string(kCard) + " x");
  dir.write("views/partials/bad_data.plov", kCard);
  // Data that is present but unreadable fails the whole mount, unlike data that is absent.
  dir.write("data/partials/bad_data.json", "{");
  // Both outside files hold a valid view, so content can't be the reason their cases fail.
  outside.write("secret.plov", kCard);
  outside.write("x.plov", kCard);
  // The link itself sits inside the package and only its target is outside, so comparing path text
  // would let it through; the path has to be resolved first.
  fs::create_symlink(outside.path() / "secret.plov", dir.path() / "views/partials/link.plov");
  const fs::path root = dir.path();
  // The trailing slash stays in the string, so the cases can append a bare file name.
  const std::string views = (root / "views/partials/").string();
  struct Case {
    std::string payload;
    // Empty stands for having no active package, which must fail even when the payload is
    // complete.
    std::optional<fs::path> root;
    std::string message;
  };
  // A value of the wrong type, such as the number 5 or null, counts as missing. The
  // `views/../views` case is refused although it would resolve to an existing card inside the
  // root. Messages quote the root joined with the requested path, with `..` and links left as they
  // were asked for.
  const Case cases[] = {
      {R"({"slot_id": 5, "partial_url": "views/partials/card.plov"})", root, "partial:mount payload missing slot_id"},
      {R"({"partial_url": "views/partials/card.plov"})", root, "partial:mount payload missing slot_id"},
      {R"({"slot_id": "s", "partial_url": null})", root, "partial:mount payload missing partial_url"},
      {R"({"slot_id": "s", "partial_url": "views/partials/card.plov"})", std::nullopt,
       "partial:mount requested without an active IR package root"},
      {R"({"slot_id": "s", "partial_url": "views/partials/none.plov"})", root,
       "failed to read cached partial view '" + views + "none.plov'"},
      {R"({"slot_id": "s", "partial_url": "views/partials/link.plov"})", root,
       "failed to read cached partial view '" + views + "link.plov'"},
      {R"({"slot_id": "s", "partial_url": "../)" + outside.path().filename().string() + R"(/x.plov"})", root,
       "failed to read cached partial view '" + (root / ".." / outside.path().filename() / "x.plov").string() + "'"},
      {R"({"slot_id": "s", "partial_url": "views/../views/partials/card.plov"})", root,
       "failed to read cached partial view '" + (root / "views/../views/partials/card.plov").string() + "'"},
      {R"({"slot_id": "s", "partial_url": "views/partials/broken.plov"})", root,
       "failed to parse cached partial view '" + views + "broken.plov'"},
      {R"({"slot_id": "s", "partial_url": "views/partials/bad_data.plov"})", root,
       "failed to parse cached partial data '" + (root / "data/partials/bad_data.json").string() + "'"},
  };
  for (const Case& c : cases) {
    const Outcome got = failure(read_partial_mount(payload(c.payload), c.root));
    EXPECT_EQ(got.message, c.message) << c.payload;
    // Only parse failures have their causes compared. In `broken.plov` the stray `x` follows the
    // second line of the card.
    if (c.message.starts_with("failed to parse")) {
      // The reader's message with where the text went wrong.
      EXPECT_TRUE(got.causes.starts_with(c.message.find("view") != std::string::npos
                                             ? "trailing characters at line 2 column "
                                             : "EOF while parsing an object at line 1 column 2"))
          << c.payload << ": " << got.causes;
    }
  }
}

// The slot answers to two names, `slot` as its id and `slot_node` as its node_id, and starts with
// a child of its own. `EXPECT` is used because `ASSERT` can't be used in a function that returns a
// value.
ir::IrViewDocument shown_view() {
  base::json::TextResult<ir::IrViewDocument> view = ir::IrViewDocument::read_text(R"({"view_id": "main", "root": "root",
      "nodes": [{"id": "root", "type": "flex_container", "children": ["slot", "label_text"]},
                {"id": "slot", "type": "flex_container", "node_id": "slot_node", "children": ["old"]},
                {"id": "old", "type": "text"}, {"id": "label_text", "type": "text"}]})");
  EXPECT_TRUE(view) << view.error().display();
  return *view;
}

ir::SlotFill card_fill(const std::string& slot) {
  base::json::TextResult<ir::IrViewDocument> card = ir::IrViewDocument::read_text(kCard);
  EXPECT_TRUE(card);
  base::json::TextResult<ir::DataDocument> data = ir::DataDocument::read_text(kCardData);
  EXPECT_TRUE(data) << data.error().display();
  return ir::SlotFill{.slot = slot, .view = *card, .data = *data};
}

TEST(PartialViews, AMountReplacesWhatTheLastMountIntoItsSlotAdded) {
  ir::IrViewDocument view = shown_view();
  ir::DataDocument data;
  // The slot is addressed by its node_id here, while the checks below look it up by id.
  const ir::mutation::SetSlots mounts{.slots = {card_fill("slot_node")}};
  base::Result<StateChange> first = apply_slot_mounts(view, &data, mounts);
  ASSERT_TRUE(first) << first.error().one_line();
  EXPECT_EQ(first->added, (std::vector<std::string>{"card", "label"}));
  // `old` loses its place among the slot's children but is not reported as removed, since no mount
  // added it.
  EXPECT_TRUE(first->removed.empty());
  EXPECT_EQ(ir::find_view_node(view.nodes, "slot")->children, std::vector<std::string>{"card"});
  // This runs on the view and data the first mount changed, so its `removed` list names what that
  // mount added.
  base::Result<StateChange> again = apply_slot_mounts(view, &data, mounts);
  ASSERT_TRUE(again) << again.error().one_line();
  EXPECT_EQ(again->removed, (std::vector<std::string>{"card", "label"}));
  // Four nodes at the start, `old` still among them, plus the card's two make 6; keeping the first
  // card as well would give 8.
  EXPECT_EQ(view.nodes.size(), 6u) << "one card after two mounts";
  EXPECT_EQ(data.nodes.size(), 1u) << "the partial's data node joins once";
  // The mark holds the slot's id, `slot`, even though the mount asked for `slot_node`.
  EXPECT_EQ(ir::find_view_node(view.nodes, "card")->server_props.at(std::string(kPartialSlotProp)), "slot");
}

TEST(PartialViews, AMissingSlotOrATakenIdChangesNothing) {
  ir::IrViewDocument view = shown_view();
  const ir::IrViewDocument before = view;
  // The first fill is good and the second names no slot, so the batch must fail without leaving
  // the first one applied.
  base::Result<StateChange> missing =
      apply_slot_mounts(view, nullptr, ir::mutation::SetSlots{.slots = {card_fill("slot"), card_fill("none")}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "partial:mount slot 'none' not found");
  // A text node is no container, so it is no slot.
  EXPECT_FALSE(apply_slot_mounts(view, nullptr, ir::mutation::SetSlots{.slots = {card_fill("old")}}));
  ir::SlotFill taken = card_fill("slot");
  // The card's label now clashes with the `label_text` node already in the shown view.
  taken.view.nodes[1].id = "label_text";
  base::Result<void> checked = check_slot_fill(view, taken, "p.plov");
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message(), "partial view 'p.plov' repeats node id 'label_text'");
  // Applying refuses the clashing fill as well, not just the separate check.
  EXPECT_FALSE(apply_slot_mounts(view, nullptr, ir::mutation::SetSlots{.slots = {taken}}));
  // One comparison of the whole document covers all three refused mounts above.
  EXPECT_EQ(view, before);
}

}  // namespace
}  // namespace morva::scene
