// The URL parser against the web platform tests' URL data (read at run time), plus file paths, origins,
// can_parse and the reasons given for failures.
#include "morva-base/loopback.h"
#include "morva-base/url.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

namespace morva::base {
namespace {

using nlohmann::json;

// A copy of the web platform tests' URL data is kept in the repository (see data/url/README.md).
const std::filesystem::path kDataDir = MORVA_TEST_DATA_DIR "/url";
// This list lies beside the test in the source tree, apart from the data directory, and
// Conformance reads it anew for each data file.
const std::filesystem::path kKnownFailuresFile = MORVA_SOURCE_DIR "/morva-base/tests/url_known_failures.txt";

// The components a case may name (its searchParams belongs to another object and is not checked here).
constexpr std::array<const char*, 11> kComponents = {"href",     "origin", "protocol", "username", "password", "host",
                                                     "hostname", "port",   "pathname", "search",   "hash"};

// Maps a component name from the test data to the Url getter of that name. Each name in
// kComponents has a branch here; another name would give an empty string, so a component added to
// that array needs a branch too.
std::string component(const Url& url, std::string_view name) {
  if (name == "href") return url.href();
  if (name == "origin") return url.origin().serialize();
  if (name == "protocol") return url.protocol();
  if (name == "username") return url.username();
  if (name == "password") return url.password();
  if (name == "host") return url.host();
  if (name == "hostname") return url.hostname();
  if (name == "port") return url.port();
  if (name == "pathname") return url.pathname();
  if (name == "search") return url.search();
  if (name == "hash") return url.hash();
  return {};
}

// Gathers the differences of a case into one text instead of stopping at the first, so that the
// case is recorded once with all of them. An empty result means that everything matched. Values
// are shown as JSON, which makes quotes and control characters visible.
std::string compare_components(const Url& url, const json& expected) {
  std::string mismatch;
  for (const char* name : kComponents) {
    // A component that the case does not name is not compared: a setter case that expects only
    // href and port checks just these two.
    if (!expected.contains(name)) continue;
    const std::string got = component(url, name);
    if (got != expected[name].get<std::string>()) {
      mismatch += std::string(name) + " is " + json(got).dump() + ", expected " + expected[name].dump() + "; ";
    }
  }
  return mismatch;
}

// Tallies the cases of one data file. A case listed in url_known_failures.txt must still fail and must
// exist, or the list is stale.
class Conformance {
 public:
  // kind is the first element of a case's id. Entries of another kind are passed over, because
  // each test must find all the entries it loaded in its own data file.
  explicit Conformance(std::string_view kind) {
    // One JSON object a line: {"case": [kind, ...], "reason": "..."}; "#" starts a comment line.
    std::ifstream in(kKnownFailuresFile);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line.front() == '#') continue;
      const json entry = json::parse(line);
      // The dumped array serves as the key, and record() dumps its id in the same way. An entry is
      // therefore found only if its elements have the same order and values as the id the test
      // builds.
      if (entry.at("case").at(0) == kind) known_[entry.at("case").dump()] = entry.at("reason").get<std::string>();
    }
  }

  // Counts one case and settles its outcome. A listed case counts as listed and fails the test if
  // it had no mismatch; an unlisted one either passes or fails the test. The failures are not
  // fatal, so the remaining cases still run and one run shows every difference.
  void record(const json& id, const std::string& mismatch) {
    ++total_;
    const auto known = known_.find(id.dump());
    if (known != known_.end()) {
      ++listed_;
      if (mismatch.empty()) ADD_FAILURE() << id.dump() << " is listed as a known failure but passes";
    } else if (!mismatch.empty()) {
      ADD_FAILURE() << id.dump() << ": " << mismatch;
    } else {
      ++passed_;
    }
  }

  void report(const char* file) const {
    std::cout << file << ": " << passed_ << " of " << total_ << " cases pass, " << listed_
              << " listed as known failures\n";
    EXPECT_GT(total_, 0) << file << " has no cases";
    // Each listed case that turns up in the data raises listed_ once, so a smaller number than the
    // entries loaded means that an entry matches no case.
    EXPECT_EQ(listed_, static_cast<int>(known_.size())) << "url_known_failures.txt lists cases that do not exist";
    // Multiplying avoids the rounding of an integer division: of 800 cases 16 may be listed, as 16
    // * 50 is 800, but 17 would give 850 and fail.
    EXPECT_LE(listed_ * 50, total_) << "more than 2% of the cases are listed as known failures";
  }

