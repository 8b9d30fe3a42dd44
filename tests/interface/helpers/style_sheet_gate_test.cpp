// A user's style sheet may name only the program's own resources: whatever else it imports or
// draws, however it is written, is found before the toolkit would open it.
#include "interface/helpers/style_sheet_gate.hpp"

#include <sys/stat.h>

#include <glibmm/convert.h>
#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <gtest/gtest.h>

#include "interface/helpers/image_cache.hpp"
#include "tests/support/pictures.hpp"
#include "tests/support/temp_folder.hpp"

namespace orvandel::interface::helpers::style_sheet_gate_test {
namespace {

TEST(StyleSheetGate, FindsEveryLocalNameAndLetsResourcesAndPlainRulesBe) {
  const struct {
    const char* css;
    const char* named;
  } cases[] = {
      {"window { background: #fff; } /* url(file:///dev/zero) */ .a { content: \"url(x)\"; }", ""},
      {"@import url(\"resource:///app/styles/stylesheet.css\");\nbutton { background-image: url(resource:///a.png); }",
       ""},
      {"@import url(\"file:///tmp/pipe.css\");", "url(\"file:///tmp/pipe.css\")"},
      {"@IMPORT 'file:///dev/zero';", "'file:///dev/zero'"},
      {"@import \"pipe.css\";", "\"pipe.css\""},
      {"window { background-image: url(file:///dev/zero); }", "url(file:///dev/zero)"},
      {"window { background-image: URL( '/dev/zero' ); }", "URL( '/dev/zero' )"},
      {"a { background-image: -gtk-scaled(url(\"resource:///a.png\"), url(\"b@2.png\")); }", "url(\"b@2.png\")"},
      {"a { background-image: image(\"/dev/zero\", red); }", "\"/dev/zero\""},
      {"a { background-image: image(red); color: \"x\"; }", ""},
      {"a { background-image: url(data:image/png;base64,AAAA); }", "url(data:image/png;base64,AAAA)"},
      {"a { background-image: url(\"resource:\\2f/x\"); }", "url(\"resource:\\2f/x\")"},
      // An escape may spell url( or @import itself.
      {"a { background-image: \\75rl(/dev/zero); }", "\\"},
      {"a { background-image: url(/dev/zero", "url(/dev/zero"},
  };
  for (const auto& c : cases) EXPECT_EQ(StyleSheetGate::named_outside(c.css), c.named) << c.css;
}

// A background the user chose goes to the toolkit as the picture's bytes, read through the file
// gate and measured first: a pipe, a device, a picture of too many pixels or a name that is not a
// local file is refused, with nothing read from it but its size.
TEST(StyleSheetGate, ABackgroundPictureIsPutInAsItsMeasuredBytes) {
  tests::TempFolder folder("orvandel-background");
  const std::string small = folder.file("small.png"), huge = folder.file("huge.png"), pipe = folder.file("pipe.png"),
                    text = folder.file("notes.txt");
  const std::string small_png = tests::black_png(16);
  Glib::file_set_contents(small, small_png);
  Glib::file_set_contents(huge, tests::black_png(30000));
  Glib::file_set_contents(text, "not a picture");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  auto uri = [](const std::string& path) { return std::string(Glib::filename_to_uri(path)); };

  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(small_png.data()), small_png.size());
  const std::string inlined = std::string("url(\"data:;base64,") + encoded + "\")";
  g_free(encoded);
  EXPECT_EQ(StyleSheetGate::with_pictures_inlined("background-image: url('" + uri(small) + "'); color: red;"),
            "background-image: " + inlined + "; color: red;");
  EXPECT_EQ(StyleSheetGate::with_pictures_inlined("background: #fff"), "background: #fff");
  EXPECT_EQ(StyleSheetGate::with_pictures_inlined("background-image: url(resource:///app/a.png)"),
            "background-image: url(resource:///app/a.png)");

  for (const std::string& refused :
       {"url('" + uri(huge) + "')", "url('" + uri(pipe) + "')", std::string("url(file:///dev/zero)"),
        "url('" + uri(text) + "')", std::string("url(https://example.org/a.png)"), "url(" + small + ")",
        std::string("\\75rl(x)")}) {
    SCOPED_TRACE(refused);
    EXPECT_THROW(StyleSheetGate::with_pictures_inlined("background-image: " + refused), Glib::Error);
  }
  try {
    StyleSheetGate::with_pictures_inlined("background-image: url('" + uri(huge) + "')");
  } catch (const Glib::Error& error) {
    EXPECT_TRUE(ImageCache::is_too_large(error));
    EXPECT_EQ(error.what(), huge + " is a picture of 30000 x 30000 pixels, more than the 64 million shown");
  }
}

}  // namespace
}  // namespace orvandel::interface::helpers::style_sheet_gate_test
