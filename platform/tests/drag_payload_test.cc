// What another program's drag carries, turned into the page's files and items.
#include <gtest/gtest.h>

#include "platform/x11_input/drag_payload.h"

namespace platform {
namespace {

using namespace std::literals;

TEST(DragPayload, UriListsSkipCommentsAndOnlyLocalFileUrisBecomePaths) {
  EXPECT_EQ(parse_uri_list("# from the shell\r\nfile:///a\r\n\r\nhttps://x.test/\n"),
            (std::vector<std::string>{"file:///a", "https://x.test/"}));
  const struct {
    std::string_view uri;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///tmp/a%20b.txt", "/tmp/a b.txt"},
      {"file://localhost/etc/x", "/etc/x"},
      {"FILE:///up", "/up"},
      {"file://elsewhere/etc/x", std::nullopt},  // another machine's file
      {"file:///cut%2", std::nullopt},
      {"file:///nul%00x", std::nullopt},
      {"file:///etc/passwd\0.txt"sv, std::nullopt},  // a raw NUL from the source's bytes
      {"https://x.test/a", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(file_uri_path(c.uri), c.path) << c.uri;
}

TEST(DragPayload, HtmlBecomesItsTextWithEntitiesDecodedAndScriptsDropped) {
  EXPECT_EQ(html_to_text("<p>Fish &amp; <b>chips</b></p><script>alert(1)</script><style>p{}</style>&lt;3&nbsp;x"),
            "Fish & chips <3 x");
  EXPECT_EQ(html_to_text("  <i>&quot;a&#39;s&apos;</i>\n\n b "), "\"a's' b");
}

TEST(DragPayload, EachKindOfSourceGivesTheItemsAPageExpects) {
  // A URL dragged from a browser, its list starting with a comment: plain text is its first URL.
  DragPayload link = drag_payload_from_selection({{"text/uri-list", "#title\r\nhttps://a.test/x\r\n"}});
  EXPECT_EQ(link.items, (std::vector<DragDataItem>{{"text/uri-list", "https://a.test/x\r\n"},
                                                    {"text/plain", "https://a.test/x"}}));
  // Files from a file manager: paths, and no text made of their URIs.
  DragPayload files = drag_payload_from_selection({{"text/uri-list", "file:///a\r\nfile:///b%23\r\n"}});
  EXPECT_EQ(files.file_paths, (std::vector<std::string>{"/a", "/b#"}));
  EXPECT_TRUE(files.items.empty());
  // HTML alone: its text as plain text; UTF-16 HTML (with its byte-order mark) read as such.
  DragPayload html = drag_payload_from_selection({{"text/html", std::string("\xFF\xFE<\0b\0>\0&\0a\0m\0p\0;\0", 18)}});
  EXPECT_EQ(html.items, (std::vector<DragDataItem>{{"text/plain", "&"}, {"text/html", "<b>&amp;"}}));
  // The source's own text wins over what could be derived; Latin-1 text is converted.
  DragPayload text = drag_payload_from_selection({{"STRING", "caf\xE9"}, {"text/html", "<i>x</i>"}});
  EXPECT_EQ(text.items.front(), (DragDataItem{"text/plain", "caf\xC3\xA9"}));
  // A NUL some sources end their text with is no part of it, in Latin-1 as in UTF-8.
  EXPECT_EQ(selection_text_to_utf8("STRING", "caf\xE9\0"sv), "caf\xC3\xA9");
  EXPECT_EQ(selection_text_to_utf8("UTF8_STRING", "ab\0"sv), "ab");
  EXPECT_TRUE(drag_payload_from_selection({}).empty());
}

}  // namespace
}  // namespace platform
