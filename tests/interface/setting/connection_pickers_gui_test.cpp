/*
 * Drives the file buttons of the connection dialog and the attach dialog, with a stub answering
 * where the native picker would. A pressed button leaves a request in the stub; a test reads its
 * title, folder and filters, answers it as chosen, dismissed or failed, and then checks the rows,
 * the message boxes and the files on disk. The fixture holds the stub, a scratch folder and a
 * dialog for a MySQL server, which its helpers share. The recently used list is shared by the
 * whole process and a chosen file can change it, so the order of picks matters wherever a starting
 * folder is checked.
 */
#include <sys/stat.h>

#include <adwaita.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/recentmanager.h>
#include <gtkmm/window.h>

#include "interface/helpers/file_picker.hpp"
#include "interface/setting/attach_database_dialog.hpp"
#include "interface/setting/connection_dialog.hpp"
#include "interface/setting/server_setting.hpp"
#include "marnel/setting/server.hpp"
#include "tests/support/gui/animations.hpp"
#include "tests/support/gui/file_picker_stub.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/log/log_test_support.hpp"

namespace connection_pickers_gui_test {
namespace {

using orvandel::interface::helpers::FilePicker;
using orvandel::interface::setting::AttachDatabaseDialog;
using orvandel::interface::setting::ConnectionDialog;
using orvandel::interface::setting::ServerSetting;
using orvandel::model::setting::Server;
using orvandel::tests::ScratchFolder;

// The stub and the scratch folder are members, so they exist before SetUp builds the dialog and
// are destroyed after TearDown has closed it.
class ConnectionPickers : public orvandel::tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A fatal assertion returns from the function it stands in and no further, so a failure in the
    // base set-up has to be looked up here before a dialog is built on it.
    if (HasFatalFailure()) return;
    // The recently used list must be the test's own, never the user's.
    ASSERT_EQ(Glib::get_user_data_dir().rfind(g_get_tmp_dir(), 0), 0u) << Glib::get_user_data_dir();
    // The pointer is stored before the dialog is initialised and shown, so TearDown can still
    // close it when the layout check below fails.
    m_dialog = new ConnectionDialog();
    m_dialog->initialize(Server::create_with_provider("MySQL"), true, ServerSetting::create());
    m_dialog->present();
    // A message box over the dialog takes its size from it.
    ASSERT_TRUE(orvandel::tests::laid_out(GTK_WIDGET(m_dialog->gobj())));
  }
  // Message boxes go before the dialog they lie over, and the main loop gets its turn before the
  // base class takes its share down. The dialog pointer is still null when SetUp stopped early.
  void TearDown() override {
    for (auto* box : boxes()) gtk_window_destroy(GTK_WINDOW(box->gobj()));
    if (m_dialog) m_dialog->close();
    orvandel::tests::settle();
    GuiTest::TearDown();
  }

  // Presses the button, hidden page or not, and expects one picker to be asked for.
  void press(const char* button) {
    // Requests pile up in the stub until it is cleared, so the check is for growth by one: a third
    // press without clearing goes from 2 to 3. A failed check here ends this helper, not the test
    // that called it.
    const auto before = m_picker.requests().size();
    orvandel::tests::click(m_dialog->get_template_child(button));
    ASSERT_EQ(m_picker.requests().size(), before + 1) << button;
  }
  // GTK owns the text it hands out and may replace it at the next edit. The copy lets a test hold
  // the value from before a pick and compare it afterwards.
  std::string row(const char* id) const {
    return gtk_editable_get_text(GTK_EDITABLE(m_dialog->get_template_child(id)));
  }
  // Searches the toplevels of the whole process, not just those of this dialog. A box that is
  // hidden but still listed is left out, so the count means boxes the user can see.
  std::vector<Gtk::Window*> boxes() const {
    std::vector<Gtk::Window*> found;
    for (auto* window : Gtk::Window::list_toplevels())
      if (ADW_IS_MESSAGE_DIALOG(window->gobj()) && window->get_visible()) found.push_back(window);
    return found;
  }

