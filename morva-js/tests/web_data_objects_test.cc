// Blob, File and FileReader, ImageData, images and image bitmaps, DOMMatrix, the visual viewport, the document
// scroller, the console, idle callbacks and the installation steps, in an engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-js/engine/v8/native.h"
#include "morva-js/tests/web_data_test_support.h"

namespace morva::js {
namespace {

using testing::make_web_data_engine;
using testing::outcome;
using testing::run;
using testing::settle;

// Google Test builds a fresh fixture for each test, so globals set by one test do not reach
// another. Within a test the engine lives on: a top-level const from one run() can be used by a
// later run(), and declaring the same name again would be a syntax error.
class WebDataObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // thrown() turns an exception into text that can be compared: "DOMException " marks a
    // DOMException, other errors give just name and message, and 'none' means nothing was thrown.
    // The closing "; 0" gives the script a known completion value, so a script that fails to
    // install the helper stops the test here.
    ASSERT_EQ(run(engine,
                  "globalThis.thrown = f => { try { f(); return 'none'; } catch (e) { "
                  "return (e instanceof DOMException ? 'DOMException ' : '') + e.name + ': ' + e.message; } }; 0"),
              "0");
  }
  ScriptEngine engine = make_web_data_engine();
};

TEST_F(WebDataObjectsTest, BlobsCopyTheirPartsAndSlice) {
  // A string is iterable in JavaScript, but it is a primitive and is refused as the list of parts.
  EXPECT_EQ(run(engine, "thrown(() => new Blob('abc'))"), "TypeError: Blob parts must be a sequence");
  // The size counts UTF-8 bytes: 3 for 'abc', 2 for the array and 2 for the nested blob's one
  // accented letter make 7. The type is lowercased, and a type holding a character outside ASCII
  // becomes empty.
  EXPECT_EQ(run(engine,
                "const bytes = Uint8Array.of(1, 2); const b = new Blob(['abc', bytes, new Blob(['\\u00e9'])], "
                "{type: 'A/B'}); bytes[0] = 9; [b.size, b.type, new Blob([], {type: 'a\\u00e9'}).type === '', "
                "new Blob().size, String(b)].join()"),
            "7,a/b,true,0,[object Blob]");
  // The parts are a sequence: its iterator method is read once, then stepped through.
  EXPECT_EQ(run(engine, "(() => { let reads = 0; const parts = { get [Symbol.iterator]() { reads++;"
                        " return function* () { yield 'ab'; yield 'c'; }; } };"
                        " return new Blob(parts).size + ':' + reads; })()"),
            "3:1");
  struct Case {
    std::string args;
    std::string text;
  };
  // Negative positions count from the end and are then clamped to the blob. For the five bytes
  // here -2 starts at 3, while "-10, -3" runs from 0 to 2. An end before the start gives an empty
  // blob, NaN counts as 0, and an end of 99 is cut to 5.
  const std::vector<Case> slices = {
      {"-2", "de"}, {"3, 1", ""}, {"1, 3", "bc"}, {"", "abcde"}, {"-10, -3", "ab"}, {"NaN, 2", "ab"}, {"2, 99", "cde"},
  };
  // text() returns a promise, so outcome() is used instead of run(); it reports a fulfilled value
  // as "ok:" and a rejection as "err:" with the error's name and message.
  for (const Case& c : slices) {
    EXPECT_EQ(outcome(engine, "new Blob(['abcde']).slice(" + c.args + ").text()"), "ok:" + c.text) << c.args;
  }
  EXPECT_EQ(run(engine, "new Blob(['x']).slice(0, 1, 'T/X').type"), "t/x");
  // Options: endings, checked and read before type; native endings become LF in text parts only.
  EXPECT_EQ(run(engine, "thrown(() => new Blob([], {endings: 'unix'})).split(':')[0] + ',' + "
                        "thrown(() => new Blob([], 5)).split(':')[0]"),
            "TypeError,TypeError");
  // A CRLF pair turns into one LF, not two, and a lone CR also becomes LF. The nested blob's CR
  // survives because its bytes are not text of this blob. JSON.stringify makes the line ends
  // visible in the result.
  EXPECT_EQ(outcome(engine, "(async () => [await new Blob(['a\\r\\nb\\rc\\n'], {endings: 'native'}).text(), "
                            "await new Blob(['a\\r\\n', new Blob(['\\r'])], {endings: 'native'}).text(), "
                            "await new Blob(['a\\r\\n']).text()].map(JSON.stringify).join())()"),
            "ok:\"a\\nb\\nc\\n\",\"a\\n\\r\",\"a\\r\\n\"");
  // The getters and toString() record when they are called, which pins the order of conversion:
  // the parts come before any option. Both constructor parameters are optional, hence the length
  // of 0.
  EXPECT_EQ(run(engine, "(() => { const read = []; new Blob([{toString() { read.push('part'); return 'x'; }}], "
                        "{get type() { read.push('type'); return ''; }, get endings() { read.push('endings'); }}); "
                        "return read.join() + ' ' + Blob.length; })()"),
            "part,endings,type 0");
  // Reads copy: changing what one read gave changes neither the blob nor the next read.
  EXPECT_EQ(outcome(engine,
                    "(async () => { const b = new Blob([Uint8Array.of(7)]); const a = await b.arrayBuffer(); "
                    "new Uint8Array(a)[0] = 0; const again = new Uint8Array(await b.arrayBuffer())[0]; "
                    "const r = b.stream().getReader(); const first = await r.read(); const end = await r.read(); "
                    "return [again, first.value[0], end.done].join(); })()"),
            "ok:7,7,true");
  // lastModified is cut to an integer, so 12.9 reads as 12, and a value that is no number gives 0.
  // When it is absent the current time is used; the five second margin allows for the time between
  // the two clock reads.
  EXPECT_EQ(run(engine,
                "const f = new File(['ab'], 'n.txt', {type: 'text/plain', lastModified: 12.9}); "
                "[f instanceof Blob, f.name, f.size, f.type, f.lastModified, f.webkitRelativePath === '', "
                "String(f), new File([], 'x', {lastModified: 'soon'}).lastModified, "
                "Math.abs(new File([], 'y').lastModified - Date.now()) < 5000].join()"),
            "true,n.txt,2,text/plain,12,true,[object File],0,true");
  // Without the host's object URLs.
  EXPECT_EQ(run(engine, "globalThis.__morva_real_object_url = __morva_object_url; delete globalThis.__morva_object_url; "
                        "thrown(() => URL.createObjectURL(new Blob()))"),
            "DOMException NotSupportedError: Object URLs require the browser asset host");
  // The host function is still deleted at this point, so this error also shows that the argument
  // is checked before the host function is looked for.
  EXPECT_EQ(run(engine, "thrown(() => URL.createObjectURL({}))"), "TypeError: Expected Blob");
  // With the host's object URLs: the bytes and type go over, an empty answer is the budget's refusal.
  EXPECT_EQ(run(engine,
                "globalThis.__morva_object_url = (url, bytes, type) => url !== '' ? (globalThis.revoked = url, "
                "undefined) : bytes.length === 2 && type === '' ? 'blob:https://app.test/1' : ''; "
                "[URL.createObjectURL(new Blob(['ab'])), thrown(() => URL.createObjectURL(new Blob(['abc']))), "
                "(URL.revokeObjectURL('blob:x'), revoked)].join('|')"),
            "blob:https://app.test/1|DOMException QuotaExceededError: Blob URL budget exceeded|blob:x");
}

