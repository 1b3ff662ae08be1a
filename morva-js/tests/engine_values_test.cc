// Values crossing between natives and script, the native call path, and the engine helpers' error texts.
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "morva-js/engine/v8/native.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/tests/engine_test_support.h"

namespace morva::js {
namespace {

using testing::make_engine;
using testing::run;

// A script that fails is recorded as a test failure, and the caller then gets a default-made
// ScriptValue. The test runs on to its later checks and no empty result is dereferenced. The error
// text is read only on failure, because gtest evaluates the streamed part only then.
ScriptValue eval_value(EngineRealm& realm, std::string_view source) {
  base::Result<ScriptValue> value = eval_script(realm, source);
  EXPECT_TRUE(value) << value.error().one_line();
  return value ? std::move(*value) : ScriptValue();
}

// Each pass registers "fails" again under the same global name, so a repeated registration must
// succeed and replace the earlier function. Otherwise the second pass would still see the first
// text. The closure copies the text, so it doesn't depend on the loop variable.
TEST(NativeCallTest, ANativesErrorTextIsThrownUnchanged) {
  ScriptEngine engine = make_engine();
  for (const std::string text : {"InvalidStateError: boom", "", "plain: a: b"}) {
    ASSERT_TRUE(register_global_fn(engine.realm(), "fails", [text](const NativeArgs&) -> base::Result<ScriptValue> {
      return base::fail(text);
    }));
    // The comparison runs in script and covers the whole message, so a prefix such as
    // "InvalidStateError: " must stay in the message and not be split off. The text is pasted
    // between single quotes: a new entry must not hold a quote, a backslash or a line break. If
    // nothing is thrown, the function gives undefined and the check fails.
    EXPECT_EQ(run(engine, "(() => { try { fails(); } catch (e) { return e instanceof Error && e.message === " +
                              std::string("'") + text + "'; } })()"),
              "true")
        << text;
  }
}

TEST(NativeCallTest, ArgumentsConvertOnReadAndMissingOnesAreUndefined) {
  ScriptEngine engine = make_engine();
  std::string seen;
  // The closure writes to the test's own string by reference and each call overwrites it, so every
  // check of it must come directly after the run it belongs to.
  ASSERT_TRUE(register_global_fn(engine.realm(), "probe", [&seen](const NativeArgs& args) -> base::Result<ScriptValue> {
    // No call below passes more than four arguments, so indexes 5 and 9 exercise the path for
    // missing ones.
    seen = std::to_string(args.count()) + "|" + native_arg_string(args, 0) + "|" +
           std::to_string(native_arg_f64(args, 1, -1)) + "|" + (native_arg_bool(args, 2) ? "t" : "f") + "|" +
           (native_arg(args, 5).is_undefined() ? "u" : "?") + "|" + (native_arg_bool(args, 9) ? "t" : "f");
    const auto bytes = native_arg_bytes(args, 3);
    seen += "|" + (bytes ? std::string(bytes->begin(), bytes->end()) : std::string("none"));
    return ScriptValue::string(native_arg_string(args, 0) + "!");
  }));
  EXPECT_EQ(run(engine, "probe({toString() { return 'o'; }}, '2.5', [], new Uint8Array([97, 98]))"), "o!");
  // Traced: four arguments; the object's toString gives "o"; '2.5' becomes 2.5, which
  // std::to_string prints with six decimals; an empty array is truthy; bytes 97 and 98 are "ab".
  EXPECT_EQ(seen, "4|o|2.500000|t|u|f|ab");
  // A Symbol cannot become a number or a text: the fallback and the empty text.
  EXPECT_EQ(run(engine, "probe(Symbol('s'), Symbol('t'), 0, new Uint16Array([0x6261]).buffer)"), "!");
  // The buffer holds one 16-bit element, 0x6261, stored low byte first as 0x61 0x62, so a bare
  // ArrayBuffer is read as "ab" just like a typed array.
  EXPECT_EQ(seen, "4||-1.000000|f|u|f|ab");
  EXPECT_EQ(run(engine, "probe()"), "undefined!");
  // A missing argument is converted as undefined, giving the text "undefined" and the number NaN.
  // The fallback -1 doesn't appear, because it stands in for a conversion that fails and not for
  // an argument left out.
  EXPECT_EQ(seen, "0|undefined|nan|f|u|f|none");
}

TEST(NativeCallTest, FunctionPropertiesNeedAnObjectAndReturnValuesConvert) {
  ScriptEngine engine = make_engine();
  EngineRealm& realm = engine.realm();
  const auto identity = [](const NativeArgs& args) -> base::Result<ScriptValue> { return native_arg(args, 0); };
  EXPECT_EQ(set_function_property(realm, ScriptValue::number(3), "f", identity).error().message(),
            "set_function_property: value is not an object");
  // The assignment's completion value is the object itself, so this handle and the global name
  // refer to one object, and a function set through the handle can be called from script.
  ScriptValue holder = eval_value(realm, "globalThis.holder = {}");
  ASSERT_TRUE(set_function_property(realm, holder, "same", identity));
  EXPECT_EQ(run(engine, "const o = {}; holder.same(o) === o && holder.same('') === '' && holder.same(null) === null"),
            "true");
  // Called without an argument, identity returns undefined. Under "new", a result that isn't an
  // object gives way to the freshly made one, hence "object".
  EXPECT_EQ(run(engine, "typeof new holder.same()"), "object");
}

TEST(NativeCallTest, NumbersAndNullMadeNativelyReachScriptExactly) {
  ScriptEngine engine = make_engine();
  // Small whole numbers take a shorter way back than the others; every one must arrive as it left.
  const std::array<double, 11> numbers = {0.0, -0.0, 1.0, 2147483647.0, 2147483648.0, -1.0, 0.5, 4294967296.5,
                                          std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::infinity(), 1e300};
  ASSERT_TRUE(register_global_fn(engine.realm(), "nth", [&numbers](const NativeArgs& args) -> base::Result<ScriptValue> {
    const auto index = static_cast<std::size_t>(native_arg_f64(args, 0, 0));
    // Index 11, one past the last number, is the script's way of asking for null.
    if (index == numbers.size()) return ScriptValue::null();
    return ScriptValue::number(numbers.at(index));
  }));
  // Object.is tells -0 from 0 and accepts NaN as equal to itself, neither of which === does.
  // Literals and array entries are paired by index, so both lists must keep the same order.
  EXPECT_EQ(run(engine, "[0, -0, 1, 2147483647, 2147483648, -1, 0.5, 4294967296.5, NaN, Infinity, 1e300]"
                        ".map((n, i) => Object.is(nth(i), n)).join() + ' ' + (nth(11) === null)"),
            "true,true,true,true,true,true,true,true,true,true,true true");
}

TEST(NativeCallTest, BytesFilledNativelyReachScriptWholeAtEverySize) {
  // Small blocks come from the heap and large ones are mapped, some with a part-used last large page: each must
  // hold all its bytes, reach script at its length and be given back when the engine ends.
  ScriptEngine engine = make_engine();
  ASSERT_TRUE(register_global_fn(engine.realm(), "bytes", [](const NativeArgs& args) -> base::Result<ScriptValue> {
    const auto length = static_cast<std::size_t>(native_arg_f64(args, 0, 0));
    ScriptBytes bytes = make_script_bytes(length);
    // One marker is written every 4096 bytes. As 251 divides no power of two, offset 2097152 gets
    // 512 % 251 = 10 and not 0, so a second large stretch that wrongly repeated the first would be
    // noticed.
    for (std::size_t at = 0; at < length; at += 4096) bytes[at] = static_cast<std::uint8_t>(at / 4096 % 251);
    // The last byte is set after the loop because it may fall on a marker: at length 2097153 the
    // last offset is 2097152, where 7 replaces 10. The script's loop therefore stops before the
    // last byte and checks it separately. Length 0 has no last byte, and length - 1 would wrap
    // around.
    if (length != 0) bytes[length - 1] = 7;
    return native_array_buffer(args, std::move(bytes), length);
  }));
  // 2097152 is tested with one byte less and one more, 3145728 is one and a half times that size,
  // and 4000000 isn't a multiple of 4096.
  for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{4000}, std::size_t{2097151},
                                   std::size_t{2097152}, std::size_t{2097153}, std::size_t{3145728},
                                   std::size_t{4000000}}) {
    const std::string n = std::to_string(length);
    EXPECT_EQ(run(engine, "(() => { const b = new Uint8Array(bytes(" + n + ")); let ok = b.length === " + n +
                              "; for (let at = 0; at + 1 < b.length; at += 4096) {"
                              " ok = ok && b[at] === at / 4096 % 251; }"
                              " return ok && (b.length === 0 || b[b.length - 1] === 7); })()"),
              "true")
        << length;
  }
}

