/*
 * Drives the preferences dialog against settings loaded from a scratch file and checks that an
 * edit travels from a row to the setting, its signals and, after closing, the file. The base
 * fixture supplies the settings; a second fixture adds an open dialog and a stub that answers its
 * file and folder pickers. In these tests the dialog reports change state 1 while nothing was
 * edited and 2 after an edit. Registered page types and the recently used list are shared by the
 * process, so the tests clear the former and work out expectations from the latter.
 */
#include <cmath>
#include <functional>

#include <adwaita.h>
#include <giomm/simpleactiongroup.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <gtkmm/application.h>
#include <gtkmm/recentmanager.h>
#include <gtkmm/window.h>
#include <gtksourceview/gtksource.h>

#include "interface/helpers/file_picker.hpp"
#include "interface/setting/data_grid_setting.hpp"
#include "interface/setting/data_tool_setting.hpp"
#include "interface/setting/editor_setting.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/logging_setting.hpp"
#include "interface/setting/preferences_dialog.hpp"
#include "interface/setting/storage_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "marnel/setting/network_setting.hpp"
#include "tests/support/gui/animations.hpp"
#include "tests/support/gui/file_picker_stub.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/log/log_test_support.hpp"

namespace preferences_dialog_gui_test {
namespace {

using orvandel::interface::helpers::FilePicker;
using orvandel::interface::setting::PreferencesDialog;
using orvandel::interface::setting::UserSetting;
using orvandel::tests::iterate_until;
using orvandel::tests::ScratchFolder;

// The settings are declared after the folder, so the fixture lets go of them before the folder
// they were loaded from is destroyed.
class PreferencesDialogGui : public orvandel::tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure()) return;
    // An empty object is enough for a successful load, which ties the settings to this path. Its
    // two characters also serve as a marker: as long as the file reads {}, nothing has been
    // written.
    m_folder.write("orvandel.json", "{}");
    m_settings = UserSetting::create();
    m_settings->load(m_folder.file("orvandel.json"));
  }
  ScratchFolder m_folder;
  std::shared_ptr<UserSetting> m_settings;
};

// Opens two dialogs on the same settings, one after the other. The first is closed untouched, the
// second after four edits.
TEST_F(PreferencesDialogGui, ClosingUnchangedWritesNothingAndAChangeIsStored) {
  int changed = 0;
  m_settings->signal_changed().connect([&] { ++changed; });
  {
    auto* dialog = new PreferencesDialog(m_settings);
    dialog->present();
    ASSERT_TRUE(orvandel::tests::laid_out(GTK_WIDGET(dialog->gobj())));
    orvandel::tests::settle();
    // Time for a change that showing the rows made, which none must.
    orvandel::tests::iterate_for(std::chrono::milliseconds(200));
    EXPECT_EQ(dialog->get_change_state(), 1);
    // Calls the close handler directly, as the window would on a close request, since that is
    // where a needless write would happen.
    dialog->window_close_request_handler();
    delete dialog;
  }
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(m_folder.read("orvandel.json"), "{}");

  auto* dialog = new PreferencesDialog(m_settings);
  dialog->present();
  int editor_changed = 0;
  // Connected once the dialog is on screen, so signals from filling the rows are not counted and
  // the one switch below accounts for the single change.
  m_settings->get_editor()->signal_changed().connect([&] { ++editor_changed; });
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog->get_row("spin_page_limit")), 10);
  // The combo row takes a position, not a value: the entry at index 3 stands for the maximum file
  // size of 10 that is read back at the end.
  adw_combo_row_set_selected(ADW_COMBO_ROW(dialog->get_row("combo_logging_filesize")), 3);
  gtk_switch_set_active(GTK_SWITCH(dialog->get_row("switch_editor_overview_map")), TRUE);
  EXPECT_EQ(editor_changed, 1);
  // The three edits so far take effect without a restart. The snippet mode that follows is the one
  // that must bring up the notice.
  EXPECT_FALSE(dialog->get_restart_notice_shown());
  adw_combo_row_set_selected(ADW_COMBO_ROW(dialog->get_row("combo_snippet_mode")), 2);
  EXPECT_TRUE(dialog->get_restart_notice_shown());
  EXPECT_EQ(dialog->get_change_state(), 2);
  for (const char* page : {"general", "datagrid", "network"}) {
    adw_preferences_window_set_visible_page_name(dialog->adw_gobj(), page);
    // Switching pages is animated, and a picture taken too early would show two pages mixed.
    ASSERT_TRUE(orvandel::tests::animations_ended(GTK_WIDGET(dialog->gobj())));
    EXPECT_FALSE(save_png(*dialog, std::string("preferences-") + page).empty());
  }
  // Closes the window the regular way this time and lets the main loop work that off before the
  // dialog is deleted.
  dialog->close();
  orvandel::tests::settle();
  delete dialog;
  // Four rows were edited, yet the settings as a whole signal once.
  EXPECT_EQ(changed, 1);
  // Read into a fresh object, so the values come from the file and not from the memory of the
  // settings that were edited.
  auto stored = UserSetting::create();
  stored->load(m_folder.file("orvandel.json"));
  EXPECT_EQ(stored->get_datagrid()->get_records_limit(), 10);
  EXPECT_EQ(stored->get_logging()->get_file_size_max(), 10u);
  // The raw text is checked as well, as the loaded value alone would not show a change in how the
  // key is spelled on disk.
  EXPECT_NE(m_folder.read("orvandel.json").find("\"records-limit\" : 10"), std::string::npos);
}

