/*
 * Drives the connection dialog and the attach dialog by setting the texts of their fields and
 * calling their button handlers, then checks the answer text, the profile object and the stored
 * servers.json. The fixture supplies a test server's account and a profile list kept in a scratch
 * folder. A dialog is first initialized with a profile and the list, then filled, then tested,
 * saved or cancelled. Test must leave both profile and file alone while Save changes both, so
 * several checks compare the file's text before and after a step.
 */
#include <csignal>

#include <adwaita.h>
#include <arpa/inet.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "interface/setting/attach_database_dialog.hpp"
#include "interface/setting/connection_dialog.hpp"
#include "interface/setting/server_setting.hpp"
#include "marnel/setting/server.hpp"
#include "tests/support/gui/animations.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/local_sshd.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/server_fixture.hpp"
#include "tests/vossa/log/log_test_support.hpp"
#include "vossa/helpers/password_helper.hpp"
#include "vossa/supports/database/tunnel_process.hpp"

namespace connection_dialog_gui_test {
namespace {

using orvandel::interface::setting::AttachDatabaseDialog;
using orvandel::interface::setting::ConnectionDialog;
using orvandel::interface::setting::ServerSetting;
using orvandel::model::setting::Server;
using orvandel::tests::iterate_until;
using orvandel::tests::ScratchFolder;

// The framework builds a new fixture for each test, so a profile saved in one test does not show
// up in another's list.
class ConnectionDialogGui : public orvandel::tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before going on.
    if (HasFatalFailure()) return;
    auto account = orvandel::tests::test_server_account();
    ASSERT_TRUE(account) << orvandel::tests::no_server_message;
    m_account = *account;
    m_servers = ServerSetting::create();
    // A load error is accepted, since the scratch folder may hold no file yet. The save that
    // follows writes the list out, which gives the tests a first text to compare with.
    try {
      m_servers->load(m_folder.file("servers.json"));
    } catch (const Glib::Error&) {
    }
    m_servers->save();
  }

  // Sets the whole text at once through the editable interface, replacing what was there. The id
  // must name a template child that is an editable, or the cast fails.
  static void type(ConnectionDialog& dialog, const char* id, const std::string& text) {
    gtk_editable_set_text(GTK_EDITABLE(dialog.get_template_child(id)), text.c_str());
  }

  // Runs Test and waits for its answer.
  static std::string test(ConnectionDialog& dialog) {
    const std::string before = dialog.get_last_response();
    dialog.button_test_clicked_handler();
    // The button's sensitivity serves as the sign that the run is over: it has to be insensitive
    // while an answer is pending, or this would return at once with the old response. After 30
    // seconds the wait ends anyway and the caller compares whatever response is there.
    iterate_until([&] { return gtk_widget_get_sensitive(dialog.get_template_child("button_test")); },
                  std::chrono::seconds(30));
    return dialog.get_last_response();
  }

  // Leaves the database, title and tunnel fields as they are, so a test can set those before or
  // after this call.
  void fill_server(ConnectionDialog& dialog) const {
    type(dialog, "entry_server_host", m_account.host);
    type(dialog, "entry_server_port", std::to_string(m_account.port));
    type(dialog, "entry_server_username", m_account.user);
    type(dialog, "entry_server_password", m_account.password);
  }

  orvandel::tests::ServerAccount m_account;
  ScratchFolder m_folder;
  std::shared_ptr<ServerSetting> m_servers;
};

// A toast shows the server's answer as it reads, markup characters and all.
TEST_F(ConnectionDialogGui, TestAnswersShowAsTheyRead) {
  auto* dialog = new ConnectionDialog();
  dialog->initialize(Server::create_with_provider("MySQL"), true, m_servers);
  dialog->present();
  fill_server(*dialog);
  // Replaces the valid user, so that the server refuses the login and names the user in its
  // message. Read as markup, the ampersand and the angle brackets would not come out as typed.
  type(*dialog, "entry_server_username", "R&D <admin>");
  EXPECT_NE(test(*dialog).find("R&D <admin>"), std::string::npos) << dialog->get_last_response();
  // The response text alone does not prove what is on screen, so the label inside the toast area
  // is looked for too, with time for it to appear.
  EXPECT_TRUE(iterate_until(
      [&] { return orvandel::tests::find_label(dialog->get_template_child("view_toast"), "R&D <admin>") != nullptr; }));
  delete dialog;
}

