// Media queries: parsing, flattening, the comma list, evaluation and the pointer-device registry.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "morva-web/style/sheet/media_query.h"

namespace morva::web {
namespace {

// Sets the size alone and leaves the other fields at their MediaEnvironment defaults, so a test
// that needs a certain pointer or preference has to set it on the result.
MediaEnvironment viewport(float width, float height) {
  MediaEnvironment environment;
  environment.viewport_width = width;
  environment.viewport_height = height;
  return environment;
}

// Even a single query goes through the comma-list parser. The default viewport of 1024 by 768 is
// landscape and lies between 100px and 2000px, the two bounds many tests use for a minimum that
// holds and one that does not.
bool matches(std::string_view query, float width = 1024, float height = 768) {
  return parse_media_query_list(query).evaluate(viewport(width, height));
}

// Runs `body` on a thread of its own, so it starts with an empty pointer-device registry.
template <typename F>
void on_fresh_thread(F body) {
  // The thread must be joined before the function returns: destroying a joinable std::thread ends
  // the program, and the body's expectations have to be recorded while the test still runs. An
  // ASSERT that fails inside the body leaves only the body, not the test.
  std::thread thread(body);
  thread.join();
}

TEST(MediaQueryParse, PlainAndChainsFlattenIntoOneCondition) {
  // A media type and one feature need no tree: both land in the plain fields, and expression stays
  // empty.
  const MediaCondition screen = parse_media_query_list("screen and (min-width: 600px)");
  EXPECT_FALSE(screen.expression);
  EXPECT_EQ(screen.media_type, MediaType::Screen);
  EXPECT_EQ(screen.min_width, 600.0f);

  // Bounds of one side intersect: the larger minimum and the smaller maximum hold, whatever the order.
  EXPECT_EQ(parse_media_query_list("(min-width: 600px) and (min-width: 400px)").min_width, 600.0f);
  EXPECT_EQ(parse_media_query_list("(min-width: 400px) and (min-width: 600px)").min_width, 600.0f);
  EXPECT_EQ(parse_media_query_list("(max-width: 400px) and (max-width: 600px)").max_width, 400.0f);
  // A width of 500 lies between the two minimums, so this would match if the smaller or the later
  // one had won.
  EXPECT_FALSE(matches("(min-width: 600px) and (min-width: 400px)", 500));

  // Keywords, type, feature name and unit are read without regard to case. An em counts 16px, so
  // 2EM becomes 32.
  const MediaCondition upper = parse_media_query_list("ONLY Screen AND (MAX-HEIGHT: 2EM)");
  EXPECT_EQ(upper.media_type, MediaType::Screen);
  EXPECT_EQ(upper.max_height, 32.0f);
}

TEST(MediaQueryParse, FeatureValuesAndRanges) {
  // Each row names both bounds, so a query that sets one side also shows that the other stays
  // unset.
  struct Case {
    std::string_view query;
    std::optional<float> min_width;
    std::optional<float> max_width;
  };
  // Strict comparisons are stored as the same bounds as the inclusive ones: 600px < width gives a
  // minimum of 600, just like 600px <= width. Both em and rem multiply by 16, so 40em is 640, and
  // a zero needs no unit.
  const Case cases[] = {
      {"(min-width: 40em)", 640.0f, std::nullopt},
      {"(min-width: 2rem)", 32.0f, std::nullopt},
      {"(min-width: 0)", 0.0f, std::nullopt},
      {"(width >= 600px)", 600.0f, std::nullopt},
      {"(600px <= width)", 600.0f, std::nullopt},
      {"(600px < width)", 600.0f, std::nullopt},
      {"(width < 800px)", std::nullopt, 800.0f},
      {"(400px <= width <= 800px)", 400.0f, 800.0f},
      {"(400px<=width<=800px)", 400.0f, 800.0f},
  };
  for (const Case& c : cases) {
    const MediaCondition condition = parse_media_query_list(c.query);
    EXPECT_EQ(condition.media_type, MediaType::All) << c.query;
    EXPECT_EQ(condition.min_width, c.min_width) << c.query;
    EXPECT_EQ(condition.max_width, c.max_width) << c.query;
  }
  EXPECT_EQ(parse_media_query_list("(height > 300px)").min_height, 300.0f);
}

// Lengths beyond the float range clamp to its largest value, so a condition written back reads again as the
// same condition instead of as "infpx", which no query reads.
TEST(MediaQueryParse, OutOfRangeLengthsClampAndReadBack) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  // A 1 followed by 90 zeros, far above the largest float of about 3.4e38, and written without an
  // exponent so that the plain digits overflow too.
  const std::string huge = "1" + std::string(90, '0');
  struct Case {
    std::string query;
    std::optional<float> max_width;
  };
  // 1e38em fits a float as a number and leaves the range only once multiplied by 16, so the clamp
  // has to cover the converted length as well. 3e38px is still in range and must come through
  // unchanged.
  const Case cases[] = {
      {"(max-width: " + huge + "px)", kLargest},
      {"(max-width: -" + huge + "px)", -kLargest},
      {"(max-width: 1e39px)", kLargest},
      {"(max-width: 1e38em)", kLargest},
      {"(max-width: 3e38px)", 3e38f},
  };
  for (const Case& c : cases) {
    const MediaCondition condition = parse_media_query_list(c.query);
    EXPECT_EQ(condition.max_width, c.max_width) << c.query;
    const std::string text = media_condition_text(condition);
    const MediaCondition again = parse_media_query_list(text);
    EXPECT_EQ(again.max_width, condition.max_width) << c.query << " written as " << text;
    // A huge positive maximum lets both widths match and the negative one neither, so the reread
    // condition is compared in both outcomes.
    for (const float width : {320.0f, 800.0f}) {
      EXPECT_EQ(again.evaluate(viewport(width, 600)), condition.evaluate(viewport(width, 600))) << text;
    }
  }
}

TEST(MediaQueryParse, UnparseableQueriesNeverMatch) {
  // A length needs a unit unless it is zero, so the 10 fails here although a plain 0 parses. Other
  // rows fail on a unit, value or feature form that is not read, on a missing parenthesis, or on a
  // chain that stops after its "and".
  for (const std::string_view query :
       {"(min-width: 10)", "(min-width: 50vw)", "(width = 600px)", "(hover)", "(color)", "(orientation: up)",
        "(width)", "(width <= 1px <= width)", "", "(min-width: 1px", "screen and", "(min-width: calc(1px))"}) {
    const MediaCondition condition = parse_media_query_list(query);
    // A failed parse is not reported apart from the result: it comes back as an ordinary condition
    // of type Other, which evaluate answers with false.
    EXPECT_EQ(condition.media_type, MediaType::Other) << query;
    EXPECT_FALSE(condition.evaluate(viewport(1024, 768))) << query;
  }
}

TEST(MediaQueryParse, OrAndNotKeepTheirTree) {
  const MediaCondition either = parse_media_query_list("((min-width: 100px) or (max-width: 50px))");
  ASSERT_TRUE(either.expression);
  EXPECT_EQ(either.expression->kind, MediaExpression::Kind::Or);
  EXPECT_TRUE(either.evaluate(viewport(200, 100)));
  EXPECT_TRUE(either.evaluate(viewport(40, 100)));
  // At 70 neither side holds, being under the minimum of 100 and over the maximum of 50. The
  // widths 200 and 40 each satisfy just one side.
  EXPECT_FALSE(either.evaluate(viewport(70, 100)));

  const MediaCondition negated = parse_media_query_list("not screen");
  ASSERT_TRUE(negated.expression);
  EXPECT_EQ(negated.expression->kind, MediaExpression::Kind::Not);
  EXPECT_FALSE(negated.evaluate(viewport(100, 100)));
  // print does not match the test viewport, so its negation does; a minimum of 2000px fails at
  // 1024 and is turned round in the same way.
  EXPECT_TRUE(matches("not print"));
  EXPECT_TRUE(matches("not (min-width: 2000px)"));
  EXPECT_FALSE(matches("not (min-width: 100px) and (max-width: 2000px)"));  // the not binds to its item
}

TEST(MediaQueryParse, CommaListMatchesWhenAnyQueryDoes) {
  EXPECT_TRUE(matches("screen, print"));
  EXPECT_TRUE(matches("print, (min-width: 100px)"));
  EXPECT_TRUE(matches("(bogus: 1), screen"));  // a broken query stands for "not all" alone
  EXPECT_FALSE(matches("print, speech"));
  EXPECT_FALSE(matches("print, (min-width: 2000px)"));
}

TEST(MediaQueryParse, MediaTypes) {
  EXPECT_TRUE(matches("all"));
  EXPECT_TRUE(matches("only screen"));
  EXPECT_TRUE(matches("screen"));
  EXPECT_FALSE(matches("print"));
  EXPECT_FALSE(matches("speech"));
}

TEST(MediaQueryParse, DeepNestingFailsInsteadOfRecursingWithoutEnd) {
  // The parentheses are left open, so this text fails in either case; what counts is that the
  // parser returns at all instead of using up the stack.
  std::string parens(100'000, '(');
  EXPECT_EQ(parse_media_query_list(parens + "min-width: 1px").media_type, MediaType::Other);
  std::string nots;
  for (int i = 0; i < 50'000; ++i) nots += "not ";
  // An even number of nots would cancel out and leave a matching screen, so the type Other shows
  // that the parser gave up on the depth.
  EXPECT_EQ(parse_media_query_list(nots + "screen").media_type, MediaType::Other);
  // Long flat chains are not nesting: they still parse.
  std::string chain = "(min-width: 1px)";
  // This makes 5,001 alternatives on one level. A limit that counted terms instead of nesting
  // would reject them.
  for (int i = 0; i < 5'000; ++i) chain += " or (min-width: 1px)";
  EXPECT_TRUE(matches(chain));
}

TEST(MediaQueryEvaluate, BoundsAreInclusiveAndASquareIsPortrait) {
  EXPECT_TRUE(matches("(max-width: 600px)", 600));
  EXPECT_TRUE(matches("(min-width: 600px)", 600));
  // Cutting the bound down to a whole 600 would make this match.
  EXPECT_FALSE(matches("(min-width: 600.5px)", 600));
  EXPECT_TRUE(matches("(orientation: portrait)", 500, 500));
  EXPECT_FALSE(matches("(orientation: landscape)", 500, 500));
  EXPECT_TRUE(matches("(orientation: landscape)", 501, 500));
}

TEST(MediaQueryCombine, InnerAndOuterIntersect) {
  MediaCondition inner = parse_media_query_list("(max-width: 800px)");
  // The maximum of 800 gives way to the tighter 700, the unset minimum takes 600, and type All
  // narrows to Screen. All of it fits the plain fields, so no tree is built.
  inner.combine_with(parse_media_query_list("screen and (min-width: 600px) and (max-width: 700px)"));
  EXPECT_FALSE(inner.expression);
  EXPECT_EQ(inner.media_type, MediaType::Screen);
  EXPECT_EQ(inner.min_width, 600.0f);
  EXPECT_EQ(inner.max_width, 700.0f);

  // Two values of one preference never hold together.
  MediaCondition dark = parse_media_query_list("(prefers-color-scheme: dark)");
  dark.combine_with(parse_media_query_list("(prefers-color-scheme: light)"));
  EXPECT_FALSE(dark.evaluate(viewport(100, 100)));

  // ... except any-pointer, which two devices can satisfy with both values.
  MediaCondition both = parse_media_query_list("(any-pointer: fine)");
  both.combine_with(parse_media_query_list("(any-pointer: coarse)"));
  // Both flags are set by hand, since the default environment does not satisfy the two values
  // together, as the last expectation of this block shows.
  MediaEnvironment two_devices = viewport(100, 100);
  two_devices.any_pointer_fine = true;
  two_devices.any_pointer_coarse = true;
  EXPECT_TRUE(both.evaluate(two_devices));
  EXPECT_FALSE(both.evaluate(viewport(100, 100)));

  // An expression on either side keeps both as a tree.
  MediaCondition tree = parse_media_query_list("(min-width: 100px)");
  // The comma list parses to an expression, so the result must be a tree that needs both sides:
  // 300 passes, 600 exceeds the maximum of 500, and 50 is under the minimum of 100.
  tree.combine_with(parse_media_query_list("print, (max-width: 500px)"));
  ASSERT_TRUE(tree.expression);
  EXPECT_TRUE(tree.evaluate(viewport(300, 100)));
  EXPECT_FALSE(tree.evaluate(viewport(600, 100)));
  EXPECT_FALSE(tree.evaluate(viewport(50, 100)));
}

TEST(MediaQueryText, WritesConditionsBackAsQueries) {
  EXPECT_EQ(media_condition_text(MediaCondition{}), "all");
  // Lengths are written in px whatever unit they were read in: 37.5em is 37.5 times 16, or 600px.
  EXPECT_EQ(media_condition_text(parse_media_query_list("screen and (min-width: 37.5em)")),
            "screen and (min-width: 600px)");
  EXPECT_EQ(media_condition_text(parse_media_query_list("print")), "not all");
  // Each query of the list gets parentheses of its own around those of its feature, and the comma
  // turns into an "or".
  EXPECT_EQ(media_condition_text(parse_media_query_list("(hover: none), (orientation: portrait)")),
            "((hover: none)) or ((orientation: portrait))");
}

TEST(MediaQueryText, AQueryOfAnUnknownTypeReadsBackAsOneThatNeverMatches) {
  MediaCondition nested = parse_media_query_list("(min-width: 100px)");
  nested.combine_with(parse_media_query_list("print"));
  // The text has to carry the failed type along with the features. Were only "(min-width: 600px)"
  // written for the first condition, it would match at 800 wide. Between them the two sizes below
  // meet the width bounds of all three conditions.
  const MediaCondition conditions[] = {parse_media_query_list("print and (min-width: 600px)"),
                                       parse_media_query_list("tv and (max-width: 600px) and (hover: none)"),
                                       nested};
  for (const MediaCondition& condition : conditions) {
    ASSERT_FALSE(condition.expression);
    const std::string text = media_condition_text(condition);
    const MediaCondition again = parse_media_query_list(text);
    for (const auto& [width, height] : {std::pair{300.0f, 200.0f}, std::pair{800.0f, 600.0f}}) {
      EXPECT_FALSE(again.evaluate(viewport(width, height))) << text << " at " << width;
    }
  }
}

TEST(PointerDevices, PreferencesAndDevicesAgainstASnapshot) {
  on_fresh_thread([] {
    // Takes a new snapshot on each call, so a device registered between two calls shows in the
    // second.
    const auto holds = [](std::string_view query) {
      return parse_media_query_list(query).evaluate(media_environment_snapshot(800, 600));
    };
    // With nothing registered yet, the fallback is a device with a fine pointer that can hover.
    EXPECT_EQ(current_media_environment().source, PointerDeviceSource::Default);
    EXPECT_TRUE(holds("(hover: hover)"));
    EXPECT_TRUE(holds("(pointer: fine)"));
    EXPECT_TRUE(holds("(prefers-color-scheme: light)"));
    EXPECT_FALSE(holds("(prefers-color-scheme: dark)"));
    EXPECT_FALSE(holds("(prefers-reduced-motion: reduce)"));

    EXPECT_TRUE(register_pointer_device(HoverCapability::None, PointerAccuracy::Coarse));
    // The first registration replaces the default device instead of joining it, which is why
    // "(any-pointer: fine)" no longer holds below.
    EXPECT_EQ(current_media_environment(),
              (EffectivePointerDevices{{{HoverCapability::None, PointerAccuracy::Coarse}}, PointerDeviceSource::Seen}));
    EXPECT_TRUE(holds("(hover: none)"));
    EXPECT_TRUE(holds("(any-pointer: coarse)"));
    EXPECT_FALSE(holds("(any-pointer: fine)"));
    // The return value tells whether the device list changed, so a device that is already listed
    // gives false.
    EXPECT_FALSE(register_pointer_device(HoverCapability::None, PointerAccuracy::Coarse));

    // A mouse joins: the finest pointer becomes the primary device.
    EXPECT_TRUE(register_pointer_device(HoverCapability::Hover, PointerAccuracy::Fine));
    EXPECT_TRUE(holds("(pointer: fine)"));
    EXPECT_TRUE(holds("(any-pointer: coarse)"));
    EXPECT_TRUE(holds("(any-hover: hover)"));
  });
}

TEST(PointerDevices, AssumedDevicesLastUntilTheFirstRegistration) {
  on_fresh_thread([] {
    assume_pointer_devices({{HoverCapability::None, PointerAccuracy::None}});
    EXPECT_EQ(current_media_environment().source, PointerDeviceSource::Assumed);
    EXPECT_TRUE(parse_media_query_list("(any-pointer: none)").evaluate(media_environment_snapshot(10, 10)));

    // Registering the default device still changes the list, from the assumed one.
    EXPECT_TRUE(register_pointer_device(HoverCapability::Hover, PointerAccuracy::Fine));
    // Once a device has been seen, a later assumption is ignored and the source stays Seen.
    assume_pointer_devices({{HoverCapability::None, PointerAccuracy::None}});
    EXPECT_EQ(current_media_environment().source, PointerDeviceSource::Seen);
  });
}

}  // namespace
}  // namespace morva::web