TEST_F(PreferencesDialogGui, ShortcutPageAssignsAndClearsAccelerators) {
  // A non-unique application does not look for a running instance under the same id, so test runs
  // side by side do not get in each other's way.
  auto app = Gtk::Application::create("org.orvandel.test.shortcuts", Gio::Application::Flags::NON_UNIQUE);
  ASSERT_TRUE(app->register_application());
  // The actions do nothing when activated; the page needs their names. Group prefix and action
  // name together form the key used below, so query and execute become query.execute.
  auto query = Gio::SimpleActionGroup::create();
  query->add_action("execute");
  query->add_action("stop");
  auto grid = Gio::SimpleActionGroup::create();
  grid->add_action("copy_as_table");
  app->set_accels_for_action("query.execute", {"F5", "<Control>Return"});
  app->set_accels_for_action("datagrid.copy_as_table", {"<Shift><Control>t"});

  auto* dialog = new PreferencesDialog(m_settings);
  // The groups are handed over before the dialog is shown. The first string of each is the prefix
  // used for lookup, which can differ from the title, as datagrid does from Grid.
  dialog->set_action_groups(app,
                            {{"query", "Query", "Query actions", query}, {"datagrid", "Grid", "Grid actions", grid}});
  dialog->present();
  ASSERT_TRUE(orvandel::tests::laid_out(GTK_WIDGET(dialog->gobj())));
  adw_preferences_window_set_visible_page_name(dialog->adw_gobj(), "shortcut");
  ASSERT_TRUE(orvandel::tests::animations_ended(GTK_WIDGET(dialog->gobj())));
  EXPECT_FALSE(save_png(*dialog, "preferences-shortcut").empty());

  auto execute = dialog->get_shortcut_rows("query.execute");
  ASSERT_EQ(execute.size(), 2u);  // two accelerators: two rows in an expander
  auto stop = dialog->get_shortcut_rows("query.stop");
  // An action without an accelerator still gets one row, or there would be nowhere to assign its
  // first.
  ASSERT_EQ(stop.size(), 1u);
  // F7 on "stop" assigns it; a combination in use is refused; Shift with a letter is typing.
  EXPECT_TRUE(dialog->shortcut_key_press_handler(stop[0], GDK_KEY_F7, GdkModifierType(0)));
  EXPECT_EQ(app->get_accels_for_action("query.stop"), std::vector<Glib::ustring>{"F7"});
  // The handler returns true although it refuses: the key is used up, but F5 belongs to
  // query.execute, so query.stop must keep F7.
  EXPECT_TRUE(dialog->shortcut_key_press_handler(stop[0], GDK_KEY_F5, GdkModifierType(0)));
  EXPECT_EQ(app->get_accels_for_action("query.stop"), std::vector<Glib::ustring>{"F7"});
  // False means the key was not taken and can go on to the usual handling; neither of these two
  // combinations may become an accelerator.
  EXPECT_FALSE(dialog->shortcut_key_press_handler(stop[0], GDK_KEY_A, GDK_SHIFT_MASK));
  EXPECT_FALSE(dialog->shortcut_key_press_handler(stop[0], GDK_KEY_Left, GDK_CONTROL_MASK));
  // Any row of an expander sets the action's one accelerator; Backspace clears them all.
  EXPECT_TRUE(dialog->shortcut_key_press_handler(execute[1], GDK_KEY_e, GDK_CONTROL_MASK));
  // The key was pressed on the second row, yet both earlier accelerators, F5 and Control with
  // Return, are gone and the new one stands alone.
  EXPECT_EQ(app->get_accels_for_action("query.execute"), std::vector<Glib::ustring>{"<Control>e"});
  EXPECT_TRUE(dialog->shortcut_key_press_handler(execute[0], GDK_KEY_BackSpace, GdkModifierType(0)));
  EXPECT_TRUE(app->get_accels_for_action("query.execute").empty());
  delete dialog;
}

