/*
 * Checks the fixed tables and menus that the application offers: format maps, icon names by kind
 * number, the help and structure menus, and the choice of the profile folder. No application is
 * started: the tests call static functions and compare the results, reading menu entries through
 * text_attribute. The profile test works in a temporary folder that it removes again.
 */
#include <glib/gstdio.h>

#include <giomm/menuattributeiter.h>
#include <giomm/menumodel.h>
#include <gtest/gtest.h>

#include "interface/app/app_database.hpp"
#include "interface/app/app_formats.hpp"
#include "interface/app/app_icons.hpp"
#include "interface/app/o_application.hpp"

namespace orvandel::interface::app::app_tables_test {
namespace {

// An attribute that is absent or not a string reads as "", so a wrong menu fails a comparison and
// does not crash. The value comes with a reference of its own, hence the copy before the unref.
std::string text_attribute(const Glib::RefPtr<Gio::MenuModel>& menu, int item, const char* name) {
  GVariant* value = g_menu_model_get_item_attribute_value(menu->gobj(), item, name, G_VARIANT_TYPE_STRING);
  if (!value) return "";
  std::string text = g_variant_get_string(value, nullptr);
  g_variant_unref(value);
  return text;
}

TEST(AppTables, FormatMapsAreFreshCopiesOfTheirTables) {
  auto first = AppFormats::plains();
  auto second = AppFormats::plains();
  EXPECT_EQ(first.size(), 12u);
  first.erase("csv");
  EXPECT_EQ(second.size(), 12u);
  EXPECT_EQ(AppFormats::exports().size(), 7u);
  EXPECT_EQ(AppFormats::imports().size(), 4u);
  EXPECT_EQ(AppFormats::exports().at("sql"), "SQL Insert Statements");
  // The SQL export is keyed "sql"; "insert" is no key, although the label speaks of insert
  // statements.
  EXPECT_EQ(AppFormats::exports().count("insert"), 0u);
}

// Numbers at both ends matter here: 46 still has an icon of its own, while 0 and 47 fall back to
// the missing-image name.
TEST(AppTables, IconsFollowTheKindNumbers) {
  EXPECT_STREQ(AppIcons::for_kind(0), "image-missing-symbolic");
  EXPECT_STREQ(AppIcons::for_kind(7), "CLASSIFIER");
  EXPECT_STREQ(AppIcons::for_kind(9), "orvandel-object-contraint");
  EXPECT_STREQ(AppIcons::for_kind(27), "orvandel-object-primary");
  EXPECT_STREQ(AppIcons::for_kind(39), "orvandel-object-table");
  EXPECT_STREQ(AppIcons::for_kind(46), "orvandel-object-wrapper");
  EXPECT_STREQ(AppIcons::for_kind(47), "image-missing-symbolic");
}

TEST(AppTables, ShortHelpMenuHasThreeSectionsWithoutUpdateOrAbout) {
  auto menu = AppDatabase::build_menu_help("app.website", false);
  ASSERT_EQ(menu->get_n_items(), 3);
  for (int i = 0; i < 3; ++i) {
    auto section = menu->get_item_link(i, Gio::MenuModel::Link::SECTION);
    ASSERT_TRUE(section);
    for (int j = 0; j < section->get_n_items(); ++j) {
      EXPECT_EQ(text_attribute(section, j, "action"), "app.website");
    }
  }
  // One action serves the help entries, so the target has to tell them apart; here it equals the
  // label.
  auto last = menu->get_item_link(2, Gio::MenuModel::Link::SECTION);
  EXPECT_EQ(text_attribute(last, 0, "label"), "MySQL");
  EXPECT_EQ(text_attribute(last, 0, "target"), "MySQL");

  // With true the menu grows from 3 sections to 5, update and about coming last at indexes 3 and
  // 4.
  auto full = AppDatabase::build_menu_help("app.website", true);
  ASSERT_EQ(full->get_n_items(), 5);
  EXPECT_EQ(text_attribute(full->get_item_link(3, Gio::MenuModel::Link::SECTION), 0, "action"), "app.update");
  EXPECT_EQ(text_attribute(full->get_item_link(4, Gio::MenuModel::Link::SECTION), 0, "action"), "app.about");
}

TEST(AppTables, StructureMenuOpensWorkspaceThenKindsThenDatabases) {
  auto menu = AppDatabase::build_menu_structure("workbench.connection");
  ASSERT_EQ(menu->get_n_items(), 3);
  EXPECT_EQ(text_attribute(menu->get_item_link(0, Gio::MenuModel::Link::SECTION), 0, "action"), "app.workspace");
  auto kinds = menu->get_item_link(1, Gio::MenuModel::Link::SECTION);
  EXPECT_EQ(text_attribute(kinds, 0, "target"), "organization");
  EXPECT_EQ(text_attribute(kinds, 1, "target"), "group");
  EXPECT_EQ(text_attribute(kinds, 1, "action"), "workbench.connection");
}

TEST(AppTables, PortableProfileWhenTheMarkerOrTheFolderIsThere) {
  gchar* dir = g_dir_make_tmp("orvandel-portable-XXXXXX", nullptr);
  std::string home = dir;
  g_free(dir);
  std::string portable = home + "/.org.gnome.Orvandel";
  EXPECT_NE(OApplication::choose_profile(home), portable);
  g_file_set_contents((home + "/.profile-in-place").c_str(), "", 0, nullptr);
  EXPECT_EQ(OApplication::choose_profile(home), portable);
  // The marker goes before the folder is made, so that the folder alone decides the next answer.
  g_unlink((home + "/.profile-in-place").c_str());
  g_mkdir(portable.c_str(), 0700);
  EXPECT_EQ(OApplication::choose_profile(home), portable);
  g_rmdir(portable.c_str());
  g_rmdir(home.c_str());
}

}  // namespace
}  // namespace orvandel::interface::app::app_tables_test