TEST_F(WebDataObjectsTest, FileReaderReadsOneAtATime) {
  // The listeners write the event type, the readyState at that moment and whether the target is
  // the reader. The second read is refused by a synchronous throw, and the first one still
  // completes.
  ASSERT_EQ(run(engine,
                "globalThis.log = []; globalThis.reader = new FileReader(); "
                "['loadstart', 'load', 'error', 'abort', 'loadend'].forEach(t => reader.addEventListener(t, e => "
                "log.push(t + reader.readyState + (e.target === reader)))); "
                "reader.onload = () => log.push('onload'); "
                "reader.readAsDataURL(new Blob([Uint8Array.of(0xff, 0x00)])); "
                "[log.join(), thrown(() => reader.readAsText(new Blob(['x'])))].join('|')"),
            "|DOMException InvalidStateError: Read in progress");  // every event comes from a later task
  settle(engine);
  // The state is already 1 at "loadstart" and 2 by "load". The onload handler runs ahead of the
  // "load" listener, though it was set after it. The bytes ff 00 encode to "/wA=", and a blob
  // without a type is labelled application/octet-stream.
  EXPECT_EQ(run(engine, "[reader.result, log.join(), reader.readyState].join('|')"),
            "data:application/octet-stream;base64,/wA=|loadstart1true,onload,load2true,loadend2true|2");
  // An abort fires "abort" and "loadend", never "load"; the read's queued "loadstart" is dropped with it.
  ASSERT_EQ(run(engine, "log.length = 0; reader.readAsText(new Blob(['x'])); reader.abort(); 0"), "0");
  settle(engine);
  // join() writes null and undefined as nothing, so the empty middle field means that the aborted
  // read left no result. The state still ends at 2.
  EXPECT_EQ(run(engine, "[log.join(), reader.result, reader.readyState].join('|')"),
            "abort2true,loadend2true||2");
  struct Case {
    std::string call;
    std::string result;
  };
  // An encoding label that is not known falls back to UTF-8. In the utf-16 row the leading ff fe
  // is a byte order mark and is dropped, leaving 41 00 as "A". A binary string maps each byte to
  // one code point, so e9 becomes U+00E9, which arrives in C++ as the two UTF-8 bytes c3 a9.
  const std::vector<Case> reads = {
      {"readAsText(new Blob([Uint8Array.of(0x63, 0xe9)]), 'latin1')", "c\xC3\xA9"},
      {"readAsText(new Blob(['\\u00e9']), 'nope')", "\xC3\xA9"},
      {"readAsText(new Blob([Uint8Array.of(0xff, 0xfe, 0x41, 0x00)]), 'utf-16')", "A"},
      {"readAsBinaryString(new Blob([Uint8Array.of(0x41, 0xe9)]))", "A\xC3\xA9"},
      {"readAsArrayBuffer(new Blob(['abc']))", "3"},
      {"readAsDataURL(new Blob(['hi'], {type: 'text/plain'}))", "data:text/plain;base64,aGk="},
  };
  for (const Case& c : reads) {
    // Each row gets a new reader, kept in a global so that it can be inspected after settle() has
    // run the tasks that deliver the result.
    ASSERT_EQ(run(engine, "globalThis.r = new FileReader(); r." + c.call + "; 0"), "0");
    settle(engine);
    // An ArrayBuffer has no useful text form, so that row compares its byte length instead of its
    // content.
    EXPECT_EQ(run(engine, "r.result instanceof ArrayBuffer ? String(r.result.byteLength) : r.result"), c.result)
        << c.call;
  }
  // The state constants can be read from the constructor as well as from an instance.
  EXPECT_EQ(run(engine,
                "[thrown(() => new FileReader().readAsText('x')), String(new FileReader()), FileReader.DONE, "
                "new FileReader().LOADING].join('|')"),
            "TypeError: Expected Blob|[object FileReader]|2|1");
}

