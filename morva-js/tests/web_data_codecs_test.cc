// Text codecs, Base64, structured clone and crypto in an engine with the web data objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-js/dom_shim/web_data/web_data.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/tests/web_data_test_support.h"

namespace morva::js {
namespace {

using testing::make_web_data_engine;
using testing::outcome;
using testing::run;

// Calls the web data objects from page script and compares the strings that come back, covering
// text codecs, Base64, structured clone and crypto. Two script helpers carry most of the checks:
// one spells a text as hexadecimal code points, the other turns an exception into its name and
// message. Promise results go through outcome, which marks them as ok or err. Tables of cases are
// pasted into script source as text, so their escapes and byte lists are read by the script engine
// and not by C++. The last test builds its own engine, because it needs a crypto object in place
// before the crypto script is installed.
class WebDataCodecsTest : public ::testing::Test {
 protected:
  // The fixture is built anew for each test, so globals and const names left by one test cannot
  // clash with another's. Array.from walks code points, which makes a surrogate pair show as one
  // value, such as 1f600. thrown returns 'none' when nothing was thrown, so a missing error fails
  // the comparison instead of passing unseen.
  void SetUp() override {
    ASSERT_EQ(run(engine,
                  "globalThis.points = s => Array.from(s, c => c.codePointAt(0).toString(16)).join(' '); "
                  "globalThis.thrown = f => { try { f(); return 'none'; } catch (e) { "
                  "return (e instanceof DOMException ? 'DOMException ' : '') + e.name + ': ' + e.message; } }; 0"),
              "0");
  }
  ScriptEngine engine = make_web_data_engine();
};

// Every label of the standard names its encoding; each decoder replaces what is malformed as the standard says.
TEST_F(WebDataCodecsTest, DecodersFollowTheEncodingStandard) {
  // bytes becomes the argument list of Uint8Array.of, and points is the expected text as code
  // points in hexadecimal, separated by spaces.
  struct Case {
    std::string label;
    std::string bytes;
    std::string points;
  };
  // Two rows by hand: E2 82 AC carries the bits 2, 02 and 2C, which join to 20AC. In UTF-16LE, 3D
  // D8 00 DE is the pair D83D DE00, which joins to 1F600. Where a row expects several fffd, their
  // number matters as much as their presence: it shows how many bytes each error consumed.
  const std::vector<Case> cases = {
      {"utf-8", "0xE2, 0x82, 0xAC", "20ac"},
      {"utf8", "0xC0, 0x80", "fffd fffd"},              // overlong: no byte continues an invalid lead
      {"utf-8", "0xE0, 0x80, 0xAF", "fffd fffd fffd"},  // overlong three-byte form
      {"utf-8", "0xED, 0xA0, 0x80", "fffd fffd fffd"},  // a surrogate
      {"utf-8", "0xF0, 0x9F, 0x98", "fffd"},            // cut at the end: one replacement
      {"utf-8", "0xE2, 0x41", "fffd 41"},               // the byte that broke a sequence starts the next
      {"utf-8", "0xEF, 0xBB, 0xBF, 0x41", "41"},        // the byte order mark is taken off
      {"utf-8", "0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF", "feff"},
      {"latin1", "0xE9, 0x80", "e9 20ac"},  // the Latin-1 labels are windows-1252
      {"ascii", "0x80", "20ac"},
      {"utf-16le", "0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE", "41 1f600"},
      {"utf-16", "0xFF, 0xFE, 0x41, 0x00", "41"},
      {"utf-16be", "0x00, 0x41, 0xD8, 0x00", "41 fffd"},  // a lead surrogate at the end
      {"utf-16le", "0x00, 0xDC, 0x41, 0x00", "fffd 41"},  // a lone trail surrogate
      {"utf-16le", "0x3D, 0xD8, 0x41, 0x00", "fffd 41"},  // a lead without its trail
      {"utf-16le", "0x41, 0x00, 0x42", "41 fffd"},        // an odd byte at the end
      {"x-user-defined", "0x41, 0x80, 0xFF", "41 f780 f7ff"},
      {"iso-8859-16", "0xA4, 0xAA, 0xFE", "20ac 218 21b"},
      {"koi8-u", "0xA4", "454"},
      {"iso-8859-8", "0xA1, 0xE0", "fffd 5d0"},
      {"shift_jis", "0x82, 0xA0", "3042"},
      {"gbk", "0x81, 0x30, 0x81, 0x30, 0xA1, 0xA1", "80 3000"},  // GBK decodes as gb18030
      {"euc-kr", "0xB0, 0xA1", "ac00"},
      {"euc-jp", "0xA4, 0xA2", "3042"},
      {"iso-2022-jp", "0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x42, 0x7A", "3042 7a"},
      // Where ICU's tables and error handling differ from the standard's.
      {"ibm866", "0x1A, 0x1C, 0x7F, 0x80", "1a 1c 7f 410"},  // ASCII stays ASCII
      {"koi8-u", "0xAE, 0xBE", "45e 40e"},
      {"windows-1255", "0xCA", "5ba"},
      {"gb18030", "0x80, 0xA6, 0xD9, 0xA3, 0xA0", "20ac fe10 3000"},
      {"gb18030", "0x81, 0x30, 0x41", "fffd 30 41"},  // a broken four-byte sequence gives its later bytes back
      {"gbk", "0x81, 0x7F", "fffd 7f"},
      {"shift_jis", "0x80, 0xA1, 0x85, 0x40, 0xF0, 0x40", "80 ff61 fffd 40 e000"},
      {"euc-kr", "0x80, 0xC9, 0xA1, 0xFE, 0xFE", "fffd fffd fffd"},  // no private-use characters
      {"euc-jp", "0x80, 0x8E, 0xE0, 0x8F, 0xA2, 0xAF", "fffd fffd 2d8"},
      {"iso-2022-jp", "0x1B, 0x24, 0x42, 0x0A", "fffd"},
      {"iso-2022-jp", "0x1B, 0x28, 0x4A, 0x5C, 0x7E", "a5 203e"},
      {"iso-2022-jp", "0x1B, 0x28, 0x42, 0x1B, 0x28, 0x42", "fffd"},  // two escapes with nothing between
  };
  // A new decoder for each row, so no state of one encoding or byte order mark reaches the next.
  for (const Case& c : cases) {
    EXPECT_EQ(run(engine, "points(new TextDecoder('" + c.label + "').decode(Uint8Array.of(" + c.bytes + ")))"),
              c.points)
        << c.label << " " << c.bytes;
  }
  // Compares the text itself and not its code points: U+00E9 comes back to C++ as the UTF-8 bytes
  // C3 A9.
  EXPECT_EQ(run(engine, "new TextDecoder('latin1').decode(Uint8Array.of(0xE9))"), "\xC3\xA9");
  // Inputs: views into a larger buffer, ArrayBuffers, arrays of byte numbers, nothing.
  EXPECT_EQ(run(engine, "new TextDecoder().decode(new Uint8Array([0x61, 0x62, 0x63, 0x64]).subarray(1, 3))"), "bc");
  EXPECT_EQ(run(engine, "new TextDecoder().decode(Uint8Array.of(0x68, 0x69).buffer)"), "hi");
  EXPECT_EQ(run(engine, "new TextDecoder().decode([0xC3, 0xA9])"), "\xC3\xA9");
  EXPECT_EQ(run(engine, "new TextDecoder().decode() === ''"), "true");
  // A string is refused and not taken for bytes, although an array of numbers is accepted.
  EXPECT_EQ(run(engine, "thrown(() => new TextDecoder().decode('text'))"),
            "TypeError: decode needs an ArrayBuffer or an ArrayBufferView");
}

TEST_F(WebDataCodecsTest, LabelsOptionsAndFatalDecoding) {
  // Labels are matched without regard to case or surrounding white space, and encoding reports the
  // canonical name in lower case, not the label given: 'UTF-16' reads back as utf-16le.
  EXPECT_EQ(run(engine,
                "[new TextDecoder().encoding, new TextDecoder(' Latin1\\n').encoding, "
                "new TextDecoder('UTF-16').encoding, new TextDecoder('sjis').encoding].join()"),
            "utf-8,windows-1252,utf-16le,shift_jis");
  // 'iso-2022-kr' is a label the standard knows, but it leads to the replacement encoding, which
  // the constructor has to refuse like an unknown one. The message repeats the label as the caller
  // wrote it.
  for (const std::string label : {"nope", "replacement", "iso-2022-kr", "utf-32"}) {
    EXPECT_EQ(run(engine, "thrown(() => new TextDecoder('" + label + "'))"),
              "RangeError: The encoding label provided ('" + label + "') is invalid.");
  }
  // Under `fatal`, what would be replaced throws: a broken sequence, a cut unit, a byte the encoding lacks.
  for (const auto& [label, bytes] : {std::pair<std::string, std::string>{"utf-8", "0xC0, 0x80"},
                                     {"utf-16le", "0x41"},
                                     {"iso-8859-8", "0xA1"},
                                     {"shift_jis", "0x82"},
                                     {"gb18030", "0x81, 0x30, 0x41"},
                                     {"euc-kr", "0xC9, 0xA1"},
                                     {"windows-874", "0xDB"}}) {
    // The message names the encoding, not the label. The expectation can reuse label because each
    // one in this list is also its encoding's canonical name.
    EXPECT_EQ(run(engine,
                  "thrown(() => new TextDecoder('" + label + "', {fatal: true}).decode(Uint8Array.of(" + bytes + ")))"),
              "TypeError: The encoded data was not valid for encoding " + label)
        << label;
  }
  // A fatal decoder still decodes valid input normally, and ignoreBOM is false unless asked for.
  EXPECT_EQ(run(engine,
                "const f = new TextDecoder('utf-8', {fatal: true}); [f.fatal, f.ignoreBOM, "
                "f.decode(Uint8Array.of(0xE2, 0x82, 0xAC))].join()"),
            "true,false,\xE2\x82\xAC");
  // Despite its name, ignoreBOM means that the mark is not treated specially: it stays in the
  // output as U+FEFF.
  EXPECT_EQ(run(engine, "points(new TextDecoder('utf-8', {ignoreBOM: true}).decode(Uint8Array.of(0xEF, 0xBB, 0xBF)))"),
            "feff");
  EXPECT_EQ(run(engine, "points(new TextDecoder('utf-16be', {ignoreBOM: true}).decode(Uint8Array.of(0xFE, 0xFF)))"),
            "feff");
}

// A stream's pieces decode as the whole would, whatever the cut; a decode without `stream` ends the stream.
TEST_F(WebDataCodecsTest, StreamingCarriesCutSequencesToTheNextPiece) {
  // Each piece is one decode call on the same decoder, and points is the joined output of all the
  // calls.
  struct Case {
    std::string label;
    std::vector<std::string> pieces;
    std::string points;
  };
  // An empty last piece adds no bytes but ends the stream, so the E2 held back until then becomes
  // fffd. State beyond cut characters must survive as well: after the escape 1B 24 42 in one
  // piece, iso-2022-jp has to read 24 22 in the next as a single two-byte character, and a byte
  // order mark split over two pieces is still removed.
  const std::vector<Case> cases = {
      {"utf-8", {"0xE2", "0x82", "0xAC"}, "20ac"},
      {"utf-8", {"0xF0, 0x9F", "0x98, 0x80, 0x41"}, "1f600 41"},
      {"utf-8", {"0xE2, 0x82", "0x41"}, "fffd 41"},
      {"utf-8", {"0xE2", ""}, "fffd"},
      {"utf-8", {"0xEF, 0xBB", "0xBF, 0x41"}, "41"},
      {"utf-16le", {"0x3D", "0xD8, 0x00", "0xDE"}, "1f600"},
      {"utf-16be", {"0xD8", "0x3D"}, "fffd"},
      {"shift_jis", {"0x82", "0xA0"}, "3042"},
      {"iso-2022-jp", {"0x1B, 0x24, 0x42", "0x24, 0x22"}, "3042"},
      {"iso-2022-jp", {"0x1B", "0x28, 0x4A, 0x5C"}, "a5"},
      {"gb18030", {"0x81, 0x30", "0x81, 0x30"}, "80"},
      {"euc-jp", {"0x8F", "0xA2", "0xAF"}, "2d8"},
      {"big5", {"0xA4", "0x40"}, "4e00"},
  };
  for (const Case& c : cases) {
    // The function wrapper keeps d and out local; as top-level declarations they would collide
    // when the second row runs in the same engine.
    std::string script = "(() => { const d = new TextDecoder('" + c.label + "'); let out = '';";
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      // The last piece is decoded without stream, which flushes what is held back. For E2, 82, AC
      // the first two calls carry {stream: true} and the third does not.
      const bool last = i + 1 == c.pieces.size();
      script += " out += d.decode(Uint8Array.of(" + c.pieces[i] + ")" + (last ? "" : ", {stream: true}") + ");";
    }
    script += " return points(out); })()";
    EXPECT_EQ(run(engine, script), c.points) << c.label << " " << ::testing::PrintToString(c.pieces);
  }
  // After the end of a stream the decoder starts afresh, byte order mark included.
  EXPECT_EQ(run(engine,
                "(() => { const d = new TextDecoder(); d.decode(Uint8Array.of(0xE2), {stream: true}); "
                "const a = d.decode(); const b = d.decode(Uint8Array.of(0xEF, 0xBB, 0xBF, 0x41)); "
                "return points(a) + '|' + points(b); })()"),
            "fffd|41");
  // Two decoders stream independently.
  EXPECT_EQ(run(engine,
                "(() => { const a = new TextDecoder(), b = new TextDecoder(); "
                "a.decode(Uint8Array.of(0xC3), {stream: true}); b.decode(Uint8Array.of(0xE2, 0x82), {stream: true}); "
                "return points(a.decode(Uint8Array.of(0xA9)) + b.decode(Uint8Array.of(0xAC))); })()"),
            "e9 20ac");
}

TEST_F(WebDataCodecsTest, EncoderWritesUtf8WithoutLoneSurrogatesOrCutSequences) {
  // No zero padding here, unlike the helper of the digest test: an untouched byte shows as a
  // single 0.
  ASSERT_EQ(run(engine, "globalThis.hex = b => Array.from(b, x => x.toString(16)).join(' '); 0"), "0");
  // UTF-8 cannot carry a lone surrogate, so it is encoded as U+FFFD, the bytes ef bf bd. In the
  // next check the proper pair gives four bytes and the stray trail surrogate after it gives these
  // three.
  EXPECT_EQ(run(engine, "hex(new TextEncoder().encode('\\uD800'))"), "ef bf bd");
  EXPECT_EQ(run(engine, "hex(new TextEncoder().encode('a\\uD83D\\uDE00\\uDC00'))"), "61 f0 9f 98 80 ef bf bd");
  // An explicit undefined counts as no argument and not as the word 'undefined', which would give
  // 9 bytes. Other values are converted to strings, so 12 gives 2 bytes.
  EXPECT_EQ(run(engine,
                "const e = new TextEncoder(); [e.encoding, e.encode() instanceof Uint8Array, e.encode().length, "
                "e.encode(undefined).length, e.encode(12).length].join()"),
            "utf-8,true,0,0,2");
  struct Case {
    std::string text;
    int size;
    std::string result;  // read, written, then the destination's bytes
  };
  // read counts UTF-16 units and written counts bytes, so an emoji that fits adds 2 to one and 4
  // to the other. Encoding stops at the first character that does not fit: with 3 bytes of room
  // the emoji is not cut, and the 'a' behind it is not written either, though it would fit. A lone
  // surrogate takes 3 bytes, so 'a' and one of them fill a size of 4.
  const std::vector<Case> cases = {
      {"\\u00e9", 1, "0 0 | 0"},
      {"a\\u00e9", 2, "1 1 | 61 0"},
      {"a\\u00e9", 3, "2 3 | 61 c3 a9"},
      {"\\uD83D\\uDE00a", 4, "2 4 | f0 9f 98 80"},
      {"\\uD83D\\uDE00a", 3, "0 0 | 0 0 0"},
      {"a\\uD800", 4, "2 4 | 61 ef bf bd"},
      {"", 2, "0 0 | 0 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(engine, "(() => { const d = new Uint8Array(" + std::to_string(c.size) +
                              "); const r = new TextEncoder().encodeInto('" + c.text +
                              "', d); return r.read + ' ' + r.written + ' | ' + hex(d); })()"),
              c.result)
        << c.text << " into " << c.size;
  }
  // A view at an offset is written from its own start.
  EXPECT_EQ(run(engine,
                "(() => { const b = new Uint8Array(4); new TextEncoder().encodeInto('hi', b.subarray(1, 3)); "
                "return hex(b); })()"),
            "0 68 69 0");
  // Refused although it is a typed array: the destination has to be made of single bytes.
  EXPECT_EQ(run(engine, "thrown(() => new TextEncoder().encodeInto('a', new Uint16Array(2)))"),
            "TypeError: encodeInto needs a Uint8Array destination");
}

// atob is the forgiving-base64 decode; both directions fail with InvalidCharacterError.
TEST_F(WebDataCodecsTest, Base64FollowsHtml) {
  struct Case {
    std::string input;
    std::string result;
  };
  // In 'YR' the letters stand for 011000 and 010001. The first eight bits, 01100001, are 'a', and
  // the remaining 0001 is dropped without an error even though it is not zero. White space is
  // removed before anything else, even between padding signs.
  const std::vector<Case> decodes = {
      {"YQ", "a"}, {"YQ==", "a"},          {" Y Q\\n=\\t= ", "a"}, {"YWJj", "abc"},
      {"YR", "a"},  // bits left over are dropped
      {"", ""},    {"//4=", "\\xff\\xfe"},
  };
  for (const Case& c : decodes) {
    // Compared inside the script, where the result's escapes stand for single characters up to FF,
    // so no conversion to UTF-8 gets in between.
    EXPECT_EQ(run(engine, "atob('" + c.input + "') === '" + c.result + "'"), "true") << c.input;
  }
  // 'Y' and 'AAAAA' leave one letter over, whose six bits cannot make a byte. Padding may be
  // missing altogether, but where present it has to complete a group of four at the very end,
  // which rules out 'YQ=', 'YQ===' and 'YQ==YQ=='.
  for (const std::string bad : {"Y", "YQ=", "YQ==YQ==", "Y=Q=", "YQ===", "a!b=", "\\u00e9QQQ", "AAAAA"}) {
    EXPECT_EQ(run(engine, "thrown(() => atob('" + bad + "'))"),
              "DOMException InvalidCharacterError: Invalid base64 input")
        << bad;
  }
  // The empty text encodes to nothing, hence the two commas in a row. The last entry sends bytes
  // 00, 80 and FF both ways to show that values outside ASCII survive.
  EXPECT_EQ(run(engine,
                "[btoa('a'), btoa('\\xff\\xfe'), btoa(''), btoa('abcd'), atob(btoa('\\x00\\x80\\xff')) === "
                "'\\x00\\x80\\xff'].join()"),
            "YQ==,//4=,,YWJjZA==,true");
  // U+0100 is the first character that does not fit into one byte.
  EXPECT_EQ(run(engine, "thrown(() => btoa('\\u0100'))"),
            "DOMException InvalidCharacterError: btoa input contains characters outside Latin1");
  // Long texts go through in slices.
  EXPECT_EQ(run(engine, "const long = 'x'.repeat(100001); atob(btoa(long)) === long"), "true");
}

TEST_F(WebDataCodecsTest, StructuredCloneCopiesTheGraphTheSerializerKnows) {
  // shared is reachable by four routes and source contains itself, so the copy comes out right
  // only if the serializer remembers the objects it has already visited.
  ASSERT_EQ(run(engine, R"(
    globalThis.shared = {n: 1};
    globalThis.source = {
      date: new Date(86400000), re: /a+b/gi, map: new Map([[1, shared]]), set: new Set(['x', shared]),
      buffer: Uint8Array.of(1, 2, 3).buffer, view: new Int16Array([-1, 7]), boxed: new Number(3),
      error: new RangeError('out'), holes: [1, , 3], nested: {list: [shared, shared]},
    };
    source.self = source;
    globalThis.copy = structuredClone(source); 0)"),
            "0");
  // Identity has to hold inside the copy, with the map, the set and both list entries meeting in
  // one object, while that object differs from the original.
  EXPECT_EQ(run(engine,
                "[copy !== source, copy.self === copy, copy.date instanceof Date, copy.date.getTime(), "
                "copy.re.source + '/' + copy.re.flags, copy.map.get(1).n, copy.map.get(1) === copy.nested.list[0], "
                "copy.nested.list[0] === copy.nested.list[1], copy.map.get(1) !== shared, copy.set.has('x'), "
                "copy.set.has(copy.map.get(1))].join()"),
            "true,true,true,86400000,a+b/gi,1,true,true,true,true,true");
  // A boxed number stays an object, yet adding 1 still gives 4. The gap in the array stays a gap
  // and does not become an undefined element, so 1 is not in it while the length is 3. '-1-7' is
  // -1 and 7 joined by a dash.
  EXPECT_EQ(run(engine,
                "[new Uint8Array(copy.buffer).join('-'), copy.buffer !== source.buffer, "
                "copy.view instanceof Int16Array, copy.view.join('-'), typeof copy.boxed, copy.boxed + 1, "
                "copy.error instanceof RangeError, copy.error.message, 1 in copy.holes, copy.holes.length].join()"),
            "1-2-3,true,true,-1-7,object,4,true,out,false,3");
  // A copy shares nothing: writes to it leave the source alone.
  EXPECT_EQ(run(engine,
                "new Uint8Array(copy.buffer)[0] = 9; copy.nested.list[0].n = 5; "
                "[new Uint8Array(source.buffer)[0], shared.n].join()"),
            "1,1");
  // join writes null as an empty string, which explains the leading comma. The BigInt is compared
  // in script, as its text alone would look like a number's.
  EXPECT_EQ(run(engine, "[structuredClone(null), structuredClone('t'), structuredClone(2n) === 2n].join()"), ",t,true");
  // Class instances become plain objects.
  EXPECT_EQ(run(engine,
                "class K { constructor() { this.v = 1; } } const k = structuredClone(new K()); "
                "[Object.getPrototypeOf(k) === Object.prototype, k.v].join()"),
            "true,1");
}

TEST_F(WebDataCodecsTest, StructuredCloneRefusalsAreDataCloneErrors) {
  const std::string function_error = "DOMException DataCloneError: structuredClone: functions cannot be cloned";
  // One message serves for functions at any depth, whether arrow, method, map value or built-in,
  // so these four checks share it.
  EXPECT_EQ(run(engine, "thrown(() => structuredClone({a: {b: [1, () => 2]}}))"), function_error);
  EXPECT_EQ(run(engine, "thrown(() => structuredClone({ m() {} }))"), function_error);
  EXPECT_EQ(run(engine, "thrown(() => structuredClone(new Map([['k', function named() {}]])))"), function_error);
  EXPECT_EQ(run(engine, "thrown(() => structuredClone(Math.max))"), function_error);
  // Symbols and weak maps are refused with a different wording, without the structuredClone prefix
  // the functions get, but still as a DataCloneError.
  EXPECT_EQ(run(engine, "thrown(() => structuredClone({s: Symbol('x')}))"),
            "DOMException DataCloneError: Symbol(x) could not be cloned.");
  EXPECT_EQ(run(engine, "thrown(() => structuredClone([new WeakMap()]))"),
            "DOMException DataCloneError: #<WeakMap> could not be cloned.");
  // What a getter throws reaches the caller unchanged.
  EXPECT_EQ(run(engine, "thrown(() => structuredClone({ get boom() { throw new SyntaxError('own'); } }))"),
            "SyntaxError: own");
  // A missing argument is a misuse of the call and not a value that cannot be cloned, hence a
  // TypeError.
  EXPECT_EQ(run(engine, "thrown(() => structuredClone())"), "TypeError: structuredClone needs a value");
}

TEST_F(WebDataCodecsTest, RandomValuesFillTheWholeArrayWithinTheStandardsBounds) {
  // The array passed in is filled in place and also returned. The check for a nonzero element can
  // fail by chance only if all 128 bits are zero. The next check makes 65536 draws, about 256 for
  // each byte value, so a missing value would point to a fault and not to bad luck.
  EXPECT_EQ(run(engine,
                "const a = new Uint32Array(4); const r = crypto.getRandomValues(a); "
                "[r === a, a.some(x => x !== 0)].join()"),
            "true,true");
  // Every byte is drawn: across 64 fills of 1,024 bytes each byte value turns up.
  EXPECT_EQ(run(engine,
                "const seen = new Set(); for (let i = 0; i < 64; i++) "
                "crypto.getRandomValues(new Uint8Array(1024)).forEach(b => seen.add(b)); seen.size"),
            "256");
  // 2 elements plus 65536 give 65538. The second call asks for exactly the largest size allowed,
  // and the check after it goes one byte over.
  EXPECT_EQ(run(engine,
                "crypto.getRandomValues(new BigUint64Array(2)).length + crypto.getRandomValues("
                "new Uint8Array(65536)).length"),
            "65538");
  EXPECT_EQ(run(engine, "thrown(() => crypto.getRandomValues(new Uint8Array(65537)))"),
            "DOMException QuotaExceededError: The array's byte length (65537) exceeds the 65536 bytes of entropy one "
            "call may take");
  // Views of the wrong kind fail with a DOMException, while a plain array, being no view at all,
  // fails with a TypeError below.
  for (const std::string wrong : {"new Float32Array(2)", "new Float64Array(2)", "new DataView(new ArrayBuffer(4))"}) {
    EXPECT_EQ(run(engine, "thrown(() => crypto.getRandomValues(" + wrong + "))"),
              "DOMException TypeMismatchError: getRandomValues needs an integer typed array")
        << wrong;
  }
  EXPECT_EQ(run(engine, "thrown(() => crypto.getRandomValues([1, 2]))"),
            "TypeError: getRandomValues needs an integer typed array");
  // The pattern fixes the version digit at 4 and the variant digit at 8, 9, a or b; the rest may
  // be any lower-case hexadecimal digit. The set would end up smaller than 200 if an id came
  // twice.
  EXPECT_EQ(run(engine,
                "const ids = new Set(); let form = true; for (let i = 0; i < 200; i++) { "
                "const id = crypto.randomUUID(); ids.add(id); "
                "form = form && /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(id); } "
                "[form, ids.size].join()"),
            "true,200");
}

TEST_F(WebDataCodecsTest, DigestIsSha256Only) {
  // Padding matters here: the digest of 'abc' contains the byte 01, which would otherwise print as
  // a single digit and shorten the text.
  ASSERT_EQ(run(engine,
                "globalThis.hex = b => Array.from(new Uint8Array(b), x => x.toString(16).padStart(2, '0'))"
                ".join(''); 0"),
            "0");
  // The name is matched loosely: lower case and an underscore are accepted for SHA-256.
  EXPECT_EQ(outcome(engine, "crypto.subtle.digest('sha_256', new TextEncoder().encode('abc')).then(hex)"),
            "ok:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The algorithm may also be an object with a name, and empty input is valid data with a digest
  // of its own.
  EXPECT_EQ(outcome(engine, "crypto.subtle.digest({name: 'SHA-256'}, new ArrayBuffer(0)).then(hex)"),
            "ok:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // The bytes of a view, not of its whole buffer.
  EXPECT_EQ(outcome(engine,
                    "crypto.subtle.digest('SHA-256', new TextEncoder().encode('xabcx').subarray(1, 4))"
                    ".then(hex)"),
            "ok:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Bad arguments reject the returned promise, which outcome reports as err with the error's name
  // and message.
  EXPECT_EQ(outcome(engine, "crypto.subtle.digest('SHA-1', new Uint8Array(1))"),
            "err:TypeError:Unsupported digest algorithm: SHA-1");
  EXPECT_EQ(outcome(engine, "crypto.subtle.digest({}, new Uint8Array(1))"), "err:TypeError:Algorithm name is required");
  // A string is refused and not encoded on the caller's behalf.
  EXPECT_EQ(outcome(engine, "crypto.subtle.digest('SHA-256', 'abc')"),
            "err:TypeError:digest data must be an ArrayBuffer or ArrayBufferView");
}

// The crypto script keeps the members the page's crypto object already has (the randomUUID native, set before it).
TEST(WebDataCryptoTest, CryptoScriptKeepsExistingMembers) {
  // Starts from the plain engine and not the web data one, so that the crypto object below is in
  // place before the script that extends it runs.
  ScriptEngine engine = testing::make_engine();
  ASSERT_TRUE(set_global(engine.realm(), "crypto", *build_object(engine.realm(), {})));
  // The fixed text is no valid UUID, so the answer tells at once whether this function or the
  // script's own version was called.
  ASSERT_TRUE(set_function_property(
      engine.realm(), *get_global(engine.realm(), "crypto"), "randomUUID",
      [](const NativeArgs&) -> base::Result<ScriptValue> { return ScriptValue::string("from-native"); }));
  // Keeps a reference to the object from before the install; comparing with it later shows whether
  // the script extended that object or put a new one in its place.
  ASSERT_EQ(run(engine, "globalThis.first = crypto; 0"), "0");
  ASSERT_TRUE(install_web_data_step(engine.realm(), WebDataStep::Crypto));
  // The existing member keeps its native answer, and the missing ones, getRandomValues and subtle,
  // are added beside it on the same object.
  EXPECT_EQ(run(engine,
                "[crypto === first, crypto.randomUUID(), typeof crypto.getRandomValues, "
                "typeof crypto.subtle.digest].join()"),
            "true,from-native,function,function");
}

}  // namespace
}  // namespace morva::js
