// Styles and the model content document, written and read back byte for byte, off screen.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <glib/gstdio.h>
#include <glibmm/error.h>
#include <gtest/gtest.h>
#include <json-glib/json-glib.h>

#include "interface/model/content_tree.hpp"
#include "interface/model/image.hpp"
#include "interface/model/line.hpp"
#include "interface/model/note.hpp"
#include "interface/model/relation.hpp"
#include "interface/model/serialization.hpp"
#include "interface/model/style.hpp"
#include "interface/model/table.hpp"
#include "interface/model/view.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_foreign_key.hpp"
#include "marnel/meta/meta_table.hpp"

namespace model_content_test {
namespace {

using namespace orvandel::interface::model;

// Returns the style as compact JSON, with members in the order save() adds them, so callers can
// compare whole strings. The root node and the text are owned here and released separately from
// the builder.
std::string style_json(Style& style) {
  JsonBuilder* builder = json_builder_new();
  style.save(builder);
  JsonNode* root = json_builder_get_root(builder);
  gchar* text = json_to_string(root, FALSE);
  std::string json = text;
  g_free(text);
  json_node_unref(root);
  g_object_unref(builder);
  return json;
}

// Reads through ContentTree, which takes a begin and end pointer rather than a string. The ASSERT
// needs a void function and leaves this helper alone: after a failed parse the calling test goes
// on with the style unchanged.
void load_style(Style& style, const std::string& json) {
  ContentTree tree;
  auto object = tree.read_plain(json.data(), json.data() + json.size());
  ASSERT_TRUE(object && object->is_object());
  style.load(*object);
}

// Pins member order as well as values. A view differs from a plain style in its fill, its line
// colour and its "7,3" dash; the other members are the same.
TEST(StyleJson, DefaultsAndViewsByteForByte) {
  auto style = Style::create();
  EXPECT_EQ(style_json(*style),
            "{\"padding\":5,\"opacity\":100,\"fill_color\":\"#3783c064\",\"line_dash\":\"\",\"line_width\":2,"
            "\"line_color\":\"#0000ff64\",\"font_name\":\"Sans\",\"font_size\":11,\"font_color\":\"#00000064\"}");
  auto view = View::create();
  EXPECT_EQ(style_json(view->get_style()),
            "{\"padding\":5,\"opacity\":100,\"fill_color\":\"#64b5f61e\",\"line_dash\":\"7,3\",\"line_width\":2,"
            "\"line_color\":\"#2554c764\",\"font_name\":\"Sans\",\"font_size\":11,\"font_color\":\"#00000064\"}");
}

TEST(StyleJson, ColoursDashesAndFontReadBack) {
  auto style = Style::create();
  style->initialize(nullptr);
  // Measured at the default size of 11, before the load raises it to 20, to give the later height
  // check something to exceed.
  const int small = style->get_text_height("Hello world!");
  load_style(*style, R"({"fill_color":"#64b5f61e","line_color":" #ff000032 ","font_color":"#ff0000",
                         "line_dash":"5,","font_size":20,"unknown":1})");
  const GdkRGBA* fill = style->get_fill_color().gobj();
  EXPECT_FLOAT_EQ(fill->red, 100 / 255.0f);
  EXPECT_FLOAT_EQ(fill->green, 181 / 255.0f);
  EXPECT_FLOAT_EQ(fill->blue, 246 / 255.0f);
  // The last two hex digits hold a percentage, not a share of 255: 1e is 30, so alpha is 0.3.
  EXPECT_FLOAT_EQ(fill->alpha, 0.3f);
  // Spaces around the colour text are tolerated, and 32 in hex is 50, so alpha is 0.5.
  EXPECT_FLOAT_EQ(style->get_line_color().gobj()->alpha, 0.5f);
  // Six digits carry no alpha and read as opaque.
  EXPECT_FLOAT_EQ(style->get_font_color().gobj()->alpha, 1.0f);
  EXPECT_EQ(style->get_line_dash().get_pattern(), (std::vector<double>{5, 0}));
  // The JSON has no padding member, so the default of 5 stays.
  EXPECT_EQ(style->get_padding(), 5);
  // The loaded font measures at once.
  EXPECT_GT(style->get_text_height("Hello world!"), small);