TEST_F(WebDataObjectsTest, ImageDataChecksItsSizeAndData) {
  struct Case {
    std::string args;
    std::string error;
  };
  // Two separate budgets are at work. 8193 by 1 is few pixels but one side is too long; 4096 by
  // 4097 has shorter sides but 16,781,312 pixels. With an array, the height follows from the data:
  // 12 elements are 3 pixels, which a width of 2 does not divide, and 8 elements are 2 pixels, not
  // the 4 that 2 by 2 needs. The pixel format 'rgba-float16' is recognized but lacks its array
  // type, so it fails differently from the unknown 'rgb'.
  const std::vector<Case> cases = {
      {"0, 1", "DOMException IndexSizeError: ImageData dimensions must be nonzero"},
      {"8193, 1", "DOMException QuotaExceededError: ImageData allocation exceeds the pixel budget"},
      {"4096, 4097", "DOMException QuotaExceededError: ImageData allocation exceeds the pixel budget"},
      {"new Uint8ClampedArray(12), 2", "DOMException IndexSizeError: ImageData dimensions do not match its data"},
      {"new Uint8ClampedArray(8), 2, 2", "DOMException IndexSizeError: ImageData dimensions do not match its data"},
      {"new Uint8ClampedArray(8), 0", "DOMException IndexSizeError: ImageData dimensions do not match its data"},
      {"new Uint8ClampedArray(6), 1",
       "DOMException InvalidStateError: ImageData needs a nonempty multiple of four "
       "elements"},
      {"new Uint8ClampedArray(4), 1, 1, {pixelFormat: 'rgba-float16'}",
       "DOMException NotSupportedError: Float16Array is unavailable in this engine"},
      {"1", "TypeError: Not enough ImageData arguments"},
      // Sizes are unsigned longs: taken modulo 2^32, a value that is no finite number as 0.
      {"Infinity, 1", "DOMException IndexSizeError: ImageData dimensions must be nonzero"},
      {"'width', 'height'", "DOMException IndexSizeError: ImageData dimensions must be nonzero"},
      {"4294967296, 1", "DOMException IndexSizeError: ImageData dimensions must be nonzero"},
      {"-1, 1", "DOMException QuotaExceededError: ImageData allocation exceeds the pixel budget"},
      {"1 << 31, 1 << 31", "DOMException QuotaExceededError: ImageData allocation exceeds the pixel budget"},
      {"1, 1, 'srgb'", "TypeError: Expected ImageDataSettings"},
      {"1, 1, {colorSpace: 'rec2020'}", "TypeError: Invalid image color space"},
      {"1, 1, {pixelFormat: 'rgb'}", "TypeError: Invalid image pixel format"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(engine, "thrown(() => new ImageData(" + c.args + "))"), c.error) << c.args;
  // The array passed in is kept, not copied: data is the same object. The height is derived as 8
  // elements / 4 per pixel / width 2 = 1.
  EXPECT_EQ(run(engine,
                "const data = new Uint8ClampedArray(8); const id = new ImageData(data, 2); "
                "[id.data === data, id.width, id.height, id.colorSpace, id.pixelFormat, ImageData.length, "
                "String(id)].join()"),
            "true,2,1,srgb,rgba-unorm8,2,[object ImageData]");
  // Without an array the constructor allocates its own: 3 * 2 * 4 = 24 zeroed elements, which is
  // transparent black.
  EXPECT_EQ(run(engine,
                "const made = new ImageData(3, 2, {colorSpace: 'display-p3'}); "
                "[made.data.length, made.data instanceof Uint8ClampedArray, made.colorSpace, "
                "made.data.every(v => v === 0)].join()"),
            "24,true,display-p3,true");
}

TEST_F(WebDataObjectsTest, ImageBitmapsGoThroughBitmapJobs) {
  EXPECT_EQ(outcome(engine, "createImageBitmap(new ImageData(1, 1), {resizeWidth: 0})"),
            "err:RangeError:Invalid resize dimension");
  EXPECT_EQ(outcome(engine, "createImageBitmap()"), "err:TypeError:Image source is required");
  EXPECT_EQ(outcome(engine, "createImageBitmap({})"), "err:TypeError:Unsupported image source");
  EXPECT_EQ(outcome(engine, "createImageBitmap(new ImageData(1, 1), {imageOrientation: 'upside'})"),
            "err:TypeError:Invalid imageOrientation");
  // A bitmap job the host refuses rejects with the host's error.
  ASSERT_EQ(run(engine, "globalThis.__morva_real_request = __morva_asset_request; globalThis.__morva_asset_request = () => JSON.stringify({error: 'NotSupportedError: asset jobs are not available'}); 0"), "0");
  // The host reports failure as one string. The part before the colon becomes the error's name and
  // the rest its message.
  EXPECT_EQ(outcome(engine, "createImageBitmap(new ImageData(1, 1))"),
            "err:NotSupportedError:asset jobs are not available");
  // The real request function has to be back before the next steps, which replace the job function
  // instead.
  ASSERT_EQ(run(engine, "globalThis.__morva_asset_request = __morva_real_request; 0"), "0");
  // This replaces the whole job call: it records the request and the bytes, and answers at once
  // with token 41 and a size of 3 by 2. The answer differs from both the crop and the resize on
  // purpose of telling them apart below.
  ASSERT_EQ(run(engine,
                "globalThis.closed = []; globalThis.__morva_image_close = t => closed.push(t); "
                "globalThis.__morva_asset_job = (request, bytes) => { globalThis.sent = [request, bytes]; "
                "return Promise.resolve({image: 41, width: 3, height: 2}); }; 0"),
            "0");
  // The crop travels as a request field, and the full source is sent with it: 2 * 1 * 4 = 8 bytes.
  // The resize width is cut from 5.7 to 5. The bitmap's own size is the one in the host's answer,
  // 3 by 2, not one computed in the script.
  EXPECT_EQ(outcome(engine,
                    "createImageBitmap(new ImageData(2, 1), 1, 0, 1, 1, {resizeWidth: 5.7}).then(b => { "
                    "globalThis.bitmap = b; const [r, bytes] = sent; return [r.kind, r.crop.join(' '), "
                    "r.options.resizeWidth, r.size.join('x'), bytes.length, b.width, b.height].join(); })"),
            "ok:bitmap,1 0 1 1,5,2x1,8,3,2");
  // Closing twice hands token 41 back once, so the host does not see a second release. After
  // closing, both dimensions read 0 and the bitmap can no longer serve as an image source.
  EXPECT_EQ(run(engine,
                "bitmap.close(); bitmap.close(); [closed.join(), bitmap.width, bitmap.height, "
                "thrown(() => __morva_image_source(bitmap)), thrown(() => new ImageBitmap()), "
                "thrown(() => ImageBitmap.prototype.close.call({}))].join('|')"),
            "41|0|0|DOMException InvalidStateError: ImageBitmap is closed|TypeError: Illegal constructor|"
            "TypeError: Illegal receiver");
}

// An img element of the DOM prelude: a node object with attribute methods, upgraded as the prelude upgrades it.
constexpr std::string_view kFakeImage = R"(
  globalThis.element = (tag, ns) => {
    const attrs = new Map();
    const el = { tagName: tag, namespaceURI: ns === undefined ? 'http://www.w3.org/1999/xhtml' : ns,
      __node_id: '7', isConnected: false, events: [],
      getAttribute: n => attrs.has(n) ? attrs.get(n) : null,
      setAttribute: (n, v) => { attrs.set(n, String(v)); },
      removeAttribute: n => { attrs.delete(n); },
      dispatchEvent(e) { this.events.push(e.type); return true; } };
    __morva_dom.upgradeImageElement(el);
    return el;
  };
  document.createElement = tag => element(tag.toUpperCase());
  0)";