  // Forwarders to the stand-in for the native dialog.
  void answer(FilePicker::Outcome outcome, const std::string& path, const std::string& message = {}) {
    m_picker.answer(outcome, path, message);
  }
  // Returned by value, so a test can clear the stub and go on reading the request it kept.
  FilePicker::Request last() const { return m_picker.last(); }
  static std::vector<std::string> filter_names(const FilePicker::Request& request) {
    return orvandel::tests::FilePickerStub::filter_names(request);
  }

  orvandel::tests::FilePickerStub m_picker;
  // Null until SetUp has passed the base set-up and the check of the data folder.
  ConnectionDialog* m_dialog = nullptr;
  ScratchFolder m_folder;
};

// Takes each button through the same round: ask, dismiss, ask again, choose. The HTTP and SSL
// buttons share titles and filters, so a button wired to the wrong one of the two shows up only in
// which row receives the path.
TEST_F(ConnectionPickers, EachPickerFillsItsOwnRow) {
  // Shared by the six certificate and key buttons of the HTTP and SSL pages. The order counts: the
  // lists are compared as a whole, and the last filter must be the catch-all.
  const std::vector<std::string> certificates{"Privacy Enhanced Mail certificates", "Certificate Signing Request",
                                              "Certificates", "All files"};
  struct Case {
    const char* button;
    const char* row;
    const char* title;
    std::vector<std::string> filters;
  } cases[] = {
      {"button_http_ca_file", "entry_http_ca_file", "Select CA file", certificates},
      {"button_ssl_ca_file", "entry_ssl_ca_file", "Select CA file", certificates},
      {"button_http_cert_file", "entry_http_cert_file", "Select client certificate file", certificates},
      {"button_ssl_cert_file", "entry_ssl_cert_file", "Select client certificate file", certificates},
      {"button_http_key_file", "entry_http_key_file", "Select client key file", certificates},
      {"button_ssl_key_file", "entry_ssl_key_file", "Select client key file", certificates},
      {"button_ssh_key_file", "entry_ssh_key_file", "Select private key file", {"Private key file", "All files"}},
      {"button_odbc_dsn", "entry_odbc_dsn", "Select data source", {"File Data Source", "All files"}},
  };
  // With nothing remembered the pickers start in the special folders.
  Gtk::RecentManager::get_default()->purge_items();
  // The list has just been emptied, so recent_or has nothing to go by and must fall back to the
  // folder it was given.
  EXPECT_EQ(FilePicker::recent_or(G_USER_DIRECTORY_DOCUMENTS), FilePicker::special_dir(G_USER_DIRECTORY_DOCUMENTS));
  press("button_local_extension");
  EXPECT_EQ(last().folder, FilePicker::special_dir(G_USER_DIRECTORY_DESKTOP));
  answer(FilePicker::Outcome::DISMISSED, "");
  m_picker.clear();

  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    press(c.button);
    // Kept before the stub is cleared, as the checks below read it. Clearing drops the recorded
    // requests; the picker that is still open gets its answer further down.
    const auto request = last();
    m_picker.clear();
    EXPECT_EQ(request.mode, FilePicker::Mode::OPEN);
    EXPECT_EQ(request.title, c.title);
    EXPECT_EQ(request.accept_label, "Open");
    EXPECT_EQ(filter_names(request), c.filters);
    EXPECT_EQ(request.filters.back().patterns, std::vector<std::string>{"*.*"});

    // Cancelling changes nothing and shows nothing.
    const std::string before = row(c.row);
    // A dismissal can carry a message too. Unlike the message of a failure, it must not reach a
    // message box.
    answer(FilePicker::Outcome::DISMISSED, "", "Dismissed by user");
    EXPECT_EQ(row(c.row), before);
    EXPECT_TRUE(boxes().empty());

    press(c.button);
    // Only a path is made here, not a file: the row takes it as text and the recent list as a URI.
    // Naming it after the row, as in entry_ssl_ca_file.pem, gives each case a path of its own, so
    // an earlier pick cannot satisfy a later check.
    const std::string path = m_folder.file(std::string(c.row) + ".pem");
    answer(FilePicker::Outcome::CHOSEN, path);
    EXPECT_EQ(row(c.row), path);
    // The data source is the one pick kept out of the recently used files.
    const bool recent = Gtk::RecentManager::get_default()->has_item(Gio::File::create_for_path(path)->get_uri());
    // True is expected for seven of the eight cases and false for entry_odbc_dsn, so the
    // comparison catches a missing entry as well as an unwanted one.
    EXPECT_EQ(recent, std::string(c.row) != "entry_odbc_dsn");
  }
  m_picker.clear();

  // Certificate pickers start beside the earliest remembered file; the data source always in Documents.
  press("button_ssl_key_file");
  // The remembered files of the loop all lie in the scratch folder, so whichever of them is taken,
  // its folder is this one.
  EXPECT_EQ(last().folder, m_folder.path());
  answer(FilePicker::Outcome::DISMISSED, "");
  press("button_odbc_dsn");
  // The remembered files are still in the list at this point, so Documents shows that this picker
  // does not consult them.
  EXPECT_EQ(last().folder, FilePicker::special_dir(G_USER_DIRECTORY_DOCUMENTS));
  answer(FilePicker::Outcome::DISMISSED, "");
}