TEST(ScriptValueTest, KindsFollowTheValueAndStrictEqualityIsJavaScripts) {
  ScriptEngine engine = make_engine();
  EngineRealm& realm = engine.realm();
  // Symbols and BigInts are primitives in JavaScript, yet both report Object here, so that kind
  // alone doesn't prove that a value is a real object. The parentheses around {} keep it from
  // being parsed as an empty block.
  const struct {
    const char* source;
    ScriptValueKind kind;
  } kinds[] = {
      {"undefined", ScriptValueKind::Undefined}, {"null", ScriptValueKind::Null},
      {"false", ScriptValueKind::Boolean},       {"1.5", ScriptValueKind::Number},
      {"'x'", ScriptValueKind::String},          {"Symbol()", ScriptValueKind::Object},
      {"1n", ScriptValueKind::Object},           {"({})", ScriptValueKind::Object},
      {"[]", ScriptValueKind::Array},            {"(class {})", ScriptValueKind::Function},
      {"(() => 1)", ScriptValueKind::Function},
  };
  for (const auto& c : kinds) EXPECT_EQ(eval_value(realm, c.source).kind(), c.kind) << c.source;

  const ScriptValue nan = eval_value(realm, "NaN");
  // Both sides are the same handle, so a shortcut that called identical handles equal would break
  // this.
  EXPECT_FALSE(values_strictly_equal(realm, nan, nan));
  EXPECT_TRUE(values_strictly_equal(realm, eval_value(realm, "0"), eval_value(realm, "-0")));
  EXPECT_FALSE(values_strictly_equal(realm, eval_value(realm, "'1'"), ScriptValue::number(1)));
  const ScriptValue object = eval_value(realm, "globalThis.shared = {}");
  // This handle comes from a separate evaluation: equality follows the object referred to, not the
  // handle.
  EXPECT_TRUE(values_strictly_equal(realm, object, eval_value(realm, "shared")));
  EXPECT_TRUE(values_strictly_equal(realm, object, object.clone()));
  EXPECT_FALSE(values_strictly_equal(realm, object, eval_value(realm, "({})")));
  // 0n is falsy though its kind is Object.
  EXPECT_FALSE(value_to_bool(realm, eval_value(realm, "0n")));
  EXPECT_TRUE(value_to_bool(realm, eval_value(realm, "({})")));
}