TEST_F(WebDataObjectsTest, ImageElementsLoadThroughImageJobs) {
  // new Image() takes its element from the replaced document.createElement, which is why the
  // images made below have an events array. That array fills through the fake dispatchEvent().
  ASSERT_EQ(run(engine, std::string(kFakeImage)), "0");
  // The width attribute is parsed leniently: leading space, a plus sign and a trailing unit still
  // give 40. Writing 2 ** 31 to height is out of range and stores "0", while 12.5 is cut to 12. An
  // image without a source counts as complete. A missing crossorigin reads as null, which join()
  // leaves empty, and a present one is matched without regard to case.
  EXPECT_EQ(run(engine,
                "const img = element('IMG'); img.setAttribute('width', ' +40px'); "
                "[img instanceof HTMLImageElement, img.width, img.height, img.complete, img.src === '', "
                "(img.height = 2 ** 31, img.getAttribute('height')), (img.width = 12.5, img.width), "
                "img.crossOrigin, (img.setAttribute('crossorigin', 'USE-credentials'), img.crossOrigin), "
                "thrown(() => new HTMLImageElement())].join('|')"),
            "true|40|0|true|true|0|12||use-credentials|TypeError: Illegal constructor");
  // An image job the host refuses fires "error", and decode() rejects with an EncodingError.
  ASSERT_EQ(run(engine, "globalThis.__morva_real_request = __morva_asset_request; globalThis.__morva_asset_request = () => JSON.stringify({error: 'NotSupportedError: asset jobs are not available'}); 0"), "0");
  ASSERT_EQ(run(engine,
                "location.href = 'https://app.test/dir/'; globalThis.failing = new Image(); "
                "failing.onerror = () => failing.events.push('onerror'); failing.src = 'a.png'; 0"),
            "0");
  // decode() replaces the host's error name with EncodingError and keeps only the message.
  EXPECT_EQ(outcome(engine, "failing.decode()"), "err:EncodingError:asset jobs are not available");
  // The onerror handler is called before the event is dispatched. A failed image still counts as
  // complete; its natural width of 0 is what tells it from a loaded one.
  EXPECT_EQ(run(engine, "[failing.events.join(), failing.complete, failing.src, failing.naturalWidth].join('|')"),
            "onerror,error|true|https://app.test/dir/a.png|0");
  EXPECT_EQ(outcome(engine, "new Image().decode()"), "err:EncodingError:Image has no source");
  ASSERT_EQ(run(engine, "globalThis.__morva_asset_request = __morva_real_request; 0"), "0");
  // Two sources set quickly: only the second loads; the first result's token is closed.
  ASSERT_EQ(run(engine, R"(
    globalThis.closed = []; globalThis.bound = []; globalThis.requests = []; globalThis.answers = [];
    globalThis.__morva_image_close = t => closed.push(t);
    globalThis.__morva_image_bind = (id, url, token) => bound.push([id, url, token].join(' '));
    globalThis.__morva_asset_job = request => { requests.push(request);
      return new Promise(resolve => answers.push(resolve)); };
    globalThis.twice = new Image(); twice.src = 'one.png'; twice.src = 'two.png';
    answers[1]({image: 2, width: 4, height: 3}); answers[0]({image: 1, width: 1, height: 1}); 0)"),
            "0");
  // Both answers are resolved by now, the newer request's first, so the result for one.png arrives
  // late, when the element already belongs to two.png.
  settle(engine);
  // There is one "load" and one binding, made of the node id, the URL and token 2. The late token
  // 1 is closed and leaves the element untouched. With no width attribute, width falls back to the
  // natural width of 4.
  EXPECT_EQ(run(engine,
                "[twice.events.join(), closed.join(), bound.join(), twice.naturalWidth, twice.naturalHeight, "
                "twice.width, twice.complete, twice.currentSrc].join('|')"),
            "load|1|7 https://app.test/dir/two.png 2|4|3|4|true|https://app.test/dir/two.png");
  EXPECT_EQ(outcome(engine, "twice.decode()"), "ok:undefined");
  // Without a crossorigin attribute the request is no-cors with credentials included.
  // __morva_image_source() gives the token of the image now shown.
  EXPECT_EQ(
      run(engine, "[requests[0].mode, requests[0].credentials, JSON.stringify(__morva_image_source(twice))].join()"),
      "no-cors,include,{\"image\":2}");
  // Changing crossorigin reloads with its mode; the old token is closed. Removing an absent one changes nothing.
  ASSERT_EQ(run(engine,
                "twice.crossOrigin = null; twice.crossOrigin = 'anonymous'; twice.crossOrigin = 'other'; "
                "answers[2]({image: 3, width: 1, height: 1}); 0"),
            "0");
  settle(engine);
  // Three assignments add just one request to the earlier two. Setting null on an absent attribute
  // does nothing, 'anonymous' reloads, and the unknown value 'other' means the same mode as
  // 'anonymous', so it does not reload again.
  EXPECT_EQ(run(engine, "[requests.length, requests[2].mode, requests[2].credentials, closed.join()].join()"),
            "3,cors,same-origin,1,2");
}

