#include <adwaita.h>
#include <giomm/simpleactiongroup.h>
#include <gtest/gtest.h>
#include <gtkmm/application.h>

#include "interface/setting/data_grid_setting.hpp"
#include "interface/setting/editor_setting.hpp"
#include "interface/setting/logging_setting.hpp"
#include "interface/setting/preferences_dialog.hpp"
#include "interface/setting/user_setting.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/vossa/log/log_test_support.hpp"

namespace {

using orvandel::interface::setting::PreferencesDialog;
using orvandel::interface::setting::UserSetting;
using orvandel::tests::iterate_until;
using orvandel::tests::ScratchFolder;

class PreferencesDialogGui : public orvandel::tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (HasFatalFailure()) return;
    m_folder.write("orvandel.json", "{}");
    m_settings = UserSetting::create();
    m_settings->load(m_folder.file("orvandel.json"));
  }
  ScratchFolder m_folder;
  std::shared_ptr<UserSetting> m_settings;
};

TEST_F(PreferencesDialogGui, ClosingUnchangedWritesNothingAndAChangeIsStored) {
  int changed = 0;
  m_settings->signal_changed().connect([&] { ++changed; });
  {
    auto* dialog = new PreferencesDialog(m_settings);
    dialog->present();
    iterate_until([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(dialog->get_change_state(), 1);
    dialog->window_close_request_handler();
    delete dialog;
  }
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(m_folder.read("orvandel.json"), "{}");

  auto* dialog = new PreferencesDialog(m_settings);
  dialog->present();
  int editor_changed = 0;
  m_settings->get_editor()->signal_changed().connect([&] { ++editor_changed; });
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(dialog->get_row("spin_page_limit")), 10);
  adw_combo_row_set_selected(ADW_COMBO_ROW(dialog->get_row("combo_logging_filesize")), 3);
  gtk_switch_set_active(GTK_SWITCH(dialog->get_row("switch_editor_overview_map")), TRUE);
  EXPECT_EQ(editor_changed, 1);
  EXPECT_FALSE(dialog->get_restart_notice_shown());
  adw_combo_row_set_selected(ADW_COMBO_ROW(dialog->get_row("combo_snippet_mode")), 2);
  EXPECT_TRUE(dialog->get_restart_notice_shown());
  EXPECT_EQ(dialog->get_change_state(), 2);
  for (const char* page : {"general", "datagrid", "network"}) {
    adw_preferences_window_set_visible_page_name(dialog->adw_gobj(), page);
    iterate_until([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(save_png(*dialog, std::string("preferences-") + page).empty());
  }
  dialog->close();
  iterate_until([] { return false; }, std::chrono::milliseconds(100));
  delete dialog;
  EXPECT_EQ(changed, 1);
  auto stored = UserSetting::create();
  stored->load(m_folder.file("orvandel.json"));
  EXPECT_EQ(stored->get_datagrid()->get_records_limit(), 10);
  EXPECT_EQ(stored->get_logging()->get_file_size_max(), 10u);
  EXPECT_NE(m_folder.read("orvandel.json").find("\"records-limit\" : 10"), std::string::npos);
}

TEST_F(PreferencesDialogGui, ShortcutPageAssignsAndClearsAccelerators) {
  auto app = Gtk::Application::create("org.orvandel.test.shortcuts", Gio::Application::Flags::NON_UNIQUE);
  ASSERT_TRUE(app->register_application());
  auto query = Gio::SimpleActionGroup::create();
  query->add_action("execute");
  query->add_action("stop");
  auto grid = Gio::SimpleActionGroup::create();
  grid->add_action("copy_as_table");
  app->set_accels_for_action("query.execute", {"F5", "<Control>Return"});
  app->set_accels_for_action("datagrid.copy_as_table", {"<Shift><Control>t"});

  auto* dialog = new PreferencesDialog(m_settings);
  dialog->set_action_groups(app, {{"query", "Query", "Query actions", query}, {"datagrid", "Grid", "Grid actions", grid}});
  dialog->present();
  adw_preferences_window_set_visible_page_name(dialog->adw_gobj(), "shortcut");
  iterate_until([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(save_png(*dialog, "preferences-shortcut").empty());

  auto execute = dialog->get_shortcut_rows("query.execute");
  ASSERT_EQ(execute.size(), 2u);  // two accelerators: two rows in an expander
  auto stop = dialog->get_shortcut_rows("query.stop");
  ASSERT_EQ(stop.size(), 1u);
  // F7 on "stop" assigns it; a combination in use is refused; Shift with a letter is typing.
  EXPECT_TRUE(dialog->shortcut_key_press_handler(stop[0], GDK_KEY_F7, GdkModifierType(0)));
  EXPECT_EQ(app->get_accels_for_action("query.stop"), std::vector<Glib::ustring>{"F7"});
  EXPECT_TRUE(dialog->shortcut_key_press_handler(stop[0], GDK_KEY_F5, GdkModifierType(0)));
  EXPECT_EQ(app->get_accels_for_action("query.stop"), std::vector<Glib::ustring>{"F7"});
  EXPECT_FALSE(dialog->shortcut_key_press_handler(stop[0], GDK_KEY_A, GDK_SHIFT_MASK));
  EXPECT_FALSE(dialog->shortcut_key_press_handler(stop[0], GDK_KEY_Left, GDK_CONTROL_MASK));
  // Any row of an expander sets the action's one accelerator; Backspace clears them all.
  EXPECT_TRUE(dialog->shortcut_key_press_handler(execute[1], GDK_KEY_e, GDK_CONTROL_MASK));
  EXPECT_EQ(app->get_accels_for_action("query.execute"), std::vector<Glib::ustring>{"<Control>e"});
  EXPECT_TRUE(dialog->shortcut_key_press_handler(execute[0], GDK_KEY_BackSpace, GdkModifierType(0)));
  EXPECT_TRUE(app->get_accels_for_action("query.execute").empty());
  delete dialog;
}

}  // namespace
