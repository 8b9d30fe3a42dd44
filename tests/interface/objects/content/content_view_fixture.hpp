#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <adwaita.h>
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
#include "tests/interface/objects/content/content_test_support.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/foundation/services.hpp"

namespace orvandel::tests {

// The screenshot helper of the GUI fixture, for a test built on the server fixture.
struct Shot : GuiTest {
  using GuiTest::save_png;
};

// The table browser's fixture, with the helpers of the tests that add, edit and save rows.
class ContentViewTest : public ContentPageTest {
protected:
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
  struct Box {
    std::string heading;
    std::string body;
  };
  // The message box on show, once there is one; closed after it was read.
  static Box take_box() {
    Box box;
    iterate_until(
        [&] {
          GListModel* toplevels = gtk_window_get_toplevels();
          for (guint i = 0; i < g_list_model_get_n_items(toplevels) && box.heading.empty(); ++i) {
            auto* window = static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i));
            g_object_unref(window);
            if (!ADW_IS_MESSAGE_DIALOG(window)) continue;
            box.heading = adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(window));
            box.body = adw_message_dialog_get_body(ADW_MESSAGE_DIALOG(window));
          }
          return !box.heading.empty();
        },
        std::chrono::seconds(30));
    close_message_boxes();
    return box;
  }

  // Waits for every call queued on the page's connection, and their callbacks, to have run.
  void drain() {
    ASSERT_TRUE(await_callback([&](auto callback) { m_connection->run_async<bool>([] { return true; }, callback); },
                               [](const auto&) {}, std::chrono::seconds(20)));
  }

  // The first line of a query's answer.
  std::string one(const std::string& query) {
    std::string text = sql(query);
    return text.substr(0, text.find('\n'));
  }
  // Opens the cell with the pointer, puts `text` over its value with the keys and presses Return.
  // A step that fails says which it was.
  static bool type_over(interface::datagrid::GridCell* cell, const std::string& text) {
    const auto row = cell ? cell->get_row() : nullptr;
    const char* failed = !cell                                                 ? "no such cell"
                         : !pointer_click(GTK_WIDGET(cell->gobj()))            ? "the press on the cell was not sent"
                         : !iterate_until([&] { return cell->get_editing(); }) ? "its edit did not begin"
                         : !press_keys("ctrl+a") || !type_text(text) || !press_keys("Return") ? "the keys were not sent"
                         : !iterate_until([&] { return !cell->get_editing(); })               ? "its edit did not end"
                                                                                              : nullptr;
    if (failed)
      ADD_FAILURE() << "typing \"" << text << "\" into a cell: " << failed << (cell ? state_after(*cell, row) : "");
    return !failed;
  }
  // Where the cell and its grid stand after a step failed: whether the list gave the cell to
  // another row meanwhile, and which cell edits instead.
  static std::string state_after(interface::datagrid::GridCell& cell, const Glib::RefPtr<model::data::RowModel>& row) {
    std::string state = cell.get_row() == row ? "; the cell shows its row" : "; the cell shows another row now";
    if (!cell.get_mapped()) state += ", unmapped";
    std::string editing;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
      if (auto* other = dynamic_cast<interface::datagrid::GridCell*>(&widget); other && other->get_editing())
        editing += " column " + std::to_string(other->get_index()) + (other->get_row() == row ? " of its row" : "");
      for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) walk(*child);
    };
    if (auto* list = cell.get_ancestor(GTK_TYPE_COLUMN_VIEW)) walk(*list);
    return state + (editing.empty() ? "; no cell edits" : "; editing:" + editing) + "; the press:" + last_press_trace();
  }
  static std::string text_of(const Glib::RefPtr<model::data::RowModel>& row, int column) {
    auto value = row->get_value_at(static_cast<std::size_t>(column));
    return !value || value->get_is_null() ? "NULL" : value->to_string();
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
  // Gives the answer `response` to the question on show, once one shows; false when none does.
  static bool answer(const char* response) {
    AdwMessageDialog* dialog = nullptr;
    tests::iterate_until([&] {
      GListModel* windows = gtk_window_get_toplevels();
      for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
        auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
        g_object_unref(window);
        if (ADW_IS_MESSAGE_DIALOG(window) && gtk_widget_get_visible(window) &&
            adw_message_dialog_has_response(ADW_MESSAGE_DIALOG(window), response))
          dialog = ADW_MESSAGE_DIALOG(window);
      }
      return dialog != nullptr;
    });
    if (dialog) adw_message_dialog_response(dialog, response);
    return dialog != nullptr;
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
};

}  // namespace orvandel::tests