TEST_F(WebDataObjectsTest, SvgImagesLoadThroughAProxyImage) {
  ASSERT_EQ(run(engine, std::string(kFakeImage)), "0");
  // The namespace passed to element() selects the SVG kind of image. The attribute is set after
  // the upgrade, so the load has to follow from that later write.
  ASSERT_EQ(run(engine,
                "globalThis.requests = []; globalThis.__morva_asset_job = request => { requests.push(request); "
                "return Promise.resolve({image: 5, width: 2, height: 2}); }; location.href = 'https://app.test/'; "
                "globalThis.svg = element('image', 'http://www.w3.org/2000/svg'); "
                "svg.setAttribute('xlink:href', 'pic.svg'); 0"),
            "0");
  settle(engine);
  // href.baseVal gives the attribute's text as written, while the request carries an absolute URL.
  // "load" is dispatched on the SVG element itself, and its token is found through the same
  // function as for other images.
  EXPECT_EQ(run(engine,
                "[svg instanceof SVGImageElement, svg.href.baseVal, requests[0].url, svg.events.join(), "
                "__morva_svgImageLoading(svg), JSON.stringify(__morva_image_source(svg))].join('|')"),
            "true|pic.svg|https://app.test/dir/pic.svg|load|false|{\"image\":5}");
  // Writing baseVal goes back into the xlink:href attribute, the one that held the address, and
  // starts a second request without waiting for a later task.
  ASSERT_EQ(run(engine, "svg.href.baseVal = 'other.svg'; 0"), "0");
  EXPECT_EQ(run(engine, "[svg.getAttribute('xlink:href'), requests.length].join()"), "other.svg,2");
}

