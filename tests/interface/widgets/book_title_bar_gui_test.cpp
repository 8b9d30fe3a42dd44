/*
 * Checks that a notebook tab's title follows the unsaved state of its page under the application's
 * style sheet. The fixture installs the sheet for the whole display, and the test puts a page and
 * its title bar in a notebook, marks the page dirty, then saves it. After each change it waits for
 * a painted frame and reads the label's computed colour and font weight.
 */
#include "interface/widgets/book_title_bar.hpp"

#include <gtk/gtk.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include "interface/objects/worksheet.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/main_loop.hpp"
#include "vossa/supports/database/mysql/mysql_connection.hpp"

namespace orvandel::interface::widgets::book_title_bar_gui_test {
namespace {

class Page : public objects::Worksheet {
public:
  // Glib::ObjectBase is a virtual base, so this most derived class has to name the type itself.
  Page() : Glib::ObjectBase("OrvandelTestStyledPage") { set_child(m_label); }
  Gtk::Label m_label{"SELECT 1;"};
};

class BookTitleBarStyle : public tests::GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    // The application's own style sheet, as the main window installs it.
    m_sheet = Gtk::CssProvider::create();
    m_sheet->load_from_resource("/app/styles/stylesheet.css");
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), m_sheet,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  void TearDown() override {
    // The provider acts on every widget of the display, so left in place it would style the tests
    // that follow.
    Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), m_sheet);
    GuiTest::TearDown();
  }

  // Looks at direct children only and gives null when none is a label, which the caller checks.
  static Gtk::Label* label_of(Gtk::Widget& bar) {
    for (auto* child = bar.get_first_child(); child; child = child->get_next_sibling())
      if (auto* label = dynamic_cast<Gtk::Label*>(child)) return label;
    return nullptr;
  }
  static GdkRGBA color_of(Gtk::Widget& widget) {
    GdkRGBA color{};
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_style_context_get_color(gtk_widget_get_style_context(widget.gobj()), &color);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return color;
  }
  // Reads the font that CSS gave the widget's Pango context.
  static PangoWeight weight_of(Gtk::Widget& widget) {
    auto* font = pango_context_get_font_description(gtk_widget_get_pango_context(widget.gobj()));
    return pango_font_description_get_weight(font);
  }

  Glib::RefPtr<Gtk::CssProvider> m_sheet;
};

TEST_F(BookTitleBarStyle, DirtyTabIsRedAndBoldAndCleanTabPlain) {
  Gtk::Window window;
  Gtk::Notebook book;
  window.set_child(book);
  // Never opened here: the page is only handed a connection object.
  auto connection = vossa::supports::database::mysql::MySQLConnection::create();
  auto* page = Gtk::make_managed<Page>();
  page->initialize(connection, "shop", "shop", "orders", "");
  auto* bar = Gtk::make_managed<BookTitleBar>(book, *page, "orvandel-object-query", "Query");
  book.append_page(*page, *bar);
  window.present();
  ASSERT_TRUE(tests::iterate_until([&] { return window.get_mapped(); }));
  auto* label = label_of(*bar);
  ASSERT_NE(label, nullptr);

  page->make_dirty_and_event();
  // Styles and the fonts they give are worked out for the next frame.
  ASSERT_TRUE(tests::frame_painted(GTK_WIDGET(label->gobj())));
  // Channels run from 0 to 1, so red must be above 153 of 255 and the others below 102; the exact
  // shade is free to change.
  GdkRGBA dirty = color_of(*label);
  EXPECT_GT(dirty.red, 0.6);
  EXPECT_LT(dirty.green, 0.4);
  EXPECT_LT(dirty.blue, 0.4);
  EXPECT_GE(weight_of(*label), PANGO_WEIGHT_BOLD);
  save_png(window, "book-title-bar-dirty-style");

  // Page overrides nothing, so the worksheet's own save clears the dirty state.
  page->save_async(nullptr);
  ASSERT_TRUE(tests::frame_painted(GTK_WIDGET(label->gobj())));
  GdkRGBA clean = color_of(*label);
  EXPECT_LT(clean.red, 0.3);
  EXPECT_LT(clean.green, 0.3);
  EXPECT_LT(clean.blue, 0.3);
  // Exact, while the dirty check also takes weights heavier than bold.
  EXPECT_EQ(weight_of(*label), PANGO_WEIGHT_NORMAL);
}

}  // namespace
}  // namespace orvandel::interface::widgets::book_title_bar_gui_test