  Gdk::RGBA faint;
  // Writing turns alpha back into a percentage: 0.2 becomes 20, which is 14 in hex.
  faint.set_rgba(1, 1, 1, 0.2);
  style->set_fill_color(faint);
  EXPECT_NE(style_json(*style).find("\"fill_color\":\"#ffffff14\""), std::string::npos);
  // The percentage is cut, not rounded: 99.9 becomes 99, hex 63, so a colour just short of opaque
  // is not written as 64.
  faint.set_rgba(1, 1, 1, 0.999);
  style->set_fill_color(faint);
  EXPECT_NE(style_json(*style).find("\"fill_color\":\"#ffffff63\""), std::string::npos);
}

// Parsing is lenient: a missing or unreadable number becomes 0, while empty text gives no pattern
// at all. The pattern keeps fractions but the text rounds them, so 7.6,2.4 is written as 8,2 and a
// save followed by a load would not restore it.
TEST(StyleJson, DashText) {
  struct Case {
    std::string text;
    std::vector<double> pattern;
    std::string written;
  };
  for (const auto& c : std::vector<Case>{{"7,3", {7, 3}, "7,3"},
                                         {"5,", {5, 0}, "5,0"},
                                         {"", {}, ""},
                                         {"7.6,2.4", {7.6, 2.4}, "8,2"},
                                         {"x,4", {0, 4}, "0,4"}}) {
    // A fresh dash for each case, so no pattern carries over from the one before.
    LineDash dash;
    dash.parse(c.text);
    EXPECT_EQ(dash.get_pattern(), c.pattern) << c.text;
    EXPECT_EQ(dash.to_string(), c.written) << c.text;
  }
}

// One node of every kind, each with something of its own to keep.
NodeList every_kind() {
  NodeList nodes;
  // The bounds are the numeric values of NodeKind, and each node lands at the index equal to its
  // kind; the round-trip test relies on this when it takes index 1 as a table. A kind numbered
  // above 20 is not covered until the bound is raised.
  for (int value = 0; value <= 20; ++value) {
    auto node = Node::factory_model(static_cast<NodeKind>(value));
    // Position, name and comment depend on the value, so nodes that swapped data would show. Value
    // 3 gives left 30 and top 23.5; the half also checks that fractions survive.
    node->initialize(nullptr, 10.0 * value, 20.5 + value);
    node->set_name("node " + std::to_string(value));
    node->set_comment("comment " + std::to_string(value));
    node->set_mode(value % 2 ? NodeMode::FOCUSED : NodeMode::NONE);
    if (auto* table = dynamic_cast<Table*>(node.get())) {
      table->set_schema("shop");
      auto column = orvandel::model::meta::MetaColumn::create_with_type("title", 24, "varchar");
      column->set_length(64);
      column->set_is_primary_key(true);
      table->get_meta()->set_name("orders");
      table->get_meta()->get_columns().push_back(column);
      auto key = orvandel::model::meta::MetaForeignKey::create();
      key->set_name("fk_customer");
      key->set_refer_table("customers");
      table->get_meta()->get_constraints().push_back(key);
    }
    if (auto* line = dynamic_cast<Line*>(node.get())) {
      // Some lines may already have a point after initialize(); a point is added just to those
      // without one, so that each has a point to save.
      if (line->get_points().empty()) line->append_point(300, 400);
      line->set_arrow_end(ArrowKind::DIAMOND);
    }
    if (auto* relation = dynamic_cast<Relation*>(node.get())) {
      relation->set_entity_source("orders");
      relation->set_field_target("id");
    }
    // Markup characters in the text must come back unchanged.
    if (auto* note = dynamic_cast<Note*>(node.get())) note->set_text("<b>bold</b> & more");
    node->get_style().set_opacity(50 + value);
    nodes.push_back(node);
  }
  return nodes;
}

TEST(ModelContent, EveryKindSavesReloadsAndSavesTheSame) {
  NodeList nodes = every_kind();
  const std::string first = Serialization::save_as_text(nodes);
  NodeList reloaded;
  // Zero for both coordinates leaves the nodes where they were saved, which the text comparison
  // below needs.
  Serialization::load_from_text(reloaded, nullptr, first, 0, 0);
  ASSERT_EQ(reloaded.size(), nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(reloaded[i]->get_kind(), nodes[i]->get_kind());
    EXPECT_EQ(reloaded[i]->get_id(), nodes[i]->get_id());
    // Dereferenced so that typeid gives the dynamic class: a node could report the right kind and
    // still be built as the wrong class.
    EXPECT_EQ(typeid(*reloaded[i]), typeid(*nodes[i]));
  }
  // Compares everything that is written, but a field that saving left out would be missing from
  // both texts. The table's column and key are therefore also checked in memory.
  EXPECT_EQ(Serialization::save_as_text(reloaded), first);
  auto table = std::dynamic_pointer_cast<Table>(reloaded[1]);
  ASSERT_TRUE(table && table->get_meta());
  ASSERT_EQ(table->get_meta()->get_columns().size(), 1u);
  EXPECT_EQ(table->get_meta()->get_columns()[0]->get_length(), 64);
  ASSERT_EQ(table->get_meta()->get_constraints().size(), 1u);
  EXPECT_NE(std::dynamic_pointer_cast<orvandel::model::meta::MetaForeignKey>(table->get_meta()->get_constraints()[0]),
            nullptr);
}

TEST(ModelContent, TheFileIsIndentedByFourAndSavesEmptyDiagrams) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const std::string path = std::string(g_get_tmp_dir()) + "/orvandel-content-" + std::to_string(getpid()) + ".json";
  Serialization::save({}, path);
  std::string text;
  // Stops the test before the read below, which ignores errors and would leave data null for the
  // string assignment.
  ASSERT_TRUE(g_file_test(path.c_str(), G_FILE_TEST_EXISTS));
  gchar* data = nullptr;
  g_file_get_contents(path.c_str(), &data, nullptr, nullptr);
  text = data;
  g_free(data);
  // The version is part of the expected text, so a change to the version written changes this line
  // too.
  EXPECT_EQ(text, "{\n    \"version\" : \"6.4.1.0301\",\n    \"nodes\" : []\n}");
  NodeList nodes;
  Serialization::load(nodes, nullptr, path);
  EXPECT_TRUE(nodes.empty());
  g_remove(path.c_str());
}

