// The inspector beside a model page: the page of the pressed node's family, edits written into the
// node at once, and pictures of a model and of every page for a person to look at.
#include <adwaita.h>

#include "interface/app/features.hpp"
#include "interface/model/diagram_inspector.hpp"
#include "interface/model/inspector.hpp"
#include "interface/model/line.hpp"
#include "interface/model/node_inspector.hpp"
#include "interface/model/relation.hpp"
#include "interface/model/style.hpp"
#include "interface/model/table.hpp"
#include "interface/workspace/page_registry.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_table.hpp"
#include "tests/interface/model/model_support.hpp"

namespace orvandel::interface::model::model_inspector_gui_test {
namespace {

// Sets an Inspector in a window of its own beside a model page and checks that the two stay in
// step. A press sent to the diagram selects a node, the inspector switches to the page of its
// family, and changes to the rows there must arrive in the node. The diagram is the shared link:
// initialize() ties the inspector to one, and unbind() or another initialize() ends that tie. The
// window goes before the pages in TearDown, so the inspector never outlives the diagram it
// follows.
class ModelInspectorGui : public tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    pages = std::make_unique<tests::ModelPages>();
    page = &pages->open("Model");
    // The inspector docked beside the page, as the workspace docks it.
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(360, 800);
    // The window owns the managed inspector once it is its child, so the member is a plain pointer
    // that is valid only while the inspector stays in that window.
    inspector = Gtk::make_managed<Inspector>();
    window->set_child(*inspector);
    window->present();
    inspector->initialize(page->get_diagram());
  }
  void TearDown() override {
    window.reset();
    pages.reset();
    GuiTest::TearDown();
  }

  // Finds the new node by the highest id, not by its place in the list, so it does not matter
  // where create_node() inserts it. This relies on ids that grow with each creation.
  NodePtr add(NodeKind kind, double x, double y) {
    page->get_diagram().create_node(kind, x, y);
    const auto& nodes = *page->get_diagram().get_nodes();
    return *std::max_element(nodes.begin(), nodes.end(),
                             [](const NodePtr& a, const NodePtr& b) { return a->get_id() < b->get_id(); });
  }
  // A press on the node, as the canvas delivers it to the diagram.
  void focus(double x, double y) { page->get_diagram().press(1, x, y, 1, Gdk::ModifierType(0)); }
  std::string visible_family() const { return inspector->get_stack().get_visible_child_name(); }
  // Setting the text emits the same change signal as typing does, so the row's own handler carries
  // the edit to the node.
  static void type(GObject* row, const std::string& text) { gtk_editable_set_text(GTK_EDITABLE(row), text.c_str()); }

  std::unique_ptr<tests::ModelPages> pages;
  ModelView* page = nullptr;
  std::unique_ptr<Gtk::Window> window;
  Inspector* inspector = nullptr;
};