TEST_F(ConnectionDialogGui, CreatesAProfileOfTheTestServer) {
  auto* dialog = new ConnectionDialog();
  auto profile = Server::create_with_provider("MySQL");
  dialog->initialize(profile, true, m_servers);
  dialog->present();
  EXPECT_FALSE(gtk_widget_get_visible(dialog->get_template_child("combo_row_drivers")));
  // Position 2 is the initial SSL mode. Nothing below changes it, and the saved profile reads
  // verify_full at the end.
  EXPECT_EQ(adw_combo_row_get_selected(ADW_COMBO_ROW(dialog->get_template_child("combo_ssl_mode"))), 2u);
  fill_server(*dialog);
  const std::string saved_before = m_folder.read("servers.json");

  // A port that does not fit is refused, not cut.
  type(*dialog, "entry_server_port", "70000");
  // Cut to 16 bits, 70000 would become 4464, a valid port, and the profile would quietly point to
  // another place.
  dialog->button_save_clicked_handler();
  EXPECT_EQ(dialog->get_last_response(), "The port must be a number from 1 to 65535.");
  EXPECT_EQ(m_folder.read("servers.json"), saved_before);
  type(*dialog, "entry_server_port", std::to_string(m_account.port));

  EXPECT_EQ(test(*dialog), "Connection opened.");
  // Test changed neither the profile nor the file: Cancel now would leave everything as it was.
  EXPECT_TRUE(profile->get_title().empty());
  // The profile was created without a title or password, so empty values here mean that the typed
  // ones went only into the connection that was tried.
  EXPECT_TRUE(profile->get_password().empty());
  EXPECT_EQ(m_folder.read("servers.json"), saved_before);

  type(*dialog, "entry_server_password", "wrong password");
  // Only the start of the answer is fixed; the rest is the server's own text.
  EXPECT_EQ(test(*dialog).rfind("Open connection failed: ", 0), 0u) << dialog->get_last_response();
  type(*dialog, "entry_server_password", m_account.password);

  // The pictures below need a window that already has its size.
  ASSERT_TRUE(orvandel::tests::laid_out(GTK_WIDGET(dialog->gobj())));
  auto* book = GTK_NOTEBOOK(dialog->get_template_child("book"));
  const char* pages[] = {"connection-dialog-general", "connection-dialog-tunnel", "connection-dialog-ssl"};
  for (int page = 0; page < 3; ++page) {
    gtk_notebook_set_current_page(book, page);
    if (page == 1) {
      // An expander row does not open while its expansion is disabled, so enabling comes first.
      adw_expander_row_set_enable_expansion(ADW_EXPANDER_ROW(dialog->get_template_child("expander_ssh")), TRUE);
      adw_expander_row_set_expanded(ADW_EXPANDER_ROW(dialog->get_template_child("expander_ssh")), TRUE);
    }
    // Waits for the page and the row to come to rest, so the picture does not catch them halfway.
    ASSERT_TRUE(orvandel::tests::animations_ended(GTK_WIDGET(dialog->gobj())));
    EXPECT_FALSE(save_png(*dialog, pages[page]).empty());
  }
  // The tunnel was switched on only for the picture. Left on, it would be saved into the profile
  // as a tunnel without a host.
  adw_expander_row_set_enable_expansion(ADW_EXPANDER_ROW(dialog->get_template_child("expander_ssh")), FALSE);

  dialog->button_save_clicked_handler();
  EXPECT_EQ(dialog->get_last_response(), "Connection Saved!");
  // No name and no database were typed, so the title is made up: with port 3306 and host db1 it
  // would be Untitled@MySQL(3306@db1).
  const std::string expected_title = "Untitled@MySQL(" + std::to_string(m_account.port) + "@" + m_account.host + ")";
  EXPECT_EQ(profile->get_title(), expected_title);
  // Save puts the very object given to initialize into the list, not a copy, so the caller's
  // pointer stays valid for later edits.
  ASSERT_EQ(m_servers->find(profile->get_uuid()), profile);
  const std::string text = m_folder.read("servers.json");
  EXPECT_NE(text.find(expected_title), std::string::npos);
  EXPECT_EQ(text.find("\"password\" : \"" + m_account.password + "\""), std::string::npos);
  // Decryption works in place, so it runs on a clone and the listed profile keeps its encrypted
  // password.
  auto plain = profile->clone();
  orvandel::vossa::helpers::PasswordHelper::decrypt_password(*plain);
  EXPECT_EQ(plain->get_password(), m_account.password);
  EXPECT_EQ(plain->get_ssl_mode(), "verify_full");
  delete dialog;
}

