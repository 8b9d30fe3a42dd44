// Rows added to a table's data page and saved to the test server: what is sent, when, and what
// the grid shows afterwards.
#include <functional>

#include <adwaita.h>
#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/columnview.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/text.h>
#include <gtkmm/togglebutton.h>

#include "interface/app/features.hpp"
#include "interface/workspace/page_registry.hpp"
#include "tests/interface/objects/content/content_view_fixture.hpp"

namespace orvandel::interface::objects::content_new_rows_gui_test {
namespace {

using orvandel::model::data::RowModel;

// The grid's buttons are pressed through their own "clicked" here: these tests run beside others
// on one display. The pointer and the keyboard press them in content_new_rows_focus_gui_test.cpp.
class ContentNewRows : public tests::ContentViewTest {
protected:
  static GtkWidget* button(datagrid::DataGridView& grid, const std::string& label) {
    return tests::find_button(GTK_WIDGET(grid.gobj()), label);
  }
  static Glib::RefPtr<RowModel> append(datagrid::DataGridView& grid) {
    auto before = grid.get_row_active();
    tests::click(button(grid, "Append"));
    auto row = grid.get_row_active();
    return row != before ? row : Glib::RefPtr<RowModel>();
  }
  // Selects the row at `position`, as a click on it does.
  static void select(datagrid::DataGridView& grid, guint position) { grid.get_selector().select_item(position, true); }
};

// "+", the Insert and Clone commands and a paste: each new row starts from the table's defaults and
// sends only what was written into it; the server numbers the key and fills the rest, and the grid
// shows that, so the next edit of the row finds it by the server's key.
TEST_F(ContentNewRows, EveryWayOfAddingARowWritesOnlyWhatWasTyped) {
  app::Features::register_page_types(workspace::PageRegistry::get_default());
  auto& page = open_film("cache");
  auto& grid = *page.get_datagrid();
  auto origin = grid.get_model_origin();
  const int id = column_of(*origin, "film_id"), title = column_of(*origin, "title"),
            rating = column_of(*origin, "rating"), rate = column_of(*origin, "rental_rate"),
            updated = column_of(*origin, "last_update");
  auto activate = [&](const char* action) {
    return gtk_widget_activate_action(GTK_WIDGET(page.gobj()), action, nullptr) != FALSE;
  };
  struct Way {
    const char* name;
    std::function<Glib::RefPtr<RowModel>()> add;
  };
  const std::vector<Way> ways = {
      {"PLUS", [&] { return append(grid); }},
      {"INSERTED",
       [&] {
         select(grid, 0);
         EXPECT_TRUE(activate("datagrid.insert_row"));
         return grid.get_row_active();
       }},
      {"CLONED",
       [&] {
         select(grid, 0);
         EXPECT_TRUE(activate("datagrid.clone_row"));
         return grid.get_row_active();
       }},
      {"PASTED",
       [&] {
         // An empty key cell: the server numbers the row.
         grid.get_selector().unselect_all();
         Gdk::Display::get_default()->get_clipboard()->set_text("\tPASTED");
         const guint rows = origin->get_n_rows();
         EXPECT_TRUE(activate("datagrid.paste_rows"));
         EXPECT_TRUE(tests::iterate_until([&] { return origin->get_n_rows() == rows + 1; }));
         return origin->get_row(rows);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    auto row = way.add();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->get_version(), orvandel::model::data::ROW_INSERTED);
    EXPECT_EQ(text_of(row, id), "NULL");
    EXPECT_EQ(text_of(row, rating), "G");
    EXPECT_EQ(text_of(row, rate), "4.99");
    if (std::string(way.name) != "PASTED") edit(grid, row, title, way.name);
    ASSERT_EQ(save(page), "");
    EXPECT_EQ(one(std::string("SELECT rating, rental_rate, last_update > '2020-01-01', length IS NULL FROM film "
                              "WHERE title = '") +
                  way.name + "'"),
              "G\t4.99\t1\t1");
    const std::string key = one(std::string("SELECT film_id FROM film WHERE title = '") + way.name + "'");
    EXPECT_EQ(text_of(row, id), key);
    EXPECT_EQ(text_of(row, updated), one("SELECT last_update FROM film WHERE film_id = " + key));
    EXPECT_EQ(row->get_version(), orvandel::model::data::ROW_UNCHANGED);

    edit(grid, row, title, std::string(way.name) + " AGAIN");
    ASSERT_EQ(save(page), "");
    EXPECT_EQ(one("SELECT title FROM film WHERE film_id = " + key), std::string(way.name) + " AGAIN");
  }
  EXPECT_EQ(one("SELECT COUNT(*) FROM film"), "6");
  EXPECT_EQ(close_message_boxes(), 0);
}

// Live mode saves the row the user leaves: "+" leaves the row being edited, which is saved, and
// sends nothing of the new row; leaving the new row sends what was typed into it, and a new row
// left untouched is not sent.
TEST_F(ContentNewRows, LiveModeSavesTheRowLeftNotTheNewOne) {
  auto& page = open_film("live");
  auto& grid = *page.get_datagrid();
  auto origin = grid.get_model_origin();
  const int title = column_of(*origin, "title"), id = column_of(*origin, "film_id");
  select(grid, 0);
  edit(grid, origin->get_row(0), title, "EDITED");
  auto added = append(grid);
  ASSERT_TRUE(added);
  drain();
  EXPECT_EQ(sql("SELECT film_id, title FROM film ORDER BY film_id"), "1\tEDITED\n2\tACE GOLDFINGER\n");

  edit(grid, added, title, "TYPED");
  drain();
  EXPECT_EQ(one("SELECT COUNT(*) FROM film"), "2") << "the row being typed into is not sent yet";
  select(grid, 1);  // leaves it
  drain();
  EXPECT_EQ(sql("SELECT film_id, title, rating FROM film ORDER BY film_id"),
            "1\tEDITED\tG\n2\tACE GOLDFINGER\tG\n3\tTYPED\tG\n");
  EXPECT_EQ(text_of(added, id), "3");

  auto untouched = append(grid);
  ASSERT_TRUE(untouched);
  select(grid, 0);
  drain();
  EXPECT_EQ(one("SELECT COUNT(*) FROM film"), "3");
  EXPECT_EQ(untouched->get_version(), orvandel::model::data::ROW_INSERTED);
  EXPECT_TRUE(page.get_dirty());
  EXPECT_EQ(close_message_boxes(), 0);
}

// A new row the server refuses stays pending; Discard drops it and shows the table's rows again
// from the top, and so does Refresh, also with the grid scrolled down to where the new row was.
TEST_F(ContentNewRows, DiscardOfAFailedNewRowShowsTheTableAgain) {
  auto& page = open_film("live", "INSERT INTO film (title) SELECT CONCAT('FILM ', seq) FROM seq_3_to_300");
  auto& grid = *page.get_datagrid();
  ASSERT_TRUE(append(grid));
  // Saved as it is, with nothing typed: the title has no default.
  tests::click(button(grid, "Save"));
  ASSERT_TRUE(tests::iterate_until([&] { return close_message_boxes() == 1; }));
  EXPECT_EQ(grid.get_model_origin()->get_n_rows(), 301u);
  auto scroll = grid.get_grid().get_vadjustment();
  scroll->set_value(scroll->get_upper());
  // A row's cell, once the grid shows it.
  auto shown = [&](const char* text) {
    return tests::iterate_until([&] {
      auto* label = tests::find_label(GTK_WIDGET(grid.get_grid().gobj()), text);
      return label && gtk_widget_get_mapped(label);
    });
  };
  ASSERT_TRUE(shown("FILM 299"));
  auto* before = page.get_model().get();
  tests::click(button(grid, "Discard"));
  ASSERT_TRUE(answer("yes"));
  ASSERT_TRUE(tests::iterate_until([&] { return page.get_model().get() != before && !page.get_counting(); }));
  EXPECT_EQ(grid.get_selector().get_n_items(), 300u);
  EXPECT_FALSE(grid.get_data_dirty());
  // The page shows from its top again.
  EXPECT_TRUE(shown("ACE GOLDFINGER"));
  EXPECT_TRUE(shown("FILM 10"));
  tests::Shot::save_png(m_workspace->window(), "grid-after-discard");
  scroll->set_value(scroll->get_upper());
  ASSERT_TRUE(shown("FILM 299"));
  before = page.get_model().get();
  tests::click(button(grid, "Refresh"));
  ASSERT_TRUE(tests::iterate_until([&] { return page.get_model().get() != before && !page.get_counting(); }));
  EXPECT_TRUE(shown("FILM 10"));
  EXPECT_EQ(close_message_boxes(), 0);
}

// A new row is read back by its key after it is stored: a composite key, a string key, what a
// BEFORE INSERT trigger changed, a default, all under ANSI_QUOTES and NO_BACKSLASH_ESCAPES. A table
// without a key is written, and the row keeps what was sent.
TEST_F(ContentNewRows, ANewRowShowsWhatTheServerStored) {
  sql("CREATE TABLE pairs (a INT NOT NULL, b VARCHAR(20) NOT NULL, note VARCHAR(40) DEFAULT 'plain', "
      "stamp DATETIME DEFAULT CURRENT_TIMESTAMP, PRIMARY KEY (a, b));"
      "CREATE TABLE codes (code VARCHAR(10) NOT NULL PRIMARY KEY, label VARCHAR(40) NOT NULL);"
      "CREATE TRIGGER codes_upper BEFORE INSERT ON codes FOR EACH ROW SET NEW.label = UPPER(NEW.label);"
      "CREATE TABLE loose (x INT, y VARCHAR(20) DEFAULT 'y');");
  m_connection->execute_no_query("SET SESSION sql_mode = CONCAT(@@sql_mode, ',ANSI_QUOTES,NO_BACKSLASH_ESCAPES')");
  struct Case {
    const char* table;
    std::vector<std::pair<const char*, const char*>> typed;
    const char* stored;  // the row read back, as the server holds it
    const char* server;
  };
  for (const Case& c :
       {Case{"pairs", {{"a", "7"}, {"b", "it's \\ here"}}, "7|it's \\ here|plain|now", "7\tit's \\\\ here\tplain"},
        Case{"codes", {{"code", "k1"}, {"label", "quiet"}}, "k1|QUIET", "k1\tQUIET"},
        Case{"loose", {{"x", "5"}}, "5|y", "5\ty"}}) {
    SCOPED_TRACE(c.table);
    auto& page = open(c.table);
    auto& grid = *page.get_datagrid();
    grid.set_submit_mode("cache");
    auto origin = grid.get_model_origin();
    grid.IStorable::append();
    auto row = grid.get_row_active();
    for (const auto& [column, text] : c.typed) edit(grid, row, column_of(*origin, column), text);
    ASSERT_EQ(save(page), "");
    std::string shown;
    for (std::size_t i = 0; i < origin->get_n_columns(); ++i) {
      std::string text = text_of(row, static_cast<int>(i));
      if (origin->get_columns()[i]->get_name() == "stamp" && text.size() == 19) text = "now";
      shown += (i ? "|" : "") + text;
    }
    // A table without a key: its default is shown as the row started with it.
    EXPECT_EQ(shown, c.stored);
    std::string columns;
    for (std::size_t i = 0; i < c.typed.size() + 1 && i < origin->get_n_columns(); ++i)
      columns += std::string(i ? ", " : "") + "`" + origin->get_columns()[i]->get_name() + "`";
    EXPECT_EQ(one(std::string("SELECT ") + columns + " FROM `" + c.table + "`"), c.server);
    EXPECT_EQ(close_message_boxes(), 0);
  }
}

// The members of ENUM and SET columns are offered in the cell being edited and in the form, NULL
// among them where the column takes it; an empty member and NULL stay apart, and so do an empty
// text and NULL. A cleared number is NULL where the column takes NULL and refused where not.
TEST_F(ContentNewRows, MembersAndNullArePickedInTheGridAndTheForm) {
  sql("CREATE TABLE picks (id INT PRIMARY KEY, mood ENUM('', 'it''s', 'café', 'a\\\\b') NULL, "
      "tags SET('red', 'dark blue', 'ünï') NOT NULL DEFAULT '', qty INT NULL, size INT NOT NULL DEFAULT 1, "
      "note VARCHAR(10) NULL) CHARACTER SET latin1;"
      "INSERT INTO picks VALUES (1, 'café', 'red', 4, 2, 'n')");
  auto& page = open("picks");
  auto& grid = *page.get_datagrid();
  grid.set_submit_mode("cache");
  auto origin = grid.get_model_origin();
  const int mood = column_of(*origin, "mood"), tags = column_of(*origin, "tags"), qty = column_of(*origin, "qty"),
            size = column_of(*origin, "size"), note = column_of(*origin, "note");
  EXPECT_EQ(origin->get_columns()[mood]->get_members(), (std::vector<std::string>{"", "it's", "café", "a\\b"}));
  EXPECT_EQ(origin->get_columns()[tags]->get_members(), (std::vector<std::string>{"red", "dark blue", "ünï"}));
  auto row = origin->get_row(0);

  // The record form: a combo of the ENUM's members, the SET's members, NULL toggles.
  grid.set_form_shown(true);
  ASSERT_TRUE(grid.get_form_ready());
  const auto& elements = grid.get_elements();
  using Editor = datagrid::IFormable::Editor;
  ASSERT_EQ(elements[mood]->editor, Editor::COMBO);
  ASSERT_EQ(elements[tags]->editor, Editor::CHOICES);
  EXPECT_EQ(elements[size]->null_toggle, nullptr);
  ASSERT_NE(elements[qty]->null_toggle, nullptr);
  auto* combo = ADW_COMBO_ROW(elements[mood]->row->gobj());
  EXPECT_EQ(g_list_model_get_n_items(adw_combo_row_get_model(combo)), 4u);
  EXPECT_EQ(adw_combo_row_get_selected(combo), 2u);
  adw_combo_row_set_selected(combo, 1);
  EXPECT_EQ(text_of(row, mood), "it's");
  elements[tags]->members->get_button("ünï")->set_active(true);
  elements[tags]->members->get_button("red")->set_active(false);
  EXPECT_EQ(text_of(row, tags), "ünï");
  // A cleared number: NULL where the column takes it, refused where not.
  gtk_editable_set_text(GTK_EDITABLE(elements[qty]->row->gobj()), "");
  EXPECT_EQ(text_of(row, qty), "NULL");
  EXPECT_TRUE(elements[qty]->null_toggle->get_active());
  gtk_editable_set_text(GTK_EDITABLE(elements[size]->row->gobj()), "");
  EXPECT_EQ(text_of(row, size), "2");
  EXPECT_TRUE(gtk_widget_has_css_class(GTK_WIDGET(elements[size]->row->gobj()), "error"));
  EXPECT_NE(grid.get_read_only_notice().raw().find("size"), std::string::npos);
  gtk_editable_set_text(GTK_EDITABLE(elements[size]->row->gobj()), "3");
  EXPECT_FALSE(gtk_widget_has_css_class(GTK_WIDGET(elements[size]->row->gobj()), "error"));
  // An empty text is not NULL; the toggle makes it NULL.
  gtk_editable_set_text(GTK_EDITABLE(elements[note]->row->gobj()), "");
  EXPECT_EQ(text_of(row, note), "");
  EXPECT_FALSE(elements[note]->null_toggle->get_active());
  elements[note]->null_toggle->set_active(true);
  EXPECT_EQ(text_of(row, note), "NULL");
  tests::Shot::save_png(m_workspace->window(), "record-form-members");
  ASSERT_EQ(save(page), "");
  EXPECT_EQ(one("SELECT CONCAT_WS('|', mood, HEX(tags), IFNULL(qty, 'N'), size, IFNULL(note, 'N')) FROM picks"),
            "it's|FC6EEF|N|3|N");

  // The grid's cell: its members beside it; NULL and the empty member apart.
  grid.set_form_shown(false);
  auto pick = [&](int column, const std::optional<std::string>& member) {
    auto* cell = cell_of(grid, row, column);
    ASSERT_NE(cell, nullptr);
    cell->start_editing();
    auto* list = members_in(*cell);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->get_button(member), nullptr);
    list->get_button(member)->set_active(true);
  };
  pick(mood, std::nullopt);
  EXPECT_EQ(text_of(row, mood), "NULL");
  pick(mood, std::string());
  EXPECT_EQ(text_of(row, mood), "");
  pick(tags, "dark blue");
  EXPECT_EQ(text_of(row, tags), "dark blue,ünï");
  tests::Shot::save_png(m_workspace->window(), "grid-set-members");
  // A set is picked member by member: the edit ends as any other.
  cell_of(grid, row, tags)->stop_editing(true);
  // A cleared number in a cell: NULL where the column takes it; refused, and shown again, where not.
  auto type_into = [&](int column, const char* text) {
    auto* cell = cell_of(grid, row, column);
    cell->start_editing();
    cell->get_field()->set_text(text);
    cell->stop_editing(true);
    return cell;
  };
  type_into(qty, "7");
  EXPECT_EQ(text_of(row, qty), "7");
  type_into(qty, "");
  EXPECT_EQ(text_of(row, qty), "NULL");
  EXPECT_EQ(type_into(size, "")->get_text(), "3");
  EXPECT_EQ(text_of(row, size), "3");
  EXPECT_NE(grid.get_read_only_notice().raw().find("size"), std::string::npos);
  ASSERT_EQ(save(page), "");
  EXPECT_EQ(one("SELECT CONCAT(mood IS NULL, '|', mood, '|', tags, '|', IFNULL(qty, 'N'), '|', size) FROM picks"),
            "0||dark blue,ünï|N|3");
  EXPECT_EQ(close_message_boxes(), 0);
}

}  // namespace
}  // namespace orvandel::interface::objects::content_new_rows_gui_test
