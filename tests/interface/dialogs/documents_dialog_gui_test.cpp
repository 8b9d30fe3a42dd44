#include "interface/dialogs/documents_dialog.hpp"

#include <adwaita.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/singleselection.h>

#include "interface/widgets/table_rows.hpp"
#include "tests/interface/executor/sql_page_test.hpp"
#include "tests/support/gui/file_picker_stub.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::dialogs {
namespace {

using widgets::TableRows;

class DocumentsDialogTest : public tests::SqlPageTest {
protected:
  void SetUp() override {
    SqlPageTest::SetUp();
    if (HasFatalFailure()) return;
    m_db.sql(
        "CREATE TABLE orders (id INT PRIMARY KEY COMMENT 'the key', total DECIMAL(8,2));"
        "CREATE TABLE customers (name VARCHAR(20)); CREATE VIEW big AS SELECT id FROM orders;");
    dialog = new DocumentsDialog();
    bool loaded = false;
    dialog->signal_loaded().connect([&] { loaded = true; });
    dialog->initialize(m_connection);
    dialog->present();
    ASSERT_TRUE(tests::iterate_until([&] { return loaded && dialog->get_mapped(); }));
  }
  void TearDown() override {
    if (dialog) dialog->destroy();
    for (const auto& file : m_files) g_remove(file.c_str());
    SqlPageTest::TearDown();
  }
  std::string entry(AdwEntryRow* row) { return gtk_editable_get_text(GTK_EDITABLE(row)); }

  DocumentsDialog* dialog = nullptr;
  std::vector<std::string> m_files;
};

TEST_F(DocumentsDialogTest, WritesADocumentInEachFormat) {
  const std::string db = m_db.database();
  EXPECT_EQ(entry(dialog->entry_row_title), db);
  EXPECT_EQ(entry(dialog->entry_row_version), "1.0");
  EXPECT_EQ(entry(dialog->entry_row_description), db + " schema document");
  ASSERT_EQ(dialog->objects->get_n_rows(), 3u);
  EXPECT_EQ(TableRows::text(*dialog->objects->get_row(2), DocumentsDialog::TYPE), "View");

  // "A" ticks every row and "N" clears them.
  dialog->view_key_pressed_handler(GDK_KEY_A);
  EXPECT_TRUE(TableRows::flag(*dialog->objects->get_row(1), DocumentsDialog::SELECTION));
  dialog->view_key_pressed_handler(GDK_KEY_n);
  EXPECT_FALSE(TableRows::flag(*dialog->objects->get_row(1), DocumentsDialog::SELECTION));
  for (auto row : dialog->objects->get_rows()) {
    const std::string name = TableRows::text(*row, DocumentsDialog::NAME);
    TableRows::set_flag(*row, DocumentsDialog::SELECTION, name == "orders" || name == "big");
  }
  dialog->objects->notify_items_changed(0, dialog->objects->get_n_rows(), dialog->objects->get_n_rows());
  save_png(*dialog, "documents_dialog");

  struct Case {
    guint format;
    const char* chosen;
    const char* written;
    const char* marker;
  };
  for (const Case& c : {Case{0, "report", "report.html", "<html"}, Case{1, "notes.md", "notes.md", "# "}}) {
    adw_combo_row_set_selected(dialog->combo_row_format, c.format);
    tests::FilePickerStub picker;
    dialog->button_filename_clicked_handler();
    EXPECT_EQ(picker.last().name, db + (c.format == 1 ? ".md" : ".html"));
    const std::string chosen = Glib::build_filename(g_get_tmp_dir(), db + "-" + c.chosen);
    const std::string written = Glib::build_filename(g_get_tmp_dir(), db + "-" + c.written);
    m_files.push_back(written);
    picker.answer(tests::FilePickerStub::FilePicker::Outcome::CHOSEN, chosen);
    EXPECT_EQ(entry(dialog->entry_row_filename), written);
    bool done = false, ok = false;
    auto connection = dialog->signal_generated().connect([&](bool written_ok) { done = true, ok = written_ok; });
    dialog->button_generate_clicked_handler();
    ASSERT_TRUE(tests::iterate_until([&] { return done; }));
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

}  // namespace
}  // namespace orvandel::interface::dialogs
