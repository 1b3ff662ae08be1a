// The built-in icon table: lookup by the path's final component, and every document a valid SVG.
#include <gtest/gtest.h>

#include <librsvg/rsvg.h>

#include <set>
#include <string>

#include "zuno-shell/main/builtin_icons.h"

namespace zuno::shell {
namespace {

TEST(BuiltinIconsTest, FoundByTheExactFinalComponent) {
  // Later lookups are compared with this result: the folders in front of the name, relative,
  // absolute or none, make no difference.
  const auto x = builtin_icon_svg("a/b/x.svg");
  ASSERT_TRUE(x);
  EXPECT_EQ(builtin_icon_svg("x.svg"), x);
  EXPECT_EQ(builtin_icon_svg("/usr/share/icons/x.svg"), x);
  EXPECT_NE(x->find("stroke-width=\"1.5\""), std::string_view::npos);
  // Case counts, a trailing slash leaves an empty final component, the extension is required, and
  // a byte that is not valid UTF-8 simply matches nothing.
  EXPECT_FALSE(builtin_icon_svg("X.svg"));
  EXPECT_FALSE(builtin_icon_svg("a/b/"));
  EXPECT_FALSE(builtin_icon_svg("/"));
  EXPECT_FALSE(builtin_icon_svg(""));
  EXPECT_FALSE(builtin_icon_svg("x"));
  EXPECT_FALSE(builtin_icon_svg(std::string("\xff.svg")));
  // The same table as the drawing library's asset provider.
  const auto bytes = builtin_icon_provider("/missing/folder/check.svg");
  ASSERT_TRUE(bytes);
  // The provider gives bytes and the lookup gives text, so the bytes are viewed as characters to
  // compare the contents.
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
            builtin_icon_svg("check.svg"));
  EXPECT_FALSE(builtin_icon_provider("/missing/folder/no-such-icon.svg"));
}

TEST(BuiltinIconsTest, EveryIconParsesAndKeepsItsGroupsRules) {
  // Adding or removing an icon means changing this count and, with it, the last index checked at
  // the end (85 for 86 icons).
  ASSERT_EQ(builtin_icon_count(), 86u);
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < builtin_icon_count(); ++i) {
    const std::string_view name = builtin_icon_name(i);
    // insert reports false for a name already seen.
    EXPECT_TRUE(names.insert(name).second) << name;
    const auto svg = builtin_icon_svg(std::string(name));
    ASSERT_TRUE(svg) << name;
    // GLib expects an error pointer to start as null. After a failure the error belongs to the
    // caller, who frees it below.
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg->data()), svg->size(), &error);
    EXPECT_NE(handle, nullptr) << name << ": " << (error ? error->message : "");
    if (error) g_error_free(error);
    if (handle) g_object_unref(handle);

    if (name.starts_with("toolbar-")) {
      EXPECT_NE(svg->find("viewBox=\"0 0 18 18\""), std::string_view::npos) << name;
      EXPECT_NE(svg->find("stroke=\"currentColor\" stroke-width=\"1.5\""), std::string_view::npos) << name;
    }
    // These icons have a fixed colour, so they must not also pick up the surrounding text colour.
    if (name.find("white") != std::string_view::npos) {
      EXPECT_NE(svg->find("stroke=\"white\""), std::string_view::npos) << name;
      EXPECT_EQ(svg->find("currentColor"), std::string_view::npos) << name;
    }
  }
  EXPECT_TRUE(builtin_icon_svg("landscape.svg")->starts_with("<?xml"));
  EXPECT_NE(builtin_icon_svg("landscape.svg")->find("width=\"1323.2mm\""), std::string_view::npos);
  const std::string_view sprite = *builtin_icon_svg("weather-animated-icons.svg");
  // Cutting at the first '>' limits the search to the opening tag; widths further inside the
  // drawing do not matter.
  EXPECT_EQ(sprite.substr(0, sprite.find('>')).find("width="), std::string_view::npos);  // no fixed size
  EXPECT_EQ(builtin_icon_name(0), "toolbar-panel-left.svg");
  EXPECT_EQ(builtin_icon_name(85), "zig.svg");
}

}  // namespace
}  // namespace zuno::shell