TEST(ScriptValueTest, HandlesSurviveMovesAndClonesAndTextsConvertBothWays) {
  ScriptEngine engine = make_engine();
  EngineRealm& realm = engine.realm();
  ScriptValue list = eval_value(realm, "[1, 2]");
  ScriptValue moved = std::move(list);
  // The clone is taken before its source is overwritten and must keep the array reachable by
  // itself.
  ScriptValue copy = moved.clone();
  moved = ScriptValue::undefined();
  ASSERT_TRUE(set_global(realm, "back", std::move(copy)));
  EXPECT_EQ(run(engine, "back.join('+')"), "1+2");
  ASSERT_TRUE(set_global(realm, "empty", ScriptValue::string("")));
  EXPECT_EQ(run(engine, "empty === ''"), "true");
  ASSERT_TRUE(set_global(realm, "text", ScriptValue::string("h\xC3\xA9 \xF0\x9F\x98\x80")));
  // Length counts UTF-16 units: h, é and the space take one each and the emoji takes a surrogate
  // pair, so 5, though the UTF-8 text has 8 bytes.
  EXPECT_EQ(run(engine, "text.length"), "5");
  // A lone surrogate has no UTF-8 form, so it arrives as U+FFFD, the bytes EF BF BD, and the x
  // after it is kept.
  EXPECT_EQ(eval_value(realm, "'\\ud800x'").string_value(), "\xEF\xBF\xBDx");
  EXPECT_EQ(value_to_string(realm, eval_value(realm, "Symbol('s')")).error().message(),
            "cannot convert value to string");
  EXPECT_EQ(value_to_f64(realm, eval_value(realm, "Symbol('s')")).error().message(), "cannot convert value to f64");
  // JavaScript's own number conversion applies, which ignores white space at both ends.
  EXPECT_EQ(value_to_f64(realm, eval_value(realm, "'  7 '")).value(), 7);
}