TEST_F(WebDataObjectsTest, MatricesComposeTransformLists) {
  struct Case {
    std::string init;
    std::string text;
  };
  // The leftmost function is outermost. 'translate(10px,20px) scale(2)' keeps the offset at 10,
  // 20, but 'scale(2) translate(10px)' doubles it to 20, and after a quarter turn a move along x
  // ends up along y. Function names ignore case. perspective() and rotateX() add nothing to the
  // result, and a list that cannot be parsed gives the identity instead of throwing. In an object
  // m42 is another name for f, and a value that is no number counts as 0.
  const std::vector<Case> cases = {
      {"'translate(10px,20px) scale(2)'", "matrix(2, 0, 0, 2, 10, 20)"},
      {"'scale(2) translate(10px)'", "matrix(2, 0, 0, 2, 20, 0)"},
      {"'translateX(5px) TRANSLATEY(-6px) scaleX(3) scaleY(0.5)'", "matrix(3, 0, 0, 0.5, 5, -6)"},
      {"'rotate(90deg) translate(10px, 0)'", "matrix(0, 1, -1, 0, 0, 10)"},
      {"'rotate(0.5turn)'", "matrix(-1, 0, 0, -1, 0, 0)"},
      {"'rotate(200grad)'", "matrix(-1, 0, 0, -1, 0, 0)"},
      {"'rotate(3.141592653589793rad)'", "matrix(-1, 0, 0, -1, 0, 0)"},
      {"'skewX(45deg)'", "matrix(1, 0, 1, 1, 0, 0)"},
      {"'skewY(45deg)'", "matrix(1, 1, 0, 1, 0, 0)"},
      {"'skew(45deg, 45deg)'", "matrix(1, 1, 1, 1, 0, 0)"},
      {"'matrix(1, 2, 3, 4, 5, 6)'", "matrix(1, 2, 3, 4, 5, 6)"},
      {"'translate(1px) matrix(2, 0, 0, 2, 0, 0)'", "matrix(2, 0, 0, 2, 1, 0)"},
      {"'matrix3d(1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,0,1)'", "matrix(1, 0, 0, 1, 5, 6)"},
      {"'perspective(100px) rotateX(10deg) translate(1px, 2px)'", "matrix(1, 0, 0, 1, 1, 2)"},
      {"'none'", "matrix(1, 0, 0, 1, 0, 0)"},
      {"'nonsense'", "matrix(1, 0, 0, 1, 0, 0)"},
      {"[1, 2, 3, 4, 5, 6]", "matrix(1, 2, 3, 4, 5, 6)"},
      {"{a: 2, m42: 7, e: 'x'}", "matrix(2, 0, 0, 1, 0, 7)"},
      {"new DOMMatrix('scale(3)')", "matrix(3, 0, 0, 3, 0, 0)"},
      {"undefined", "matrix(1, 0, 0, 1, 0, 0)"},
  };
  // Rounded to nine places: the trigonometric results are exact only up to rounding.
  const std::string print =
      "(m => 'matrix(' + [m.a, m.b, m.c, m.d, m.e, m.f].map(v => Math.round(v * 1e9) / 1e9).join(', ') + ')')";
  for (const Case& c : cases) {
    EXPECT_EQ(run(engine, print + "(new DOMMatrix(" + c.init + "))"), c.text) << c.init;
  }
  // The stringifier is checked by itself here, because the table above formats the six values in
  // its own helper.
  EXPECT_EQ(run(engine, "String(new DOMMatrix('translate(10px,20px) scale(2)'))"), "matrix(2, 0, 0, 2, 10, 20)");
  // These values are not rounded, so a quarter turn has to give exactly 1 and -1. b and m12 are
  // two names for one value, as are c and m21.
  EXPECT_EQ(run(engine, "const r = new DOMMatrix('rotate(90deg)'); [r.b, r.c, r.m12, r.m21].join()"), "1,-1,1,-1");
  EXPECT_EQ(run(engine,
                "const m = new DOMMatrix('scale(2) translate(10px)'); [m.e, m.m41, m.m33, m.m13, m.is2D, "
                "m.isIdentity, new DOMMatrix('none').isIdentity, m instanceof DOMMatrixReadOnly].join()"),
            "20,20,1,0,true,false,true,true");
  // On the writable matrix NaN is stored as 0. Assigning to the read-only one is silently ignored,
  // since the script is not in strict mode, and fromMatrix() therefore sees the original 2 and 3.
  EXPECT_EQ(run(engine,
                "const w = new DOMMatrix(); w.e = 4; w.f = NaN; const ro = new DOMMatrixReadOnly([1,0,0,1,2,3]); "
                "ro.e = 9; [w.e, w.f, ro.e, String(DOMMatrix.fromMatrix(ro)), "
                "Object.prototype.toString.call(ro)].join('|')"),
            "4|0|2|matrix(1, 0, 0, 1, 2, 3)|[object DOMMatrixReadOnly]");
}