 private:
  // From the dumped id of a listed case to its reason. Reading the reason with at() makes it
  // mandatory: an entry without one throws while the list is loaded.
  std::map<std::string, std::string> known_;
  int total_ = 0;
  int passed_ = 0;
  int listed_ = 0;
};

class UrlDataTest : public testing::Test {
 protected:
  // Missing data is a failure, never a skip: a checkout without it would otherwise pass without testing anything.
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so read() is reached only when
    // both files exist.
    for (const char* name : {"urltestdata.json", "setters_tests.json"}) {
      ASSERT_TRUE(std::filesystem::is_regular_file(kDataDir / name))
          << "URL test data missing: " << (kDataDir / name).string();
    }
  }
  static json read(const char* name) {
    std::ifstream in(kDataDir / name);
    return json::parse(in);
  }
};

// Each case is tried in up to three ways: parsing with the base as text, can_parse with the base
// already parsed, and, for a URL that should be valid, parsing its href again. What goes wrong is
// collected in one mismatch text.
TEST_F(UrlDataTest, UrlTestDataParsesAsExpected) {
  Conformance conformance("urltestdata");
  const json data = read("urltestdata.json");
  for (const json& c : data) {
    if (c.is_string()) continue;  // comments
    const std::string input = c["input"];
    const bool has_base = !c["base"].is_null();
    const std::string base_text = has_base ? c["base"].get<std::string>() : std::string();
    const Result<Url> url = has_base ? Url::parse(input, std::string_view(base_text)) : Url::parse(input);

    std::string mismatch;
    // can_parse takes a parsed base. Without a base in the case, an empty Url stands in so that
    // the check below still runs, and a null pointer is passed. If the base text itself does not
    // parse, there is nothing to pass and the check is left out.
    const Result<Url> base = has_base ? Url::parse(base_text) : Result<Url>(Url());
    const bool expect_failure = c.value("failure", false);
    // The two values should be opposites, so it is their being equal that shows a disagreement.
    if (base && Url::can_parse(input, has_base ? &*base : nullptr) == expect_failure) {
      mismatch += "can_parse disagrees; ";
    }
    if (expect_failure) {
      if (url)
        mismatch += "parses to " + json(url->href()).dump() + " but must fail; ";
      else if (url.error().message() != "invalid URL" || url.error().causes().empty())
        mismatch += "no reason given; ";
    } else if (!url) {
      mismatch += "fails: " + url.error().one_line();
    } else {
      mismatch += compare_components(*url, c);
      // A serialisation reads back as itself.
      const Result<Url> again = Url::parse(url->href());
      if (!again || again->href() != url->href()) mismatch += "the href does not parse back to itself; ";
    }
    // The base belongs to the id because the same input can have different results with different
    // bases. A case without one carries null in that place.
    conformance.record(json::array({"urltestdata", input, c["base"]}), mismatch);
  }
  conformance.report("urltestdata.json");
}

TEST_F(UrlDataTest, SettersTestsChangeTheUrlAsExpected) {
  // Maps the setter names of the data file to the calls. The result of set_href is dropped,
  // because a case is judged by the components of the URL afterwards, whether or not the value was
  // accepted.
  const std::map<std::string, std::function<void(Url&, std::string_view)>> setters = {
      {"href", [](Url& u, std::string_view v) { (void)u.set_href(v); }},
      {"protocol", &Url::set_protocol},
      {"username", &Url::set_username},
      {"password", &Url::set_password},
      {"host", &Url::set_host},
      {"hostname", &Url::set_hostname},
      {"port", &Url::set_port},
      {"pathname", &Url::set_pathname},
      {"search", &Url::set_search},
      {"hash", &Url::set_hash},
  };
  Conformance conformance("setters");
  const json data = read("setters_tests.json");
  for (const auto& [setter, cases] : data.items()) {
    if (setter == "comment") continue;
    // A setter name that the map lacks ends the test here with that name, before at() below could
    // throw.
    ASSERT_TRUE(setters.contains(setter)) << "no setter " << setter;
    for (const json& c : cases) {
      const std::string href = c["href"];
      const std::string value = c["new_value"];
      std::string mismatch;
      Result<Url> url = Url::parse(href);
      if (!url) {
        mismatch = "the starting href does not parse";
      } else {
        // The setter changes the parsed URL in place, so the comparison sees both the new
        // component and any others that had to stay as they were.
        setters.at(setter)(*url, value);
        mismatch = compare_components(*url, c["expected"]);
      }
      conformance.record(json::array({"setters", setter, href, value}), mismatch);
    }
  }
  conformance.report("setters_tests.json");
}

