#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/datagrid/member_list.hpp"
#include "interface/objects/content/content_view.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "tests/interface/contracts/contracts_test_support.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "vossa/foundation/services.hpp"

namespace orvandel::tests {

// The screenshot helper of the GUI fixture, for a test built on the server fixture.
struct Shot : GuiTest {
  using GuiTest::save_png;
};

class ContentViewTest : public ServerGuiTest {
protected:
  void SetUp() override {
    ServerGuiTest::SetUp();
    if (HasFatalFailure()) return;
    vossa::foundation::Services::initialize();
    vossa::foundation::Services::register_type<interface::setting::UserSetting, interface::setting::UserSetting>();
    m_workspace = std::make_unique<TestWorkspace>(m_connection);
    m_workspace->window().set_default_size(1000, 700);
    m_workspace->window().present();
  }
  void TearDown() override {
    close_message_boxes();
    m_workspace.reset();
    ServerGuiTest::TearDown();
  }

  // Opens the browser on a table of the test's database and waits for its first page.
  interface::objects::ContentView& open(const std::string& table) {
    auto* page = dynamic_cast<interface::objects::ContentView*>(
        m_workspace->build_page(interface::contracts::ide::PageType::of<interface::objects::ContentView>("ContentView"),
                                table, "orvandel-object-table", database(), database(), table, "", false, false));
    EXPECT_NE(page, nullptr);
    EXPECT_TRUE(iterate_until([&] { return page->get_model() && !page->get_counting(); }));
    return *page;
  }

  // Runs one asynchronous step of the page and waits for it; the error message, or "".
  template <class Start, class Finish> std::string await(Start start, Finish finish) {
    bool done = false;
    std::string error;
    start([&](const auto& result) {
      try {
        finish(result);
      } catch (const Glib::Error& e) {
        error = e.what();
      }
      done = true;
    });
    EXPECT_TRUE(iterate_until([&] { return done; }, std::chrono::seconds(20)));
    return error;
  }

  std::string save(interface::objects::ContentView& page, bool transaction = false) {
    return await([&](auto callback) { page.save_data_async(transaction, callback); },
                 [&](const auto& result) { page.save_data_finish(result); });
  }
  std::string reload(interface::objects::ContentView& page) {
    return await([&](auto callback) { page.apply_sql_changed_async(callback); },
                 [&](const auto& result) { page.apply_sql_changed_finish(result); });
  }

  static int column_of(const model::data::TableModel& model, const std::string& name) {
    const auto& columns = model.get_columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (columns[i]->get_name() == name) return static_cast<int>(i);
    return -1;
  }
  // Edits one cell as the grid's editor does.
  static void edit(interface::datagrid::DataGridView& grid, const Glib::RefPtr<model::data::RowModel>& row, int column,
                   const std::string& text) {
    grid.edit(row);
    grid.update(row, static_cast<unsigned>(column),
                static_cast<unsigned>(grid.get_model_origin()->get_columns()[column]->get_data_type()), text);
  }

  // Waits for every call queued on the page's connection, and their callbacks, to have run.
  void drain() {
    bool done = false;
    m_connection->run_async<bool>([] { return true; }, [&](const auto&) { done = true; });
    ASSERT_TRUE(iterate_until([&] { return done; }, std::chrono::seconds(20)));
  }

  // The first line of a query's answer.
  std::string one(const std::string& query) {
    std::string text = sql(query);
    return text.substr(0, text.find('\n'));
  }
  static std::string text_of(const Glib::RefPtr<model::data::RowModel>& row, int column) {
    auto value = row->get_value_at(static_cast<std::size_t>(column));
    return !value || value->get_is_null() ? "NULL" : value->to_string();
  }
  // The cell of `row` in `column`, once the grid shows it; null when it does not.
  static interface::datagrid::GridCell* cell_of(interface::datagrid::DataGridView& grid,
                                                const Glib::RefPtr<model::data::RowModel>& row, int column) {
    interface::datagrid::GridCell* cell = nullptr;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
      for (auto* child = widget.get_first_child(); child && !cell; child = child->get_next_sibling()) {
        auto* found = dynamic_cast<interface::datagrid::GridCell*>(child);
        if (found && found->get_row() == row && static_cast<int>(found->get_index()) == column) cell = found;
        else walk(*child);
      }
    };
    iterate_until([&] {
      walk(grid.get_grid());
      return cell != nullptr;
    });
    return cell;
  }
  // The member list on show beside a cell being edited, or in a form row's popover.
  static interface::datagrid::MemberList* members_in(Gtk::Widget& root) {
    std::function<interface::datagrid::MemberList*(Gtk::Widget&)> find =
        [&](Gtk::Widget& widget) -> interface::datagrid::MemberList* {
      if (auto* list = dynamic_cast<interface::datagrid::MemberList*>(&widget); list && list->get_mapped()) return list;
      for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
        if (auto* list = find(*child)) return list;
      return nullptr;
    };
    interface::datagrid::MemberList* list = nullptr;
    iterate_until([&] { return (list = find(root)) != nullptr; });
    return list;
  }
  // Presses the grid's "+" with the pointer; the new row, once the grid made it the active one.
  static Glib::RefPtr<model::data::RowModel> press_append(interface::datagrid::DataGridView& grid) {
    auto before = grid.get_row_active();
    if (!pointer_click(find_button(GTK_WIDGET(grid.gobj()), "Append"))) return {};
    iterate_until([&] { return grid.get_row_active() && grid.get_row_active() != before; });
    auto row = grid.get_row_active();
    return row && row != before ? row : Glib::RefPtr<model::data::RowModel>();
  }

  // The film table of a video shop: a numbered key, a title without a default, members, and an
  // expression default that also changes on update; two films.
  static constexpr const char* FILM =
      "CREATE TABLE film (film_id SMALLINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
      " title VARCHAR(128) NOT NULL,"
      " rating ENUM('G','PG','PG-13','R','NC-17') DEFAULT 'G',"
      " special_features SET('Trailers','Commentaries','Deleted Scenes','Behind the Scenes') DEFAULT NULL,"
      " length SMALLINT UNSIGNED DEFAULT NULL,"
      " rental_rate DECIMAL(4,2) NOT NULL DEFAULT 4.99,"
      " last_update TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP);"
      "INSERT INTO film (title, last_update) VALUES ('ACADEMY DINOSAUR', '2006-02-15 05:03:42'),"
      " ('ACE GOLDFINGER', '2006-02-15 05:03:42');";

  // Opens the film table (with `more` run after FILM) in the grid's submit mode `mode`.
  interface::objects::ContentView& open_film(const std::string& mode, const std::string& more = "") {
    sql(std::string(FILM) + more);
    auto& page = open("film");
    page.get_datagrid()->set_submit_mode(mode);
    return page;
  }

  std::unique_ptr<TestWorkspace> m_workspace;
};

}  // namespace orvandel::tests
