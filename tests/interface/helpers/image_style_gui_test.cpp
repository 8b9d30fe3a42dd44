/*
 * Runs the picture cache, the style and tab helpers, the stack title bar and the inlining of
 * background pictures against real widgets. The fixture adds the application's icon folder to the
 * display's icon theme, so the tests can ask for icons by name. The cache is a singleton, so what
 * one test decodes may still be there for the next. Lifetime matters as much as results here: tab
 * labels are followed until they are disposed, and closed pages are checked for having left their
 * parent. The last test goes all the way from a file on disk through a parsed style to drawn
 * pixels.
 */
#include "interface/helpers/image_cache.hpp"

#include <cairo.h>

#include <glibmm/convert.h>
#include <glibmm/miscutils.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/picture.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/stack.h>
#include <gtkmm/widgetpaintable.h>
#include <gtkmm/window.h>

#include "interface/helpers/style_helper.hpp"
#include "interface/helpers/style_sheet_gate.hpp"
#include "interface/helpers/tab_ui_helper.hpp"
#include "interface/widgets/stack_title_bar.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/temp_folder.hpp"

namespace orvandel::interface::helpers::image_style_gui_test {
namespace {

class ImageAndStyle : public tests::GuiTest {
protected:
  // The icon theme belongs to a display, so the path can only be added once the base set-up has
  // run.
  void SetUp() override {
    GuiTest::SetUp();
    // The application's own icons, as the application registers them.
    Gtk::IconTheme::get_for_display(Gdk::Display::get_default())->add_resource_path("/app/icons");
  }
};

TEST_F(ImageAndStyle, CacheDecodesOnceAndKeepsTheFirstSize) {
  auto& cache = ImageCache::get_singleton();
  auto small = cache.get_icon_pixbuf("orvandel-editor-wrap", 16);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->get_width(), 16);
  EXPECT_TRUE(cache.contains("orvandel-editor-wrap"));
  // Asking for 32 gives back the very pixbuf made at 16: the size is not part of what the cache
  // looks up, so the first request decides it.
  EXPECT_EQ(cache.get_icon_pixbuf("orvandel-editor-wrap", 32), small);

  const std::string resource = "/app/icons/scalable/actions/orvandel-editor-wrap.svg";
  auto decoded = cache.get_resource_pixbuf(resource);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(cache.get_resource_pixbuf(resource), decoded);
  auto* one = cache.get_resource_image(resource);
  auto* two = cache.get_resource_image(resource);
  // Each call makes a new widget, because a widget can have only one parent and a shared one could
  // not be shown in two places.
  EXPECT_NE(one, two);
  EXPECT_EQ(one->get_paintable() != nullptr, true);
  for (auto* picture : {one, two}) {
    // Neither picture gets a parent that would take over its reference. Sinking first turns a
    // floating reference into one the test holds, and the unref then drops it.
    g_object_ref_sink(picture->gobj());
    g_object_unref(picture->gobj());
  }