TEST(ModelContent, ReadingRules) {
  NodeList nodes;
  // Caught by hand rather than with EXPECT_THROW because the message is checked as well.
  try {
    Serialization::load_from_text(nodes, nullptr, "[1, 2]", 0, 0);
    FAIL() << "an array root was read";
  } catch (const Glib::Error& error) {
    EXPECT_EQ(std::string(error.what()), "Load and get root object failed.");
  }
  EXPECT_THROW(Serialization::load_from_text(nodes, nullptr, "{\"nodes\": [", 0, 0), Glib::Error);
  // Neither failed load added a node, so the count of three below comes from the next load alone.
  EXPECT_TRUE(nodes.empty());

  // Every array member holds nodes; a relation without points is kept.
  Serialization::load_from_text(nodes, nullptr,
                                R"({"version": "x", "nodes": [{"kind": 1, "left": 40, "top": 7, "id": 900},
                                                               {"kind": 3, "name": "no points", "left": 60}],
                                    "more": [{"kind": 4, "left": 90, "top": 9, "mode": 6}]})",
                                300, 0);
  // The version text "x" does not stop the load, and nodes from "more" follow those from "nodes".
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_NE(std::dynamic_pointer_cast<Table>(nodes[0]), nullptr);
  EXPECT_EQ(nodes[0]->get_id(), 900);
  // The target left of 300 shifts the whole group: the leftmost node goes from 40 to 300, a shift
  // of 260, so the one at 90 lands at 350 and the spacing is kept.
  EXPECT_EQ(nodes[0]->get_left(), 300);
  EXPECT_EQ(nodes[1]->get_name(), "no points");
  EXPECT_EQ(nodes[2]->get_left(), 350);
  // A target of 0 means no shift on that axis, so top stays 9 instead of moving up towards 0.
  EXPECT_EQ(nodes[2]->get_top(), 9);
  EXPECT_EQ(nodes[2]->get_mode(), 6u);
}

}  // namespace
}  // namespace model_content_test