// Each path goes into a URL and back, and then once more by way of the written href. The percent
// sign shows why escaping matters: 100%41 is written as 100%2541, which decodes to 100%41 again,
// whereas an unescaped % would have come back as 100A.
TEST(UrlFilePathTest, LocalPathsRoundTripThroughFileUrls) {
  const struct {
    const char* path;
    const char* href;
  } cases[] = {
      {"/", "file:///"},
      {"/tmp/a b", "file:///tmp/a%20b"},
      {"/home/j\xC3\xBC/index.html", "file:///home/j%C3%BC/index.html"},
      // Bytes that mean something in a URL stay part of the file name.
      {"/x/100%41#1?q", "file:///x/100%2541%231%3Fq"},
      {"/a\\b|c", "file:///a%5Cb%7Cc"},
      {"/C|/not-a-drive", "file:///C%7C/not-a-drive"},
      {"/C:/x", "file:///C:/x"},
      {"//server/share/", "file:////server/share/"},
      {"/dir//file", "file:///dir//file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Result<Url> url = Url::from_file_path(c.path);
    ASSERT_TRUE(url) << url.error().one_line();
    EXPECT_EQ(url->href(), c.href);
    // A failure becomes a text that equals no path in the table, so it is reported as an ordinary
    // mismatch.
    EXPECT_EQ(url->to_file_path().value_or("<error>"), c.path);
    const Result<Url> reparsed = Url::parse(url->href());
    ASSERT_TRUE(reparsed);
    EXPECT_EQ(reparsed->to_file_path().value_or("<error>"), c.path);
  }
  // The host localhost means this machine, so such a URL has a local path just like one with an
  // empty host.
  EXPECT_EQ(Url::parse("file://localhost/tmp/x%20y")->to_file_path().value_or("<error>"), "/tmp/x y");
  // Dot segments are resolved as in any URL.
  EXPECT_EQ(Url::from_file_path("/a/./b/../c")->href(), "file:///a/c");
}

TEST(UrlFilePathTest, RejectsWhatIsNotALocalPath) {
  const struct {
    const char* input;
    bool from_path;  // from_file_path(input) rather than parse(input).to_file_path()
    const char* message;
  } cases[] = {
      {"tmp/x", true, "file path is not absolute: \"tmp/x\""},
      {"", true, "file path is not absolute: \"\""},
      {"https://example.com/x", false, "not a file URL: https://example.com/x"},
      {"file://server/share/x", false, "file URL names a host other than this machine: server"},
      {"file:///a%2Fb", false, "file URL path has an encoded \"/\" in a segment"},
      {"file:///a%00b", false, "file URL path has an encoded NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // For the rows with from_path set, this outcome is replaced below. Their input does not parse
    // as a URL on its own, and value_or supplies an empty Url so that the expression can still be
    // evaluated.
    Result<std::string> outcome = Url::parse(c.input).value_or(Url()).to_file_path();
    if (c.from_path) {
      const Result<Url> url = Url::from_file_path(c.input);
      // Turning the URL into its href gives both routes the same result type, so the checks below
      // serve for either.
      outcome = url ? Result<std::string>(url->href()) : std::unexpected(url.error());
    }
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message(), c.message);
  }
  // The explicit length keeps the NUL byte inside the path, which is refused just as the encoded
  // one is above.
  EXPECT_FALSE(Url::from_file_path(std::string_view("/a\0b", 4)));
}

TEST(UrlOriginTest, SerialisesAndComparesOrigins) {
  // A port that is the scheme's default is left out of the origin, such as 443 for https or 21 for
  // ftp, while 8080 stays for http. A blob URL takes the origin of the https URL inside it, but
  // one around an ftp URL is opaque and gives "null".
  const struct {
    const char* input;
    const char* origin;
  } cases[] = {
      {"https://example.com:443/a?b#c", "https://example.com"},
      {"http://EXAMPLE.com:8080/", "http://example.com:8080"},
      {"ws://x:80/", "ws://x"},
      {"ftp://[::1]:21/", "ftp://[::1]"},
      {"blob:https://example.com/0d5f-uuid", "https://example.com"},
      {"blob:ftp://example.com/", "null"},
      {"file:///tmp/x", "null"},
      {"data:text/plain,hi", "null"},
      {"zuno-asset://app/index.html", "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Url::parse(c.input)->origin().serialize(), c.origin) << c.input;
  }
  const auto origin = [](const char* s) { return Url::parse(s)->origin(); };
  EXPECT_TRUE(origin("https://a.test/x").same_origin(origin("https://a.test:443/y?z")));
  EXPECT_TRUE(origin("blob:https://a.test/id").same_origin(origin("https://a.test/")));
  EXPECT_FALSE(origin("https://a.test/").same_origin(origin("http://a.test/")));
  EXPECT_FALSE(origin("https://a.test/").same_origin(origin("https://a.test:8443/")));
  EXPECT_FALSE(origin("https://a.test/").same_origin(origin("https://b.a.test/")));
  // Two opaque origins made from equal texts still differ, although both serialise as "null".
  // Comparing the serialised forms would wrongly call them the same.
  EXPECT_FALSE(origin("data:,x").same_origin(origin("data:,x")));
}

TEST(UrlParseTest, CanParseAndFailureReasons) {
  const Url base = Url::parse("https://example.com/dir/page").value();
  EXPECT_TRUE(Url::can_parse("https://x"));
  EXPECT_FALSE(Url::can_parse("page2"));
  EXPECT_TRUE(Url::can_parse("page2", &base));
  // The base's last segment, page, is dropped and ".." then removes dir, which leaves /up.
  EXPECT_EQ(Url::parse("../up?q#f", &base)->href(), "https://example.com/up?q#f");
  EXPECT_EQ(Url::parse("//other.test", "https://example.com/")->href(), "https://other.test/");

  // Some reasons hang on one step past a limit: 256 does not fit the last part of an IPv4 address,
  // and 65536 is one more than the highest port. The host written as C2 AD is a lone soft hyphen,
  // which the domain mapping removes, so that nothing is left.
  const struct {
    const char* input;
    const char* reason;
  } cases[] = {
      {"no-scheme", "missing scheme"},       {"http://", "missing host"},
      {"http://user@/x", "missing host"},    {"http://exa mple.com/", "invalid host"},
      {"http://[::1/", "invalid host"},      {"http://1.2.3.256/", "invalid host"},
      {"https://\xC2\xAD/", "invalid host"}, {"http://x:65536/", "invalid port"},
      {"http://x:8a/", "invalid port"},
  };
  for (const auto& c : cases) {
    const Result<Url> url = Url::parse(c.input);
    ASSERT_FALSE(url) << c.input;
    // The message is the same for all failures; what tells them apart is the first cause.
    EXPECT_EQ(url.error().message(), "invalid URL");
    ASSERT_FALSE(url.error().causes().empty());
    EXPECT_EQ(url.error().causes().front(), c.reason) << c.input;
  }
  const Result<Url> bad_base = Url::parse("x", "not a url");
  ASSERT_FALSE(bad_base);
  // one_line() joins the message and its causes with colons. A base that fails adds a cause of its
  // own in front of the reason, so the reader can tell which of the two texts was bad.
  EXPECT_EQ(bad_base.error().one_line(), "invalid URL: invalid base URL: missing scheme");
}

// Hosts go through UTS 46 with CheckBidi and CheckJoiners but without hyphen, STD3 or DNS length checks.
TEST(UrlParseTest, DomainsFollowUts46NonStrict) {
  // DNS allows 63 bytes in a label, so 70 letters show that the length is not checked.
  const std::string seventy_a(70, 'a');  // a label longer than DNS allows
  const struct {
    std::string input;
    std::string href;  // empty: must fail
  } cases[] = {
      {"https://ab--\xC3\xA9.test/", "https://xn--ab---epa.test/"},
      {"https://-\xC3\xA9-.test/", "https://xn-----bja.test/"},
      {"https://\xC3\xA9..test./", "https://xn--9ca..test./"},
      {"https://\xC3\xA9" + seventy_a + ".test/", "https://xn--" + seventy_a + "-9cg.test/"},
      {"http://fa\xC3\x9F.de/", "http://xn--fa-hia.de/"},  // nontransitional: ß is kept
      {"https://\xD7\x90\xD7\x91/", "https://xn--4dbc/"},
      {"https://a\xD7\x90/", ""},  // Bidi rule: right-to-left letter in a left-to-right label
      {"https://a\xE2\x80\x8D"
       "b/",
       ""},                         // ZERO WIDTH JOINER outside its allowed context
      {"https://xn--ascii-/", ""},  // Punycode for plain ASCII
      {"https://a.xn--.b/", ""},
  };
  for (const auto& c : cases) {
    const Result<Url> url = Url::parse(c.input);
    if (c.href.empty()) {
      EXPECT_FALSE(url) << c.input << " parsed to " << (url ? url->href() : "");
    } else {
      // If the parse fails unexpectedly, the error text is compared with the href, and the report
      // then shows the reason.
      EXPECT_EQ(url ? url->href() : url.error().one_line(), c.href) << c.input;
    }
  }
}

// The one place the standard's serialisation does not parse back to itself, which the fuzz target allows for: a
// protocol change to "file" keeps a drive letter written "C|", and parsing the href again writes it "C:".
TEST(UrlParseTest, AProtocolChangeToFileKeepsABarDriveLetterThatParsingNormalises) {
  const Url base = Url::parse("https://x/").value();
  Url url = Url::parse("C|?", &base).value();
  // Both schemes are special, so the change is allowed. It replaces the scheme and does not parse
  // the path again, so the segment C| that was read under https stays as it is.
  url.set_protocol("file");
  EXPECT_EQ(url.href(), "file://x/C|?");
  EXPECT_EQ(Url::parse(url.href())->href(), "file://x/C:?");
}

TEST(UrlParseTest, SerialisationPiecesAndHelpers) {
  // One input covers several normalisations: the scheme and host are put in lower case, the
  // default port 80 is dropped, and %2e counts as a single dot segment, so /a/%2e/b becomes /a/b.
  const Url url = Url::parse("HTTP://u:p@Example.COM:80/a/%2e/b?q=1#frag").value();
  EXPECT_EQ(url.href(), "http://u:p@example.com/a/b?q=1#frag");
  // The argument true leaves out the fragment and its "#" but keeps the query.
  EXPECT_EQ(url.serialize(true), "http://u:p@example.com/a/b?q=1");
  EXPECT_EQ(url.scheme(), "http");
  EXPECT_TRUE(url.is_special());
  // A port written out but equal to the scheme's default is stored as no port at all.
  EXPECT_FALSE(url.port_number());
  EXPECT_EQ(Url::parse("sc:opaque")->has_opaque_path(), true);
  // Invalid UTF-8 becomes U+FFFD before encoding.
  EXPECT_EQ(Url::parse("http://x/\xFF\xC3")->pathname(), "/%EF%BF%BD%EF%BF%BD");

  EXPECT_EQ(default_port("https"), 443);
  // The file scheme is special and yet has no default port, so it gives the same answer as the
  // unknown scheme below.
  EXPECT_EQ(default_port("file"), std::nullopt);
  EXPECT_EQ(default_port("sc"), std::nullopt);

  const std::pair<const char*, const char*> decodes[] = {
      {"%41%62c", "Abc"}, {"%zz%4", "%zz%4"}, {"%%41", "%A"}, {"a%C3%A9", "a\xC3\xA9"}, {"100%", "100%"}};
  // A percent sign without two hex digits after it stays as it is. In %%41 the first one is
  // followed by %4, which is no hex pair, so it is kept and %41 becomes A, giving %A.
  for (const auto& [in, out] : decodes) EXPECT_EQ(percent_decode(in), out) << in;
}

TEST(UrlParseTest, LoopbackHostsAreTheMachineItself) {
  const std::pair<const char*, bool> cases[] = {
      {"http://localhost:8080/x", true},   {"ws://127.0.0.1/", true},       {"http://127.1/", true},
      {"https://[::1]:9/", true},          {"http://127.255.0.9/", true},   {"http://LOCALHOST/", true},
      {"http://10.0.0.1/", false},         {"http://127.0.0.1.evil.example/", false},
      {"http://localhost.example/", false}, {"http://[::2]/", false},        {"http://example.com/", false},
  };
  for (const auto& [text, loopback] : cases) EXPECT_EQ(is_loopback_host(Url::parse(text).value()), loopback) << text;
}

}  // namespace
}  // namespace morva::base
