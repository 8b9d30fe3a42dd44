#pragma once

#include <adwaita.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include "interface/app/o_application.hpp"
#include "interface/setting/server_setting.hpp"
#include "interface/workbench/workbench.hpp"
#include "marnel/setting/server.hpp"
#include "tests/interface/app/test_application.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/pointer.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"
#include "tests/support/server_fixture.hpp"
#include "tests/support/temp_folder.hpp"

// The application run whole in a test: its main window, its quit and its files.
namespace orvandel::interface::app {

using tests::saved_profile;
using tests::test_home;
using tests::TestApplication;

class Application : public tests::GuiTest {
protected:
  void SetUp() override {
    tests::GuiTest::SetUp();
    m_install = std::make_unique<tests::TempFolder>("orvandel-install");
    m_home = m_install->path();
  }

  int run(std::function<void(TestApplication&)> body) {
    auto application = TestApplication::create([body = std::move(body)](TestApplication& app) {
      // What a test shows over the main window (a message box) takes its size from it.
      if (auto* window = app.get_workbench(); window && window->get_visible()) {
        EXPECT_TRUE(tests::laid_out(GTK_WIDGET(window->gobj())));
      }
      body(app);
    });
    application->set_app_home(m_home);
    return application->run(0, nullptr);
  }

  // A file of the resource bundle, from the source tree.
  static std::string resource_text(const char* path) {
    return Glib::file_get_contents(std::string(ORVANDEL_SOURCE_DIR) + "/interface/resources" + (path + 4));
  }

  static Gtk::Window* question_over(Gtk::Window& parent) {
    for (auto* window : Gtk::Window::list_toplevels())
      if (window != &parent && window->get_visible() && window->get_transient_for() == &parent &&
          ADW_IS_MESSAGE_DIALOG(window->gobj()))
        return window;
    return nullptr;
  }

  // The text of the notice over the main window, which it then closes; empty when none comes.
  static std::string take_notice(Gtk::Window& window, const std::string& screenshot = {}) {
    Gtk::Window* question = nullptr;
    EXPECT_TRUE(tests::iterate_until([&] { return (question = question_over(window)) != nullptr; }));
    if (!question) return {};
    if (!screenshot.empty()) {
      save_png(*question, screenshot);
    }
    std::string text = adw_message_dialog_get_body(ADW_MESSAGE_DIALOG(question->gobj()));
    adw_message_dialog_response(ADW_MESSAGE_DIALOG(question->gobj()), "close");
    return text;
  }

  // Drops the files on the widget as the toolkit hands a drop over: a file list to its drop target.
  // Whether the drop was taken.
  static bool drop_files(Gtk::Widget& widget, const std::vector<std::string>& paths) {
    GtkDropTarget* target = nullptr;
    GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
    for (guint i = 0; !target && i < g_list_model_get_n_items(controllers); ++i) {
      auto* controller = g_list_model_get_item(controllers, i);
      if (GTK_IS_DROP_TARGET(controller)) target = GTK_DROP_TARGET(controller);
      g_object_unref(controller);
    }
    g_object_unref(controllers);
    EXPECT_NE(target, nullptr) << "the widget takes no drop";
    if (!target) return false;
    GSList* files = nullptr;
    for (const auto& path : paths) files = g_slist_append(files, g_file_new_for_path(path.c_str()));
    GValue value = G_VALUE_INIT;
    g_value_init(&value, GDK_TYPE_FILE_LIST);
    g_value_take_boxed(&value, gdk_file_list_new_from_list(files));
    g_slist_free_full(files, g_object_unref);
    gboolean accepted = FALSE;
    g_signal_emit_by_name(target, "drop", &value, 10.0, 10.0, &accepted);
    g_value_unset(&value);
    return accepted;
  }

  // Whether a stack of the window is still sliding from one page to another.
  static bool sliding(Gtk::Widget& widget) {
    if (GTK_IS_STACK(widget.gobj()) && gtk_stack_get_transition_running(GTK_STACK(widget.gobj()))) return true;
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
      if (sliding(*child)) return true;
    return false;
  }

  // The close button of the window's title bar.
  static GtkWidget* close_button(Gtk::Window& window) {
    std::function<GtkWidget*(GtkWidget*)> find = [&](GtkWidget* widget) -> GtkWidget* {
      if (GTK_IS_BUTTON(widget) && gtk_widget_has_css_class(widget, "close") &&
          gtk_widget_get_ancestor(widget, GTK_TYPE_WINDOW_CONTROLS))
        return widget;
      for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = find(child)) return found;
      return nullptr;
    };
    return find(GTK_WIDGET(window.gobj()));
  }

  template <class T> static T* toplevel_of() {
    for (auto* window : Gtk::Window::list_toplevels())
      if (auto* found = dynamic_cast<T*>(window); found && found->get_visible()) return found;
    return nullptr;
  }

  std::unique_ptr<tests::TempFolder> m_install;
  std::string m_home;
};

}  // namespace orvandel::interface::app
