/*
 * Checks the guard that looks at JSON text and files ahead of parsing. Tables feed examine with
 * bracket runs of exact depth and compare its verdict with the expected one. A refusal must then
 * come out of check as a thrown Glib::Error, and out of load_data and load_file as false with a
 * GError set. The messages of those three have to carry the file's name, so a failed load can be
 * traced to its source.
 */
#include "vossa/helpers/json_guard.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <glibmm/error.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "tests/support/temp_folder.hpp"

namespace orvandel::vossa::helpers::json_guard_test {
namespace {

using Verdict = JsonGuard::Verdict;

// The depth equals the number of opening brackets: nested(2) gives "[[1]]". The inner 1 keeps the
// default result valid JSON, so a refusal of it is about depth and not about syntax.
std::string nested(int depth, const std::string& inside = "1") {
  return std::string(depth, '[') + inside + std::string(depth, ']');
}

TEST(JsonGuardTest, DepthCountsTheBracketsTheParserSees) {
  const int deepest = JsonGuard::DEEPEST;
  // Depth is the number of brackets open at one time, not their total: the side-by-side text opens
  // 20001 brackets yet is only 11 deep. Closers with nothing open must not push the count below
  // zero, or 2000 of them would hide the nesting that follows. READABLE does not promise valid
  // JSON, as the unclosed string shows.
  struct Case {
    const char* what;
    std::string text;
    Verdict verdict;
  } cases[] = {
      {"at the limit", nested(deepest), Verdict::READABLE},
      {"one past it", nested(deepest + 1), Verdict::TOO_DEEP},
      {"objects and arrays alike", std::string(deepest + 1, '{') + std::string(deepest + 1, '}'), Verdict::TOO_DEEP},
      {"many side by side",
       [&] {
         std::string text = "[";
         for (int i = 0; i < 2000; ++i) text += nested(10) + ",";
         return text + "1]";
       }(),
       Verdict::READABLE},
      {"brackets, quotes and slashes in strings",
       "[\"" + std::string(2000, '[') + "\", \"it's a/b /* c */\", \"\\\"" + std::string(2000, '{') + "\"]",
       Verdict::READABLE},
      {"escapes the scanner reads as JSON does", "[\"\\u00e9\\uD83D\\uDE00\\n\\\\\"," + nested(deepest - 1) + "]",
       Verdict::READABLE},
      {"closers before anything", std::string(2000, ']') + nested(deepest + 1), Verdict::TOO_DEEP},
      {"an unclosed string", "[\"" + std::string(2000, '['), Verdict::READABLE},
      // The scanner reads these too, and inside them a quote is no string: refused whatever they hold.
      {"a /* */ comment", "[/* " + std::string(2000, '[') + " */ 1]", Verdict::NOT_PLAIN},
      {"a / / comment with a quote", "/'/" + nested(100000) + "/'/", Verdict::NOT_PLAIN},
      {"a // line comment", "[1 // x\n]", Verdict::NOT_PLAIN},
      {"a single-quoted string", "['" + std::string(2000, '{') + "']", Verdict::NOT_PLAIN},
      // A lone surrogate or a short \u swallows the closing quote in the scanner.
      {"a lone high surrogate", "[\"\\uD800\" , \"  , " + nested(100000) + "]", Verdict::NOT_PLAIN},
      {"a lone low surrogate", "[\"\\uDC00\" , \"  , [1]]", Verdict::NOT_PLAIN},
      {"a short \\u escape", "[\"\\u1\"  \"  , [1]]", Verdict::NOT_PLAIN},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonGuard::examine(c.text), c.verdict) << c.what;
}

TEST(JsonGuardTest, ARefusedTextFailsByNameBeforeItIsParsed) {
  for (const std::string& text : {nested(100000), "/\"/" + nested(100000) + "/\"/"}) {
    try {
      // The path serves only as a label for the message; the test creates no such file.
      JsonGuard::check(text, "/home/me/shared.dts");
      ADD_FAILURE() << "no refusal";
    } catch (const Glib::Error& error) {
      EXPECT_NE(std::string(error.what()).find("/home/me/shared.dts"), std::string::npos) << error.what();
    }
    JsonParser* parser = json_parser_new();
    GError* error = nullptr;
    // This form reports through the GError instead of throwing, so error has to be null on entry.
    EXPECT_FALSE(JsonGuard::load_data(parser, text, "shared.dts", &error));
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error->message).find("shared.dts"), std::string::npos) << error->message;
    g_clear_error(&error);
    g_object_unref(parser);
  }
  // The limit itself must also survive the real parse. The caller owns the returned node and has
  // to unref it.
  JsonNode* root = JsonGuard::parse(nested(JsonGuard::DEEPEST), "fine.json");
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(JSON_NODE_HOLDS_ARRAY(root));
  json_node_unref(root);
  // Text that is cut short throws the same error type as a refusal, so one catch serves both.
  EXPECT_THROW(JsonGuard::parse("{\"a\":", "broken.json"), Glib::Error);
}

// A file is read only when it is a regular one: a pipe no writer opens, or one that never ends,
// would hold the main loop that reads settings and profiles.
TEST(JsonGuardTest, OnlyARegularFileOfBoundedSizeIsRead) {
  tests::TempFolder folder("json-guard");
  const std::string plain = Glib::build_filename(folder.path(), "plain.json");
  Glib::file_set_contents(plain, "{\"a\": [1]}");
  const std::string fifo = Glib::build_filename(folder.path(), "fifo.json");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = Glib::build_filename(folder.path(), "large.json");
  Glib::file_set_contents(large, "[]");
  // Growing the file with truncate gives it a size one byte over the limit without writing that
  // much data. The cast comes before the addition so that the sum is done in off_t.
  ASSERT_EQ(truncate(large.c_str(), static_cast<off_t>(JsonGuard::LARGEST_FILE) + 1), 0);
  struct Case {
    std::string path;
    bool read;
  } cases[] = {
      {plain, true},          {fifo, false},  {"/dev/zero", false},
      {folder.path(), false}, {large, false}, {Glib::build_filename(folder.path(), "missing.json"), false},
  };
  for (const auto& c : cases) {
    JsonParser* parser = json_parser_new();
    GError* error = nullptr;
    EXPECT_EQ(JsonGuard::load_file(parser, c.path, &error), c.read) << c.path;
    if (!c.read) {
      ASSERT_NE(error, nullptr) << c.path;
      EXPECT_NE(std::string(error->message).find(Glib::path_get_basename(c.path)), std::string::npos) << error->message;
    }
    // For the readable file error is still null, which g_clear_error accepts.
    g_clear_error(&error);
    g_object_unref(parser);
  }
}

}  // namespace
}  // namespace orvandel::vossa::helpers::json_guard_test
