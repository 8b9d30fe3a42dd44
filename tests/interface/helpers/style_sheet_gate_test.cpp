// A user's style sheet may name only the program's own resources: whatever else it imports or
// draws, however it is written, is found before the toolkit would open it.
#include "interface/helpers/style_sheet_gate.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orvandel::interface::helpers::style_sheet_gate_test
