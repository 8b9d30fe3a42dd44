// The designer's cells as a hand meets them: presses through the display, keys from its keyboard.
#include "interface/objects/editors/table_view.hpp"

#include <optional>

#include <gtest/gtest.h>
#include <gtkmm/columnview.h>
#include <gtkmm/entry.h>
#include <gtkmm/multiselection.h>

#include "interface/objects/mysql/my_sql_page_column.hpp"
#include "marnel/meta/meta_column.hpp"
#include "tests/interface/objects/editors/object_editor_test_support.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/keyboard.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/primary_selection.hpp"
#include "tests/support/gui/widget_search.hpp"

namespace orvandel::interface::objects::designer_cells_focus_gui_test {
namespace {

using orvandel::model::meta::MetaColumn;

class DesignerCells : public tests::EditorTest {
protected:
  struct Shot : tests::GuiTest {
    using GuiTest::save_png;
    void TestBody() override {}
  };
  void SetUp() override {
    EditorTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tests::focus_window(GTK_WIDGET(m_workspace->window().gobj())));
  }
  mysql::MySQLPageColumn& columns_of(TableView& view) {
    view.get_book().set_current_page(0);
    EXPECT_TRUE(tests::iterate_until([&] { return view.get_page_ready(0); }));
    return dynamic_cast<mysql::MySQLPageColumn&>(*view.get_active_page());
  }
  // The text cells of the row at `position` once they are on screen: name, type, length, scale,
  // not null, virtual, default, comment.
  static std::vector<MetaCell*> cells_at(ListPage& page, guint position) {
    std::vector<MetaCell*> cells;
    EXPECT_TRUE(tests::iterate_until([&] {
      auto rows = page.get_rows();
      cells = position < rows.size() ? text_cells_of(page.get_view(), *rows[position]) : std::vector<MetaCell*>();
      return cells.size() == 8 && cells[7]->get_mapped() && cells[7]->get_height() > 0;
    }));
    return cells;
  }
  // Records, while it lives, the text, cursor and selection of an entry at each change.
  struct EntryStates {
    explicit EntryStates(Gtk::Entry& entry)
        : text(G_OBJECT(g_object_ref(gtk_editable_get_delegate(GTK_EDITABLE(entry.gobj()))))) {
      const auto note = +[](GObject* text, GParamSpec* property, std::string* log) {
        auto* editable = GTK_EDITABLE(text);
        *log += std::string(" ") + property->name + ": " + gtk_editable_get_text(editable) + " " +
                std::to_string(gtk_editable_get_position(editable));
        int start = 0, end = 0;
        if (gtk_editable_get_selection_bounds(editable, &start, &end))
          *log += " [" + std::to_string(start) + "," + std::to_string(end) + ")";
        *log += ";";
      };
      for (const char* property : {"notify::text", "notify::cursor-position", "notify::selection-bound"})
        g_signal_connect(text, property, G_CALLBACK(note), &log);
      // Another owner of the display's primary selection clears an entry's selection.
      g_signal_connect(primary, "changed", G_CALLBACK(+[](GdkClipboard* clipboard, std::string* log) {
                         *log += gdk_clipboard_is_local(clipboard) ? " primary ours;" : " primary another's;";
                       }),
                       &log);
    }
    ~EntryStates() {
      g_signal_handlers_disconnect_by_data(text, &log);
      g_signal_handlers_disconnect_by_data(primary, &log);
      g_object_unref(text);
    }
    EntryStates(const EntryStates&) = delete;
    EntryStates& operator=(const EntryStates&) = delete;
    GObject* text;
    GdkClipboard* primary = gdk_display_get_primary_clipboard(gdk_display_get_default());
    std::string log;
  };
  bool keyboard_in(MetaCell& cell) {
    return tests::iterate_until([&] {
      auto* focus = m_workspace->window().get_focus();
      return cell.editing() && focus && cell.get_editor() && focus->is_ancestor(*cell.get_editor());
    });
  }
};

// What is typed into a Type cell completes to a type in any case, the completed part selected:
// typed in full it takes the type's spelling, and a type the name preset meanwhile is replaced by
// what is typed, not put after it ("intINTEGER").
TEST_F(DesignerCells, TheTypeCellCompletesWhatIsTyped) {
  auto& view = open<TableView>("TableView", "New table", "");
  auto& columns = columns_of(view);
  struct Case {
    const char* name;
    const char* typed;
    const char* type;
    // Milliseconds between keys; none: the keys arrive together, as a busy machine hands them over.
    int delay = 60;
  };
  const Case cases[] = {{"id", "int", "INT"},          {"title", "varc", "VARCHAR"},
                        {"born", "DATET", "DATETIME"}, {"price", "deci", "DECIMAL"},
                        {"spot", "Po", "POINT"},       {"mood", "enum('a')", "ENUM('a')"},
                        {"size", "bigi", "BIGINT", 0}, {"kind", "enum('b')", "ENUM('b')", 0}};
  for (guint i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.typed);
    activate("table.row_append");
    auto cells = cells_at(columns, i);
    ASSERT_TRUE(keyboard_in(*cells[0]));
    ASSERT_TRUE(tests::type_text(c.name));
    ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(cells[1]->gobj())));
    ASSERT_TRUE(keyboard_in(*cells[1]));
    auto column = std::static_pointer_cast<MetaColumn>(columns.get_rows().at(i));
    // The name's type comes once the name is left, and shows in the type's entry, selected.
    auto* type_entry = dynamic_cast<Gtk::Entry*>(cells[1]->get_editor());
    ASSERT_NE(type_entry, nullptr);
    ASSERT_TRUE(tests::iterate_until(
        [&] { return !column->get_raw_type().empty() && type_entry->get_text().raw() == column->get_raw_type(); }));
    // The entry's text, cursor and selection as the keys came, for the message of a failure.
    EntryStates states(*type_entry);
    ASSERT_TRUE(tests::type_text(c.typed, c.delay));
    ASSERT_TRUE(tests::press_keys("Tab"));
    ASSERT_TRUE(tests::iterate_until([&] { return !cells[1]->editing(); }));
    // The type is taken from the cell once the keys typed before Tab have all arrived.
    tests::iterate_until([&] { return column->get_raw_type() == c.type; });
    EXPECT_EQ(column->get_raw_type(), c.type) << states.log;
    EXPECT_EQ(cells[1]->get_text(), c.type);
    EXPECT_EQ(column->get_name(), c.name);
  }
  // Backspace takes the completion away: what was typed stays as typed.
  activate("table.row_append");
  auto cells = cells_at(columns, std::size(cases));
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(cells[1]->gobj())));
  ASSERT_TRUE(keyboard_in(*cells[1]));
  ASSERT_TRUE(tests::type_text("mediumt"));
  auto* typed_into = static_cast<Gtk::Entry*>(cells[1]->get_editor());
  ASSERT_TRUE(tests::iterate_until([&] { return typed_into->get_text() == "MEDIUMTEXT"; })) << typed_into->get_text();
  ASSERT_TRUE(tests::press_keys("BackSpace"));
  ASSERT_TRUE(tests::press_keys("Tab"));
  ASSERT_TRUE(tests::iterate_until([&] { return !cells[1]->editing(); }));
  EXPECT_EQ(cells[1]->get_text(), "MEDIUMT");
  EXPECT_FALSE(Shot::save_png(m_workspace->window(), "designer_type_completion").empty());
}

