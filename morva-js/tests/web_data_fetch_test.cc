// Streams, Headers, Request, Response, fetch, XMLHttpRequest and abort signals in an engine; the network is a
// fake asset job where a test needs answers.
#include <gtest/gtest.h>

#include <thread>

#include <chrono>
#include <string>
#include <vector>

#include "morva-js/tests/web_data_test_support.h"

namespace morva::js {
namespace {

using namespace std::chrono_literals;
using testing::make_web_data_engine;
using testing::outcome;
using testing::run;
using testing::settle;

// Shared fixture: gtest builds a new one for each test, so script globals, replaced hooks and the
// clock start afresh. Within a test the engine keeps its state between calls, and values a later
// `run` needs are put on `globalThis`.
class WebDataFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run(engine,
                  "location.href = 'https://app.test/dir/page.html'; "
                  "globalThis.thrown = f => { try { f(); return 'none'; } catch (e) { "
                  "return e.name + ': ' + e.message; } }; 0"),
              "0");
  }
  // Every "fetch" job answered with `answer` (a JS object expression over `request`), the requests kept in `jobs`.
  void answer_fetches(const std::string& answer) {
    // The answer text is pasted into the function body, so it is evaluated again for each request
    // and may read that `request`, as in `url: request.url`. Each call also empties `jobs`, so
    // indexes and lengths count only requests made since the latest call.
    ASSERT_EQ(run(engine,
                  "globalThis.jobs = []; globalThis.__morva_asset_job = (request, bytes, signal) => { "
                  "jobs.push(request); return Promise.resolve(" +
                      answer + "); }; 0"),
              "0");
  }
  // Declared before `engine` because members are initialised in declaration order and the engine's
  // initialiser calls `clock.fn()`; destruction runs the other way, so the clock also outlives the
  // engine.
  testing::ManualClock clock;
  // Script timeouts follow the manual clock, so they come due only when a test adds to `clock.now`
  // and then settles the engine.
  ScriptEngine engine = make_web_data_engine("https://app.test/dir/page.html", EngineOptions{.clock = clock.fn()});
};

TEST_F(WebDataFetchTest, HeadersNormaliseJoinAndIterateSorted) {
  // Names are lower-cased, values trimmed and repeated names joined with ", ": ' 1 ' and '2' under
  // X-B and x-b become "1, 2". A missing name gives null, which `join` prints as nothing, hence
  // the trailing '|'.
  EXPECT_EQ(run(engine,
                "const h = new Headers([['X-B', ' 1 '], ['x-b', '2'], ['A', 'z']]); "
                "[h.get('X-b'), JSON.stringify([...h]), [...h.keys()].join(), h.has('a'), h.get('none')].join('|')"),
            "1, 2|[[\"a\",\"z\"],[\"x-b\",\"1, 2\"]]|a,x-b|true|");
  // `set` replaces 'last' and `delete` finds 'alpha' in spite of the case, leaving one entry.
  // `forEach` passes value, name and then the Headers object itself; the "true" stuck to "again"
  // is the result of `all === o`.
  EXPECT_EQ(run(engine,
                "const o = new Headers({Zed: 'last', alpha: 'first'}); o.set('zed', 'again'); o.delete('ALPHA'); "
                "const seen = []; o.forEach(function (v, k, all) { seen.push(k + '=' + v + (all === o)); }); "
                "seen.join() + '|' + JSON.stringify([...new Headers(o)])"),
            "zed=againtrue|[[\"zed\",\"again\"]]");
  // `code` is one expression, wrapped in an arrow function by the loop below; `error` is the exact
  // text `thrown` returns for it.
  struct Case {
    std::string code;
    std::string error;
  };
  // The doubled backslashes survive C++ as script escapes, so the values hold a real line feed and
  // a real NUL. The last two rows show that headers of responses made by the static factories
  // refuse changes with an exception instead of ignoring them.
  const std::vector<Case> cases = {
      {"new Headers({'a b': '1'})", "TypeError: Invalid header name"},
      {"new Headers([['', '1']])", "TypeError: Invalid header name"},
      {"new Headers({a: 'x\\ny'})", "TypeError: Invalid header value"},
      {"new Headers({a: 'x\\0'})", "TypeError: Invalid header value"},
      {"new Headers([['a', '1', '2']])", "TypeError: Header tuple requires two entries"},
      {"Response.error().headers.append('a', '1')", "TypeError: Immutable headers"},
      {"Response.redirect('/x').headers.delete('location')", "TypeError: Immutable headers"},
  };
  // All rows fail at this same line, so the expression is streamed into the message to tell which
  // one it was.
  for (const Case& c : cases) EXPECT_EQ(run(engine, "thrown(() => " + c.code + ")"), c.error) << c.code;
}