// A page a feature adds: here the logging page's file again, its level row bound to the level.
class FeatureSection : public orvandel::interface::setting::PreferencesSection {
public:
  // Loads the same resource as the logging page, so both pages hold rows with the same ids. The
  // test uses this to see which of them get_row returns.
  FeatureSection() : PreferencesSection("/app/gtk/Dialogs/Preferences/logging.ui") {}

protected:
  void bind(UserSetting& settings) override {
    // The resource brings the name of the logging page along; a name of its own tells the two
    // apart in the window's stack.
    adw_preferences_page_set_name(get_page(), "feature");
    bind_combo("combo_logging_loglevel", *settings.get_logging(), "logger-level");
  }
};

TEST_F(PreferencesDialogGui, APageAFeatureAddsComesAfterTheShortcutsAndItsRowsCount) {
  using orvandel::interface::setting::PreferencesSection;
  // Registration is static and is read when a dialog is built, so it has to come before the
  // constructor. It is cleared right after, or dialogs of later tests would get the page too; the
  // one already built keeps its section.
  PreferencesSection::add_type([] { return std::make_unique<FeatureSection>(); });
  auto* dialog = new PreferencesDialog(m_settings);
  PreferencesSection::clear_types();
  // The window's pages, in order, as its stack lists them.
  std::function<GtkWidget*(GtkWidget*)> stack_in = [&](GtkWidget* widget) -> GtkWidget* {
    // Searches depth first and returns the first stack found, or null when the branch holds none.
    // The function is a named std::function because it has to call itself for each child.
    if (ADW_IS_VIEW_STACK(widget)) return widget;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      if (GtkWidget* found = stack_in(child)) return found;
    return nullptr;
  };
  GtkWidget* stack = stack_in(GTK_WIDGET(dialog->gobj()));
  ASSERT_NE(stack, nullptr);
  std::vector<std::string> pages;
  // The call hands over a reference to the list, which is released after the loop.
  auto* listed = G_LIST_MODEL(adw_view_stack_get_pages(ADW_VIEW_STACK(stack)));
  for (guint i = 0; i < g_list_model_get_n_items(listed); ++i) {
    // Each item comes with a reference of its own as well, hence the release at the end of the
    // round. A page may have no name; it is then listed as an empty string, so its place still
    // counts.
    auto* page = ADW_VIEW_STACK_PAGE(g_list_model_get_item(listed, i));
    pages.emplace_back(adw_view_stack_page_get_name(page) ? adw_view_stack_page_get_name(page) : "");
    g_object_unref(page);
  }
  g_object_unref(listed);
  EXPECT_EQ(pages, (std::vector<std::string>{"general", "datagrid", "editor", "network", "logging", "storage", "tools",
                                             "shortcut", "feature"}));
  // The extra page fills its row from the settings while the dialog is built, and that must not
  // count as an edit.
  EXPECT_EQ(dialog->get_change_state(), 1);
  // The first section of that id answers get_row: the logging page's own row; the feature's
  // row writes the same option.
  adw_combo_row_set_selected(ADW_COMBO_ROW(dialog->get_row("combo_logging_loglevel")), 2);
  // Two rows are bound to this option, and the index chosen in one of them must arrive unchanged.
  EXPECT_EQ(m_settings->get_logging()->get_logger_level(), 2);
  EXPECT_EQ(dialog->get_change_state(), 2);
  delete dialog;
}

