#include "vossa/helpers/json_guard.hpp"

#include <string>

#include <glibmm/error.h>
#include <gtest/gtest.h>

namespace orvandel::vossa::helpers {
namespace {

std::string nested(int depth, const std::string& inside = "1") {
  return std::string(depth, '[') + inside + std::string(depth, ']');
}

TEST(JsonGuardTest, DepthCountsTheBracketsTheParserSees) {
  const int deepest = JsonGuard::DEEPEST;
  struct Case {
    const char* what;
    std::string text;
    bool within;
  } cases[] = {
      {"at the limit", nested(deepest), true},
      {"one past it", nested(deepest + 1), false},
      {"objects and arrays alike", std::string(deepest + 1, '{') + std::string(deepest + 1, '}'), false},
      {"many side by side",
       [&] {
         std::string text = "[";
         for (int i = 0; i < 2000; ++i) text += nested(10) + ",";
         return text + "1]";
       }(),
       true},
      {"brackets in strings", "[\"" + std::string(2000, '[') + "\", '" + std::string(2000, '{') + "']", true},
      {"escaped quote keeps the string open", "[\"\\\"" + std::string(2000, '[') + "\"]", true},
      {"brackets in a comment", "[/* " + std::string(2000, '[') + " */ 1]", true},
      // Closers the parser never reaches do not hide the openers after them.
      {"closers in a comment", "[/* " + std::string(2000, ']') + " */ " + nested(deepest) + "]", false},
      {"closers before anything", std::string(2000, ']') + nested(deepest + 1), false},
      {"an unclosed string", "[\"" + std::string(2000, '['), true},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonGuard::within_depth(c.text), c.within) << c.what;
}

TEST(JsonGuardTest, ATextNestedTooDeepFailsByNameBeforeItIsParsed) {
  const std::string text = nested(100000);
  try {
    JsonGuard::check_depth(text, "/home/me/shared.dts");
    ADD_FAILURE() << "no refusal";
  } catch (const Glib::Error& error) {
    EXPECT_NE(std::string(error.what()).find("/home/me/shared.dts"), std::string::npos) << error.what();
  }
  JsonParser* parser = json_parser_new();
  GError* error = nullptr;
  EXPECT_FALSE(JsonGuard::load_data(parser, text, "shared.dts", &error));
  ASSERT_NE(error, nullptr);
  EXPECT_NE(std::string(error->message).find("shared.dts"), std::string::npos) << error->message;
  g_clear_error(&error);
  EXPECT_TRUE(JsonGuard::load_data(parser, nested(JsonGuard::DEEPEST), "fine.json", &error));
  EXPECT_FALSE(JsonGuard::load_file(parser, "/nonexistent/file.json", &error));
  g_clear_error(&error);
  g_object_unref(parser);
}

}  // namespace
}  // namespace orvandel::vossa::helpers
