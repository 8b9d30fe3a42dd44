#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>
#include <gtest/gtest.h>
#include <gtkmm/columnview.h>
#include <gtkmm/window.h>

#include "interface/datagrid/data_grid_view.hpp"
#include "interface/datagrid/grid_cell.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/data/table_model.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::tests {

// A model of the given columns and rows of texts (a null pointer is NULL), read as a server gives it.
inline Glib::RefPtr<model::data::TableModel> make_model(const std::vector<model::data::ColumnPtr>& columns,
                                                        const std::vector<std::vector<const char*>>& rows) {
  auto model = model::data::TableModel::create_with_columns(columns);
  for (const auto& row : rows) {
    std::vector<std::size_t> lengths;
    for (const char* cell : row) lengths.push_back(cell ? std::strlen(cell) : 0);
    model->append_text_row(row.data(), lengths.data());
  }
  return model;
}

inline model::data::ColumnPtr column(const std::string& name, model::data::DataType type, unsigned flags = 0,
                                     std::int64_t size = 0) {
  auto c = model::data::ColumnModel::create_full(name, type, size);
  c->set_flags(flags);
  return c;
}

// The clipboard's text, read the way a paste reads it.
inline std::string clipboard_text() {
  std::string text;
  auto clipboard = Gdk::Display::get_default()->get_clipboard();
  EXPECT_TRUE(
      await_callback([&](auto callback) { clipboard->read_text_async(callback); },
                     [&](const Glib::RefPtr<Gio::AsyncResult>& result) { text = clipboard->read_text_finish(result); },
                     std::chrono::seconds(10)));
  return text;
}

// A window holding one data grid view.
class GridTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(900, 500);
    grid = Gtk::make_managed<interface::datagrid::DataGridView>();
    window->set_child(*grid);
    window->present();
    // Presses and message boxes go over it: it has its size first.
    ASSERT_TRUE(laid_out(GTK_WIDGET(window->gobj())));
    ASSERT_TRUE(iterate_until([&] { return grid->get_mapped(); }));
  }
  void TearDown() override {
    window->destroy();
    window.reset();
    GuiTest::TearDown();
  }
  // Until what changed is laid out and painted and what that queued has run.
  void settle() {
    frame_painted(GTK_WIDGET(window->gobj()));
    orvandel::tests::settle();
  }

  // Whether no cell of the grid still edits: a cell that lost the keyboard stops editing on a timer
  // of its own, and the tests let that pass before the cell goes.
  bool no_cell_editing() const {
    bool editing = false;
    interface::datagrid::GridCell::for_each(
        GTK_WIDGET(grid->gobj()), [&](interface::datagrid::GridCell& cell) { editing |= cell.get_editing(); });
    return !editing;
  }

  // Shows three rows of an id and a name (10 ann, 2 NULL, 33 cy), editable as a table's data or
  // read-only as a query's result.
  void load_names(bool editable) {
    using model::data::DataType;
    grid->initialize(interface::setting::UserSetting::create(), editable);
    model = make_model({column("id", DataType::INT, model::data::COLUMN_PRIMARY_KEY), column("name", DataType::STRING)},
                       {{"10", "ann"}, {"2", nullptr}, {"33", "cy"}});
    grid->load(model);
    ASSERT_TRUE(iterate_until([&] {
      bool shown = false;
      interface::datagrid::GridCell::for_each(GTK_WIDGET(grid->get_grid().gobj()),
                                              [&](auto& cell) { shown = shown || cell.get_text() == "cy"; });
      return shown;
    }));
  }

  std::unique_ptr<Gtk::Window> window;
  interface::datagrid::DataGridView* grid = nullptr;
  Glib::RefPtr<model::data::TableModel> model;
};

}  // namespace orvandel::tests