// The dialog's file and folder buttons, answered through a stand-in for the native picker.
class PreferencesPickers : public PreferencesDialogGui {
protected:
  void SetUp() override {
    PreferencesDialogGui::SetUp();
    if (HasFatalFailure()) return;
    // Searching backwards from position 0 can match at the very start alone, so a result of 0
    // means the data folder lies below the temporary folder.
    ASSERT_EQ(Glib::get_user_data_dir().rfind(g_get_tmp_dir(), 0), 0u) << "the recent files must be the test's own";
    m_dialog = new PreferencesDialog(m_settings);
    m_dialog->present();
    // A message box over the dialog takes its size from it.
    ASSERT_TRUE(orvandel::tests::laid_out(GTK_WIDGET(m_dialog->gobj())));
  }
  // Windows opened over the dialog are destroyed before it. A test may have deleted the dialog
  // already and set the pointer to null; the loop then passes over each window and the delete does
  // nothing.
  void TearDown() override {
    for (auto* window : Gtk::Window::list_toplevels())
      if (m_dialog && window->get_transient_for() == m_dialog) gtk_window_destroy(GTK_WINDOW(window->gobj()));
    delete m_dialog;
    PreferencesDialogGui::TearDown();
  }
  void answer(FilePicker::Outcome outcome, const std::string& path, const std::string& message = {}) {
    m_picker.answer(outcome, path, message);
  }
  FilePicker::Request last() const { return m_picker.last(); }
  std::string text(const char* id) const { return gtk_editable_get_text(GTK_EDITABLE(m_dialog->get_row(id))); }
  // Gives the first visible message box of the process, or null. The tests use the null to show
  // that a dismissed picker stays silent.
  Gtk::Window* message_box() const {
    for (auto* window : Gtk::Window::list_toplevels())
      if (ADW_IS_MESSAGE_DIALOG(window->gobj()) && window->get_visible()) return window;
    return nullptr;
  }

  orvandel::tests::FilePickerStub m_picker;
  PreferencesDialog* m_dialog = nullptr;
};