TEST_F(WebDataFetchTest, HeadersKeepSetCookieApartAndIterateTheListAsItIsNow) {
  // Iteration yields each set-cookie entry by itself, in insertion order (b=2 before a=1), while
  // the two x entries are merged into "1, 2". `get` still joins the cookies; `getSetCookie`
  // returns them as a list.
  EXPECT_EQ(run(engine,
                "const c = new Headers([['Set-Cookie', 'b=2'], ['x', '1'], ['set-cookie', 'a=1'], ['X', '2']]); "
                "[JSON.stringify([...c]), c.get('SET-COOKIE'), JSON.stringify(c.getSetCookie())].join('|')"),
            "[[\"set-cookie\",\"b=2\"],[\"set-cookie\",\"a=1\"],[\"x\",\"1, 2\"]]|b=2, a=1|[\"b=2\",\"a=1\"]");
  // Each step of an iterator sorts the list as it is then: an entry added behind the position is reached, one
  // removed ahead of it is skipped.
  EXPECT_EQ(run(engine,
                "const live = new Headers({b: '1', d: '2', f: '3'}); const seen = []; "
                "for (const [k] of live) { seen.push(k); if (k === 'b') { live.delete('d'); live.append('e', '4'); } } "
                "const it = new Headers({a: '1'}).keys(); "
                "[seen.join(), Object.prototype.toString.call(it), "
                "Object.getPrototypeOf(Object.getPrototypeOf(it)) === "
                "Object.getPrototypeOf(Object.getPrototypeOf([].keys()))].join('|')"),
            "b,e,f|[object Headers Iterator]|true");
  // Headers given as an iterable go through their iterator; a record takes its own enumerable keys.
  EXPECT_EQ(run(engine,
                "const own = new Headers(); own[Symbol.iterator] = function* () { yield ['t', 'v']; }; "
                "const rec = Object.create({inherited: '1'}, {shown: {value: '2', enumerable: true}, "
                "hidden: {value: '3'}}); "
                "[new Headers(own).get('t'), JSON.stringify([...new Headers(rec)])].join('|')"),
            "v|[[\"shown\",\"2\"]]");
  struct Case {
    std::string code;
    std::string error;
  };
  // U+0100 is the first code point that does not fit in one byte, so it fails in a name and in a
  // value alike. [[1]] holds a sequence of the wrong length, while [5] holds something that is no
  // sequence, which is why their messages differ.
  const std::vector<Case> cases = {
      {"new Headers(null)", "TypeError: Headers init must be an object"},
      {"new Headers([['a\\u0100', '1']])", "TypeError: Value is not a ByteString"},
      {"new Headers().set('a', 'v\\u0100')", "TypeError: Value is not a ByteString"},
      {"new Headers([[1]])", "TypeError: Header tuple requires two entries"},
      {"new Headers([5])", "TypeError: Header tuple must be a sequence"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(engine, "thrown(() => " + c.code + ")"), c.error) << c.code;
}

// Guarded headers are dropped silently, both from init and through later `append` or `set` calls.
// The override headers are judged by value: 'get, trace' names a forbidden method in its list and
// goes, whereas 'PATCH' stays.
TEST_F(WebDataFetchTest, HeaderGuardsDropWhatTheirOwnerMayNotSet) {
  // A request ignores forbidden names; a no-cors request keeps only CORS-safelisted pairs; a response drops
  // set-cookie.
  EXPECT_EQ(run(engine,
                "const q = new Request('/x', {headers: [['Host', 'h'], ['Sec-X', '1'], ['Proxy-A', '1'], "
                "['X-HTTP-Method-Override', 'get, trace'], ['X-Method-Override', 'PATCH'], ['ok', '1']]}); "
                "q.headers.append('cookie', 'c'); q.headers.set('Content-Length', '3'); "
                "JSON.stringify([...q.headers])"),
            "[[\"ok\",\"1\"],[\"x-method-override\",\"PATCH\"]]");
  // The pair is judged, not just the name: content-type is dropped as application/json but
  // accepted as text/plain, and content-language is dropped for the '@' in its value. Deleting
  // x-own changes nothing, since it never got in.
  EXPECT_EQ(run(engine,
                "const n = new Request('/x', {mode: 'no-cors', headers: {accept: 'text/html', 'x-own': '1', "
                "'content-type': 'application/json'}}); n.headers.append('content-type', 'text/plain'); "
                "n.headers.set('accept-language', 'en-GB'); n.headers.set('content-language', 'a@b'); "
                "n.headers.delete('x-own'); JSON.stringify([...n.headers])"),
            "[[\"accept\",\"text/html\"],[\"accept-language\",\"en-GB\"],[\"content-type\",\"text/plain\"]]");
  EXPECT_EQ(run(engine,
                "const r = new Response(null, {headers: [['Set-Cookie', 'a'], ['Set-Cookie2', 'b'], ['k', 'v']]}); "
                "r.headers.append('set-cookie', 'c'); JSON.stringify([...r.headers])"),
            "[[\"k\",\"v\"]]");
  // A forbidden method throws, unlike a forbidden header, which is only left out.
  EXPECT_EQ(run(engine, "thrown(() => new Request('/x', {mode: 'no-cors', method: 'PUT'}))"),
            "TypeError: Method is not allowed in no-cors mode");
}

TEST_F(WebDataFetchTest, ResponsesCheckStatusAndReadTheirBodyOnce) {
  struct Case {
    std::string code;
    std::string error;
  };
  // 199 and 600 lie just outside the accepted range of 200 to 599. 204 is a valid status but may
  // not carry a body, so it fails with a TypeError and not a RangeError.
  const std::vector<Case> cases = {
      {"new Response('x', {status: 204})", "TypeError: Null-body status"},
      {"new Response(null, {status: 199})", "RangeError: Invalid response status"},
      {"new Response(null, {status: 600})", "RangeError: Invalid response status"},
      {"new Response(null, {statusText: 'a\\r\\nb'})", "TypeError: Invalid status text"},
      {"Response.redirect('/x', 200)", "RangeError: Invalid redirect status"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(engine, "thrown(() => " + c.code + ")"), c.error) << c.code;
  // The same 204 is accepted with a null body. `join` prints that null as nothing, giving the two
  // adjacent commas.
  EXPECT_EQ(
      run(engine, "const r = new Response(null, {status: 204}); [r.status, r.ok, r.body, r.type, r.url === ''].join()"),
      "204,true,,default,true");
  // Kept on `globalThis` because the next three checks must read one and the same Response.
  ASSERT_EQ(run(engine, "globalThis.twice = new Response('h\\u00e9'); 0"), "0");
  EXPECT_EQ(outcome(engine, "twice.text()"), "ok:h\xC3\xA9");
  EXPECT_EQ(outcome(engine, "twice.text()"), "err:TypeError:Body already consumed");
  EXPECT_EQ(run(engine, "twice.bodyUsed"), "true");
  // The 40 MiB body has a length known from the start. The stream case that follows has none, so
  // there the limit has to be noticed while chunks arrive.
  EXPECT_EQ(outcome(engine, "new Response(new Uint8Array(40 * 1024 * 1024)).arrayBuffer()"),
            "err:RangeError:Body exceeds byte budget");
  // A stream body over the budget is cancelled.
  ASSERT_EQ(run(engine,
                "globalThis.cancelled = null; globalThis.big = new ReadableStream({ pull(c) { "
                "c.enqueue(new Uint8Array(8 * 1024 * 1024)); }, cancel(r) { cancelled = r.message; } }); 0"),
            "0");
  // This source never closes and hands out 8 MiB for each pull, so the read can end only by going
  // over the budget.
  EXPECT_EQ(outcome(engine, "new Response(big).arrayBuffer()", 20), "err:RangeError:Body exceeds byte budget");
  // The cancel callback gets the error that the reader saw, so the source can tell why it was
  // stopped.
  EXPECT_EQ(run(engine, "cancelled"), "Body exceeds byte budget");
  // String chunks are not encoded on the caller's behalf; a body stream has to deliver bytes.
  EXPECT_EQ(outcome(engine, "new Response(new ReadableStream({ start(c) { c.enqueue('text'); c.close(); } })).text()"),
            "err:TypeError:Body stream must contain bytes");
  EXPECT_EQ(outcome(engine, "Response.json({a: [1]}).json().then(v => JSON.stringify(v))"), "ok:{\"a\":[1]}");
  // The content type is derived from the kind of body, but one given in the headers wins ('own').
  // The redirect target is resolved against the page, so '../x' is stored as an absolute URL.
  EXPECT_EQ(run(engine,
                "[Response.json(1).headers.get('content-type'), new Response('t').headers.get('content-type'), "
                "new Response(new URLSearchParams('a=1')).headers.get('content-type'), "
                "new Response('x', {headers: {'Content-Type': 'own'}}).headers.get('content-type'), "
                "Response.redirect('../x', 301).headers.get('location')].join('|')"),
            "application/json|text/plain;charset=UTF-8|application/x-www-form-urlencoded;charset=UTF-8|own|"
            "https://app.test/x");
  // The blob's type is lower-cased on the way through, and its size 2 is appended to the string:
  // "x/y" + 2.
  EXPECT_EQ(outcome(engine, "new Response(new Blob(['ab'], {type: 'X/Y'})).blob().then(b => b.type + b.size)"),
            "ok:x/y2");
}

TEST_F(WebDataFetchTest, ClonesReadTheirOwnCopy) {
  // Two chunks make `text()` join 'ab' and 'c' on both sides. The clone has to be taken before
  // either body is read.
  ASSERT_EQ(run(engine,
                "globalThis.original = new Response(new ReadableStream({ start(c) { "
                "c.enqueue(new TextEncoder().encode('ab')); c.enqueue(new TextEncoder().encode('c')); c.close(); "
                "} }), {status: 201, statusText: 'Made', headers: {k: 'v'}}); "
                "globalThis.copy = original.clone(); 0"),
            "0");
  EXPECT_EQ(
      run(engine, "[copy.status, copy.statusText, copy.headers.get('k'), copy.headers !== original.headers].join()"),
      "201,Made,v,true");
  // Both bodies are read at the same time, so neither reader may take chunks away from the other.
  EXPECT_EQ(outcome(engine, "Promise.all([original.text(), copy.text()]).then(t => t.join('|'))"), "ok:abc|abc");
  // Reading the original used up its body, and a used body can no longer be cloned.
  EXPECT_EQ(run(engine, "thrown(() => original.clone())"), "TypeError: Body already consumed");
  // A clone keeps the guard of its headers: the copy of an error response is as immutable as its
  // source.
  EXPECT_EQ(run(engine,
                "const e = Response.error().clone(); [e.status, e.type].join() + '|' + "
                "thrown(() => e.headers.set('a', '1'))"),
            "0,error|TypeError: Immutable headers");
}

TEST_F(WebDataFetchTest, RequestsCheckTheirUrlMethodPoliciesAndBody) {
  struct Case {
    std::string code;
    std::string error;
  };
  // Lower-case 'head' is recognised before the body check, so it is refused like GET, the default
  // method of the row above it. URL credentials are refused even though the URL itself parses.
  const std::vector<Case> cases = {
      {"new Request('http://u:p@h/')", "TypeError: URL credentials are forbidden"},
      {"new Request('/x', {body: 'b'})", "TypeError: GET/HEAD request cannot have a body"},
      {"new Request('/x', {method: 'head', body: 'b'})", "TypeError: GET/HEAD request cannot have a body"},
      {"new Request('/x', {method: 'TRACE'})", "TypeError: Invalid method"},
      {"new Request('/x', {method: 'a b'})", "TypeError: Invalid method"},
      {"new Request('/x', {mode: 'navigate'})", "TypeError: Invalid request policy"},
      {"new Request('/x', {credentials: 'all'})", "TypeError: Invalid request policy"},
      {"new Request('http://[')", "TypeError: Invalid URL"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(engine, "thrown(() => " + c.code + ")"), c.error) << c.code;
  // 'post' is upper-cased, the URL is resolved and the content type comes from the string body
  // beside the given header. The remaining values are the defaults a request gets when init is
  // silent.
  EXPECT_EQ(run(engine,
                "const q = new Request('../a?b', {method: 'post', body: 'x', headers: {h: '1'}}); "
                "[q.url, q.method, q.headers.get('h'), q.headers.get('content-type'), q.credentials, q.mode, "
                "q.redirect, q.signal.aborted, String(q)].join()"),
            "https://app.test/a?b,POST,1,text/plain;charset=UTF-8,same-origin,cors,follow,false,[object Request]");
  // A request made from another takes its body, which is then used.
  ASSERT_EQ(run(engine,
                "globalThis.first = new Request('/x', {method: 'PUT', body: 'moved', mode: 'same-origin'}); "
                "globalThis.second = new Request(first, {headers: {n: '2'}}); 0"),
            "0");
  // Method and mode come from the first request, the headers from init. The first body counts as
  // used as soon as the second request is constructed, before anyone reads it.
  EXPECT_EQ(run(engine, "[second.method, second.mode, second.headers.get('n'), first.bodyUsed].join()"),
            "PUT,same-origin,2,true");
  EXPECT_EQ(outcome(engine, "second.text()"), "ok:moved");
  // A request whose body was taken cannot serve as the source of another one.
  EXPECT_EQ(run(engine, "thrown(() => new Request(first))"), "TypeError: Body already consumed");
  // `clone`, in contrast to the constructor, leaves both requests with a readable body.
  EXPECT_EQ(outcome(engine,
                    "(() => { const r = new Request('/y', {method: 'POST', body: 'once'}); const c = r.clone(); "
                    "return Promise.all([r.text(), c.text(), c.url]); })().then(v => v.join('|'))"),
            "ok:once|once|https://app.test/y");
}

TEST_F(WebDataFetchTest, RequestMembersFollowTheirInitAndStayReadOnly) {
  // The two assignments neither throw nor change anything. Members expected to be empty strings
  // are compared with '' because `join` would print them as nothing, just like null or undefined.
  EXPECT_EQ(run(engine,
                "const d = new Request('/x'); d.method = 'POST'; d.cache = 'reload'; "
                "[d.method, d.cache, d.destination === '', d.referrer, d.referrerPolicy === '', d.integrity === '', "
                "d.keepalive, d.isReloadNavigation, d.isHistoryNavigation, d.duplex].join()"),
            "GET,default,true,about:client,true,true,false,false,false,half");
  // Only the standard methods are upper-cased; a same-origin referrer is kept, another origin's is the client.
  EXPECT_EQ(run(engine,
                "const p = new Request('/x', {method: 'patch', referrer: '/from', referrerPolicy: 'origin', "
                "cache: 'no-store', integrity: 'sha256-x', keepalive: 1}); "
                "[p.method, p.referrer, p.referrerPolicy, p.cache, p.integrity, p.keepalive, "
                "new Request('/x', {referrer: 'https://other.test/'}).referrer, "
                "new Request('/x', {referrer: ''}).referrer === '', new Request('/x', {method: 'delete'}).method]"
                ".join()"),
            "patch,https://app.test/from,origin,no-store,sha256-x,true,about:client,true,DELETE");
  // A new request from another keeps its fields unless init names any member, which resets the referrer.
  EXPECT_EQ(run(engine,
                "const base = new Request('/x', {referrer: '/r', cache: 'no-cache'}); const c = base.clone(); "
                "[new Request(base).referrer, new Request(base, {cache: 'reload'}).referrer, c.cache, c.referrer, "
                "c.signal !== base.signal].join()"),
            "https://app.test/r,about:client,no-cache,https://app.test/r,true");
  // The request's signal follows the one given.
  EXPECT_EQ(run(engine,
                "const ctl = new AbortController(); const s = new Request('/x', {signal: ctl.signal}).signal; "
                "const before = s.aborted; ctl.abort('why'); [s === ctl.signal, before, s.aborted, s.reason].join()"),
            "false,false,true,why");
  struct Case {
    std::string code;
    std::string error;
  };
  // The first row fails because the mode defaults to cors. The signal is checked for its type, so
  // a plain object is not enough, and a stream body must state its duplex mode explicitly.
  const std::vector<Case> cases = {
      {"new Request('/x', {cache: 'only-if-cached'})", "TypeError: Cache mode only-if-cached needs mode same-origin"},
      {"new Request('/x', {window: {}})", "TypeError: Request window must be null"},
      {"new Request('/x', {signal: {}})", "TypeError: Request signal must be an AbortSignal"},
      {"new Request('/x', {method: 'POST', body: new ReadableStream()})",
       "TypeError: A stream body needs duplex \"half\""},
      {"new Request('/x', {referrerPolicy: 'sometimes'})", "TypeError: Invalid request policy"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(engine, "thrown(() => " + c.code + ")"), c.error) << c.code;
}

TEST_F(WebDataFetchTest, FormDataBodiesGoOutAsMultipartAndReadBack) {
  // `append` keeps repeated names, so getAll('a') finds two values. `set` replaces the b entry
  // where it stands, which keeps the key order a,b,a, and its third argument becomes the file
  // name.
  EXPECT_EQ(run(engine,
                "const f = new FormData(); f.append('a', 'one'); f.append('b', new Blob(['x'])); f.append('a', 'two'); "
                "f.set('b', new Blob(['yz'], {type: 't/p'}), 'n.txt'); "
                "[f.getAll('a').join('+'), f.get('b').name, f.get('b').type, f.has('c'), [...f.keys()].join(), "
                "String(f)].join()"),
            "one+two,n.txt,t/p,false,a,b,a,[object FormData]");
  // The body names its boundary in the content type; a line break in a value goes out as CRLF.
  ASSERT_EQ(run(engine,
                "const form = new FormData(); form.append('na\"me', 'l1\\nl2'); "
                "form.append('file', new File(['bytes'], 'f.bin')); "
                "globalThis.posted = new Request('/up', {method: 'POST', body: form}); 0"),
            "0");
  // Only the form of the boundary is checked, because its text is not fixed.
  EXPECT_EQ(run(engine, "/^multipart\\/form-data; boundary=\\S+$/.test(posted.headers.get('content-type'))"), "true");
  // The text is read from a clone so that `posted` still has its body for the formData() check
  // below. The quote in the name is written as %22, and a file without a type goes out as
  // application/octet-stream.
  EXPECT_EQ(outcome(engine,
                    "posted.clone().text().then(t => [t.includes('name=\"na%22me\"\\r\\n\\r\\nl1\\r\\nl2\\r\\n'), "
                    "t.includes('filename=\"f.bin\"\\r\\nContent-Type: application/octet-stream\\r\\n\\r\\nbytes')]"
                    ".join())"),
            "ok:true,true");
  // Parsing turns %22 back into the quote, but the line break stays CRLF: 'l1\nl2' does not come
  // back as it went in.
  EXPECT_EQ(outcome(engine,
                    "posted.formData().then(f => [f.get('na\"me'), f.get('file').name, f.get('file').size].join())"),
            "ok:l1\r\nl2,f.bin,5");
  // A string body is labelled text/plain, so it is not parsed even though it looks like a form.
  // The second handler turns the rejection into a value, hence "ok:" before the error's name.
  EXPECT_EQ(outcome(engine,
                    "new Response('a=1&b=%20').formData().then(f => f.get('b'), e => e.name + ':' + e.message)"),
            "ok:TypeError:Body is not form data");
  // The same text parses once the content type says so, with %20 decoded to a space.
  EXPECT_EQ(outcome(engine,
                    "new Response('a=1&b=%20', {headers: {'content-type': 'application/x-www-form-urlencoded'}})"
                    ".formData().then(f => JSON.stringify([...f]))"),
            "ok:[[\"a\",\"1\"],[\"b\",\" \"]]");
  // The right content type alone is not enough; the body must really contain parts set off by the
  // named boundary.
  EXPECT_EQ(outcome(engine,
                    "new Response('', {headers: {'content-type': 'multipart/form-data; boundary=z'}}).formData()"),
            "err:TypeError:Body is not multipart/form-data");
}

TEST_F(WebDataFetchTest, FetchGoesOutAsAnAssetJob) {
  // A failed job is a network error of the page's fetch.
  ASSERT_EQ(run(engine, "fetch('data:nocomma').catch(e => globalThis.refused = e.name + ':' + e.message); 0"), "0");
  // The answer needs real time, which the manual clock does not give, so the loop settles the
  // engine and sleeps 5 ms up to 400 times, about two seconds. If no answer comes, it ends and the
  // check below fails on "undefined" instead of hanging.
  for (int i = 0; i < 400 && run(engine, "String(globalThis.refused)") == "undefined"; ++i) {
    settle(engine);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(run(engine, "refused"), "TypeError:invalid data URL");
  // From here on the fake job answers. Bodies travel as base64 in both directions, hence `btoa`
  // here and `atob` on the recorded request.
  answer_fetches(
      "{status: 200, statusText: 'OK', headers: {'content-type': 'text/plain'}, body: btoa('hi'), "
      "url: request.url, type: 'basic', redirected: true}");
  EXPECT_EQ(outcome(engine,
                    "fetch('/data', {method: 'POST', body: 'up', headers: {X: '1'}}).then(r => r.text().then("
                    "t => [t, r.status, r.ok, r.url, r.type, r.redirected, r.headers.get('content-type')].join()))"),
            "ok:hi,200,true,https://app.test/data,basic,true,text/plain");
  // The job receives the request after its defaults are filled in: header names in lower case, the
  // content type derived from the string body, and the mode, credentials and redirect policy
  // spelled out.
  EXPECT_EQ(run(engine,
                "const j = jobs[0]; [j.kind, j.method, atob(j.body), j.headers.x, j.headers['content-type'], "
                "j.mode, j.credentials, j.redirect].join()"),
            "fetch,POST,up,1,text/plain;charset=UTF-8,cors,same-origin,follow");
  // The exception is caught inside the `then` callback and returned as a value, so it shows up
  // after "ok:".
  EXPECT_EQ(outcome(engine, "fetch('/h').then(r => thrown(() => r.headers.set('a', 'b')))"),
            "ok:TypeError: Immutable headers");
  // The job supplies body bytes with a 204, yet the response exposes a null body, printed as
  // nothing after the comma.
  answer_fetches("{status: 204, statusText: '', headers: {}, body: btoa('ignored'), url: request.url}");
  EXPECT_EQ(outcome(engine, "fetch('/none').then(r => [r.status, r.body].join())"), "ok:204,");
  // An aborted signal rejects with its reason and starts no job.
  answer_fetches("{status: 200, body: ''}");
  // The reason reaches the caller exactly as given, here a plain string that is not wrapped in an
  // error.
  EXPECT_EQ(outcome(engine, "fetch('/x', {signal: AbortSignal.abort('why')}).catch(e => 'caught ' + e)"),
            "ok:caught why");
  // Without a reason the rejection carries the default AbortError.
  EXPECT_EQ(outcome(engine, "fetch('/x', {signal: AbortSignal.abort()})"), "err:AbortError:The operation was aborted.");
  // `jobs` was emptied by the `answer_fetches` call just before these two fetches, so zero shows
  // that neither got as far as the job.
  EXPECT_EQ(run(engine, "jobs.length"), "0");
}

TEST_F(WebDataFetchTest, FetchWithoutAssetJobsAsksTheHost) {
  // With the asset hook deleted, fetch falls back to `__morva_dom.emitHttpFetch`. The empty list
  // shows that the host is not called during `fetch` itself, only once the engine is settled.
  ASSERT_EQ(run(engine,
                "delete globalThis.__morva_asset_job; globalThis.calls = []; "
                "__morva_dom = { emitHttpFetch: (...a) => calls.push(a) }; "
                "globalThis.done = fetch('/x', {method: 'POST', body: 'b'}).then(r => r.text().then(t => "
                "[t, r.status, r.type, r.url, r.headers.get('content-type')].join()), e => 'failed ' + e.message); "
                "JSON.stringify(calls)"),
            "[]");
  settle(engine);
  // The host gets URL, method, headers as JSON text, body, the name of the callback to answer
  // through, mode and credentials. A host function must keep to this order.
  EXPECT_EQ(run(engine, "JSON.stringify(calls)"),
            "[[\"https://app.test/x\",\"POST\",\"{\\\"content-type\\\":\\\"text/plain;charset=UTF-8\\\"}\",\"b\","
            "\"__morva_fetch_cb_0\",\"cors\",\"same-origin\"]]");
  // The comma expression first answers as the host would, then waits for the fetch. This answer is
  // JSON text with only a body and a status, so URL, type and content type are filled in: the URL
  // from the request, the others as basic and text/plain.
  EXPECT_EQ(outcome(engine, "(__morva_fetch_callbacks.__morva_fetch_cb_0('{\"body\":\"ok\",\"status\":201}'), done)"),
            "ok:ok,201,basic,https://app.test/x,text/plain");
  // The entry is removed once answered, so callbacks do not pile up.
  EXPECT_EQ(run(engine, "'__morva_fetch_cb_0' in __morva_fetch_callbacks"), "false");
  ASSERT_EQ(run(engine, "globalThis.lost = fetch('/y').catch(e => e.name + ': ' + e.message); 0"), "0");
  settle(engine);
  // The second fetch gets the next number, cb_1, though cb_0 is gone. An answer may also be an
  // object instead of JSON text, and status 0 stands for a network failure.
  EXPECT_EQ(outcome(engine, "(__morva_fetch_callbacks.__morva_fetch_cb_1({status: 0}), lost)"),
            "ok:TypeError: Network error");
}

TEST_F(WebDataFetchTest, StreamsDeliverPullAndLock) {
  // Byte sources and BYOB readers are refused outright instead of being treated as default ones.
  EXPECT_EQ(run(engine,
                "[thrown(() => new ReadableStream({type: 'bytes'})), "
                "thrown(() => new ReadableStream({}, {highWaterMark: -1})), "
                "thrown(() => new ReadableStream().getReader({mode: 'byob'}))].join('|')"),
            "RangeError: Unsupported stream source type|RangeError: Invalid highWaterMark|"
            "TypeError: A default-reader stream does not support BYOB");
  // The source enqueues 1, 2 and 3 and closes on its fourth pull, so the reader sees three values
  // and then `done`.
  ASSERT_EQ(run(engine,
                "globalThis.pulls = 0; globalThis.counted = new ReadableStream({ pull(c) { "
                "if (++pulls > 3) c.close(); else c.enqueue(pulls); } }); "
                "globalThis.reader = counted.getReader(); 0"),
            "0");
  // Taking a reader locks the stream but does not disturb it; only the reads below do that.
  EXPECT_EQ(
      run(engine, "[counted.locked, thrown(() => counted.getReader()), __morva_stream_disturbed(counted)].join()"),
      "true,TypeError: Stream is locked,false");
  EXPECT_EQ(outcome(engine,
                    "(async () => { const got = []; for (;;) { const r = await reader.read(); if (r.done) break; "
                    "got.push(r.value); } return got.join(); })()",
                    20),
            "ok:1,2,3");
  EXPECT_EQ(run(engine, "__morva_stream_disturbed(counted)"), "true");
  // This must come before `releaseLock` below: the rejection depends on the reader still holding
  // the stream, even though it has been read to its end.
  EXPECT_EQ(outcome(engine, "counted.cancel()"), "err:TypeError:Stream is locked");
  EXPECT_EQ(outcome(engine, "(reader.releaseLock(), reader.read())"), "err:TypeError:Reader released");
  // The controller refuses writes after the end.
  EXPECT_EQ(run(engine,
                "let ctl; new ReadableStream({ start(c) { ctl = c; } }); ctl.close(); "
                "[thrown(() => ctl.enqueue(1)), ctl.desiredSize].join()"),
            "TypeError: Stream is closed,0");
  // An error reaches waiting reads and `closed`.
  EXPECT_EQ(outcome(engine,
                    "(() => { let c; const s = new ReadableStream({ start(x) { c = x; } }); "
                    "const r = s.getReader(); const p = r.read(); c.error(new Error('bad')); "
                    "return p.catch(e => r.closed.catch(f => e.message + f.message)); })()"),
            "ok:badbad");
}

TEST_F(WebDataFetchTest, TeeGivesEachBranchItsOwnCopyAndIterationReleasesTheLock) {
  ASSERT_EQ(run(engine,
                "globalThis.chunk = Uint8Array.of(1, 2); globalThis.source = new ReadableStream({ start(c) { "
                "c.enqueue(chunk); c.close(); } }); [globalThis.left, globalThis.right] = source.tee(); 0"),
            "0");
  // One branch's bytes are overwritten with 9. The other branch and the source's own chunk still
  // read 1,2, so no two of them share a buffer.
  EXPECT_EQ(outcome(engine,
                    "Promise.all([left.getReader().read(), right.getReader().read()]).then(([a, b]) => { "
                    "a.value[0] = 9; return [a.value !== b.value, a.value !== chunk, b.value.join(), "
                    "chunk.join()].join(); })"),
            "ok:true,true,1,2,1,2");
  // Cancelling both branches cancels the source with both reasons.
  ASSERT_EQ(run(engine,
                "globalThis.reason = null; const s = new ReadableStream({ cancel(r) { reason = r; } }); "
                "[globalThis.l2, globalThis.r2] = s.tee(); 0"),
            "0");
  // Both cancels are started before either is awaited, because the source is cancelled only when
  // the second branch gives up. It then receives the reasons as one array in branch order.
  EXPECT_EQ(outcome(engine, "Promise.all([l2.cancel('a'), r2.cancel('b')]).then(() => reason.join())"), "ok:a,b");
  // Leaving a loop early cancels the stream and releases it.
  ASSERT_EQ(run(engine,
                "globalThis.stopped = false; globalThis.endless = new ReadableStream({ pull(c) { c.enqueue(1); }, "
                "cancel() { stopped = true; } }); 0"),
            "0");
  // The source has no end, so only `break` can finish the loop; the iterator's clean-up then
  // cancels the stream and gives up the lock.
  EXPECT_EQ(outcome(engine,
                    "(async () => { for await (const v of endless) { break; } "
                    "return [stopped, endless.locked].join(); })()",
                    20),
            "ok:true,false");
}

TEST_F(WebDataFetchTest, AbortSignals) {
  // Only the first abort counts: the handlers run once, in the order they were added, and the
  // reason stays 'first'. `throwIfAborted` throws the bare string, which has no name or message,
  // so it is caught by hand and not with `thrown`.
  EXPECT_EQ(run(engine,
                "const c = new AbortController(); const seen = []; c.signal.onabort = e => seen.push('on:' + e.type); "
                "c.signal.addEventListener('abort', e => seen.push('listener:' + (e.target === c.signal))); "
                "c.abort('first'); c.abort('second'); "
                "let rethrown; try { c.signal.throwIfAborted(); } catch (e) { rethrown = e; } "
                "[seen.join(), c.signal.aborted, c.signal.reason, rethrown].join('|')"),
            "on:abort,listener:true|true|first|first");
  EXPECT_EQ(run(engine,
                "const d = AbortSignal.abort(); [d.aborted, d.reason instanceof DOMException, d.reason.name, "
                "d.reason.message, thrown(() => new AbortSignal())].join('|')"),
            "true|true|AbortError|The operation was aborted.|TypeError: Illegal constructor");
  // The combined signal takes the reason of whichever source aborts first in time, not first in
  // the list: b gives 'second', and the later abort of a neither replaces it nor fires the event
  // again.
  EXPECT_EQ(run(engine,
                "const a = new AbortController(), b = new AbortController(); const any = AbortSignal.any("
                "[a.signal, b.signal]); let fired = 0; any.addEventListener('abort', () => fired++); "
                "b.abort('second'); a.abort('first'); [any.aborted, any.reason, fired].join()"),
            "true,second,1");
  // A source that is already aborted makes the combined signal aborted from the start.
  EXPECT_EQ(run(engine, "AbortSignal.any([new AbortController().signal, AbortSignal.abort('early')]).reason"), "early");
  ASSERT_EQ(run(engine, "globalThis.timed = AbortSignal.timeout(50); 0"), "0");
  // One millisecond short of the 50, to show that the signal does not fire early; the next step
  // reaches the limit exactly.
  clock.now += 49ms;
  settle(engine, 2);
  EXPECT_EQ(run(engine, "timed.aborted"), "false");
  clock.now += 1ms;
  settle(engine, 2);
  EXPECT_EQ(run(engine, "[timed.aborted, timed.reason.name, timed.reason.message].join()"),
            "true,TimeoutError,The operation timed out.");
}

TEST_F(WebDataFetchTest, XhrTimesOutOverAJobThatNeverSettles) {
  // The job's promise never settles, so nothing but the timeout can end this request. Listeners
  // are added before `open` so that its state change is logged too, and each entry carries the
  // readyState at that moment.
  ASSERT_EQ(run(engine,
                "globalThis.__morva_asset_job = () => new Promise(() => {}); globalThis.events = []; "
                "const x = globalThis.x = new XMLHttpRequest(); x.timeout = 10; "
                "['readystatechange', 'loadstart', 'timeout', 'error', 'abort', 'load', 'loadend'].forEach(t => "
                "x.addEventListener(t, () => events.push(t + x.readyState))); "
                "x.open('GET', '/slow'); x.send(); events.join()"),
            "readystatechange1,loadstart1");
  // 9 of the 10 ms: the request must still be in state 1.
  clock.now += 9ms;
  settle(engine, 2);
  EXPECT_EQ(run(engine, "x.readyState"), "1");
  clock.now += 1ms;
  settle(engine, 2);
  // State 4 is announced before `timeout`, and `loadend` comes last. `error`, `abort` and `load`
  // are listened for as well, so their absence is part of the check.
  EXPECT_EQ(run(engine, "[events.join(), x.readyState, x.status].join('|')"),
            "readystatechange1,loadstart1,readystatechange4,timeout4,loadend4|4|0");
}

TEST_F(WebDataFetchTest, XhrReadsResponsesByTypeAndCharset) {
  // The body is four bytes, the last one E9: that is é in latin1 but not valid UTF-8 by itself.
  // The checks below depend on this difference.
  answer_fetches(
      "{status: 200, statusText: 'OK', headers: {'content-type': 'text/plain; charset=latin1', 'x-a': '1'}, "
      "body: btoa('caf\\xe9'), url: request.url}");
  ASSERT_EQ(run(engine,
                "globalThis.text = new XMLHttpRequest(); globalThis.states = []; "
                "text.onreadystatechange = () => states.push(text.readyState); "
                "text.onload = e => states.push('load:' + e.loaded + '/' + e.total); "
                "text.open('POST', '/t'); text.setRequestHeader('X-Sent', 'yes'); text.send('body'); 0"),
            "0");
  settle(engine);
  // The charset of the header is applied, so E9 becomes é, which C++ sees as C3 A9. Progress
  // counts the four received bytes, and `total` is known although the answer has no length header.
  EXPECT_EQ(run(engine,
                "[text.responseText, text.response === text.responseText, text.status, text.statusText, "
                "text.responseURL, text.getResponseHeader('X-A'), states.join(' ')].join('|')"),
            "caf\xC3\xA9|true|200|OK|https://app.test/t|1|1 2 3 4 load:4/4");
  EXPECT_EQ(run(engine, "[jobs[0].method, jobs[0].headers['x-sent'], atob(jobs[0].body), jobs[0].credentials].join()"),
            "POST,yes,body,same-origin");
  // Names are listed in lower case and each line ends with CRLF, the last one included.
  EXPECT_EQ(run(engine, "text.getAllResponseHeaders()"), "content-type: text/plain; charset=latin1\r\nx-a: 1\r\n");
  // The overriding type's charset wins; an unknown label falls back to UTF-8.
  ASSERT_EQ(run(engine,
                "globalThis.over = new XMLHttpRequest(); over.open('GET', '/o'); "
                "over.overrideMimeType('text/plain; charset=nope'); over.withCredentials = true; over.send(); "
                "globalThis.json = new XMLHttpRequest(); json.responseType = 'json'; json.open('GET', '/j'); "
                "json.send(); globalThis.buf = new XMLHttpRequest(); buf.responseType = 'arraybuffer'; "
                "buf.open('GET', '/b'); buf.send(); 0"),
            "0");
  settle(engine);
  // Decoded as UTF-8, the lone E9 becomes U+FFFD. The `jobs` list was not reset, so index 1 is the
  // `over` request. The text is not JSON, so `json.response` is null and prints as nothing, while
  // the buffer keeps the four raw bytes.
  EXPECT_EQ(run(engine,
                "[over.responseText === 'caf\\uFFFD', jobs[1].credentials, json.response, "
                "buf.response.byteLength].join()"),
            "true,include,,4");
  // The same object is reopened for each case. A synchronous `open` and the 'document' type are
  // both accepted when set and refused only by `send`.
  EXPECT_EQ(run(engine,
                "const s = new XMLHttpRequest(); [thrown(() => s.send()), thrown(() => s.setRequestHeader('a', 'b')), "
                "(s.open('GET', '/s', false), thrown(() => s.send())), "
                "(s.open('GET', '/s'), s.responseType = 'document', thrown(() => s.send()))].join('|')"),
            "InvalidStateError: Request is not open|InvalidStateError: Request is not open|"
            "NotSupportedError: Synchronous XHR is outside the asynchronous loader profile|"
            "NotSupportedError: Unsupported response type");
}

TEST_F(WebDataFetchTest, XhrAbortsAndNetworkErrors) {
  // The abort events run in state 4, and the state then falls back to 0 without another
  // readystatechange, which is why the log ends in loadend4 while readyState reads 0.
  ASSERT_EQ(run(engine,
                "globalThis.__morva_asset_job = () => new Promise(() => {}); globalThis.log = []; "
                "globalThis.a = new XMLHttpRequest(); "
                "['readystatechange', 'abort', 'load', 'loadend'].forEach(t => a.addEventListener(t, () => "
                "log.push(t + a.readyState))); a.open('GET', '/x'); a.send(); a.abort(); "
                "[log.join(), a.readyState, a.status].join('|')"),
            "readystatechange1,readystatechange4,abort4,loadend4|0|0");
  // Without a network, a send ends in "error".
  ScriptEngine offline = make_web_data_engine();
  // This engine is separate from the fixture's, so `SetUp` has not touched it: it needs its own
  // location and log, and `thrown` does not exist here.
  ASSERT_EQ(run(offline,
                "location.href = 'https://app.test/'; globalThis.log = []; const e = new XMLHttpRequest(); "
                "['error', 'load', 'loadend'].forEach(t => e.addEventListener(t, () => log.push(t))); "
                "e.open('GET', 'data:nocomma'); e.send(); 0"),
            "0");
  // As with the failed fetch, the failure needs real time, so the wait is bounded and ends as soon
  // as an event has been logged.
  for (int i = 0; i < 400 && run(offline, "log.length") == "0"; ++i) {
    settle(offline);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(run(offline, "log.join()"), "error,loadend");
}

}  // namespace
}  // namespace morva::js
