#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtkmm/columnview.h>

#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/objects/content/content_view.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/data/row_model.hpp"
#include "marnel/data/table_model.hpp"
#include "tests/interface/contracts/contracts_test_support.hpp"
#include "tests/support/gui/test_workbench.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/foundation/services.hpp"

namespace orvandel::tests {

// Table browsers on the test's tables, in a workspace window of the test's own.
class ContentPageTest : public ServerGuiTest {
protected:
  using ContentView = interface::objects::ContentView;
  using DataGridView = interface::datagrid::DataGridView;
  using Row = Glib::RefPtr<model::data::RowModel>;

  void SetUp() override {
    ServerGuiTest::SetUp();
    if (HasFatalFailure()) return;
    vossa::foundation::Services::initialize();
    vossa::foundation::Services::register_type<interface::setting::UserSetting, interface::setting::UserSetting>();
    m_workspace = std::make_unique<TestWorkspace>(m_connection);
    m_workspace->window().set_default_size(1000, 700);
    m_workspace->window().present();
    // Message boxes and presses go over it.
    ASSERT_TRUE(laid_out(GTK_WIDGET(m_workspace->window().gobj())));
  }
  void TearDown() override {
    close_message_boxes();
    m_workspace.reset();
    ServerGuiTest::TearDown();
  }

  // Opens the browser on a table of the test's database and waits for its first page.
  ContentView& open(const std::string& table) {
    auto* page = dynamic_cast<ContentView*>(
        m_workspace->build_page(interface::contracts::ide::PageType::of<ContentView>("ContentView"), table,
                                "orvandel-object-table", database(), database(), table, "", false, false));
    EXPECT_NE(page, nullptr);
    EXPECT_TRUE(iterate_until([&] { return page->get_model() && !page->get_counting(); }));
    return *page;
  }

  // Runs one asynchronous step of the page and waits for it; the error message, or "".
  template <class Start, class Finish> std::string await(Start start, Finish finish) {
    std::string error;
    const bool came = await_callback(start, [&](const auto& result) {
      try {
        finish(result);
      } catch (const Glib::Error& e) {
        error = e.what();
      }
    });
    EXPECT_TRUE(came) << "no answer within 30 s";
    return came ? error : "no answer within 30 s";
  }
  std::string save(ContentView& page) {
    return await([&](auto callback) { page.save_data_async(callback); },
                 [&](const auto& result) { page.save_data_finish(result); });
  }

  // Edits one cell as the grid's editor does.
  static void edit(DataGridView& grid, const Row& row, std::size_t column, const std::string& text) {
    grid.edit(row);
    grid.update(row, static_cast<unsigned>(column),
                static_cast<unsigned>(grid.get_model_origin()->get_columns()[column]->get_data_type()), text);
  }

  // The grid's cell of a row and column, once it is drawn; null when it is not.
  static interface::datagrid::GridCell* cell_of(DataGridView& grid, const Row& row, std::size_t column) {
    interface::datagrid::GridCell* found = nullptr;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
      if (auto* cell = dynamic_cast<interface::datagrid::GridCell*>(&widget);
          cell && cell->get_row() == row && cell->get_index() == column)
        found = cell;
      for (auto* child = widget.get_first_child(); child && !found; child = child->get_next_sibling()) walk(*child);
    };
    iterate_until([&] {
      walk(grid.get_grid());
      return found != nullptr;
    });
    return found;
  }

  std::unique_ptr<TestWorkspace> m_workspace;
};

}  // namespace orvandel::tests