TEST_F(ConnectionDialogGui, EditThenTestThenCancelLeavesTheFileByteForByte) {
  auto profile = Server::create_with_provider("MySQL");
  profile->set_title("kept");
  profile->set_host(m_account.host);
  profile->set_port(static_cast<std::uint16_t>(m_account.port));
  profile->set_username(m_account.user);
  profile->set_password(m_account.password);
  profile->set_ssh_process("PLINK");
  // The list holds passwords in encrypted form, so the profile is encrypted before it is appended,
  // as if it had been saved earlier.
  orvandel::vossa::helpers::PasswordHelper::encrypt_password(*profile);
  m_servers->append(profile, "", "");
  m_servers->save();
  const std::string before = m_folder.read("servers.json");

  auto* dialog = new ConnectionDialog();
  dialog->initialize(profile, false, m_servers);
  // PLINK is the second entry, position 1, which shows that the stored text was matched to a row
  // and not left at the first.
  EXPECT_EQ(adw_combo_row_get_selected(ADW_COMBO_ROW(dialog->get_template_child("combo_ssh_process"))), 1u);
  // The form shows the plain password although the profile holds the encrypted one.
  EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(dialog->get_template_child("entry_server_password"))),
               m_account.password.c_str());
  type(*dialog, "entry_row_name", "changed in the form");
  EXPECT_EQ(test(*dialog), "Connection opened.");
  dialog->button_cancel_clicked_handler();
  delete dialog;
  EXPECT_EQ(profile->get_title(), "kept");
  // Saving once more writes out what the list holds in memory. Without it, the comparison below
  // would miss a change that the dialog made to the profile but had not yet written.
  m_servers->save();
  EXPECT_EQ(m_folder.read("servers.json"), before);
}

TEST_F(ConnectionDialogGui, TitleRuleAndPortTexts) {
  auto* dialog = new ConnectionDialog();
  dialog->initialize(Server::create_with_provider("MySQL"), true, m_servers);
  type(*dialog, "entry_server_database", "sales");
  type(*dialog, "entry_server_host", "db1");
  type(*dialog, "entry_server_port", "3306");
  // The database name leads, followed by the provider and then port and host in brackets.
  EXPECT_EQ(dialog->make_title(), "sales@MySQL(3306@db1)");
  type(*dialog, "entry_server_database", "");
  type(*dialog, "entry_server_host", "");
  type(*dialog, "entry_server_port", "");
  // With host and port both empty the brackets go as well, and Untitled stands in for the
  // database.
  EXPECT_EQ(dialog->make_title(), "Untitled@MySQL");
  // The host is filled again so that the port's text is the only thing that differs between the
  // saves below.
  type(*dialog, "entry_server_host", "db1");
  // The prefix decides the base: 0x10 is read as hexadecimal 16 and 010 as octal 8. 65535 is the
  // highest port accepted.
  for (const auto& [text, port] :
       std::vector<std::pair<std::string, int>>{{"0x10", 16}, {"010", 8}, {"65535", 65535}}) {
    // A new server for each text, so that a port left by the round before cannot make the check
    // pass.
    auto server = Server::create();
    type(*dialog, "entry_server_port", text);
    EXPECT_EQ(dialog->save_setting_values(*server), "") << text;
    EXPECT_EQ(server->get_port(), port) << text;
  }
  // One text for each way to fail: above the range, not a number, zero, negative and empty. A
  // non-empty return value is the error message.
  for (const char* text : {"70000", "abc", "0", "-1", ""}) {
    auto server = Server::create();
    type(*dialog, "entry_server_port", text);
    EXPECT_NE(dialog->save_setting_values(*server), "") << text;
  }
  // A typed name that would leave its folder becomes one safe folder name.
  type(*dialog, "entry_server_port", "3306");
  type(*dialog, "entry_row_name", "../up/and away");
  auto server = Server::create();
  dialog->save_setting_values(*server);
  // The leading dots go and each slash becomes an underscore, so "../up/and away" turns into
  // "_up_and away"; the space stays.
  EXPECT_EQ(server->get_title(), "_up_and away");
  delete dialog;

  // A local profile: its file names it; attached databases come and go through the list.
  auto local = Server::create_with_provider("SQLite");
  // An entry is schema name, file and key with commas between them. The last comma stays when the
  // key is empty.
  local->set_databases({"aux,/tmp/aux.db,"});
  dialog = new ConnectionDialog();
  dialog->initialize(local, true, m_servers);
  EXPECT_FALSE(gtk_widget_get_visible(dialog->get_template_child("area_tunnel")));
  type(*dialog, "entry_local_filename", "/data/shop.db");
  // For a local profile the file's last path part takes the place of the database name, and there
  // is no port or host to put in brackets.
  EXPECT_EQ(dialog->make_title(), "shop.db@SQLite");
  dialog->append_database("sales,/tmp/sales.2024.db,key");
  // The entry added above reaches the profile here, after the one it already had.
  dialog->save_setting_values(*local);
  EXPECT_EQ(local->get_initial(), "shop.db@SQLite");
  EXPECT_EQ(local->get_databases(), (std::vector<std::string>{"aux,/tmp/aux.db,", "sales,/tmp/sales.2024.db,key"}));
  delete dialog;
}