TEST_F(ModelInspectorGui, FocusingANodeShowsItsPageAndEditsRedrawIt) {
  // The fraction is there on purpose. The row shows 100, so if merely showing the node wrote the
  // row back, the left edge would move from 100.4 to 100.
  auto table = std::dynamic_pointer_cast<Table>(add(NodeKind::TABLE, 100.4, 50));
  auto relation = model::Relation::create();
  relation->initialize(&page->get_diagram().get_canvas(), 400, 400);
  relation->append_point(500, 500);
  page->get_diagram().get_nodes()->push_back(relation);
  // A bare Node belongs to none of the special families, which lets the test reach the fallback to
  // the shape page.
  auto plain = Node::create();
  plain->initialize(&page->get_diagram().get_canvas(), 600, 50);
  page->get_diagram().get_nodes()->push_back(plain);
  auto line = std::dynamic_pointer_cast<Line>(add(NodeKind::HORIZONTAL, 100, 700));

  focus(150, 100);
  EXPECT_EQ(inspector->get_notebook().get_current_page(), 0);
  EXPECT_EQ(visible_family(), "entity");
  NodeInspector* entity = inspector->get_page("entity");
  EXPECT_EQ(entity->get_node(), table);
  // Showing the node writes nothing back: it keeps its place and the model stays as it was.
  EXPECT_EQ(table->get_left(), 100.4);
  EXPECT_EQ(std::string(gtk_editable_get_text(GTK_EDITABLE(entity->get_row("left")))), "100");

  bool redrawn = false;
  page->get_diagram().get_canvas().signal_edited().connect([&] { redrawn = true; });
  const bool was_dirty = page->get_dirty();
  type(entity->get_row("object_name"), "orders");
  EXPECT_EQ(table->get_name(), "orders");
  EXPECT_TRUE(redrawn);
  EXPECT_TRUE(page->get_dirty() || was_dirty);
  type(entity->get_row("schema"), "shop");
  EXPECT_EQ(table->get_schema(), "shop");
  // The last two digits are an opacity in percent, written in hex: 32 is 50, so the alpha is 0.5.
  // Read as a share of 255 it would be about 0.2.
  type(entity->get_row("fill_color"), "#ff000032");
  EXPECT_FLOAT_EQ(table->get_style().get_fill_color().get_alpha(), 0.5f);
  // The piece "x2" is not a plain number and is dropped whole, leaving 10, 5 and 3.
  type(entity->get_row("line_style"), "10,5 x2 3");
  EXPECT_EQ(table->get_style().get_line_dash().get_pattern(), (std::vector<double>{10, 5, 3}));
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(entity->get_row("width")), 260);
  EXPECT_EQ(table->get_width(), 260);

  focus(450, 450);
  EXPECT_EQ(visible_family(), "relation");
  NodeInspector* relation_page = inspector->get_page("relation");
  // The position in the list decides the arrow, so reordering the choices would break this: entry
  // 3 has to stay the diamond.
  adw_combo_row_set_selected(ADW_COMBO_ROW(relation_page->get_row("line_begin_style")), 3);
  EXPECT_EQ(relation->get_arrow_begin(), ArrowKind::DIAMOND);
  type(relation_page->get_row("entity_target"), "customers");
  EXPECT_EQ(relation->get_entity_target(), "customers");

  focus(200, 700);
  EXPECT_EQ(visible_family(), "line");
  focus(650, 100);
  EXPECT_EQ(visible_family(), "shape") << "a plain node shows on the shape page";
  EXPECT_EQ(inspector->get_page("shape")->get_node(), plain);

  // Empty space shows the diagram tab; the object tab keeps its last page and node.
  focus(1000, 900);
  EXPECT_EQ(inspector->get_notebook().get_current_page(), 1);
  EXPECT_EQ(visible_family(), "shape");

  // Another model page's diagram: the inspector follows that one alone.
  auto& second = pages->open("Second");
  inspector->initialize(second.get_diagram());
  // This still presses the table in the first diagram. Had the inspector kept listening there, it
  // would have jumped to the object tab, number 0.
  focus(150, 100);
  EXPECT_EQ(inspector->get_notebook().get_current_page(), 1);
  inspector->unbind();
  EXPECT_EQ(inspector->get_page("shape")->get_node(), nullptr) << "no edit reaches a diagram not shown";
  // After unbind() a press on the diagram last followed must still run without the inspector.
  EXPECT_NO_FATAL_FAILURE(second.get_diagram().press(1, 0, 0, 1, Gdk::ModifierType(0)));
  (void)line;
}

// The application registers model pages with the inspector pane, which follows the model page in
// front and lets go of its nodes when that page closes.
TEST_F(ModelInspectorGui, TheRegisteredPaneFollowsTheModelPageInFront) {
  // The default registry is shared by the whole process, so the page type and the pane registered
  // here are removed again at the end.
  auto& registry = workspace::PageRegistry::get_default();
  app::Features::register_page_types(registry);
  const auto* type = registry.find("ModelView");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->panes, (std::vector<std::string>{"inspector"}));
  const auto* pane = registry.find_pane("inspector");
  ASSERT_TRUE(pane && pane->create && pane->follow);
  auto* content = pane->create(pages->workspace());
  auto* docked = dynamic_cast<Inspector*>(content);
  ASSERT_NE(docked, nullptr);
  // Taking the window's place drops the inspector made in SetUp, so from here on the test uses the
  // docked one alone.
  window->set_child(*docked);

  auto table = add(NodeKind::TABLE, 100, 100);
  pane->follow(*docked, page);
  focus(150, 150);
  EXPECT_EQ(docked->get_notebook().get_current_page(), 0);
  EXPECT_EQ(docked->get_page("entity")->get_node(), table);
  // Following no page must release the node, or the pane would hold on to a table whose page has
  // closed.
  pane->follow(*docked, nullptr);
  EXPECT_EQ(docked->get_page("entity")->get_node(), nullptr);
  registry.remove("ModelView");
  registry.remove_pane("inspector");
}