// The extension row holds a list, unlike the rows that a new pick overwrites. The paths need not
// exist, as they are handled as text.
TEST_F(ConnectionPickers, ExtensionsAccumulateAndFailuresAreShown) {
  press("button_local_extension");
  EXPECT_EQ(last().title, "Select SQLite extensions");
  answer(FilePicker::Outcome::CHOSEN, "/opt/ext/crypto.so");
  press("button_local_extension");
  answer(FilePicker::Outcome::CHOSEN, "/opt/ext/vector.so");
  // The first pick leaves /opt/ext/crypto.so in the row; the second adds a comma and its own path
  // behind it instead of replacing the first.
  EXPECT_EQ(row("entry_local_extension"), "/opt/ext/crypto.so,/opt/ext/vector.so");

  // A failing extension picker says it in one line; the others give heading and detail.
  press("button_local_extension");
  answer(FilePicker::Outcome::FAILED, "", "no portal");
  // Must be fatal, because front() on an empty vector is undefined.
  ASSERT_EQ(boxes().size(), 1u);
  auto* alert = ADW_MESSAGE_DIALOG(boxes().front()->gobj());
  EXPECT_STREQ(adw_message_dialog_get_heading(alert), "Failed to open the file: no portal");
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(alert)), GTK_WINDOW(m_dialog->gobj()));
  // Answers the box so that it goes away. The next failure again expects exactly one visible box
  // and would otherwise count two.
  adw_message_dialog_response(alert, "close");
  EXPECT_EQ(row("entry_local_extension"), "/opt/ext/crypto.so,/opt/ext/vector.so");

  press("button_ssh_key_file");
  answer(FilePicker::Outcome::FAILED, "", "no portal");
  ASSERT_EQ(boxes().size(), 1u);
  auto* box = ADW_MESSAGE_DIALOG(boxes().front()->gobj());
  EXPECT_STREQ(adw_message_dialog_get_heading(box), "Failed to open the file");
  EXPECT_STREQ(adw_message_dialog_get_body(box), "no portal");
  EXPECT_EQ(row("entry_ssh_key_file"), "");
}