TEST(EngineHelpersTest, PropertyAndCallHelpersReportTheirOwnTexts) {
  ScriptEngine engine = make_engine();
  EngineRealm& realm = engine.realm();
  // An absent global is a successful read of undefined, whereas naming it in script would throw a
  // ReferenceError.
  EXPECT_TRUE(get_global(realm, "neverDefined")->is_undefined());
  EXPECT_EQ(get_property(realm, ScriptValue::number(1), "x").error().message(), "get_property: value is not an object");
  EXPECT_EQ(set_property(realm, ScriptValue::null(), "x", ScriptValue()).error().message(),
            "set_property: value is not an object");
  // The entries are a list and not a map, so a name may come twice: the later value wins. The
  // empty name is an ordinary property.
  std::vector<std::pair<std::string, ScriptValue>> entries;
  entries.emplace_back("a", ScriptValue::number(1));
  entries.emplace_back("a", ScriptValue::string("later"));
  entries.emplace_back("", ScriptValue::boolean(true));
  ScriptValue built = build_object(realm, std::move(entries)).value();
  EXPECT_EQ(get_property(realm, built, "a")->string_value(), "later");
  EXPECT_TRUE(get_property(realm, built, "")->boolean_value());

  EXPECT_EQ(call_function(realm, ScriptValue::number(3), ScriptValue(), {}).error().message(),
            "call_function: value is not callable");
  // This must be a function expression: an arrow function would ignore the receiver passed by
  // call_function, and this.suffix would not be 'call'.
  const ScriptValue thrower = eval_value(realm, "(function (m) { throw new TypeError(m + this.suffix); })");
  const std::array<ScriptValue, 1> arguments{ScriptValue::string("bad ")};
  EXPECT_EQ(call_function(realm, thrower, eval_value(realm, "({suffix: 'call'})"), arguments).error().message(),
            "TypeError: bad call");
  // The exception stayed in the helper: the engine runs on.
  EXPECT_EQ(run(engine, "1 + 1"), "2");
  const ScriptValue adder = eval_value(realm, "((a, b) => a + b)");
  const std::array<ScriptValue, 2> numbers{ScriptValue::number(2), ScriptValue::number(3)};
  EXPECT_EQ(call_function(realm, adder, ScriptValue(), numbers)->number_value(), 5);
}

TEST(EngineHelpersTest, EvaluationErrorsCarryTheExceptionAndWhereItHappened) {
  ScriptEngine engine = make_engine();
  // Finding the text at position 0 with rfind is a prefix test. It leaves the engine's own wording
  // of the syntax error open.
  EXPECT_EQ(run(engine, "nope(").rfind("error: SyntaxError: ", 0), 0u) << run(engine, "nope(");
  const std::string thrown = run(engine, "function f() { throw new RangeError('far'); }\nf()");
  EXPECT_EQ(thrown.rfind("error: RangeError: far\n    at f (<eval>:1:", 0), 0u) << thrown;
  // A thrown number has no stack of its own, so the place must come from where the throw happened.
  EXPECT_EQ(run(engine, "throw 5"), "error: 5\n    at <eval>:1:1");
  // A Symbol can't become text, but try_eval succeeds as long as the script completes.
  EXPECT_TRUE(try_eval(engine, "Symbol('unprintable')"));
  EXPECT_EQ(try_eval(engine, "throw new Error('x')").error().message().rfind("Error: x", 0), 0u);
}

TEST(EngineHelpersTest, RejectionsWithoutAHandlerAreCollectedUntilHandled) {
  ScriptEngine engine = make_engine();
  EngineRealm& realm = engine.realm();
  ASSERT_EQ(run(engine, "globalThis.late = Promise.reject(new Error('late')); Promise.reject(7); 0"), "0");
  // The handler is attached in a later script but before the rejections are taken, which removes
  // "late" from the collection. Only the rejection with 7 is left.
  ASSERT_EQ(run(engine, "late.catch(() => {}); 0"), "0");
  perform_microtask_checkpoint(realm);
  std::vector<UnhandledRejection> rejections = take_unhandled_rejections(realm);
  ASSERT_EQ(rejections.size(), 1u);
  EXPECT_EQ(rejections[0].reason.number_value(), 7);
  EXPECT_EQ(rejections[0].promise.kind(), ScriptValueKind::Object);
  // Taking the rejections also empties the collection, so each is reported once.
  EXPECT_TRUE(take_unhandled_rejections(realm).empty());
}

}  // namespace
}  // namespace morva::js
