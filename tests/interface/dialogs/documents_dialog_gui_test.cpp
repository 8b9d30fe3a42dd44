/*
 * Drives the schema document dialog on a test database, from loading its list of objects to
 * writing a file. The fixture creates two tables and a view, opens the dialog on its connection
 * and waits for the loaded signal. One test ticks objects, chooses a file through a stubbed picker
 * and reads the result, the other checks the refusal when there is nothing to describe. The dialog
 * answers through signals, so the tests run the main loop until a handler has set a flag.
 */
#include "interface/dialogs/documents_dialog.hpp"

#include <adwaita.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/window.h>

#include "interface/widgets/table_rows.hpp"
#include "tests/interface/executor/sql_page_test.hpp"
#include "tests/support/gui/file_picker_stub.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::dialogs::documents_dialog_gui_test {
namespace {

using widgets::TableRows;

class DocumentsDialogTest : public tests::SqlPageTest {
protected:
  void SetUp() override {
    SqlPageTest::SetUp();
    // A fatal failure in the base setup only returns from that function, so without this check the
    // dialog would be built on a fixture that is not ready. TearDown runs all the same, which is
    // why it tests the dialog for null.
    if (HasFatalFailure()) return;
    m_db.sql(
        "CREATE TABLE orders (id INT PRIMARY KEY COMMENT 'the key', total DECIMAL(8,2));"
        "CREATE TABLE customers (name VARCHAR(20)); CREATE VIEW big AS SELECT id FROM orders;");
    dialog = new DocumentsDialog();
    bool loaded = false;
    // Connected before initialize, so the signal is caught however early it comes.
    dialog->signal_loaded().connect([&] { loaded = true; });
    dialog->initialize(m_connection);
    dialog->present();
    ASSERT_TRUE(tests::iterate_until([&] { return loaded; }));
    // Pressed in, with a message box over it that takes its size from it.
    ASSERT_TRUE(tests::laid_out(GTK_WIDGET(dialog->gobj())));
  }
  void TearDown() override {
    // The dialog goes before the base fixture, whose connection it was given.
    if (dialog) dialog->destroy();
    for (const auto& file : m_files) g_remove(file.c_str());
    SqlPageTest::TearDown();
  }
  std::string entry(AdwEntryRow* row) { return gtk_editable_get_text(GTK_EDITABLE(row)); }