TEST_F(ModelInspectorGui, LineStyleTexts) {
  struct Case {
    const char* text;
    std::vector<double> numbers;
  };
  // Runs of digits count when they stand alone, and a point separates like a comma or a space:
  // "10.5" gives 10 and 5. In "abc12,4" the 12 is attached to letters and is lost, so only 4
  // remains. Text without such a number gives an empty list and no error.
  for (const auto& c : std::vector<Case>{{"10,5,20,5", {10, 5, 20, 5}},
                                         {"10 5  20", {10, 5, 20}},
                                         {"10.5", {10, 5}},
                                         {"abc12,4", {4}},
                                         {"", {}},
                                         {"dotted dashed", {}}})
    EXPECT_EQ(InspectorBase::parse_line_style(c.text), c.numbers) << c.text;
}

TEST_F(ModelInspectorGui, PicturesOfAModelAndOfEveryPage) {
  auto table = std::dynamic_pointer_cast<Table>(add(NodeKind::TABLE, 40, 40));
  for (const auto& [name, type, raw, key] : std::vector<std::tuple<const char*, int, const char*, bool>>{
           {"id", 7, "bigint", true}, {"customer_id", 7, "bigint", false}, {"title", 24, "varchar", false}}) {
    auto column = ::orvandel::model::meta::MetaColumn::create_with_type(name, type, raw);
    // Only the varchar column, type 24, gets a length; the bigint columns are given 0.
    column->set_length(type == 24 ? 120 : 0);
    column->set_is_primary_key(key);
    table->get_meta()->get_columns().push_back(column);
  }
  table->set_name("orders");
  add(NodeKind::VIEW, 300, 40)->set_name("open_orders");
  add(NodeKind::NOTE, 560, 40);
  add(NodeKind::LAYER, 20, 300)->set_name("Billing");
  add(NodeKind::DATABASE, 300, 320);
  add(NodeKind::CLOUD, 440, 320);
  add(NodeKind::USER, 580, 320);
  add(NodeKind::TEXT, 300, 460);
  auto relation = model::Relation::create();
  relation->set_name("fk_orders_customer");
  relation->initialize(&page->get_diagram().get_canvas(), 240, 80);
  relation->append_point(300, 80);
  page->get_diagram().get_nodes()->push_back(relation);
  // Puts the nodes at rest, so the picture of the page shows no selection frames.
  for (const auto& node : *page->get_diagram().get_nodes()) node->reset_mode();
  tests::GuiTest::save_png(pages->window(), "model-page");

  // Each point must hit its own node and no other. The relation runs from 240 to 300 at height 80,
  // so 270 is its middle; the layer is pressed near its left edge, clear of the nodes lying over
  // it.
  const std::vector<std::pair<const char*, std::pair<double, double>>> presses = {
      {"entity", {100, 100}}, {"relation", {270, 80}}, {"note", {600, 100}},
      {"layer", {30, 520}},   {"shape", {340, 360}},   {"text", {350, 480}}};
  for (const auto& [family, at] : presses) {
    focus(at.first, at.second);
    // Stops at the first wrong family, so no picture is saved under the name of another page.
    ASSERT_EQ(visible_family(), family);
    // The picture shows the page the stack slid to, not one halfway.
    ASSERT_TRUE(tests::iterate_until([&] { return !inspector->get_stack().get_transition_running(); }));
    tests::GuiTest::save_png(*window, std::string("model-inspector-") + family);
  }
  // This point lies clear of the nodes, so the inspector turns to its diagram tab for the last
  // picture.
  focus(1100, 750);
  tests::GuiTest::save_png(*window, "model-inspector-diagram");
}

}  // namespace
}  // namespace orvandel::interface::model::model_inspector_gui_test