// What the Type cell offers selected (a completion's part, the type the name presets) stays what the
// next key replaces when another program takes the display's primary selection meanwhile (a
// clipboard manager does), which takes the entry's selection away; after a Left of the user's the
// next key goes where the user put the cursor.
TEST_F(DesignerCells, TheNextKeyReplacesWhatATypeCellOfferedWhenAnotherProgramTookItsSelection) {
  auto& view = open<TableView>("TableView", "New table", "");
  auto& columns = columns_of(view);
  struct Case {
    // Typed into the name cell, whose type the Type cell then offers; none: the Type cell offers the
    // completion of `first`.
    const char* name;
    const char* first;
    bool taken;
    const char* keys;
    const char* type;
  };
  const Case cases[] = {
      {"", "da", true, "tet", "DATETIME"}, {"", "da", false, "x", "DAxTE"}, {"id", "", true, "bigi", "BIGINT"}};
  for (guint i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.name) + c.first + (c.taken ? " taken" : " Left"));
    activate("table.row_append");
    auto cells = cells_at(columns, i);
    if (*c.name) {
      ASSERT_TRUE(keyboard_in(*cells[0]));
      ASSERT_TRUE(tests::type_text(c.name));
    }
    ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(cells[1]->gobj())));
    ASSERT_TRUE(keyboard_in(*cells[1]));
    auto* entry = dynamic_cast<Gtk::Entry*>(cells[1]->get_editor());
    ASSERT_NE(entry, nullptr);
    auto column = std::static_pointer_cast<MetaColumn>(columns.get_rows().at(i));
    // Offered: selected, unless a late notice of the display has already taken the selection away.
    std::string offered;
    if (*c.name) {
      ASSERT_TRUE(tests::iterate_until(
          [&] { return !column->get_raw_type().empty() && entry->get_text().raw() == column->get_raw_type(); }));
      offered = entry->get_text();
    } else {
      ASSERT_TRUE(tests::type_text(c.first));
      offered = "DATE";
      ASSERT_TRUE(tests::iterate_until([&] { return entry->get_text().raw() == offered; })) << entry->get_text();
    }
    int start = 0, end = 0;
    std::optional<tests::ForeignPrimarySelection> other;
    if (c.taken) {
      other.emplace();
      ASSERT_TRUE(other->owned());
      ASSERT_TRUE(tests::iterate_until([&] { return !entry->get_selection_bounds(start, end); }))
          << "the entry kept its selection";
    } else {
      ASSERT_TRUE(tests::press_keys("Left"));
      ASSERT_TRUE(tests::iterate_until([&] { return !entry->get_selection_bounds(start, end); }));
    }
    EXPECT_EQ(entry->get_text().raw(), offered);
    ASSERT_TRUE(tests::type_text(c.keys));
    ASSERT_TRUE(tests::press_keys("Tab"));
    ASSERT_TRUE(tests::iterate_until([&] { return !cells[1]->editing(); }));
    tests::iterate_until([&] { return column->get_raw_type() == c.type; });
    EXPECT_EQ(column->get_raw_type(), c.type);
  }
}

