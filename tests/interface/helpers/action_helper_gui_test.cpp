#include "interface/helpers/action_helper.hpp"

#include <giomm/simpleaction.h>
#include <gtkmm/window.h>

#include "tests/support/gui/gui_fixture.hpp"

namespace orvandel::interface::helpers {
namespace {

class ActionHelperTest : public tests::GuiTest {
protected:
  void TearDown() override {
    ActionHelper::set_main_window_source({});
    ActionHelper::set_group_lookup({});
    GuiTest::TearDown();
  }

  // Labels of a menu's items, submenus and sections opened as "label>" and "[".
  static std::vector<std::string> labels(const Glib::RefPtr<Gio::MenuModel>& menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu->get_n_items(); ++i) {
      auto label = menu->get_item_attribute(i, Gio::MenuModel::Attribute::LABEL, Glib::VariantType("s"));
      std::string text;
      if (label) text = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get();
      out.push_back(text);
    }
    return out;
  }
};

TEST_F(ActionHelperTest, ActivatesGroupActionsOnTheMainWindowAndChangesState) {
  Gtk::Window window;
  auto group = Gio::SimpleActionGroup::create();
  int about = 0;
  std::string opened;
  group->add_action("about", [&] { ++about; });
  group->add_action_with_parameter("open", Glib::VariantType("s"), [&](const Glib::VariantBase& value) {
    opened = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
  });
  auto mode = group->add_action_radio_string("mode", "a");
  window.insert_action_group("workbench", group);
  ActionHelper::set_main_window_source([&] { return &window; });
  ActionHelper::set_group_lookup([&](const std::string& name) {
    return name == "workbench" ? group : Glib::RefPtr<Gio::SimpleActionGroup>();
  });

  EXPECT_TRUE(ActionHelper::activate_action("workbench", "about"));
  EXPECT_EQ(about, 1);
  EXPECT_TRUE(ActionHelper::activate_action_simple("workbench.open", std::string("x.sql")));
  EXPECT_EQ(opened, "x.sql");
  EXPECT_FALSE(ActionHelper::activate_action("workbench", "missing"));

  ActionHelper::update_action_state("workbench", "mode", Glib::Variant<Glib::ustring>::create("b"));
  Glib::ustring state;
  mode->get_state(state);
  EXPECT_EQ(std::string(state), "b");
  ActionHelper::update_action_sensitive("workbench", "about", false);
  EXPECT_FALSE(std::dynamic_pointer_cast<Gio::SimpleAction>(group->lookup_action("about"))->get_enabled());

  ActionHelper::set_main_window_source([] { return nullptr; });
  EXPECT_FALSE(ActionHelper::activate_action("workbench", "about"));
}

TEST_F(ActionHelperTest, OnlyWebAndMailLinksLeaveTheProgram) {
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "smb://host/share", ""})
    EXPECT_FALSE(ActionHelper::open_with_default_app(url)) << url;
}

TEST_F(ActionHelperTest, MenusHaveTheirSections) {
  const std::vector<std::vector<std::string>> rows = {
      {"-", "", "", "", ""}, {"i", "A", "win.a", "", ""}, {"-", "", "", "", ""},
      {"-", "", "", "", ""}, {"i", "B", "win.b", "s", "x"}, {"-", "", "", "", ""}};
  auto tools = ActionHelper::build_tools_menu(rows);
  ASSERT_EQ(tools->get_n_items(), 2);
  EXPECT_EQ(labels(tools->get_item_link(0, Gio::MenuModel::Link::SECTION)), std::vector<std::string>{"A"});
  EXPECT_EQ(labels(tools->get_item_link(1, Gio::MenuModel::Link::SECTION)), std::vector<std::string>{"B"});

  auto encodings = ActionHelper::build_encoding_menu("workspace.encoding", false);
  ASSERT_EQ(encodings->get_n_items(), 3);
  auto first = labels(encodings->get_item_link(0, Gio::MenuModel::Link::SECTION));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NE(first[0].find("(UTF-8)"), std::string::npos);
  auto common = labels(encodings->get_item_link(1, Gio::MenuModel::Link::SECTION));
  EXPECT_EQ(common.size(), 5u);

  auto languages = ActionHelper::build_language_menu("workspace.language", true);
  ASSERT_EQ(languages->get_n_items(), 3);
  EXPECT_EQ(labels(languages), (std::vector<std::string>{"", "", ""}));
}

}  // namespace
}  // namespace orvandel::interface::helpers