TEST_F(ConnectionDialogGui, AttachDialogAppendsAnEntryAndQuotesItsStatement) {
  auto local = Server::create_with_provider("SQLite");
  local->set_databases({"aux,/tmp/aux.db,"});
  auto* attach = new AttachDatabaseDialog();
  attach->initialize(local);
  attach->set_file("/tmp/sales.2024.db");
  // The blanks around the name are dropped before the comparison, so " aux " clashes with the
  // attached aux. The error is there as soon as the texts are set, without a press on Attach.
  attach->set_texts("/tmp/archive", " aux ", "");
  EXPECT_EQ(attach->get_last_error(), "Schema aux exists in the database");
  std::string updated;
  attach->signal_updated().connect([&](const std::string& entry) { updated = entry; });
  // Each text holds the character that quotes it in the statement: an apostrophe in the file and
  // the key, a backtick in the schema name.
  attach->set_texts("/tmp/x'y.db", "a`b", "k'ey");
  attach->button_attach_clicked_handler();
  // The entry keeps the texts as typed. Quotes are doubled only when attach_statement builds the
  // SQL, so the stored form never needs to be unescaped.
  EXPECT_EQ(updated, "a`b,/tmp/x'y.db,k'ey");
  EXPECT_EQ(local->get_databases().back(), updated);
  EXPECT_EQ(AttachDatabaseDialog::attach_statement(updated), "ATTACH DATABASE '/tmp/x''y.db' AS `a``b` KEY 'k''ey'");
  // An empty key leaves out the KEY part altogether.
  EXPECT_EQ(AttachDatabaseDialog::attach_statement("aux,/tmp/aux.db,"), "ATTACH DATABASE '/tmp/aux.db' AS `aux`");
  delete attach;
}

// The dialog's Test through an SSH tunnel to an sshd of the test's own, with a generated key.
TEST_F(ConnectionDialogGui, TestsAProfileThroughAnSshTunnel) {
  using orvandel::vossa::supports::database::TunnelProcess;
  orvandel::tests::LocalSshd sshd;
  // The tunnel listens on the server's port plus 10000, so 3306 gives 13306. If something already
  // answered there, the Test could succeed without the tunnel and the last check could not tell
  // that it had closed.
  ASSERT_FALSE(TunnelProcess::accepts(m_account.port + 10000)) << "the tunnel's local port is taken";
  std::string error;
  ASSERT_TRUE(sshd.start(m_folder, error)) << error;
  const unsigned ssh_port = sshd.port();

  auto* dialog = new ConnectionDialog();
  auto profile = Server::create_with_provider("MySQL");
  dialog->initialize(profile, true, m_servers);
  fill_server(*dialog);
  adw_expander_row_set_enable_expansion(ADW_EXPANDER_ROW(dialog->get_template_child("expander_ssh")), TRUE);
  type(*dialog, "entry_ssh_host", "127.0.0.1");
  type(*dialog, "entry_ssh_port", std::to_string(ssh_port));
  type(*dialog, "entry_ssh_username", g_get_user_name());
  // Position 1 is the key file method, saved below as key_file. It has to be chosen for the key
  // file typed next to be used.
  adw_combo_row_set_selected(ADW_COMBO_ROW(dialog->get_template_child("combo_ssh_auth")), 1);
  type(*dialog, "entry_ssh_key_file", m_folder.file("client_key"));
  EXPECT_EQ(test(*dialog), "Connection opened.");
  dialog->button_save_clicked_handler();
  EXPECT_TRUE(profile->get_ssh_using());
  EXPECT_EQ(profile->get_ssh_auth_type(), "key_file");
  EXPECT_EQ(profile->get_ssh_port(), ssh_port);
  delete dialog;
  // The test's tunnel went with its connection.
  EXPECT_TRUE(iterate_until([&] { return !TunnelProcess::accepts(m_account.port + 10000); }));
}

}  // namespace
}  // namespace connection_dialog_gui_test
