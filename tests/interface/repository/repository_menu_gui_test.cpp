/*
 * Checks which context menu the repository tree offers for a node, by comparing the action names
 * in it. The menus are set up for a vendor with initialize, menu_for then picks one for an object,
 * and actions_of walks that menu into a flat list. Because the lists are compared whole, moving an
 * item between positions fails the test just as removing one does, while moving it into a section
 * at the same place does not.
 */
#include "interface/repository/repository_menu.hpp"

#include <algorithm>

#include <gio/gio.h>

#include <giomm/menumodel.h>

#include "marnel/meta/meta_classify.hpp"
#include "marnel/meta/meta_column.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "tests/support/gui/gui_fixture.hpp"

namespace orvandel::interface::repository::repository_menu_gui_test {
namespace {

using orvandel::model::meta::DbObject;

// The actions of a menu's items, sections and submenus flattened, in order.
std::vector<std::string> actions_of(const Glib::RefPtr<Gio::MenuModel>& menu) {
  std::vector<std::string> actions;
  // Ends the recursion: an item without the asked link gives a null menu and so adds nothing.
  if (!menu) return actions;
  for (int i = 0; i < menu->get_n_items(); ++i) {
    gchar* action = nullptr;
    // The "s" format hands back a newly allocated string, which is freed once the vector has its
    // own copy. An item that only holds a section has no action, so it is skipped here and read
    // through its link below.
    if (g_menu_model_get_item_attribute(menu->gobj(), i, G_MENU_ATTRIBUTE_ACTION, "s", &action)) {
      actions.push_back(action);
      g_free(action);
    }
    // An item's own action comes before those of its section and submenu, which keeps the list in
    // the order of the menu from top to bottom.
    for (auto link : {Gio::MenuModel::Link::SECTION, Gio::MenuModel::Link::SUBMENU}) {
      auto inner = actions_of(menu->get_item_link(i, link));
      actions.insert(actions.end(), inner.begin(), inner.end());
    }
  }
  return actions;
}

class RepositoryMenuTest : public tests::GuiTest {};

TEST_F(RepositoryMenuTest, EachKindOfNodeGetsItsOwnMenu) {
  RepositoryMenu menu;
  menu.initialize("MySQL");
  auto table = orvandel::model::meta::MetaTable::create_with_names("shop", "shop", "orders");
  auto tables =
      orvandel::model::meta::MetaClassify::create_with_array(DbObject::TABLE, "shop", "shop", "Tables", {table});
  // This node has no members and still gets a menu below, so the menu follows from the kind and
  // not from the content.
  auto views = orvandel::model::meta::MetaClassify::create_with_array(DbObject::VIEW, "shop", "shop", "Views", {});
  auto database = orvandel::model::meta::MetaDatabase::create_with_name("shop");

  // The menu is asked for anew at each call, so the lambda follows a later initialize as well.
  auto of = [&](const orvandel::model::meta::MetaObject& object) { return actions_of(menu.menu_for(object)); };
  EXPECT_EQ(of(*tables), (std::vector<std::string>{"repository.query", "repository.append", "repository.executor",
                                                   "repository.refresh"}));
  EXPECT_EQ(of(*views), (std::vector<std::string>{"repository.query", "repository.append", "repository.refresh"}));
  // The single table has the actions that need one object, such as rename and truncate, which the
  // Tables node above lacks.
  EXPECT_EQ(of(*table), (std::vector<std::string>{
                            "repository.open", "repository.query", "repository.append", "repository.edit",
                            "repository.source", "repository.truncate", "repository.delete", "repository.rename",
                            "repository.copy_short_name", "repository.copy_full_name", "repository.dump_all",
                            "repository.dump_structure", "repository.executor", "repository.refresh"}));
  // Every node can be read again.
  EXPECT_EQ(of(*orvandel::model::meta::MetaView::create_with_names("shop", "shop", "v")).back(), "repository.refresh");
  EXPECT_EQ(of(*database).front(), "repository.open");
  EXPECT_EQ(of(*database).back(), "repository.refresh");
  // Truncate empties tables; a database offers none.
  const auto database_actions = of(*database);
  // The list is kept in a variable because begin and end must come from the same vector; two calls
  // of the lambda would give two.
  EXPECT_EQ(std::count(database_actions.begin(), database_actions.end(), "repository.truncate"), 0);
  // A column (any other kind) gets the default container menu.
  EXPECT_EQ(of(*orvandel::model::meta::MetaColumn::create()),
            (std::vector<std::string>{"repository.append", "repository.refresh"}));

  // A vendor without a menu file keeps no menus, and the tree goes on without them.
  menu.initialize("ODBC");
  // The same table had fourteen actions under MySQL, so a null menu here also shows that the
  // earlier vendor's menus were dropped. This step comes last because the checks above need those
  // menus.
  EXPECT_FALSE(menu.menu_for(*table));
}

}  // namespace
}  // namespace orvandel::interface::repository::repository_menu_gui_test
