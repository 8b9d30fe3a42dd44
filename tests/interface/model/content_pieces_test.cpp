// Large model documents parsed on several threads: the same elements in the same order as one
// parse, and every document one parse refuses refused here too.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json-glib/json-glib.h>

#include "interface/model/content_pieces.hpp"
#include "interface/model/content_tree.hpp"
#include "interface/model/meta_json.hpp"
#include "interface/model/relation.hpp"
#include "interface/model/serialization.hpp"
#include "interface/model/style.hpp"
#include "interface/model/table.hpp"
#include "vossa/contracts/serialization/ijson_serializer.hpp"

namespace content_pieces_test {
namespace {

using namespace orvandel::interface::model;

// The value as compact text with its types: two values that read alike give the same text.
std::string compact(ContentValue value) {
  switch (value.type()) {
    case ContentValue::Type::NONE: return "none";
    case ContentValue::Type::NUL: return "null";
    case ContentValue::Type::BOOLEAN: return value.get_boolean() ? "true" : "false";
    case ContentValue::Type::INTEGER: return std::to_string(value.get_int());
    case ContentValue::Type::DOUBLE: {
      char text[G_ASCII_DTOSTR_BUF_SIZE];
      return std::string("d") + g_ascii_dtostr(text, sizeof text, value.get_double());
    }
    case ContentValue::Type::STRING: return "\"" + std::string(*value.get_string()) + "\"";
    case ContentValue::Type::OBJECT:
    case ContentValue::Type::ARRAY: break;
  }
  std::string text = value.is_object() ? "{" : "[";
  for (ContentValue child = value.first(); child; child = child.next()) {
    if (text.size() > 1) text += ",";
    if (value.is_object()) text += "\"" + std::string(child.key()) + "\":";
    text += compact(child);
  }
  return text + (value.is_object() ? "}" : "]");
}

std::string compact(JsonNode* node) {
  ContentTree tree;
  return compact(tree.copy(node));
}

// A document of `count` elements in "nodes" and three in "more", with strings that hold brackets,
// commas, quotes and backslashes, nested arrays and objects, and values that are not objects.
std::string document(int count, const std::string& nodes_tail = "", const std::string& after = "") {
  std::string text = R"({
  "version" : "1",
  "source" : "a ] b, \" c",
  "nodes" : [
)";
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ",\n";
    text += R"(    {"kind" : )" + std::to_string(i % 7) + R"(, "name" : "n)" + std::to_string(i) +
            R"( [x], {y}, \\ \"q\"", "points" : [[1, 2], [3, {"z" : "]"}]], "style" : {"a" : []}})";
    if (i % 50 == 0)
      text += R"(,
    "text ] ,", 12, null, ["[\\"], -0.5, 3.25, -7, -0, true, false, "é\n\t\/", "\u00e9", 1e3, 2.5E-2,
    {"a" : 1, "a" : [2]}, {}, [[]], 0.1000000000000000055511151231257827)";
  }
  text +=
      nodes_tail + "\n  ],\n  \"empty\" : [],\n  \"count\" : 3,\n  \"more\" : [ 1 , {\"kind\" : 2} ,\"3\" ]\n}" + after;
  return text;
}

// What one parse gives: every element of every array member, in order, and the root's "source".
bool whole(const std::string& text, std::vector<std::string>& elements, std::string& source) {
  JsonParser* parser = json_parser_new();
  bool parsed = json_parser_load_from_data(parser, text.data(), static_cast<gssize>(text.size()), nullptr);
  JsonNode* root = parsed ? json_parser_get_root(parser) : nullptr;
  if (root && JSON_NODE_HOLDS_OBJECT(root)) {
    JsonObject* object = json_node_get_object(root);
    source = json_object_get_string_member_with_default(object, "source", "");
    JsonObjectIter iter;
    const char* name = nullptr;
    JsonNode* member = nullptr;
    json_object_iter_init_ordered(&iter, object);
    while (json_object_iter_next_ordered(&iter, &name, &member))
      if (JSON_NODE_HOLDS_ARRAY(member))
        for (guint i = 0; i < json_array_get_length(json_node_get_array(member)); ++i)
          elements.push_back(compact(json_array_get_element(json_node_get_array(member), i)));
  }
  g_object_unref(parser);
  return parsed;
}

bool in_pieces(const std::string& text, std::vector<std::string>& elements, std::string& source) {
  return parse_content_in_pieces(
      text, [&](ContentValue root) { source = root.member("source").get_string().value_or(""); },
      [&](ContentValue element) { elements.push_back(compact(element)); });
}

