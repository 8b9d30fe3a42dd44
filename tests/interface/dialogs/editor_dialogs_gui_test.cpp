/*
 * Drives the snippet, text and code dialogs through their own widgets and checks what reaches the
 * object being edited. A test builds a snippet unit or a field, opens a dialog on it, changes the
 * dialog's rows or editors, clicks Save or Cancel and reads the unit or field back. Cancel has to
 * leave the source as it was. Buttons and rows are found by walking the widget tree for a label,
 * title or tooltip, so changing one of those texts in a dialog breaks the lookups here. Text
 * positions are character offsets with the end excluded.
 */
#include <string>
#include <vector>

#include <adwaita.h>
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "interface/dialogs/code_view_dialog.hpp"
#include "interface/dialogs/snippet_dialog.hpp"
#include "interface/dialogs/text_view_dialog.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/intellisense/code_unit.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/entry_button_box.hpp"
#include "interface/widgets/plain_text_view.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/foundation/services.hpp"

namespace orvandel::tests::editor_dialogs_gui_test {
namespace {

using interface::dialogs::CodeViewDialog;
using interface::dialogs::SnippetDialog;
using interface::dialogs::TextViewDialog;
using interface::intellisense::CodeUnit;
using TextUnit = CodeUnit::TextUnit;

class EditorDialogsTest : public GuiTest {
protected:
  // The dialogs' editors follow the process-wide user settings.
  void SetUp() override {
    GuiTest::SetUp();
    vossa::foundation::Services::initialize();
    // The services belong to the process, not to one test, so a setting that is already registered
    // is kept and reused instead of being registered again.
    if (!vossa::foundation::Services::get<interface::setting::UserSetting>())
      vossa::foundation::Services::register_instance(interface::setting::UserSetting::create());
  }
  static Glib::RefPtr<CodeUnit> snippet() {
    auto unit = CodeUnit::create();
    unit->set_trigger("sel");
    unit->set_database("MySQL");
    unit->set_category("DML");
    unit->set_description("select rows");
    unit->set_text("SELECT cols FROM tbl;");
    // The range covers "cols": characters 7 to 10 of the text, with 11 being the space after it.
    unit->get_placeholders().push_back({7, 11});
    return unit;
  }
  static void select(interface::editor::CodeView& view, int start, int end) {
    GtkTextIter from, to;
    gtk_text_buffer_get_iter_at_offset(GTK_TEXT_BUFFER(view.buffer), &from, start);
    gtk_text_buffer_get_iter_at_offset(GTK_TEXT_BUFFER(view.buffer), &to, end);
    gtk_text_buffer_select_range(GTK_TEXT_BUFFER(view.buffer), &from, &to);
  }
  // Asks about the character that starts at the offset, so the end offset of a placeholder counts
  // as untagged. If the buffer has no tag of that name, the lookup gives null and the answer is
  // false.
  static bool tagged(interface::editor::CodeView& view, int offset) {
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(GTK_TEXT_BUFFER(view.buffer), &at, offset);
    GtkTextTag* tag =
        gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(GTK_TEXT_BUFFER(view.buffer)), "placeholder");
    return tag && gtk_text_iter_has_tag(&at, tag);
  }
  // A missing row is recorded as a failure and also returns the invalid position. The recorded
  // failure matters when a test expects the invalid position, since a lost row would otherwise
  // look like a row with nothing selected.
  static guint selected(GtkWidget* root, const char* title) {
    GtkWidget* row = find_row(root, title);
    EXPECT_NE(row, nullptr) << title;
    return row ? adw_combo_row_get_selected(ADW_COMBO_ROW(row)) : GTK_INVALID_LIST_POSITION;
  }
  // Searches depth first, starting with the root itself, for a button with exactly this tooltip. A
  // widget without a tooltip gives null, which is checked before the comparison.
  static GtkWidget* by_tooltip(GtkWidget* root, const std::string& tooltip) {
    const char* text = gtk_widget_get_tooltip_text(root);
    if (GTK_IS_BUTTON(root) && text && tooltip == text) return root;
    for (GtkWidget* each = gtk_widget_get_first_child(root); each; each = gtk_widget_get_next_sibling(each))
      if (GtkWidget* found = by_tooltip(each, tooltip)) return found;
    return nullptr;
  }
  // The same depth-first walk for rows: the first one in tree order with the title wins, and null
  // means there is none.
  static GtkWidget* find_row(GtkWidget* root, const std::string& title) {
    if (ADW_IS_PREFERENCES_ROW(root) && title == adw_preferences_row_get_title(ADW_PREFERENCES_ROW(root))) return root;
    for (GtkWidget* each = gtk_widget_get_first_child(root); each; each = gtk_widget_get_next_sibling(each))
      if (GtkWidget* found = find_row(each, title)) return found;
    return nullptr;
  }
};

// Save has to write the changed fields and keep the untouched ones: the database and the
// placeholder come back as they went in.
TEST_F(EditorDialogsTest, SnippetDialogShowsTheSnippetAndSavesEveryField) {
  auto unit = snippet();
  SnippetDialog dialog;
  dialog.initialize(unit);
  GtkWidget* root = GTK_WIDGET(dialog.gobj());
  // The positions follow the order of the dialog's lists: MySQL is the second database and DML the
  // third category. Reordering those lists breaks these numbers.
  EXPECT_EQ(selected(root, "Database"), 1u);
  EXPECT_EQ(selected(root, "Category"), 2u);
  EXPECT_EQ(dialog.editor_code.get_text(), "SELECT cols FROM tbl;");
  // The highlight has to start on the "c" of "cols" at 7 and be over at the space at 11.
  EXPECT_TRUE(tagged(dialog.editor_code, 7));
  EXPECT_FALSE(tagged(dialog.editor_code, 11));
  EXPECT_FALSE(dialog.editor_code.get_show_line_numbers());
  dialog.set_title("Edit snippet");
  dialog.present();
  ASSERT_TRUE(laid_out(GTK_WIDGET(dialog.gobj())));
  EXPECT_NE(save_png(dialog, "snippet_dialog"), "");

  gtk_editable_set_text(GTK_EDITABLE(find_row(root, "Snippet name")), "selall");
  // Row 0 of the categories is FLOW, which is what the unit must hold after Save.
  adw_combo_row_set_selected(ADW_COMBO_ROW(find_row(root, "Category")), 0);
  dialog.editor_desc.set_text("all rows");
  click(find_button(root, "Save"));
  EXPECT_EQ(unit->get_trigger(), "selall");
  EXPECT_EQ(unit->get_category(), "FLOW");
  EXPECT_EQ(unit->get_database(), "MySQL");
  EXPECT_EQ(unit->get_description(), "all rows");
  EXPECT_EQ(unit->get_placeholders(), (std::vector<TextUnit>{TextUnit{7, 11}}));
}

// A snippet without a database selects row 0, and saving then stores that row's name, General. A
// category missing from the list selects nothing, so Save has no row to read from and must keep
// the old value.
TEST_F(EditorDialogsTest, SnippetDialogSelectsGeneralForNoDatabaseAndNothingForAnUnknownOne) {
  auto unit = snippet();
  unit->set_database("");
  unit->set_category("Other");
  SnippetDialog dialog;
  dialog.initialize(unit);
  EXPECT_EQ(selected(GTK_WIDGET(dialog.gobj()), "Database"), 0u);
  EXPECT_EQ(selected(GTK_WIDGET(dialog.gobj()), "Category"), GTK_INVALID_LIST_POSITION);
  click(find_button(GTK_WIDGET(dialog.gobj()), "Save"));
  EXPECT_EQ(unit->get_database(), "General");
  EXPECT_EQ(unit->get_category(), "Other") << "a row without a selection keeps the snippet's value";
}

// Adds one placeholder, removes the original one and renames the snippet before cancelling, so a
// dialog that edited the unit's own list in place would fail here.
TEST_F(EditorDialogsTest, CancelKeepsNothingOfTheEdit) {
  auto unit = snippet();
  SnippetDialog dialog;
  dialog.initialize(unit);
  // Offsets 17 to 20 are "tbl", without the semicolon.
  select(dialog.editor_code, 17, 20);
  click(by_tooltip(GTK_WIDGET(dialog.gobj()), "Add placeholder"));
  EXPECT_TRUE(tagged(dialog.editor_code, 17));
  select(dialog.editor_code, 7, 11);
  click(by_tooltip(GTK_WIDGET(dialog.gobj()), "Remove placeholder"));
  gtk_editable_set_text(GTK_EDITABLE(find_row(GTK_WIDGET(dialog.gobj()), "Snippet name")), "changed");
  click(find_button(GTK_WIDGET(dialog.gobj()), "Cancel"));
  EXPECT_EQ(unit->get_placeholders(), (std::vector<TextUnit>{TextUnit{7, 11}}));
  EXPECT_EQ(unit->get_trigger(), "sel");
}

// The expected ranges come from moving both placeholders through four insertions. "cols" starts at
// {7, 11} and "tbl" at {17, 20}. Five characters at the front give {12, 16} and {22, 25}. Nine
// more at the start of "cols" give {21, 25} and {31, 34}. Three at the end of "cols" move only
// "tbl", to {34, 37}, and one inside it makes {34, 38}.
TEST_F(EditorDialogsTest, PlaceholdersFollowTheCodeTypedAroundThem) {
  auto unit = snippet();
  SnippetDialog dialog;
  dialog.initialize(unit);
  select(dialog.editor_code, 17, 20);
  click(by_tooltip(GTK_WIDGET(dialog.gobj()), "Add placeholder"));
  // Text typed before, at the edges of and inside the placeholders.
  GtkTextIter at;
  auto* buffer = GTK_TEXT_BUFFER(dialog.editor_code.buffer);
  gtk_text_buffer_get_iter_at_offset(buffer, &at, 0);
  // The "é" takes two bytes in UTF-8 but counts as one character, so placeholders kept in bytes
  // would end up one too far.
  gtk_text_buffer_insert(buffer, &at, "-- é\n", -1);    // 5 characters
  gtk_text_buffer_get_iter_at_offset(buffer, &at, 12);  // the start of "cols"
  gtk_text_buffer_insert(buffer, &at, "DISTINCT ", -1);
  gtk_text_buffer_get_iter_at_offset(buffer, &at, 25);  // the end of "cols"
  gtk_text_buffer_insert(buffer, &at, ", x", -1);
  gtk_text_buffer_get_iter_at_offset(buffer, &at, 35);  // inside "tbl"
  gtk_text_buffer_insert(buffer, &at, "_", -1);
  ASSERT_EQ(dialog.editor_code.get_text(), "-- é\nSELECT DISTINCT cols, x FROM t_bl;");
  click(find_button(GTK_WIDGET(dialog.gobj()), "Save"));
  EXPECT_EQ(unit->get_placeholders(), (std::vector<TextUnit>{{21, 25}, {34, 38}}));
  EXPECT_EQ(unit->get_text(), "-- é\nSELECT DISTINCT cols, x FROM t_bl;");
}

// The list of placeholders and the highlight are separate: the list loses an entry only when the
// selection equals its range, while the highlight goes from whatever is selected.
TEST_F(EditorDialogsTest, RemovingNeedsTheExactRangeButClearsTheHighlightUnderTheSelection) {
  auto unit = snippet();
  SnippetDialog dialog;
  dialog.initialize(unit);
  click(by_tooltip(GTK_WIDGET(dialog.gobj()), "Remove placeholder"));  // no selection: nothing
  EXPECT_EQ(dialog.get_placeholders().size(), 1u);
  // Covers only "co" of "cols", so no entry matches and the list keeps its one placeholder, yet
  // characters 7 and 8 lose their highlight and 9 keeps it.
  select(dialog.editor_code, 7, 9);
  click(by_tooltip(GTK_WIDGET(dialog.gobj()), "Remove placeholder"));
  EXPECT_EQ(dialog.get_placeholders().size(), 1u);
  EXPECT_FALSE(tagged(dialog.editor_code, 7));
  EXPECT_TRUE(tagged(dialog.editor_code, 9));
  // The full range still matches although part of its highlight is already gone, so the match goes
  // by offsets and not by the tag.
  select(dialog.editor_code, 7, 11);
  click(by_tooltip(GTK_WIDGET(dialog.gobj()), "Remove placeholder"));
  EXPECT_TRUE(dialog.get_placeholders().empty());
  click(find_button(GTK_WIDGET(dialog.gobj()), "Save"));
  EXPECT_TRUE(unit->get_placeholders().empty());
}

// Each dialog lives in its own block, so it is destroyed before the field is read and before the
// next dialog opens on it.
TEST_F(EditorDialogsTest, TextDialogWritesBackOnlyOnSave) {
  Gtk::Entry entry;
  entry.set_text("old comment");
  {
    TextViewDialog dialog(entry, "Comment");
    EXPECT_EQ(dialog.get_title().raw(), "Comment");
    EXPECT_EQ(dialog.editor.get_text(), "old comment");
    dialog.editor.set_text("new comment");
    click(find_button(GTK_WIDGET(dialog.gobj()), "Cancel"));
  }
  EXPECT_EQ(entry.get_text().raw(), "old comment");
  {
    TextViewDialog dialog(entry, "Comment");
    dialog.editor.set_text("new comment");
    click(find_button(GTK_WIDGET(dialog.gobj()), "Save"));
  }
  EXPECT_EQ(entry.get_text().raw(), "new comment");

  // The box is a compound widget rather than a plain entry, and the dialog has to read and write
  // its text just the same.
  interface::widgets::EntryButtonBox box;
  box.set_text("in a box");
  {
    TextViewDialog dialog(box, "Value");
    EXPECT_EQ(dialog.editor.get_text(), "in a box");
    dialog.editor.set_text("changed");
    click(find_button(GTK_WIDGET(dialog.gobj()), "Save"));
  }
  EXPECT_EQ(box.get_text(), "changed");

  // A label is accepted but has no editable text to offer: its words do not reach the editor, and
  // Save leaves them alone.
  Gtk::Label label("not a field");
  TextViewDialog dialog(label, "Label");
  EXPECT_EQ(dialog.editor.get_text(), "");
  dialog.editor.set_text("x");
  click(find_button(GTK_WIDGET(dialog.gobj()), "Save"));
  EXPECT_EQ(label.get_text(), "not a field");
}

// The template is a starting text for the editor and not a value of the field, so opening and
// cancelling must not put it there.
TEST_F(EditorDialogsTest, CodeDialogStartsFromTheTemplateOnlyForAnEmptyField) {
  const std::string skeleton = "BEGIN\n  -- statements\nEND";
  Gtk::Entry entry;
  {
    CodeViewDialog dialog(entry, "Body", skeleton);
    EXPECT_EQ(dialog.editor.get_text(), skeleton);
    click(find_button(GTK_WIDGET(dialog.gobj()), "Cancel"));
  }
  EXPECT_EQ(entry.get_text().raw(), "");
  {
    // The cancelled dialog left the field empty, so this one starts from the template again.
    CodeViewDialog dialog(entry, "Body", skeleton);
    click(find_button(GTK_WIDGET(dialog.gobj()), "Save"));
  }
  EXPECT_EQ(entry.get_text().raw(), skeleton) << "an unchanged template is saved too";
  // Once the field holds text, the template is ignored and the editor shows the field's own text.
  entry.set_text("SET x = 1;");
  CodeViewDialog dialog(entry, "Body", skeleton);
  EXPECT_EQ(dialog.editor.get_text(), "SET x = 1;");
  dialog.editor.set_text("SET x = 2;");
  click(find_button(GTK_WIDGET(dialog.gobj()), "Save"));
  EXPECT_EQ(entry.get_text().raw(), "SET x = 2;");
}

}  // namespace
}  // namespace orvandel::tests::editor_dialogs_gui_test