// Checks the naming rule by itself first, then what the create button does with a file that
// exists, a name without extension and a folder that is missing, and last that the open button
// leaves names alone.
TEST_F(ConnectionPickers, NewDatabaseFileIsNamedAndCreatedEmpty) {
  // shop has no extension and gets .sqlite, while shop.db keeps its own. The last two end in an
  // extension as well, but the hyphen in one and the second dot in the other still bring .sqlite
  // behind the full name.
  const std::pair<const char*, const char*> names[] = {
      {"/data/shop", "/data/shop.sqlite"},
      {"/data/shop.db", "/data/shop.db"},
      {"/data/my-shop.db", "/data/my-shop.db.sqlite"},  // a hyphen is no word character
      {"/data/shop.tar.gz", "/data/shop.tar.gz.sqlite"},
  };
  for (const auto& [typed, path] : names) EXPECT_EQ(ConnectionDialog::new_database_path(typed), path) << typed;

  // Creating over an existing file leaves it empty and private.
  const std::string existing = m_folder.file("shop.db");
  // The file needs content beforehand, or an emptied file could not be told from one that was left
  // as it was.
  Glib::file_set_contents(existing, "old content");
  press("button_local_file_create");
  ASSERT_EQ(m_picker.requests().size(), 1u);
  EXPECT_EQ(last().mode, FilePicker::Mode::SAVE);
  EXPECT_EQ(last().title, "Create new SQLite database");
  EXPECT_EQ(last().accept_label, "Create");
  EXPECT_EQ(filter_names(last()), (std::vector<std::string>{"SQLite database", "All files"}));
  EXPECT_EQ(last().folder, FilePicker::special_dir(G_USER_DIRECTORY_DOCUMENTS));
  answer(FilePicker::Outcome::CHOSEN, existing);
  EXPECT_EQ(row("entry_local_filename"), existing);
  EXPECT_EQ(Glib::file_get_contents(existing), "");
  GStatBuf info{};
  ASSERT_EQ(g_stat(existing.c_str(), &info), 0);
  // The mask drops the file type bits from st_mode and keeps the permissions; 0600 is read and
  // write for the owner and nothing for group and others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(m_dialog->get_last_response(), "SQLite database created.");

  press("button_local_file_create");
  answer(FilePicker::Outcome::CHOSEN, m_folder.file("orders"));
  // The row and the disk must agree on the completed name: orders was typed, orders.sqlite is
  // shown and created.
  EXPECT_EQ(row("entry_local_filename"), m_folder.file("orders.sqlite"));
  EXPECT_TRUE(Glib::file_test(m_folder.file("orders.sqlite"), Glib::FileTest::IS_REGULAR));

  // A folder that does not exist: the row keeps the name, the toast says it failed.
  const std::string nowhere = m_folder.file("missing/sales.db");
  // sales.db already has an extension, so the path reaches the row unchanged and the missing
  // folder is what makes the creation fail.
  press("button_local_file_create");
  answer(FilePicker::Outcome::CHOSEN, nowhere);
  EXPECT_EQ(row("entry_local_filename"), nowhere);
  EXPECT_EQ(m_dialog->get_last_response(), "Failed to create SQLite database.");

  // Opening takes the file as it is named and creates nothing.
  press("button_local_file_open");
  EXPECT_EQ(last().mode, FilePicker::Mode::OPEN);
  EXPECT_EQ(last().title, "Select a SQLite database");
  // The create button would have turned this name into archive.sqlite; here the row must show
  // archive.
  answer(FilePicker::Outcome::CHOSEN, m_folder.file("archive"));
  EXPECT_EQ(row("entry_local_filename"), m_folder.file("archive"));
  EXPECT_FALSE(Glib::file_test(m_folder.file("archive"), Glib::FileTest::EXISTS));
}