TEST_F(WebDataObjectsTest, VisualViewportFiresOnChangesOnly) {
  // The same listener is added three times. The second call repeats type, function and capture
  // flag and is dropped; the third differs in its capture flag and counts separately. Each resize
  // therefore logs two entries.
  ASSERT_EQ(run(engine,
                "globalThis.fired = []; const vv = window.visualViewport; "
                "const onResize = e => fired.push('resize:' + vv.width + 'x' + vv.height + (e.target === vv)); "
                "vv.addEventListener('resize', onResize); vv.addEventListener('resize', onResize); "
                "vv.addEventListener('resize', onResize, true); "
                "vv.onscroll = () => fired.push('scroll:' + vv.offsetTop); 0"),
            "0");
  ASSERT_TRUE(set_visual_viewport(engine.realm(), 800, 600));
  // The repeated size must fire nothing, so the two entries checked next both come from the first
  // call.
  ASSERT_TRUE(set_visual_viewport(engine.realm(), 800, 600));
  EXPECT_EQ(run(engine, "fired.join()"), "resize:800x600true,resize:800x600true");
  // The first update changes just the offset and fires "scroll"; the second changes just the scale
  // and fires "resize". A page scroll also fires "scroll", though the viewport's own offset stays
  // 30. pageTop adds the two: 5 + 30 = 35.
  ASSERT_EQ(run(engine,
                "fired.length = 0; __morva_visual_viewport_set(800, 600, 0, 30, 1); "
                "__morva_visual_viewport_set(800, 600, 0, 30, 2); window.scrollY = 5; "
                "__morva_visual_viewport_page_scrolled(); "
                "[fired.join(), visualViewport.pageTop, visualViewport.scale].join('|')"),
            "scroll:30,resize:800x600true,resize:800x600true,scroll:30|35|2");
  // A plain object with a type is accepted as an event, and a type nobody listens to still returns
  // true. Removing with capture set to true takes away that one registration, so one entry
  // remains.
  EXPECT_EQ(run(engine,
                "fired.length = 0; const r = visualViewport.dispatchEvent({type: 'click'}); "
                "visualViewport.removeEventListener('resize', onResize, true); "
                "visualViewport.dispatchEvent({type: 'resize'}); [r, fired.join()].join('|')"),
            "true|resize:800x600true");
}

TEST_F(WebDataObjectsTest, TheRootElementScrollsTheWindow) {
  // The replaced scrollTo() records its arguments and moves nothing, so every call starts from 7,
  // 9. Setting one axis passes the other's current value: scrollTop = -5 is clamped and gives 7,0,
  // while scrollLeft = 'x' gives 0,9. Infinity also becomes 0. The scroller object stays the same
  // across reads, and its marker does not show up among its enumerable keys.
  ASSERT_EQ(run(engine,
                "globalThis.scrolls = []; window.scrollX = 7; window.scrollY = 9; "
                "window.scrollTo = (x, y) => scrolls.push(x + ',' + y); "
                "document.documentElement = {}; const root = document.scrollingElement; "
                "root.scrollTop = -5; root.scrollLeft = 'x'; root.scrollTo({top: 3}); root.scroll(Infinity, 4); "
                "[scrolls.join(' '), root.scrollTop, root.scrollLeft, document.compatMode, "
                "document.scrollingElement === root, Object.keys(root).includes('__morva_document_scroller__')]"
                ".join('|')"),
            "7,0 0,9 7,3 0,4|9|7|CSS1Compat|true|false");
}

