// The URL native's JSON exchange, and URL and URLSearchParams in an engine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "morva-js/dom_shim/web_data/web_data_natives.h"
#include "morva-js/tests/web_data_test_support.h"

namespace morva::js {
namespace {

using testing::make_web_data_engine;
using testing::run;

// Exercises URL handling at two levels: JSON requests sent straight to the URL native, then the
// script classes inside an engine. A native request carries a url and optionally a base, or a
// field and value to set; the reply is a JSON object of parts, or the literal null when parsing
// fails. The helper here turns that null into the text "null", so a table row can expect a refusal
// like any other result. The engine tests run small scripts and compare their completion values as
// text.
std::string part(const std::string& answer, const char* key) {
  if (answer == "null") return "null";
  return nlohmann::json::parse(answer).at(key).get<std::string>();
}

TEST(UrlNativeTest, AnswersEveryPartInOrder) {
  // The whole reply is compared as text, so the order of its members is checked too. The input
  // shows the normalising at work: H.test becomes h.test, /a/./b becomes /a/b, and the origin
  // leaves out u:p.
  EXPECT_EQ(url_native_answer(R"({"url":"https://u:p@H.test:8443/a/./b?q=1#f"})"),
            R"({"href":"https://u:p@h.test:8443/a/b?q=1#f","origin":"https://h.test:8443","protocol":"https:",)"
            R"("host":"h.test:8443","hostname":"h.test","port":"8443","pathname":"/a/b","search":"?q=1","hash":"#f",)"
            R"("username":"u","password":"p"})");
  EXPECT_EQ(part(url_native_answer(R"({"url":"blob:null/x"})"), "origin"), "null");
  // A scheme's default port is not kept.
  const std::string default_port = url_native_answer(R"({"url":"http://h:80/"})");
  EXPECT_EQ(part(default_port, "port"), "");
  EXPECT_EQ(part(default_port, "host"), "h");
}

TEST(UrlNativeTest, ResolvesAgainstUsableBasesOnly) {
  struct Case {
    std::string request;
    std::string href;
  };
  // In the first row the base's directory is /a/, and ".." climbs from there to the root, giving
  // /b. An empty url takes the base's path and query but drops its fragment.
  const std::vector<Case> cases = {
      {R"({"url":"../b?x=1","base":"http://h/a/c"})", "http://h/b?x=1"},
      {R"({"url":"b","base":"nope"})", "null"},               // a base that does not parse is ignored
      {R"({"url":"http://x/","base":"nope"})", "http://x/"},  // ... so an absolute input still parses
      {R"({"url":"/p/q","base":"my.app:"})", "my.app:/p/q"},  // a bare custom scheme serves absolute paths
      {R"({"url":"p","base":"my.app:"})", "null"},            // ... but nothing relative
      {R"({"url":"/p","base":"mailto:"})", "null"},           // ... and only a dotted scheme
      {R"({"url":"","base":"http://h/a?b#c"})", "http://h/a?b"},
      {R"({"url":"nope"})", "null"},
      {R"({"url":7})", "null"},  // a value that is not text counts as the empty text
      {"not json", "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(part(url_native_answer(c.request), "href"), c.href) << c.request;
}

// The setters are the URL Standard's; a value they refuse leaves the URL as it was.
TEST(UrlNativeTest, SettersFollowTheUrlStandard) {
  struct Case {
    std::string field;
    std::string value;
    std::string href;
  };
  // Port 81 is not http's default, so it shows in the href, and a setter that disturbed a
  // neighbouring part would be noticed.
  const std::string unchanged = "http://h:81/p?q#f";
  // 65536 is one past the largest port, and 80 is http's default and so disappears from the href.
  // "+1" has no leading digit to read, unlike "8080abc".
  const std::vector<Case> cases = {
      {"port", "8080", "http://h:8080/p?q#f"},
      {"port", "8080abc", "http://h:8080/p?q#f"},  // the digits up to the first other character
      {"port", "+1", unchanged},
      {"port", "65536", unchanged},
      {"port", "80", "http://h/p?q#f"},
      {"port", "", "http://h/p?q#f"},
      {"search", "?", "http://h:81/p?#f"},  // an empty query, which `search` reads as ""
      {"search", "", "http://h:81/p#f"},
      {"search", "?a b", "http://h:81/p?a%20b#f"},
      {"hash", "#x", "http://h:81/p?q#x"},
      {"hash", "", "http://h:81/p?q"},
      {"host", "h2:99", "http://h2:99/p?q#f"},
      {"host", "bad host", unchanged},
      {"hostname", "h3", "http://h3:81/p?q#f"},
      {"protocol", "https:", "https://h:81/p?q#f"},
      {"protocol", "file", unchanged},  // a URL with a port cannot become a file URL
      {"pathname", "/a b", "http://h:81/a%20b?q#f"},
      {"username", "me", "http://me@h:81/p?q#f"},
      {"password", "pw", "http://:pw@h:81/p?q#f"},
      {"origin", "http://x", unchanged},
  };
  for (const Case& c : cases) {
    const nlohmann::json request = {{"url", unchanged}, {"field", c.field}, {"value", c.value}};
    EXPECT_EQ(part(url_native_answer(request.dump()), "href"), c.href) << c.field << "=" << c.value;
  }
  // The href keeps a bare "?" for an empty query while the search part reads as empty text, so the
  // two parts need separate checks.
  EXPECT_EQ(part(url_native_answer(R"({"url":"http://h/","field":"search","value":"?"})"), "search"), "");
  // A field without a text value sets nothing.
  EXPECT_EQ(part(url_native_answer(R"({"url":"http://h/","field":"hash","value":1})"), "href"), "http://h/");
}

class UrlClassTest : public ::testing::Test {
 protected:
  // Google Test builds a new fixture for each test, so scripts within one test share this engine
  // and its globals, but tests do not.
  ScriptEngine engine = make_web_data_engine();
};

TEST_F(UrlClassTest, SearchParamsParseAndSerialiseAsForms) {
  EXPECT_EQ(run(engine, "new URLSearchParams('?a=1&b=&c').toString()"), "a=1&b=&c=");
  // Both "+" and "%20" decode to a space, and a space is written back as "+", so the text need not
  // survive a round trip unchanged.
  EXPECT_EQ(run(engine, "const p = new URLSearchParams('q=a+b%20c'); p.get('q') + '|' + p"), "a b c|q=a+b+c");
  // Setting a name that occurs twice rewrites its first pair in place and removes the later one.
  EXPECT_EQ(run(engine, "const s = new URLSearchParams('a=1&b=2&a=3'); s.set('a', 'x'); s.toString()"), "a=x&b=2");
  // The init text is JavaScript source pasted into the constructor call, so a backslash meant for
  // the script is doubled in the C++ literal.
  struct Case {
    std::string init;
    std::string text;
  };
  // Empty pieces between "&" signs are skipped, and a piece splits at its first "=", so "a==b" has
  // the value "=b". On output "*", "-", "." and "_" stay as they are, while "~" and "!" are
  // escaped.
  const std::vector<Case> cases = {
      {"'%C3%A9=%e2%82%ac'", "%C3%A9=%E2%82%AC"},
      {"'a=%zz&%=%4'", "a=%25zz&%25=%254"},  // a "%" without two hex digits stays a character
      {"'&&x&&'", "x="},
      {"'a==b'", "a=%3Db"},
      {"[['k', 'v w'], ['k', '!\\'()~*-._']]", "k=v+w&k=%21%27%28%29%7E*-._"},
      {"{one: 1, two: null}", "one=1&two=null"},
      {"new URLSearchParams('x=1')", "x=1"},
      {"[['\\uD800', '\\u00e9']]", "%EF%BF%BD=%C3%A9"},  // lone surrogates as U+FFFD
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(engine, "new URLSearchParams(" + c.init + ").toString()"), c.text) << c.init;
  }
  EXPECT_EQ(run(engine, "new URLSearchParams('%C3%A9=%FF').get('\\u00e9') === '\\uFFFD'"), "true");
  EXPECT_EQ(run(engine, "try { new URLSearchParams([['a']]); 'none' } catch (e) { e.name + ': ' + e.message }"),
            "TypeError: Query pair requires two entries");
}

TEST_F(UrlClassTest, SearchParamsMethods) {
  // From b=2&a=1&b=3&a=0, deleting b with value 2 leaves a=1&b=3&a=0. Sorting compares names alone
  // and is stable, so a=1 stays ahead of a=0. The missing name gives null, which join prints as
  // nothing.
  EXPECT_EQ(
      run(engine, R"(
    const p = new URLSearchParams('b=2&a=1&b=3&a=0');
    const out = [p.get('b'), p.getAll('b').join('+'), p.get('none'), p.has('a'), p.has('a', '9'), p.size];
    p.delete('b', '2');
    out.push(p.toString());
    p.sort();
    out.push(p.toString());
    p.delete('a');
    out.push(p.toString());
    p.append('c', 'd');
    const seen = [];
    p.forEach(function (v, k, list) { seen.push(k + v + (list === p) + (this === out)); }, out);
    out.push(seen.join(), [...p.keys()].join(), [...p.values()].join(), JSON.stringify([...p]));
    out.join('|'))"),
      "2|2+3||true|false|4|a=1&b=3&a=0|a=1&a=0&b=3|b=3|b3truetrue,cdtruetrue|b,c|3,d|[[\"b\",\"3\"],[\"c\",\"d\"]]");
}

TEST_F(UrlClassTest, UrlsParseResolveAndKeepTheirSearchParamsInStep) {
  EXPECT_EQ(run(engine, "new URL('../b?x=1', 'http://h/a/c').href"), "http://h/b?x=1");
  // URL.parse gives null where the constructor would throw, and join prints null as empty text,
  // hence the leading comma.
  EXPECT_EQ(run(engine,
                "[URL.parse('nope'), URL.canParse('nope'), URL.canParse('b', 'http://h/'), "
                "URL.parse('b', 'http://h/a/').href].join()"),
            ",false,true,http://h/a/b");
  for (const std::string bad : {"new URL('nope')", "new URL('b', 'nope')", "new URL('http://h/').href = 'x'"}) {
    EXPECT_EQ(run(engine, "try { " + bad + "; 'none' } catch (e) { e.name + ': ' + e.message }"),
              "TypeError: Invalid URL")
        << bad;
  }
  // The link works both ways: appending rewrites the href in form encoding, and assigning search
  // refills the same list object, leaving z as its one pair.
  EXPECT_EQ(run(engine,
                "const u = new URL('https://h/p?a=1'); const sp = u.searchParams; sp.append('b', 'x y'); "
                "const after = u.href; u.search = '?z=9'; "
                "[after, u.searchParams === sp, sp.get('z'), sp.get('a'), sp.size].join()"),
            "https://h/p?a=1&b=x+y,true,9,,1");
  // Emptying the list removes the query; setting href replaces the same list's pairs.
  EXPECT_EQ(run(engine,
                "const v = new URL('https://h/p?a=1#f'); const list = v.searchParams; list.delete('a'); "
                "const emptied = v.href; v.href = 'https://g/?k=v'; "
                "[emptied, list.get('k'), v.searchParams === list].join()"),
            "https://h/p#f,v,true");
  // A pathname without a leading slash gains one. Port 8080 survives the change to https because
  // it is not that scheme's default either.
  EXPECT_EQ(run(engine,
                "const w = new URL('http://h:81/p?q#f'); w.port = '8080'; w.hash = 'x'; w.pathname = 'a b'; "
                "w.protocol = 'https'; [w.href, w.origin, w.host, String(w), JSON.stringify({w}), "
                "Object.prototype.toString.call(w)].join('|')"),
            "https://h:8080/a%20b?q#x|https://h:8080|h:8080|https://h:8080/a%20b?q#x|"
            "{\"w\":\"https://h:8080/a%20b?q#x\"}|[object URL]");
  // Lone surrogates reach the native as U+FFFD.
  EXPECT_EQ(run(engine, "new URL('http://h/\\uD800').pathname"), "/%EF%BF%BD");
}

}  // namespace
}  // namespace morva::js
