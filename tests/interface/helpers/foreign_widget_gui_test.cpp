/*
 * Checks that C++ subclasses of the widget bases are real instances of the libpanel and libadwaita
 * types, that a C object wraps back to the same C++ object, and that a GTK virtual function
 * reaches the subclass override. The small sample classes here exist to be instantiated by the
 * tests.
 */
#include "interface/helpers/foreign_widget.hpp"

#include <gtkmm/label.h>

#include "tests/support/gui/gui_fixture.hpp"

namespace orvandel::interface::helpers::foreign_widget_gui_test {
namespace {

class ForeignWidget : public tests::GuiTest {};

class SamplePage : public PanelWidgetBase {
public:
  // ObjectBase is a virtual base, so the most derived class must initialise it. The name given
  // here ends up in the GType name checked below.
  SamplePage() : Glib::ObjectBase("OrvandelSamplePage") { set_child(m_label); }
  Gtk::Label m_label{"page"};
};

class SampleWindow : public AdwWindowBase {
public:
  SampleWindow() : Glib::ObjectBase("OrvandelSampleWindow") {}
  bool on_close_request() override {
    ++close_requests;
    // False lets the window go on closing.
    return false;
  }
  int close_requests = 0;
};

TEST_F(ForeignWidget, SubclassIsTheLibraryTypeAndWrapsBackToItself) {
  auto* page = Gtk::make_managed<SamplePage>();
  auto* object = page->gobj();
  EXPECT_TRUE(PANEL_IS_WIDGET(object));
  EXPECT_STREQ(G_OBJECT_TYPE_NAME(object), "gtkmm__CustomObject_OrvandelSamplePage");
  EXPECT_EQ(Glib::wrap(GTK_WIDGET(object)), page);
  EXPECT_EQ(page->get_child(), &page->m_label);
  panel_widget_set_title(page->panel_gobj(), "Query");
  EXPECT_STREQ(panel_widget_get_title(page->panel_gobj()), "Query");
  // The managed page has no parent and still holds a floating reference. Sinking and dropping it
  // destroys the widget, so page must not be used afterwards.
  g_object_ref_sink(object);
  g_object_unref(object);

  struct Bin : AdwBinBase {};
  auto* bin = Gtk::make_managed<Bin>();
  EXPECT_TRUE(ADW_IS_BIN(bin->gobj()));
  g_object_ref_sink(bin->gobj());
  g_object_unref(bin->gobj());
}

TEST_F(ForeignWidget, WindowVfuncsReachTheSubclass) {
  SampleWindow window;
  EXPECT_TRUE(ADW_IS_WINDOW(window.gobj()));
  Gtk::Label content("content");
  window.set_content(content);
  window.present();
  window.close();
  EXPECT_EQ(window.close_requests, 1);
}

// Bases that share a gtkmm class record type still get a type each.
TEST_F(ForeignWidget, EachBaseIsItsOwnLibraryType) {
  struct Preferences : AdwPreferencesWindowBase {};
  struct Message : AdwMessageDialogBase {};
  struct Main : AdwApplicationWindowBase {};
  Preferences preferences;
  Message message;
  Main main;
  EXPECT_TRUE(ADW_IS_PREFERENCES_WINDOW(preferences.gobj()));
  EXPECT_TRUE(ADW_IS_MESSAGE_DIALOG(message.gobj()));
  EXPECT_TRUE(ADW_IS_APPLICATION_WINDOW(main.gobj()));
  EXPECT_FALSE(ADW_IS_PREFERENCES_WINDOW(message.gobj()));
}

}  // namespace
}  // namespace orvandel::interface::helpers::foreign_widget_gui_test