// Follows a background from a chosen image or colour to its CSS text, the setting and the signal
// that restyles the view. The CSS helper is static and is checked first, without the dialog.
TEST_F(PreferencesPickers, BackgroundButtonsWriteTheirCssAndRestyleAtOnce) {
  EXPECT_EQ(PreferencesDialog::background_image_css("C:\\Users\\me\\sky.png"),
            "background: no-repeat center/cover url('file:///C:/Users/me/sky.png');");
  EXPECT_EQ(PreferencesDialog::background_image_css("/srv/img/sky.png"),
            "background: no-repeat center/cover url('file:///srv/img/sky.png');");
  // A quote or a blank in the name cannot end the CSS string.
  EXPECT_EQ(PreferencesDialog::background_image_css("/srv/it's sky.png"),
            "background: no-repeat center/cover url('file:///srv/it%27s%20sky.png');");

  std::vector<std::pair<std::string, std::string>> restyled;
  m_dialog->signal_background_changed().connect(
      [&](const std::string& view, const std::string& style) { restyled.emplace_back(view, style); });
  GtkWidget* titlebar = m_dialog->get_row("entry_background_titlebar");
  m_dialog->button_background_image_handler(titlebar);
  // Fatal, because the lines below index the first request.
  ASSERT_EQ(m_picker.requests().size(), 1u);
  EXPECT_EQ(m_picker.requests()[0].title, "Open file");
  EXPECT_EQ(m_picker.requests()[0].folder, FilePicker::special_dir(G_USER_DIRECTORY_PICTURES));
  ASSERT_EQ(m_picker.requests()[0].filters.size(), 6u);
  EXPECT_EQ(m_picker.requests()[0].filters[0].name, "All images files");
  EXPECT_EQ(m_picker.requests()[0].filters[0].patterns.size(), 6u);
  answer(FilePicker::Outcome::DISMISSED, "", "Dismissed by user");
  EXPECT_EQ(text("entry_background_titlebar"), "");
  // Opening and dismissing a picker is no edit, so the state must still be 1.
  EXPECT_EQ(m_dialog->get_change_state(), 1);
  EXPECT_EQ(message_box(), nullptr);

  m_dialog->button_background_image_handler(titlebar);
  // The image does not exist; the path is merely turned into a URI, so no file is needed.
  answer(FilePicker::Outcome::CHOSEN, "/srv/img/sky.png");
  const std::string css = "background: no-repeat center/cover url('file:///srv/img/sky.png');";
  EXPECT_EQ(text("entry_background_titlebar"), css);
  EXPECT_EQ(m_settings->get_general()->get_background_titlebar(), css);
  ASSERT_FALSE(restyled.empty());
  // The view's name matches the end of the row's id: entry_background_titlebar is reported as
  // titlebar. The last signal is compared, not their number.
  EXPECT_EQ(restyled.back(), (std::pair<std::string, std::string>{"titlebar", css}));
  EXPECT_EQ(m_dialog->get_change_state(), 2);

  // Pure red from the colour chooser, upper case and without alpha; Cancel keeps the row.
  GtkWidget* welcome = m_dialog->get_row("entry_background_welcome");
  // Colours do not go through the picker stub. The handler returns the chooser it opened, so the
  // test can set a colour and send the response itself.
  GtkWidget* chooser = m_dialog->button_background_color_handler(welcome);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Choose color");
  // GTK marks this chooser and its dialog as deprecated; the pair of macros keeps the warnings out
  // of the build.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  EXPECT_FALSE(gtk_color_chooser_get_use_alpha(GTK_COLOR_CHOOSER(chooser)));
  // Channels run from 0 to 1, so 1, 0, 0 is written as FF, 00, 00. The fourth value is the alpha,
  // which must not appear in the text.
  const GdkRGBA red{1, 0, 0, 1};
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(chooser), &red);
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_OK);
  EXPECT_EQ(text("entry_background_welcome"), "background: #FF0000;");
  EXPECT_EQ(restyled.back(), (std::pair<std::string, std::string>{"welcome", "background: #FF0000;"}));
  chooser = m_dialog->button_background_color_handler(welcome);
  // A different colour is set before cancelling; with red again, a Cancel that wrote to the row
  // would go unnoticed.
  const GdkRGBA blue{0, 0, 1, 1};
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(chooser), &blue);
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  G_GNUC_END_IGNORE_DEPRECATIONS
  EXPECT_EQ(text("entry_background_welcome"), "background: #FF0000;");

  adw_preferences_window_set_visible_page_name(m_dialog->adw_gobj(), "general");
  // A busy machine may take a while to draw the page.
  EXPECT_TRUE(iterate_until([&] { return !save_png(*m_dialog, "preferences-general-backgrounds").empty(); },
                            std::chrono::seconds(5)));
}