// Uses a dialog of its own beside the one from the fixture and calls its handlers directly instead
// of clicking buttons.
TEST_F(ConnectionPickers, AttachDialogTakesItsNameFromTheChosenFile) {
  auto local = Server::create_with_provider("SQLite");
  auto* attach = new AttachDatabaseDialog();
  attach->initialize(local);
  attach->present();
  ASSERT_TRUE(orvandel::tests::laid_out(GTK_WIDGET(attach->gobj())));
  std::string updated;
  attach->signal_updated().connect([&](const std::string& entry) { updated = entry; });
  attach->button_filename_clicked_handler();
  ASSERT_EQ(m_picker.requests().size(), 1u);
  EXPECT_EQ(last().title, "Attach SQLite database");
  EXPECT_EQ(filter_names(last()), std::vector<std::string>{"SQLite database"});
  // Earlier tests in the same process may have left files in the recent list, so the expected
  // folder is worked out now instead of being fixed to Documents.
  EXPECT_EQ(last().folder, FilePicker::recent_or(G_USER_DIRECTORY_DOCUMENTS));
  answer(FilePicker::Outcome::DISMISSED, "");
  EXPECT_TRUE(boxes().empty());

  const std::string file = m_folder.file("sales.2024.db");
  attach->button_filename_clicked_handler();
  answer(FilePicker::Outcome::CHOSEN, file);
  EXPECT_TRUE(Gtk::RecentManager::get_default()->has_item(Gio::File::create_for_path(file)->get_uri()));
  attach->button_attach_clicked_handler();
  // The name ends at the first dot, so sales.2024.db gives sales and not sales.2024. The path
  // follows, and the closing comma leaves the third field empty.
  EXPECT_EQ(updated, "sales," + file + ",");
  // TearDown knows only m_dialog, so this dialog has to be deleted here.
  delete attach;
}

TEST_F(ConnectionPickers, ScreenshotOfThePickerButtons) {
  gtk_editable_set_text(GTK_EDITABLE(m_dialog->get_template_child("entry_ssl_ca_file")), "/etc/ssl/ca.pem");
  // Expansion is enabled before the row is expanded, because libadwaita keeps a row closed while
  // its expansion is disabled.
  adw_expander_row_set_enable_expansion(ADW_EXPANDER_ROW(m_dialog->get_template_child("expander_ssl")), TRUE);
  adw_expander_row_set_expanded(ADW_EXPANDER_ROW(m_dialog->get_template_child("expander_ssl")), TRUE);
  auto* book = GTK_NOTEBOOK(m_dialog->get_template_child("book"));
  // Looks the page up by its widget, so the picture does not depend on the order of the pages. For
  // a widget that is no page the lookup gives -1, which GTK takes as the last page.
  gtk_notebook_set_current_page(book, gtk_notebook_page_num(book, m_dialog->get_template_child("area_ssl")));
  ASSERT_TRUE(orvandel::tests::laid_out(GTK_WIDGET(m_dialog->gobj())));
  // Without this wait the picture could show the row half open.
  ASSERT_TRUE(orvandel::tests::animations_ended(GTK_WIDGET(m_dialog->gobj())));
  EXPECT_FALSE(save_png(*m_dialog, "connection-dialog-ssl-pickers").empty());
  gtk_notebook_set_current_page(book, gtk_notebook_page_num(book, m_dialog->get_template_child("area_tunnel")));
  adw_expander_row_set_enable_expansion(ADW_EXPANDER_ROW(m_dialog->get_template_child("expander_ssh")), TRUE);
  adw_expander_row_set_expanded(ADW_EXPANDER_ROW(m_dialog->get_template_child("expander_ssh")), TRUE);
  ASSERT_TRUE(orvandel::tests::animations_ended(GTK_WIDGET(m_dialog->gobj())));
  EXPECT_FALSE(save_png(*m_dialog, "connection-dialog-ssh-pickers").empty());

  // The file row is filled through a dialog for a SQLite server, as the fixture's dialog is set up
  // for MySQL. The test closes it itself at the end.
  auto* local = new ConnectionDialog();
  local->initialize(Server::create_with_provider("SQLite"), true, ServerSetting::create());
  gtk_editable_set_text(GTK_EDITABLE(local->get_template_child("entry_local_filename")), "/srv/data/shop.sqlite");
  local->present();
  ASSERT_TRUE(orvandel::tests::laid_out(GTK_WIDGET(local->gobj())));
  ASSERT_TRUE(orvandel::tests::animations_ended(GTK_WIDGET(local->gobj())));
  EXPECT_FALSE(save_png(*local, "connection-dialog-local-pickers").empty());
  local->close();
}

}  // namespace
}  // namespace connection_pickers_gui_test