  DocumentsDialog* dialog = nullptr;
  // Paths are added before anything is written, so a test that stops halfway still has its file
  // removed. For a path that was never written, g_remove just returns an error.
  std::vector<std::string> m_files;
};

TEST_F(DocumentsDialogTest, WritesADocumentInEachFormat) {
  const std::string db = m_db.database();
  EXPECT_EQ(entry(dialog->entry_row_title), db);
  EXPECT_EQ(entry(dialog->entry_row_version), "1.0");
  EXPECT_EQ(entry(dialog->entry_row_description), db + " schema document");
  ASSERT_EQ(dialog->objects->get_n_rows(), 3u);
  // The view stands at index 2, after both tables.
  EXPECT_EQ(TableRows::text(*dialog->objects->get_row(2), DocumentsDialog::TYPE), "View");

  // "A" ticks every row and "N" clears them.
  dialog->view_key_pressed_handler(GDK_KEY_A);
  EXPECT_TRUE(TableRows::flag(*dialog->objects->get_row(1), DocumentsDialog::SELECTION));
  dialog->view_key_pressed_handler(GDK_KEY_n);
  EXPECT_FALSE(TableRows::flag(*dialog->objects->get_row(1), DocumentsDialog::SELECTION));
  for (auto row : dialog->objects->get_rows()) {
    const std::string name = TableRows::text(*row, DocumentsDialog::NAME);
    // The table customers stays unticked, so that its absence from the written document can be
    // checked below.
    TableRows::set_flag(*row, DocumentsDialog::SELECTION, name == "orders" || name == "big");
  }
  // The flags were set on the rows directly. Reporting every row as removed and added again makes
  // the list show the new ticks.
  dialog->objects->notify_items_changed(0, dialog->objects->get_n_rows(), dialog->objects->get_n_rows());
  save_png(*dialog, "documents_dialog");

  struct Case {
    guint format;
    const char* chosen;
    const char* written;
    const char* marker;
  };
  // Format 0 writes HTML and format 1 Markdown. A chosen name without an extension gets the one of
  // the format, "report" becoming "report.html", while "notes.md" is kept as it is.
  for (const Case& c : {Case{0, "report", "report.html", "<html"}, Case{1, "notes.md", "notes.md", "# "}}) {
    adw_combo_row_set_selected(dialog->combo_row_format, c.format);
    // The stub has to exist before the button is clicked, as it takes the request and later gives
    // the answer.
    tests::FilePickerStub picker;
    dialog->button_filename_clicked_handler();
    EXPECT_EQ(picker.last().name, db + (c.format == 1 ? ".md" : ".html"));
    const std::string chosen = Glib::build_filename(g_get_tmp_dir(), db + "-" + c.chosen);
    const std::string written = Glib::build_filename(g_get_tmp_dir(), db + "-" + c.written);
    m_files.push_back(written);
    picker.answer(tests::FilePickerStub::FilePicker::Outcome::CHOSEN, chosen);
    // Read without running the main loop, so the answer must have filled in the entry by the time
    // it returns.
    EXPECT_EQ(entry(dialog->entry_row_filename), written);
    bool done = false, ok = false;
    auto connection = dialog->signal_generated().connect([&](bool written_ok) { done = true, ok = written_ok; });
    dialog->button_generate_clicked_handler();
    ASSERT_TRUE(tests::iterate_until([&] { return done; }));
    // The handler refers to variables of this pass, so it must be gone before the next pass makes
    // its own.
    connection.disconnect();
    EXPECT_TRUE(ok);
    std::string text;
    ASSERT_NO_THROW(text = Glib::file_get_contents(written));
    EXPECT_NE(text.find(c.marker), std::string::npos) << text.substr(0, 200);
    EXPECT_NE(text.find("orders"), std::string::npos);
    EXPECT_NE(text.find("big"), std::string::npos);
    EXPECT_EQ(text.find("customers"), std::string::npos);
  }
}

// The list holds the tables and views of the chosen database. With none chosen (a profile without
// a default database, opened with no database) the list says so, and Generate, pressed, writes
// nothing and says why; with nothing ticked it writes nothing either.
TEST_F(DocumentsDialogTest, GenerateWithNothingToDescribeWritesNothingAndSaysWhy) {
  auto plain = vossa::supports::database::mysql::MySQLConnection::create();
  plain->open(tests::test_profile(m_db.account(), "", "documents-no-database"), nullptr);
  auto* bare = new DocumentsDialog();
  bool loaded = false;
  bare->signal_loaded().connect([&] { loaded = true; });
  bare->initialize(plain);
  bare->present();
  ASSERT_TRUE(tests::iterate_until([&] { return loaded; }));
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(bare->gobj())));
  EXPECT_EQ(bare->objects->get_n_rows(), 0u);
  GtkWidget* reason = tests::find_label(GTK_WIDGET(bare->gobj()), "Choose the database");
  ASSERT_NE(reason, nullptr);
  // A label can be in the widget tree and still be hidden, so finding it is not enough.
  EXPECT_TRUE(gtk_widget_get_mapped(reason));
  save_png(*bare, "documents_dialog_no_database");

  // Generate pressed: nothing written, and the box that says why.
  auto refused = [&](DocumentsDialog& shown, const std::string& told) {
    SCOPED_TRACE(told);
    const std::string path = Glib::build_filename(g_get_tmp_dir(), m_db.database() + "-nothing.html");
    m_files.push_back(path);
    gtk_editable_set_text(GTK_EDITABLE(shown.entry_row_filename), path.c_str());
    // Starts as true, so only a false sent by the signal satisfies the check below.
    bool done = false, ok = true;
    auto connection = shown.signal_generated().connect([&](bool written) { done = true, ok = written; });
    ASSERT_TRUE(tests::pointer_click(tests::find_button(GTK_WIDGET(shown.gobj()), "Generate")));
    ASSERT_TRUE(tests::iterate_until([&] { return done; }));
    connection.disconnect();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(Glib::file_test(path, Glib::FileTest::EXISTS));
    std::string heading, body;
    // The box may open later than the signal, so the top-level windows are searched again on each
    // turn of the loop until a heading has been read.
    ASSERT_TRUE(tests::iterate_until([&] {
      for (auto* window : Gtk::Window::list_toplevels())
        if (window->get_visible() && ADW_IS_MESSAGE_DIALOG(window->gobj())) {
          heading = adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(window->gobj()));
          body = adw_message_dialog_get_body(ADW_MESSAGE_DIALOG(window->gobj()));
          // Heading and body are already copied, as their texts belong to the box. Left open, it
          // would be found again by the next call and read as that call's answer.
          window->destroy();
        }
      return !heading.empty();
    }));
    EXPECT_EQ(heading, "Nothing to describe");
    EXPECT_NE(body.find(told), std::string::npos) << body;
  };
  refused(*bare, "Choose the database");
  // One modal dialog at a time, as the program opens them.
  bare->destroy();
  // Closed only after the dialog that was using the connection is destroyed.
  plain->close();
  // This dialog does list objects but none is ticked, so the reason given is a different one.
  refused(*dialog, "Tick the tables and views");
}

}  // namespace
}  // namespace orvandel::interface::dialogs::documents_dialog_gui_test