// The console script sends to the console natives of the DOM bridge; here small recording natives stand in.
TEST(WebDataConsoleTest, ConsoleJoinsItsArgumentsForTheNativeOfItsLevel) {
  ScriptEngine engine = testing::make_engine();
  // The vector is shared because each registered function holds its own copy of the closure, and
  // all three must append to one list in call order.
  auto sent = std::make_shared<std::vector<std::string>>();
  for (const std::string level : {"log", "warn", "error"}) {
    ASSERT_TRUE(register_global_fn(engine.realm(), "__morva_console_" + level,
                                   [sent, level](const NativeArgs& args) -> base::Result<ScriptValue> {
                                     // Only the first argument is read: the script has already
                                     // joined the console call's arguments into one string.
                                     sent->push_back(level + ": " + native_arg_string(args, 0));
                                     return ScriptValue::undefined();
                                   }));
  }
  ASSERT_TRUE(install_web_data(engine.realm()));
  // Nine calls give six messages: info goes to the "log" native, a failed assert to "error", and a
  // passed assert, time() and groupEnd() send nothing. The expected stack names column 90, where
  // "new Error" begins in the joined script, so changing any text before it moves that number.
  ASSERT_EQ(run(engine,
                "console.log('a', 1, null); console.info(undefined, {}); console.warn('w'); "
                "console.error(new Error('e')); console.assert(false, 'x', 2); console.assert(true, 'no'); "
                "console.log(); console.time(); console.groupEnd(); 0"),
            "0");
  // An object is written as its members, an error as its stack.
  EXPECT_EQ(*sent, (std::vector<std::string>{"log: a 1 null", "log: undefined {}", "warn: w",
                                             "error: Error: e\n    at <eval>:1:90", "error: Assertion failed: x 2",
                                             "log: "}));
}

TEST_F(WebDataObjectsTest, IdleCallbacksRunInTheirOwnTask) {
  // The handle 2 shows that numbering starts at 1 in a new engine. No callback may run inside the
  // call that requests it, hence the count of 0.
  ASSERT_EQ(run(engine,
                "globalThis.calls = []; requestIdleCallback(d => calls.push(d.didTimeout + ':' + "
                "d.timeRemaining()), {timeout: 100}); const gone = requestIdleCallback(() => calls.push('gone')); "
                "requestIdleCallback(d => calls.push(String(d.didTimeout))); cancelIdleCallback(gone); "
                "[gone, calls.length].join()"),
            "2,0");
  settle(engine);
  // The callback with a timeout is told that it timed out and has 50 left; the one without gets
  // false. The cancelled callback leaves no entry.
  EXPECT_EQ(run(engine, "calls.join()"), "true:50,false");
  EXPECT_EQ(run(engine, "thrown(() => requestIdleCallback(1))"), "TypeError: requestIdleCallback needs a function");
}

TEST(WebDataInstallTest, StepsKeepWhatAnEarlierStepDefined) {
  ScriptEngine engine = testing::make_engine();
  // The queue is captured before any installation, and the two constructors after the first one,
  // so that the comparison below notices a replacement by identity.
  ASSERT_EQ(run(engine, "globalThis.queue = __morva.microtasks; 0"), "0");
  ASSERT_TRUE(install_web_data(engine.realm()));
  ASSERT_EQ(run(engine, "globalThis.first = ReadableStream; globalThis.firstController = AbortController; 0"), "0");
  // Every step runs a second time over an engine that already has everything; a step that defined
  // its names unconditionally would break the identities checked next.
  for (const WebDataStep step : web_data_steps()) ASSERT_TRUE(install_web_data_step(engine.realm(), step));
  EXPECT_EQ(run(engine,
                "[ReadableStream === first, AbortController === firstController, __morva.microtasks === queue, "
                "typeof structuredClone, typeof crypto.subtle.digest, typeof TextDecoder, typeof fetch, "
                "typeof XMLHttpRequest, typeof FileReader, typeof createImageBitmap].join()"),
            "true,true,true,function,function,function,function,function,function,function");
  // The queue fallback installs the task queues in an engine made without them.
  ScriptEngine bare = testing::make_engine();
  // Deleting __morva puts this engine into the state of one made without task queues, the case the
  // fallback step is for.
  ASSERT_EQ(run(bare, "delete globalThis.__morva; 0"), "0");
  ASSERT_TRUE(install_web_data_step(bare.realm(), WebDataStep::QueueFallback));
  EXPECT_EQ(run(bare, "[__morva.__installed, typeof __morva.pumpMicrotasks].join()"), "true,function");
  // Without a visual viewport the host's update fails with the script's error.
  ScriptEngine plain = testing::make_engine();
  const base::Result<void> unset = set_visual_viewport(plain.realm(), 1, 1);
  // The failure must be established first, because the next line reads the error out of the
  // result.
  ASSERT_FALSE(unset);
  // The text is searched for, not compared whole, so the error line may carry more than the
  // script's message.
  EXPECT_NE(unset.error().one_line().find("__morva_visual_viewport_set is not defined"), std::string::npos);
}

}  // namespace
}  // namespace morva::js