// Covers the folder pickers of the storage page and the program picker for the external editor,
// and ends with an answer that arrives too late.
TEST_F(PreferencesPickers, StorageAndEditorButtonsPickIntoTheirRows) {
  const std::string documents = FilePicker::special_dir(G_USER_DIRECTORY_DOCUMENTS);
  GtkWidget* data = m_dialog->get_row("entry_storage_user_data");
  GtkWidget* logs = m_dialog->get_row("entry_storage_user_logs");
  // Both rows are emptied because the starting folder depends on them: an empty row starts in a
  // default folder under Documents, a filled one in the folder it names.
  gtk_editable_set_text(GTK_EDITABLE(data), "");
  gtk_editable_set_text(GTK_EDITABLE(logs), "");
  m_dialog->storage_path_clicked_handler(data);
  ASSERT_EQ(m_picker.requests().size(), 1u);
  EXPECT_EQ(m_picker.requests()[0].mode, FilePicker::Mode::SELECT_FOLDER);
  EXPECT_EQ(m_picker.requests()[0].title, "Select folder");
  EXPECT_EQ(m_picker.requests()[0].accept_label, "Select");
  EXPECT_EQ(m_picker.requests()[0].folder, Glib::build_filename(documents, "Orvandel"));
  answer(FilePicker::Outcome::CHOSEN, m_folder.path());
  EXPECT_EQ(text("entry_storage_user_data"), m_folder.path());
  EXPECT_EQ(m_settings->get_storage()->get_user_data(), m_folder.path());
  EXPECT_TRUE(m_dialog->get_restart_notice_shown());

  m_dialog->storage_path_clicked_handler(logs);
  // The data row was filled just above, but the logs row is still empty and so starts in its own
  // default, one level below that of the data.
  EXPECT_EQ(last().folder, Glib::build_filename(documents, "Orvandel", "Logs"));
  answer(FilePicker::Outcome::DISMISSED, "");
  m_dialog->storage_path_clicked_handler(data);  // a filled row starts where it points
  EXPECT_EQ(last().folder, m_folder.path());
  answer(FilePicker::Outcome::FAILED, "", "no portal");
  Gtk::Window* box = message_box();
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(adw_message_dialog_get_heading(ADW_MESSAGE_DIALOG(box->gobj())), "Failed to open the file");
  EXPECT_STREQ(adw_message_dialog_get_body(ADW_MESSAGE_DIALOG(box->gobj())), "no portal");
  adw_message_dialog_response(ADW_MESSAGE_DIALOG(box->gobj()), "close");
  // A failed picker must leave the earlier choice standing, in contrast to a chosen folder, which
  // replaces it.
  EXPECT_EQ(text("entry_storage_user_data"), m_folder.path());

  m_dialog->external_editor_clicked_handler();
  EXPECT_EQ(last().title, "Open");
  ASSERT_EQ(last().filters.size(), 2u);
  EXPECT_EQ(last().filters[0].name, "Executable");
  EXPECT_EQ(last().filters[1].name, "All files");
  // Worked out at this moment, since files remembered by earlier tests can move the starting
  // folder away from Documents.
  EXPECT_EQ(last().folder, FilePicker::recent_or(G_USER_DIRECTORY_DOCUMENTS));
  const std::string editor = m_folder.file("my-editor");
  answer(FilePicker::Outcome::CHOSEN, editor);
  EXPECT_EQ(text("entry_external_editor"), editor);
  EXPECT_EQ(m_settings->get_datatool()->get_external_editor(), editor);
  // The editor is remembered among the recent files although no such file was created, as the list
  // stores its URI.
  EXPECT_TRUE(Gtk::RecentManager::get_default()->has_item(Gio::File::create_for_path(editor)->get_uri()));

  adw_preferences_window_set_visible_page_name(m_dialog->adw_gobj(), "storage");
  ASSERT_TRUE(orvandel::tests::animations_ended(GTK_WIDGET(m_dialog->gobj())));
  EXPECT_FALSE(save_png(*m_dialog, "preferences-storage").empty());

  // A picker that answers after the dialog has gone changes nothing and does not fail.
  m_dialog->storage_path_clicked_handler(logs);
  delete m_dialog;
  // The pointer must be null from here on, or TearDown would delete the dialog a second time.
  m_dialog = nullptr;
  answer(FilePicker::Outcome::CHOSEN, m_folder.path());
  // The row was emptied at the start and its one earlier picker dismissed, so any text here could
  // come only from the late answer.
  EXPECT_EQ(m_settings->get_storage()->get_user_logs(), "");
}