TEST(ContentPieces, ALargeDocumentGivesWhatOneParseGives) {
  const std::string text = document(6000);
  ASSERT_GT(text.size(), 512u * 1024u);
  std::vector<std::string> expected, got;
  std::string expected_source, got_source;
  ASSERT_TRUE(whole(text, expected, expected_source));
  ASSERT_TRUE(in_pieces(text, got, got_source));
  EXPECT_EQ(got_source, expected_source);
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_EQ(got, expected);

  // Work done on the parse threads reaches each element's callback with that element; work that
  // throws gives nothing.
  std::size_t matched = 0, thrown = 0;
  ASSERT_TRUE(parse_content_in_pieces(
      text, [](ContentValue) {},
      [&](ContentValue element, const std::shared_ptr<void>& done) {
        if (!done) ++thrown;
        else if (*std::static_pointer_cast<std::string>(done) == compact(element)) ++matched;
      },
      [](ContentValue element) -> std::shared_ptr<void> {
        if (element.type() == ContentValue::Type::INTEGER) throw std::runtime_error("no work for numbers");
        return std::make_shared<std::string>(compact(element));
      }));
  EXPECT_EQ(thrown, 6000u / 50 * 3 + 1);  // 12, -7 and -0 after every fiftieth node, and the 1 in "more"
  EXPECT_EQ(matched + thrown, expected.size());

  // Small documents are left to one parse.
  got.clear();
  EXPECT_FALSE(in_pieces(document(10), got, got_source));
  EXPECT_TRUE(got.empty());
}

TEST(ContentPieces, WhatOneParseRefusesIsRefused) {
  struct Case {
    const char* what;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"a comma before the closing bracket", document(6000, ",")},
      {"two commas", document(6000, ",, 1")},
      {"two values without a comma", document(6000, ", 1 2")},
      {"a broken element far in", document(6000, ", {\"kind\" : }")},
      {"a bracket that does not match", document(6000, ", [1}")},
      {"text after the root", document(6000, "", " x")},
      {"no end", document(6000).substr(0, document(6000).size() - 10)},
  };
  for (const auto& c : cases) {
    std::vector<std::string> elements;
    std::string source;
    EXPECT_FALSE(whole(c.text, elements, source)) << c.what;
    EXPECT_FALSE(in_pieces(c.text, elements, source)) << c.what;
    // Work handed to the other threads ends before the call does, which then refuses too.
    EXPECT_FALSE(parse_content_in_pieces(
        c.text, [](ContentValue) {}, [](ContentValue, const std::shared_ptr<void>&) {},
        [](ContentValue element) -> std::shared_ptr<void> { return std::make_shared<std::string>(compact(element)); }))
        << c.what;
  }
  // A repeated member keeps one value in a parse, and an array root is no document: the pieces
  // leave both to one parse.
  std::vector<std::string> elements;
  std::string source;
  std::string repeated = document(6000);
  repeated.insert(repeated.rfind('}'), ", \"more\" : [4]");
  EXPECT_FALSE(in_pieces(repeated, elements, source));
  EXPECT_FALSE(in_pieces("[" + document(6000) + "]", elements, source));
}

TEST(ContentPieces, ALargeModelReadsBackAndAFaultyOneIsRefusedWhole) {
  NodeList nodes;
  for (int i = 0; i < 600; ++i) {
    auto table = Table::create();
    table->initialize(nullptr, 50.0 + i, 60.0 + i);
    table->set_name("table_" + std::to_string(i));
    table->append_column("id", "bigint", true, false);
    table->append_column("note \"" + std::to_string(i) + "\"", "varchar(20)", false, true);
    nodes.push_back(table);
    auto relation = Relation::create();
    relation->initialize(nullptr, 250.0 + i, 75.5);
    relation->append_point(300, 90.25);
    relation->set_entity_source("table_" + std::to_string(i));
    nodes.push_back(relation);
  }
  const std::string text = Serialization::to_text(nodes, 4);
  ASSERT_GT(text.size(), 512u * 1024u);
  NodeList read;
  Serialization::load_from_text(read, nullptr, text, 0, 0);
  ASSERT_EQ(read.size(), nodes.size());
  EXPECT_EQ(read[1198]->get_name(), "table_599");
  EXPECT_EQ(Serialization::to_text(read, 4), text);

  // One bad byte near the end: nothing is added, and the error is the parser's.
  std::string broken = text;
  broken.insert(broken.rfind("\"table_599\""), "?");
  NodeList none;
  EXPECT_THROW(Serialization::load_from_text(none, nullptr, broken, 0, 0), Glib::Error);
  EXPECT_TRUE(none.empty());
}

