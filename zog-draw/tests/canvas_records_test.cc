/*
 * Checks that a canvas draw comes out the same in whichever form it arrives: a JSON object, a
 * positional JSON array, JSON text, or a flat list of numbers. For text, read_draw over a parsed
 * tree is the reference that read_draw_events and read_draw_text are compared with. For numbers,
 * the expected values are written out, and read_draw_numbers then serves as the reference for
 * read_draw_numbers_into, which overwrites a draw the caller keeps. The readers answer bad input
 * with a false result, not an exception, so a test asserts on the result before it looks inside.
 * The remaining tests pin the smaller records: paints, matrices, filters, text styles and metrics.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "zog-draw/canvas2d/geometry.h"
#include "zog-draw/canvas2d/records.h"

namespace zog::draw::canvas2d {
namespace {

Json parse(const char* text) { return Json::parse(text); }

// Leaves out effects and stroke, the optional members. Each test parses it afresh before erasing
// or adding a key, so one alteration cannot carry over into the next check.
constexpr const char* kDraw = R"({
  "path": [[0, 1, 2], [1, 3, 4], [4]], "rule": "nonzero", "transform": [1, 0, 0, 1, 0, 0], "clips": [],
  "paint": {"kind": "solid", "color": [1, 0, 0, 1]}, "alpha": 0.5, "clear": false})";

TEST(CanvasRecords, DrawDefaultsAndRequiredKeys) {
  const auto draw = read_draw(parse(kDraw));
  ASSERT_TRUE(draw) << draw.error().message();
  EXPECT_EQ(draw->effects.composite, "source-over");
  EXPECT_EQ(draw->effects.shadow, (Colour{0, 0, 0, 0}));
  EXPECT_EQ(draw->effects.blur, 0);
  EXPECT_EQ(draw->effects.offset, (Pair{0, 0}));
  EXPECT_TRUE(draw->effects.filters.empty());
  EXPECT_FALSE(draw->stroke);
  EXPECT_EQ(draw->path.size(), 3u);

  // A missing clear fails the whole read; it is not taken as false.
  Json without_clear = parse(kDraw);
  without_clear.erase("clear");
  EXPECT_FALSE(read_draw(without_clear));

  // An explicit null means the same as leaving the key out: the draw reads and has no stroke.
  Json null_stroke = parse(kDraw);
  null_stroke["stroke"] = nullptr;
  ASSERT_TRUE(read_draw(null_stroke));
  EXPECT_FALSE(read_draw(null_stroke)->stroke);

  // Keys a record does not list are ignored.
  Json extra = parse(kDraw);
  // The record's own key is shadow, so shadowColor is skipped along with its value, which would
  // not read as a colour. The blur beside it still has to arrive.
  extra["effects"] = parse(R"({"shadowColor": "red", "blur": 2})");
  ASSERT_TRUE(read_draw(extra));
  EXPECT_EQ(read_draw(extra)->effects.blur, 2);
}

TEST(CanvasRecords, PositionalDrawEqualsObjectForm) {
  // The array holds effects, path, rule, stroke, transform, clips, paint, alpha and clear, in that
  // order. A position cannot be left out the way a key can, so absent effects are sent as {} and
  // an absent stroke as null.
  const Json positional = parse(R"([{}, [[0, 1, 2], [1, 3, 4], [4]], "nonzero", null, [1, 0, 0, 1, 0, 0], [],
                                    {"kind": "solid", "color": [1, 0, 0, 1]}, 0.5, false])");
  const auto a = read_draw(positional);
  const auto b = read_draw(parse(kDraw));
  ASSERT_TRUE(a) << a.error().message();
  ASSERT_TRUE(b);
  EXPECT_EQ(a->path, b->path);
  EXPECT_EQ(a->rule, b->rule);
  EXPECT_EQ(a->transform, b->transform);
  EXPECT_EQ(a->paint.color, b->paint.color);
  EXPECT_EQ(a->alpha, b->alpha);
  EXPECT_EQ(a->clear, b->clear);
  EXPECT_EQ(a->effects.composite, b->effects.composite);
}

TEST(CanvasRecords, ShapesAndPaintsThatDoNotRead) {
  // A matrix is exactly six numbers: five or seven are refused, not padded or cut.
  EXPECT_FALSE(read_matrix(parse("[1, 0, 0, 1, 0]")));
  EXPECT_FALSE(read_matrix(parse("[1, 0, 0, 1, 0, 0, 0]")));
  EXPECT_TRUE(read_matrix(parse("[1, 0, 0, 1, 0, 0]")));
  EXPECT_FALSE(read_colour(parse("[1, 0, 0]")));
  EXPECT_FALSE(read_paint(parse(R"({"kind": "hatched", "color": [0, 0, 0, 1]})")));
  // An image is named by a whole number that is not negative. The other keys here are well formed,
  // so 1.5 and, below, -1 are what make the paint fail.
  EXPECT_FALSE(read_paint(parse(R"({"kind": "image", "image": 1.5, "matrix": [1,0,0,1,0,0], "source": [0,0,1,1],
                                    "dest": [0,0,1,1], "smooth": true})")));
  EXPECT_FALSE(read_paint(parse(R"({"kind": "image", "image": -1, "matrix": [1,0,0,1,0,0], "source": [0,0,1,1],
                                    "dest": [0,0,1,1], "smooth": true})")));
  // A pattern needs neither the source and dest of an image paint nor a colour.
  const auto pattern = read_paint(parse(R"({"kind": "pattern", "image": 7, "matrix": [1,0,0,1,0,0],
                                            "repeat": "repeat-x"})"));
  ASSERT_TRUE(pattern);
  EXPECT_EQ(pattern->kind, PaintKind::Pattern);
  EXPECT_EQ(pattern->image, 7u);
  // Two stops at the same offset, 0.5, must both survive in the order given, since that is how a
  // gradient makes a hard edge. Merging or reordering them would change the picture.
  const auto linear = read_paint(parse(R"({"kind": "linear", "args": [0, 0, 100, 0], "matrix": [1,0,0,1,0,0],
                                           "stops": [[0.5, [1, 0, 0, 1]], [0.5, [0, 0, 1, 1]]]})"));
  ASSERT_TRUE(linear);
  EXPECT_EQ(linear->stops.size(), 2u);
  EXPECT_EQ(linear->stops[1].second, (Colour{0, 0, 1, 1}));
}

// A flat path has no separators: each opcode fixes how many numbers follow it. Here 0 and 1 take
// two, 2 takes four, 3 takes six and 4 takes none, so the 19 numbers of the second case split into
// five commands. An empty list is a valid empty path, which is different from a refusal.
TEST(CanvasRecords, FlatPathsReadAsTheirCommands) {
  struct Case {
    std::vector<double> numbers;
    std::optional<PathCommands> path;
  };
  const Case cases[] = {
      {{}, PathCommands{}},
      {{0, 1, 2, 1, 3, 4, 2, 5, 6, 7, 8, 3, 1, 2, 3, 4, 5, 6, 4},
       PathCommands{{0, 1, 2}, {1, 3, 4}, {2, 5, 6, 7, 8}, {3, 1, 2, 3, 4, 5, 6}, {4}}},
      {{4, 4}, PathCommands{{4}, {4}}},
      {{5, 1, 2}, std::nullopt},           // no such opcode
      {{0.5, 1, 2}, std::nullopt},         // nor a fraction of one
      {{0, 1, 2, 3, 1, 2, 3}, std::nullopt},  // a cubic cut short
      {{1, 1}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_flat_path(c.numbers), c.path) << testing::PrintToString(c.numbers);
}

TEST(CanvasRecords, DrawsSentAsNumbers) {
  // rule, clear, transform, colour, alpha, stroking, width, cap, join, miter, dash offset, dash count.
  const std::vector<double> fill{1, 0, 2, 0, 0, 2, 5, 6, 0.5, 0.25, 1, 0.75, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4};
  // The head is 20 numbers, at indexes 0 to 19. With a dash count of 0 the path starts at index
  // 20, so the last four numbers, 0, 1, 2, 4, become {0, 1, 2} and {4}.
  const std::optional<Draw> read = read_draw_numbers(fill);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->rule, "evenodd");
  EXPECT_FALSE(read->clear);
  EXPECT_EQ(read->transform, (Matrix{2, 0, 0, 2, 5, 6}));
  EXPECT_EQ(read->paint.kind, PaintKind::Solid);
  EXPECT_EQ(read->paint.color, (Colour{0.5, 0.25, 1, 0.75}));
  EXPECT_EQ(read->alpha, 0.5);
  EXPECT_FALSE(read->stroke);
  EXPECT_EQ(read->path, (PathCommands{{0, 1, 2}, {4}}));

  // Cap 2 is square and join 1 is bevel. The dash count at index 19 is 2, so indexes 20 and 21
  // hold the dashes 5 and 1, and the path starts only at index 22.
  const std::vector<double> stroke{0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 3, 2, 1, 4, 1.5, 2, 5, 1, 0, 7, 8};
  const std::optional<Draw> pen = read_draw_numbers(stroke);
  ASSERT_TRUE(pen && pen->stroke);
  EXPECT_TRUE(pen->clear);
  EXPECT_EQ(*pen->stroke, (StrokeStyle{3, "square", "bevel", 4, {5, 1}, 1.5}));
  EXPECT_EQ(pen->path, (PathCommands{{0, 7, 8}}));

  // What the natives refuse: a head cut short, a rule, cap or join out of range, dashes that run past the end or
  // that a fill has, and a path that does not read.
  const auto with = [](std::vector<double> numbers, std::size_t at, double v) {
    numbers[at] = v;
    return numbers;
  };
  // Each entry spoils one thing in a list that otherwise reads. A dash count of 6 runs past the
  // end because only five numbers follow the head of stroke. Keep the order: the last entry, with
  // a sound head and a bad opcode, is picked out below as refused[9].
  const std::vector<double> refused[] = {
      std::vector<double>(fill.begin(), fill.begin() + 19),
      with(fill, 0, 2), with(fill, 0, 0.5), with(fill, 1, -1), with(fill, 13, 2),
      with(stroke, 15, 3), with(stroke, 16, -1), with(stroke, 19, 6), with(fill, 19, 1),
      with(fill, 20, 9),
  };
  for (const std::vector<double>& numbers : refused) {
    EXPECT_FALSE(read_draw_numbers(numbers)) << testing::PrintToString(numbers);
  }

  // Read into one kept draw in turn (after one with members no draw sent as numbers has, and after a refused
  // read), each comes out as a fresh read: nothing of the draw before stays, a longer or shorter path included.
  const std::vector<double> arc{0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0,
                                0, 20, 10, 5, 10, 10, 10, 10, 0, 0, 6.28, 1, 0, 0, 1, 0, 0};
  // The kept draw starts out dirty on purpose, so a reader that sets only the members found in the
  // numbers would leave these behind and fail the comparison.
  Draw kept = *read_draw_numbers(fill);
  kept.clips.push_back(Clip{{{0, 0, 0}}, "evenodd"});
  kept.effects.composite = "xor";
  kept.paint.stops.push_back({0.5, {1, 0, 0, 1}});
  kept.text = true;
  // The order matters: a stroke is followed by a fill so that the old stroke has to go, and lists
  // recur so that paths both grow and shrink between reads.
  for (const std::vector<double>* numbers : {&stroke, &fill, &refused[9], &arc, &stroke, &arc, &fill}) {
    const std::optional<Draw> fresh = read_draw_numbers(*numbers);
    // Both readers must agree on whether the numbers read. After a refusal the contents of kept
    // are not compared, so a caller should not rely on them; the next successful read must still
    // replace everything.
    EXPECT_EQ(read_draw_numbers_into(*numbers, kept), fresh.has_value()) << testing::PrintToString(*numbers);
    if (fresh) {
      EXPECT_EQ(kept, *fresh) << testing::PrintToString(*numbers);
    }
  }
}

TEST(CanvasRecords, FilterDefaults) {
  // Only the kind and value are given: offset and colour have defaults, while a blur without its
  // value is refused.
  const auto filters = read_filters(parse(R"([{"kind": "blur", "value": 3}])"));
  ASSERT_TRUE(filters);
  EXPECT_EQ(filters->at(0).offset, (Pair{0, 0}));
  EXPECT_EQ(filters->at(0).color, (Colour{0, 0, 0, 0}));
  EXPECT_FALSE(read_filters(parse(R"([{"kind": "blur"}])")));
}

// The match is case-sensitive, and text that does not match falls back to NonZero instead of being
// an error.
TEST(CanvasRecords, FillRuleIsEvenOddOnlyForTheExactText) {
  EXPECT_EQ(fill_rule("evenodd"), FillRule::EvenOdd);
  EXPECT_EQ(fill_rule("EVENODD"), FillRule::NonZero);
  EXPECT_EQ(fill_rule("nonzero"), FillRule::NonZero);
}

// Leaves out stretch, caps and rendering, which are optional. Each call builds a new object, so a
// test may change its copy freely.
Json text_style() {
  return parse(R"({"families": ["sans-serif"], "size": 10, "weight": 400, "italic": false, "direction": "ltr",
                   "align": "start", "baseline": "alphabetic", "kerning": "auto", "letter": 0, "word": 0,
                   "lang": "en"})");
}

TEST(CanvasRecords, TextStyle) {
  const auto style = read_text_style(text_style());
  ASSERT_TRUE(style) << style.error().message();
  EXPECT_EQ(style->stretch, "");
  EXPECT_EQ(style->caps, "");
  EXPECT_EQ(style->rendering, "");

  Json no_lang = text_style();
  no_lang.erase("lang");
  EXPECT_FALSE(read_text_style(no_lang));
  // A weight must be a whole number that fits 16 unsigned bits. These three miss by a fraction, by
  // one above the top and by a sign; 65535 below is the largest that fits. The reader does not
  // hold weights to the narrower CSS range.
  for (const char* weight : {"700.5", "65536", "-1"}) {
    Json bad = text_style();
    bad["weight"] = Json::parse(weight);
    EXPECT_FALSE(read_text_style(bad)) << weight;
  }
  Json heavy = text_style();
  heavy["weight"] = 65535;
  EXPECT_TRUE(read_text_style(heavy));
}

TEST(CanvasRecords, MetricsAreWrittenUnderTheirKeysInOrder) {
  Metrics m;
  m.width = 1;
  m.ideographic_baseline = 12;
  // Only two members were set, yet all twelve keys are written. With keys sorted by name,
  // ideographicBaseline would come before width, so finding width first shows that the written
  // order is kept.
  const Json out = write_metrics(m);
  ASSERT_EQ(out.size(), 12u);
  EXPECT_EQ(out.begin().key(), "width");
  EXPECT_EQ(out["ideographicBaseline"], 12);
  // JSON numbers compare by value here, so this pins the nesting and the values, not whether 0 is
  // printed as 0.0.
  EXPECT_EQ(write_path({{0, 1, 2}, {4}}), parse("[[0.0, 1.0, 2.0], [4.0]]"));
}

}  // namespace
}  // namespace zog::draw::canvas2d

namespace zog::draw::canvas2d {
namespace {

// The texts vary what a reader of events has to track for itself: a stroke that is absent, present
// or null, members in different orders, and an unknown key whose nested arrays and objects must be
// skipped as a whole.
TEST(CanvasDrawText, EventsReadWhatTheTreeReads) {
  // The forms the script sends, each read both ways.
  const char* texts[] = {
      R"({"path": [[0, 1, 2], [1, 3, 4], [3, 1, 2, 3, 4, 5, 6], [4]], "rule": "evenodd", "transform": [2, 0, 0, 2, 5, 6],
          "clips": [{"path": [[0, 0, 0], [1, 9, 0], [1, 0, 9]], "rule": "nonzero"}],
          "paint": {"kind": "solid", "color": [1, 0.5, 0, 1]}, "alpha": 1, "clear": false})",
      R"({"effects": {"composite": "xor", "shadow": [0, 0, 0, 0.5], "blur": 4, "offset": [1, -2],
                      "filters": [{"kind": "blur", "value": 2}, {"kind": "drop-shadow", "value": 1, "offset": [3, 4],
                                   "color": [0, 0, 1, 1]}]},
          "path": [[0, 0, 0], [1, 10, 0]], "rule": "nonzero",
          "stroke": {"width": 2, "cap": "round", "join": "bevel", "miter": 10, "dash": [4, 2], "offset": 1},
          "transform": [1, 0, 0, 1, 0, 0], "clips": [], "alpha": 0.25, "clear": true,
          "paint": {"kind": "radial", "args": [0, 0, 0, 5, 5, 10], "matrix": [1, 0, 0, 1, 0, 0],
                    "stops": [[0, [1, 0, 0, 1]], [1, [0, 0, 1, 0.5]]], "color": [1, 1, 1, 1]}})",
      R"({"path": [], "rule": "nonzero", "stroke": null, "transform": [1, 0, 0, 1, 0, 0], "clips": [],
          "paint": {"kind": "solid", "color": [0, 0, 0, 1]}, "alpha": 1, "clear": false,
          "unknown": {"nested": [1, [2, {"x": null}]]}, "other": "text"})",
  };
  for (const char* text : texts) {
    const auto events = read_draw_events(text);
    const auto tree = read_draw(Json::parse(text));
    // The event reader has to accept these forms itself; giving up on one would fail here even if
    // the tree could read it.
    ASSERT_TRUE(events) << text;
    ASSERT_TRUE(tree) << tree.error().message();
    EXPECT_EQ(*events, *tree) << text;
  }
}

TEST(CanvasDrawText, UnusualFormsGoThroughTheTree) {
  struct Case {
    const char* text;
    bool reads;
  };
  const Case cases[] = {
      // The array form and image paints read only through the tree.
      {R"([{}, [[0, 1, 2]], "nonzero", null, [1, 0, 0, 1, 0, 0], [], {"kind": "solid", "color": [1, 0, 0, 1]}, 1, false])",
       true},
      {R"({"path": [], "rule": "", "transform": [1, 0, 0, 1, 0, 0], "clips": [], "alpha": 1, "clear": false,
           "paint": {"kind": "image", "image": 0, "matrix": [1, 0, 0, 1, 0, 0], "source": [0, 0, 1, 1],
                     "dest": [0, 0, 1, 1], "smooth": false}})",
       true},
      // A key given twice: the tree keeps the later value.
      {R"({"path": [], "rule": "", "transform": [1, 0, 0, 1, 0, 0], "clips": [], "alpha": 1, "alpha": 0.5,
           "clear": false, "paint": {"kind": "solid", "color": [1, 0, 0, 1]}})",
       true},
      // Failures: a missing key, a short matrix, a wrong type, text that is not JSON.
      {R"({"path": [], "rule": "", "transform": [1, 0, 0, 1, 0, 0], "clips": [], "alpha": 1,
           "paint": {"kind": "solid", "color": [1, 0, 0, 1]}})",
       false},
      {R"({"path": [], "rule": "", "transform": [1, 0, 0, 1, 0], "clips": [], "alpha": 1, "clear": false,
           "paint": {"kind": "solid", "color": [1, 0, 0, 1]}})",
       false},
      {R"({"path": [], "rule": "", "transform": [1, 0, 0, 1, 0, 0], "clips": [], "alpha": "1", "clear": false,
           "paint": {"kind": "solid", "color": [1, 0, 0, 1]}})",
       false},
      {R"({"path": [[0, 1, 2]], "rule": "")", false},
  };
  for (const Case& c : cases) {
    // An empty answer from read_draw_events does not mean the draw is bad, only that this route
    // did not read it. The first three cases show the difference, as read_draw_text still reads
    // them.
    EXPECT_FALSE(read_draw_events(c.text)) << c.text;
    const auto text = read_draw_text(c.text);
    EXPECT_EQ(text.has_value(), c.reads) << c.text;
    // The tree is built only for texts that should read, because Json::parse throws on the last
    // case, which is cut off in the middle of an object.
    if (c.reads) {
      const auto tree = read_draw(Json::parse(c.text));
      ASSERT_TRUE(tree);
      EXPECT_EQ(*text, *tree);
    }
  }
}

// The script's own compact text, whose leading path is read apart from the rest: every form answers as the tree.
TEST(CanvasDrawText, ALeadingPathReadsAsTheTreeReadsIt) {
  // Everything after the path is valid and fixed, so the outcome of each case depends on the path
  // fragment alone.
  const std::string rest =
      R"("rule":"nonzero","transform":[1,0,0,1,0,0],"clips":[],"paint":{"kind":"solid","color":[1,0,0,1]},)"
      R"("alpha":1,"clear":false})";
  const char* paths[] = {
      R"([[0,60,50],[3,60,51.313179731281146,59.74135772143359,52.61350162611656,59.2388396457,53.82672732245021],[4]])",
      R"([])",
      R"([[]])",
      R"([[0,-0,1e-7],[1,-3,12.5E+2],[2,0.5,-0.25,1,2]])",
      R"([[0,01,2]])",       // not JSON: a leading zero
      R"([[0,inf,2]])",      // not JSON
      R"([[0,-,2]])",
      R"([[0,1,2],])",
      R"([[0,1,2]]x)",
      R"([[0,"1",2]])",      // a text where a number goes
      R"([[0,1,2]],"path":[[0,5,6]])",  // given twice: the later one holds
      R"([[0,1e400,2]])",
  };
  for (const char* path : paths) {
    // The fragment is pasted in as raw text, which lets an entry break the syntax or, as in the
    // repeated case, close its own path and add a second path key.
    const std::string text = std::string(R"({"path":)") + path + "," + rest;
    const auto read = read_draw_text(text);
    // Passing false turns off exceptions, so bad syntax gives a discarded value. The same happens
    // to 1e400, which is beyond the range of a double.
    const Json tree = Json::parse(text, nullptr, false);
    if (tree.is_discarded()) {
      EXPECT_FALSE(read) << text;
      continue;
    }
    // The expected answer comes from the tree and is not listed per case. The comparison of
    // numbers is exact, so long decimals such as 51.313179731281146 must round to the same double
    // on both routes.
    const auto expected = read_draw(tree);
    ASSERT_EQ(read.has_value(), expected.has_value()) << text;
    if (read) {
      EXPECT_EQ(*read, *expected) << text;
    }
  }
}

}  // namespace
}  // namespace zog::draw::canvas2d