// Checks rows whose effect reaches beyond their own value: the scale also resizes a sample image,
// and the switch makes other rows editable.
TEST_F(PreferencesDialogGui, IconSizeScaleAndProxyRowsFollowTheirControls) {
  auto* dialog = new PreferencesDialog(m_settings);
  dialog->present();
  // The icon size is read at the next start: a change gives the restart notice and resizes the sample.
  auto* scale = GTK_RANGE(dialog->get_row("scale_icon_size"));
  // The control must show the stored size before anything is moved, otherwise the change below
  // would start from a wrong value.
  EXPECT_EQ(gtk_range_get_value(scale), m_settings->get_general()->get_connecton_icon_size());
  gtk_range_set_value(scale, 192);
  EXPECT_EQ(m_settings->get_general()->get_connecton_icon_size(), 192.0);
  EXPECT_EQ(gtk_image_get_pixel_size(GTK_IMAGE(dialog->get_row("image_sample"))), 192);
  EXPECT_TRUE(dialog->get_restart_notice_shown());
  EXPECT_EQ(dialog->get_change_state(), 2);

  // The proxy rows can be edited only while the proxy is on; switching gives no notice.
  GtkWidget* host = dialog->get_row("entry_network_proxy_host");
  auto* proxy = GTK_SWITCH(dialog->get_row("switch_network_proxy"));
  // Switched off first, so the test does not depend on the stored default, and then on, so both
  // directions are seen.
  gtk_switch_set_active(proxy, FALSE);
  EXPECT_FALSE(gtk_widget_get_sensitive(host));
  gtk_switch_set_active(proxy, TRUE);
  EXPECT_TRUE(gtk_widget_get_sensitive(host));
  EXPECT_TRUE(m_settings->get_network()->get_proxy_using());
  // The test never enters a host, and the row carries the warning style once the proxy is on.
  EXPECT_TRUE(gtk_widget_has_css_class(host, "warning"));
  ASSERT_TRUE(orvandel::tests::laid_out(GTK_WIDGET(dialog->gobj())));
  adw_preferences_window_set_visible_page_name(dialog->adw_gobj(), "general");
  ASSERT_TRUE(orvandel::tests::animations_ended(GTK_WIDGET(dialog->gobj())));
  // Climbs from the scale to the group around it, so the picture shows that group instead of the
  // whole window. The result is null when there is no such ancestor, hence the fatal check before
  // it is wrapped.
  GtkWidget* group = gtk_widget_get_ancestor(GTK_WIDGET(scale), ADW_TYPE_PREFERENCES_GROUP);
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(save_png(*Glib::wrap(group), "preferences-general-icon-size").empty());
  delete dialog;
}