// Reads `text` with the library, as a tree.
std::string library(const std::string& text) {
  JsonNode* node = json_from_string(text.c_str(), nullptr);
  std::string result = node ? compact(node) : "refused";
  if (node) json_node_unref(node);
  return result;
}

TEST(ContentTree, ReadsWhatItTakesAsTheLibraryDoesAndLeavesTheRest) {
  ContentTree tree;
  const std::vector<std::string> taken = {
      R"({"a" : [1, -0, -7, 0.5, -12.25, 123456789012345, true, false, null, "x\"\\\/\b\f\n\r\t", "é"]})",
      R"([{}, [], [[{"b" : {"c" : []}}]], "", {"": 1}])",
      R"(  "plain"  )",
  };
  for (const auto& text : taken) {
    auto read = tree.read_plain(text.data(), text.data() + text.size());
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(compact(*read), library(text)) << text;
  }
  const std::vector<std::string> left = {
      R"({"a" : "\u00e9"})",
      R"({"a" : 1e3})",
      R"({"a" : 1234567890123456})",
      R"({"a" : 1, "a" : 2})",
      R"({"a" : 01})",
      R"([1,])",
      R"({"a" : 1} x)",
      "[" + std::string(40, '[') + std::string(41, ']'),
      "[\"\xff\"]",
      R"(/* note */ {"a" : 1})",
      R"({"a" : tru})",
      "",
  };
  for (const auto& text : left) EXPECT_FALSE(tree.read_plain(text.data(), text.data() + text.size())) << text;
  // A refused text leaves the tree as it was: what it read before still reads the same.
  auto again = tree.read_plain(taken[0].data(), taken[0].data() + taken[0].size());
  ASSERT_TRUE(again);
  EXPECT_EQ(compact(*again), library(taken[0]));
}

// Members of other types than a property has are read as the library's getters read them.
TEST(ContentTree, PropertiesReadAsTheSerialisationContractReadsThem) {
  const std::string text =
      R"({"id" : 7.9, "kind" : true, "mode" : "3", "name" : 12, "comment" : null, "zindex" : 2.5, "left" : 4,
          "top" : false, "width" : "9", "height" : {"a" : 1}, "folded" : 2, "loaded" : 0.5, "schema" : "s",
          "class" : "ignored", "unknown" : 1, "style" : 3})";
  auto by_tree = Table::create(), by_library = Table::create();
  ContentTree tree;
  auto object = tree.read_plain(text.data(), text.data() + text.size());
  ASSERT_TRUE(object);
  MetaJson::read_properties(*object, *by_tree);
  JsonNode* node = json_from_string(text.c_str(), nullptr);
  ASSERT_NE(node, nullptr);
  orvandel::vossa::contracts::serialization::IJsonSerializer::deserialize_properties(json_node_get_object(node),
                                                                                     *by_library);
  json_node_unref(node);
  EXPECT_EQ(Serialization::save_as_text({by_tree}), Serialization::save_as_text({by_library}));
  EXPECT_EQ(by_tree->get_id(), 7);
  EXPECT_EQ(by_tree->get_left(), 4);
  EXPECT_TRUE(by_tree->get_folded());
}

TEST(StyleCaches, FollowTheFont) {
  auto style = Style::create();
  style->initialize(nullptr);
  const int line = style->get_line_height();
  EXPECT_EQ(line, style->get_text_height("Hello world!"));
  const auto& layout = style->get_cached_layout(0, "orders", -1);
  int small_width = 0, small_height = 0;
  layout->get_pixel_size(small_width, small_height);
  EXPECT_EQ(style->get_cached_layout(0, "orders", -1), layout);

  style->set_font_size(22);
  style->apply_font();
  EXPECT_GT(style->get_line_height(), line);
  int width = 0, height = 0;
  style->get_cached_layout(0, "orders", -1)->get_pixel_size(width, height);
  EXPECT_GT(width, small_width);
  // Another text or width in the same place is laid out anew.
  style->get_cached_layout(0, "orders and more", -1)->get_pixel_size(width, height);
  EXPECT_GT(width, small_width * 2);
}

}  // namespace
}  // namespace content_pieces_test