// A double click on a Length cell edits the length and nothing else; the Default cell of a column
// whose default is the empty string says so in words.
TEST_F(DesignerCells, ADoubleClickOnALengthCellEditsTheLength) {
  auto& view = open<TableView>("TableView", "customer", "customer");
  auto& columns = columns_of(view);
  // Rows: id, first_name, last_name (DEFAULT ''), ...
  auto cells = cells_at(columns, 2);
  auto last_name = std::static_pointer_cast<MetaColumn>(columns.get_rows().at(2));
  ASSERT_EQ(last_name->get_name(), "last_name");
  EXPECT_EQ(cells[6]->get_text(), "EMPTY STRING");
  const std::string length = std::to_string(last_name->get_length());
  // Both presses have been handled once the click returns.
  ASSERT_TRUE(tests::pointer_click(GTK_WIDGET(cells[2]->gobj()), 1, 2));
  ASSERT_TRUE(keyboard_in(*cells[2]));
  EXPECT_EQ(last_name->get_name(), "last_name");
  EXPECT_EQ(cells[0]->get_text(), "last_name");
  ASSERT_TRUE(tests::press_keys("ctrl+a"));
  ASSERT_TRUE(tests::type_text("80"));
  ASSERT_TRUE(tests::iterate_until([&] { return last_name->get_length() == 80; }));
  EXPECT_EQ(last_name->get_name(), "last_name");
  const std::string statement = view.make();
  EXPECT_NE(statement.find("MODIFY COLUMN `last_name` varchar(80) "), std::string::npos) << statement;
  EXPECT_NE(statement.find(" NOT NULL DEFAULT '' "), std::string::npos) << statement;
  EXPECT_EQ(statement.find("CHANGE COLUMN"), std::string::npos) << statement;
}

}  // namespace
}  // namespace orvandel::interface::objects::designer_cells_focus_gui_test