// Starts from one stored scheme, activates another and checks that previews, setting and demo text
// follow together.
TEST_F(PreferencesDialogGui, StyleSchemeCarouselShowsEverySchemeAndChoosesOne) {
  // The blanks around the name are deliberate: the preview of classic must be found and selected
  // all the same.
  m_settings->get_editor()->set_style_scheme(" classic ");
  auto* dialog = new PreferencesDialog(m_settings);
  dialog->present();
  int editor_changed = 0;
  m_settings->get_editor()->signal_changed().connect([&] { ++editor_changed; });
  adw_preferences_window_set_visible_page_name(dialog->adw_gobj(), "editor");
  // The previews may appear some time after the page is shown, so the test waits for them instead
  // of reading them at once.
  ASSERT_TRUE(iterate_until([&] { return !dialog->get_scheme_previews().empty(); }, std::chrono::seconds(5)));
  auto* manager = gtk_source_style_scheme_manager_get_default();
  // The expected number is taken from the installed schemes, which differ between machines. The
  // cast is needed because g_strv_length takes a non-const array; it merely counts up to the
  // closing null.
  EXPECT_EQ(dialog->get_scheme_previews().size(),
            g_strv_length(const_cast<gchar**>(gtk_source_style_scheme_manager_get_scheme_ids(manager))));
  // Collects each selected preview instead of stopping at the first, so a comparison with a single
  // id also fails when two are selected.
  auto selected_ids = [&] {
    std::vector<std::string> ids;
    for (auto* preview : dialog->get_scheme_previews())
      if (gtk_source_style_scheme_preview_get_selected(preview))
        ids.emplace_back(gtk_source_style_scheme_get_id(gtk_source_style_scheme_preview_get_scheme(preview)));
    return ids;
  };
  EXPECT_EQ(selected_ids(), std::vector<std::string>{"classic"});
  EXPECT_EQ(adw_carousel_get_n_pages(ADW_CAROUSEL(dialog->get_style_carousel())), dialog->get_scheme_previews().size());
  EXPECT_EQ(dialog->get_change_state(), 1);

  // The loop does not stop at a match, so this ends as the last scheme that is not classic. It
  // stays null where classic is the only one installed, and the test then fails at the check
  // below.
  GtkSourceStyleSchemePreview* other = nullptr;
  for (auto* preview : dialog->get_scheme_previews())
    if (std::string(gtk_source_style_scheme_get_id(gtk_source_style_scheme_preview_get_scheme(preview))) != "classic")
      other = preview;
  ASSERT_NE(other, nullptr);
  const std::string other_id = gtk_source_style_scheme_get_id(gtk_source_style_scheme_preview_get_scheme(other));
  // Sends the signal a preview gives when the user activates it, so the dialog's own handler does
  // the rest.
  g_signal_emit_by_name(other, "activate");
  EXPECT_EQ(selected_ids(), std::vector<std::string>{other_id});
  EXPECT_EQ(std::string(m_settings->get_editor()->get_style_scheme()), other_id);
  EXPECT_EQ(gtk_source_style_scheme_get_id(gtk_source_buffer_get_style_scheme(dialog->get_demo_buffer())), other_id);
  // Connected before the previews were built, so neither building nor preselecting them may signal
  // a change; the activation alone accounts for the one.
  EXPECT_EQ(editor_changed, 1);
  EXPECT_EQ(dialog->get_change_state(), 2);
  // The picture shows the carousel come to rest on the scheme chosen at the start.
  std::size_t start = 0;
  // Finds the page number of classic: as the third preview it would give 2. Without a match the
  // count stops at the number of previews.
  while (start < dialog->get_scheme_previews().size() &&
         std::string(gtk_source_style_scheme_get_id(
             gtk_source_style_scheme_preview_get_scheme(dialog->get_scheme_previews()[start]))) != "classic")
    ++start;
  // The position is a fraction while the carousel scrolls, for instance 1.4 on the way to page 2,
  // so it counts as at rest within a thousandth of the page.
  ASSERT_TRUE(iterate_until(
      [&] { return std::abs(adw_carousel_get_position(ADW_CAROUSEL(dialog->get_style_carousel())) - start) < 1e-3; }));
  EXPECT_FALSE(save_png(*dialog, "preferences-editor").empty());
  delete dialog;
}

}  // namespace
}  // namespace preferences_dialog_gui_test