  // A failed lookup gives null and also leaves no entry behind, for resources and icon names
  // alike.
  EXPECT_FALSE(cache.get_resource_pixbuf("/app/icons/none.svg"));
  EXPECT_FALSE(cache.contains("/app/icons/none.svg"));
  EXPECT_FALSE(cache.get_icon_pixbuf("orvandel-no-such-icon", 16));
  EXPECT_FALSE(cache.contains("orvandel-no-such-icon"));
  // Never from the working directory.
  EXPECT_FALSE(cache.get_file_pixbuf("tests/interface/widgets/data/static.png"));
  // The same picture by its absolute path does load, 8 pixels wide.
  auto file = cache.get_file_pixbuf(
      Glib::build_filename(ORVANDEL_SOURCE_DIR, "tests", "interface", "widgets", "data", "static.png"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->get_width(), 8);
}

TEST_F(ImageAndStyle, StyleHelperMeasuresAndSetsCursors) {
  Gtk::Label label("x");
  // Even an empty text measures more than 0, so the next line compares two real widths and shows
  // that the result grows with the text.
  EXPECT_GT(StyleHelper::get_text_width(label, ""), 0);
  EXPECT_GT(StyleHelper::get_text_width(label, "orders"), StyleHelper::get_text_width(label, ""));
  StyleHelper::update_cursor_with_standard(label, "move");
  auto cursor = label.get_cursor();
  ASSERT_TRUE(cursor);
  StyleHelper::update_cursor_with_model(label, "orvandel-no-such-icon");
  // A name without an icon leaves the cursor set before in place, instead of clearing it.
  EXPECT_EQ(label.get_cursor(), cursor);
  StyleHelper::update_cursor_with_model(label, "orvandel-editor-wrap");
  EXPECT_NE(label.get_cursor(), cursor);
  // The list may hold a null widget. Nothing is asserted afterwards: the call only has to get past
  // that entry.
  StyleHelper::widget_style_apply_css({&label, nullptr}, "label { color: red; }");
}

TEST_F(ImageAndStyle, ClosableTabsRemoveTheirOwnPage) {
  Gtk::Notebook book;
  Gtk::Label first("first"), second("second");
  // The result is the index the page got, which here equals the position asked for.
  EXPECT_EQ(TabUIHelper::create_tab_widget_with_clickable(book, first, "emblem-system-symbolic", "General", 0,
                                                          Gtk::Orientation::HORIZONTAL, 5),
            0);
  EXPECT_EQ(TabUIHelper::create_tab_widget_with_closable(book, second, "emblem-system-symbolic", "Columns", 1,
                                                         Gtk::Orientation::HORIZONTAL, 5),
            1);
  auto* tab = book.get_tab_label(second);
  ASSERT_NE(tab, nullptr);
  // This moves the second page from index 1 to 0. The close button must therefore look its page up
  // when clicked: the index 1 from its creation no longer names a page.
  book.remove_page(0);
  // The close button is the last child of the tab widget.
  tests::click(gtk_widget_get_last_child(tab->gobj()));
  EXPECT_EQ(book.get_n_pages(), 0);
}

TEST_F(ImageAndStyle, TabLabelsGoWithTheirPages) {
  // Raised by watch for each label and lowered when that label is disposed. It is declared outside
  // the block below because the weak references write to it while the notebook is being destroyed.
  int alive = 0;
  auto watch = [&alive](Gtk::Widget* widget) {
    ++alive;
    // A weak reference tells of the end of a label without keeping it alive. The plus sign turns
    // the lambda into the plain function pointer the C call needs, so the counter travels as the
    // data argument.
    g_object_weak_ref(
        G_OBJECT(widget->gobj()), +[](gpointer count, GObject*) { --*static_cast<int*>(count); }, &alive);
  };
  {
    Gtk::Notebook book;
    auto* general = Gtk::make_managed<Gtk::Label>("general");
    auto* columns = Gtk::make_managed<Gtk::Label>("columns");
    auto* result = Gtk::make_managed<Gtk::Label>("result");
    // Position -1 appends, so general and columns take 0 and 1 until the result page is put in at
    // 0 and moves them to 1 and 2.
    TabUIHelper::create_tab_widget_with_clickable(book, *general, "emblem-system-symbolic", "General", -1,
                                                  Gtk::Orientation::HORIZONTAL, 5);
    TabUIHelper::create_tab_widget_with_closable(book, *columns, "emblem-system-symbolic", "Columns", -1,
                                                 Gtk::Orientation::HORIZONTAL, 5);
    EXPECT_EQ(TabUIHelper::insert_page(book, *result, *Gtk::make_managed<Gtk::Label>("Result 1"), 0), 0);
    EXPECT_EQ(book.get_n_pages(), 3);
    // The labels are watched only now, when all three pages are in, so the count stands at 3
    // before the first removal.
    for (auto* page : {general, columns, result}) watch(book.get_tab_label(*page));
    // A page removed alone, the others with their notebook.
    book.remove_page(*columns);
  }
  EXPECT_EQ(alive, 0) << "tab labels still alive";
}

TEST_F(ImageAndStyle, StackTabShowsAndClosesItsPage) {
  Gtk::Stack stack;
  auto* page = Gtk::make_managed<Gtk::Label>("page");
  auto* other = Gtk::make_managed<Gtk::Label>("other");
  stack.add(*page);
  stack.add(*other);
  // The other page is shown first, so that pressing the tab has a visible change to make.
  stack.set_visible_child(*other);
  widgets::StackTitleBar bar(stack, *page, "orvandel-editor-wrap", "Result 1");
  bar.tab_pressed_handler();
  EXPECT_EQ(stack.get_visible_child(), page);
  bar.set_title("Explain 1");
  // The new title does not touch the text given to the constructor; the two are kept apart.
  EXPECT_EQ(bar.get_text(), "Result 1");
  EXPECT_EQ(bar.get_title(), "Explain 1");
  int closed = 0;
  bar.signal_tab_closed().connect([&](Gtk::Widget& widget) {
    EXPECT_EQ(&widget, page);
    // By the time the signal is sent the page has already left the stack, yet it is still a live
    // widget the handler can use.
    EXPECT_EQ(widget.get_parent(), nullptr);
    ++closed;
  });
  bar.close_clicked_handler();
  // Checked without running the main loop, so the signal must be sent once and within the handler
  // itself.
  EXPECT_EQ(closed, 1);
}

// A background picture put in as its bytes is one the toolkit reads: the style parses without a
// complaint and the picture is drawn.
TEST_F(ImageAndStyle, ABackgroundPictureInlinedIsDrawnByTheToolkit) {
  tests::TempFolder folder("orvandel-background");
  const std::string file = folder.file("white.png");
  // Three channels without alpha, 8 bits per sample, 8 by 8 pixels.
  auto white = Gdk::Pixbuf::create(Gdk::Colorspace::RGB, false, 8, 8, 8);
  white->fill(0xffffffff);
  white->save(file, "png");
  const std::string style = StyleSheetGate::with_pictures_inlined(
      "background-image: url('" + std::string(Glib::filename_to_uri(file)) + "'); background-size: cover;");
  auto provider = Gtk::CssProvider::create();
  // A style the toolkit cannot parse is reported through this signal, so without the counter a
  // rejected picture would show only as a wrong colour later.
  int errors = 0;
  provider->signal_parsing_error().connect([&](const auto&, const Glib::Error&) { ++errors; });
  // Black lies beneath the picture, so a picture that is not drawn leaves a dark pixel and cannot
  // pass for white.
  provider->load_from_data(".inlined { background-color: black; " + style + " }");
  EXPECT_EQ(errors, 0) << style;

  Gtk::Window window;
  auto* box = Gtk::make_managed<Gtk::Box>();
  box->add_css_class("inlined");
  // The provider is added to this one box, not to the display, so the style does not reach the
  // widgets of other tests.
  box->get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  window.set_child(*box);
  window.set_default_size(40, 40);
  window.present();
  // Before layout the box has no size, and the snapshot and the surface below are both made from
  // its width and height.
  ASSERT_TRUE(tests::laid_out(GTK_WIDGET(window.gobj())));
  // Drawn, the box is the picture's white, not the colour beneath it.
  auto paintable = Gtk::WidgetPaintable::create(*box);
  auto snapshot = Gtk::Snapshot::create();
  paintable->snapshot(snapshot, box->get_width(), box->get_height());
  // The node is null when nothing was drawn. Otherwise the caller owns it, hence the unref after
  // drawing.
  GskRenderNode* node = gtk_snapshot_to_node(snapshot->gobj());
  ASSERT_TRUE(node);
  auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box->get_width(), box->get_height());
  auto* cr = cairo_create(surface);
  gsk_render_node_draw(node, cr);
  gsk_render_node_unref(node);
  cairo_destroy(cr);
  // Cairo requires a flush before the surface's memory is read directly.
  cairo_surface_flush(surface);
  // The middle pixel: for a box of 40 by 40 with a stride of 160 bytes that is 20 * 160 + 20 * 4 =
  // 3280 bytes in. Rows are stepped by the stride, since cairo may pad them.
  const unsigned char* pixel = cairo_image_surface_get_data(surface) +
                               (box->get_height() / 2) * cairo_image_surface_get_stride(surface) +
                               (box->get_width() / 2) * 4;
  // The three colour bytes on a little-endian machine; the fourth is alpha. White has the same
  // value in each, so their order does not matter.
  EXPECT_EQ(pixel[0], 0xff);
  EXPECT_EQ(pixel[1], 0xff);
  EXPECT_EQ(pixel[2], 0xff);
  cairo_surface_destroy(surface);
  window.destroy();
}

}  // namespace
}  // namespace orvandel::interface::helpers::image_style_gui_test
