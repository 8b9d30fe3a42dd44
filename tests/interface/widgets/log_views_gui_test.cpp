/*
 * Puts the log view, the plain text view and the toolbar through their paces as live GTK widgets
 * and checks the resulting text, colours, visibility and geometry. Each test builds its own
 * widgets and shares no state with the others. Colours are read back from the buffer's tags
 * through color_at, so the log tests check what is stored, not pixels. Both toolbar tests build
 * from one UI string and look parts up by id, so its ids and the lookups must change together.
 */
#include "interface/widgets/color_text_view.hpp"

#include <regex>

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/separator.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include "interface/helpers/ui_builder.hpp"
#include "interface/widgets/plain_text_view.hpp"
#include "interface/widgets/toolbar.hpp"
#include "tests/support/gui/gui_fixture.hpp"
#include "tests/support/gui/widget_search.hpp"
#include "tests/support/main_loop.hpp"

namespace orvandel::interface::widgets::log_views_gui_test {
namespace {

using vossa::contracts::log::LogLevel;

class LogViews : public tests::GuiTest {};

// The foreground colour of the text at `offset`, as "#rrggbb".
std::string color_at(Gtk::TextView& view, int offset) {
  auto iter = view.get_buffer()->get_iter_at_offset(offset);
  for (auto& tag : iter.get_tags()) {
    if (!tag->property_foreground_set().get_value()) continue;
    auto rgba = tag->property_foreground_rgba().get_value();
    // "#rrggbb" and the terminating null fill the array exactly. The casts cut the fraction off,
    // so a channel of 0.5 gives 127.5, then 127, then 7f.
    char text[8];
    g_snprintf(text, sizeof text, "#%02x%02x%02x", int(rgba.get_red() * 255), int(rgba.get_green() * 255),
               int(rgba.get_blue() * 255));
    return text;
  }
  // An empty string means that no tag sets a colour; black set by a tag is "#000000".
  return "";
}

TEST_F(LogViews, LogLineIsTimeStampedColouredAndShownLiterally) {
  Gtk::Window window;
  window.set_default_size(600, 200);
  auto* log = Gtk::make_managed<ColorTextView>();
  window.set_child(*log);
  window.present();
  ASSERT_TRUE(tests::iterate_until([&] { return window.get_mapped(); }));

  log->append_colored_text(LogLevel::PLAIN, "SQL: %s", "SELECT 1 < 2");
  std::string text = log->editor.get_buffer()->get_text();
  // regex_match has to cover the whole buffer, so this also proves that the view ends the line
  // itself and inserts "<" as it stands.
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d\d:\d\d:\d\d\.\d{3}   SQL: SELECT 1 < 2\n)"))) << text;
  EXPECT_EQ(color_at(log->editor, 0), "#0000ff");

  log->append_text(LogLevel::RISKY, "Failed: <b>&amp;</b>\n");
  log->append_text(static_cast<LogLevel>(7), "level seven");
  auto buffer = log->editor.get_buffer();
  int second = buffer->get_iter_at_line(1).get_offset();
  EXPECT_EQ(color_at(log->editor, second), "#ff0000");
  EXPECT_NE(buffer->get_text().find("Failed: <b>&amp;</b>\n\n"), std::string::npos);
  EXPECT_EQ(color_at(log->editor, buffer->get_iter_at_line(3).get_offset()), "#000000");
  // A long log keeps one tag per colour, not one per line.
  for (int i = 0; i < 300; ++i) log->append_text(static_cast<LogLevel>(i % 4), "line " + std::to_string(i));
  EXPECT_LE(gtk_text_tag_table_get_size(gtk_text_buffer_get_tag_table(buffer->gobj())), 4);
  EXPECT_EQ(color_at(log->editor, buffer->get_iter_at_line(4 + 299).get_offset()), "#000000");
  EXPECT_EQ(color_at(log->editor, buffer->get_iter_at_line(4 + 296).get_offset()), "#ff0000");
  save_png(window, "color-text-view");

  auto* wrap = dynamic_cast<Gtk::ToggleButton*>(Glib::wrap(tests::find_button(GTK_WIDGET(log->gobj()), "Word Wrap")));
  ASSERT_NE(wrap, nullptr);
  EXPECT_TRUE(wrap->get_active());
  EXPECT_EQ(log->editor.get_wrap_mode(), Gtk::WrapMode::WORD);
  wrap->set_active(false);
  EXPECT_EQ(log->editor.get_wrap_mode(), Gtk::WrapMode::NONE);
  wrap->set_active(true);
  EXPECT_EQ(log->editor.get_wrap_mode(), Gtk::WrapMode::WORD);

  tests::click(tests::find_button(GTK_WIDGET(log->gobj()), "Clear all"));
  // This buffer was fetched before the click, so the button has to empty it in place; swapping in
  // a new buffer would leave the old text here.
  EXPECT_EQ(buffer->get_text(), "");
  window.destroy();
}

TEST_F(LogViews, MarkedUpLogLinesShareATagPerColourAndReadAsTheirText) {
  Gtk::TextView view;
  auto buffer = view.get_buffer();
  // Odd entries are red and even ones blue, so 200 spans may leave just two tags in the table.
  for (int i = 0; i < 200; ++i)
    append_log_markup(buffer, "12:00:00.000   <span foreground=\"" + std::string(i % 2 ? "red" : "blue") + "\">" +
                                  std::to_string(i) + " a &lt;b&gt; &amp; \u00e9</span>\n");
  EXPECT_EQ(gtk_text_tag_table_get_size(gtk_text_buffer_get_tag_table(buffer->gobj())), 2);
  EXPECT_EQ(buffer->get_iter_at_line(1).get_text(buffer->get_iter_at_line(2)), "12:00:00.000   1 a <b> & \u00e9\n");
  // The time and three spaces take offsets 0 to 14 and stay uncoloured; offset 15 is the first
  // character inside the span.
  EXPECT_EQ(color_at(view, buffer->get_iter_at_line(1).get_offset()), "");
  EXPECT_EQ(color_at(view, buffer->get_iter_at_line_offset(1, 15).get_offset()), "#ff0000");
  EXPECT_EQ(color_at(view, buffer->get_iter_at_line_offset(199, 20).get_offset()), "#ff0000");
  EXPECT_EQ(color_at(view, buffer->get_iter_at_line_offset(198, 20).get_offset()), "#0000ff");
  EXPECT_EQ(color_at(view, buffer->get_iter_at_line_offset(198, 27).get_offset()), "#0000ff");
  EXPECT_EQ(color_at(view, buffer->get_iter_at_line_offset(198, 28).get_offset()), "") << "the colour ends at the span";
  // Other markup keeps its look.
  append_log_markup(buffer, "<b>bold</b>\n");
  EXPECT_EQ(buffer->get_iter_at_line(200).get_text(buffer->get_iter_at_line(201)), "bold\n");
  EXPECT_EQ(gtk_text_tag_table_get_size(gtk_text_buffer_get_tag_table(buffer->gobj())), 3);
}

TEST_F(LogViews, PlainTextViewStripsTextAndSelection) {
  PlainTextView view;
  int changed = 0;
  view.signal_changed().connect([&] { ++changed; });
  view.set_text("  abc \n");
  EXPECT_EQ(view.get_text(), "abc");
  EXPECT_EQ(view.get_selection(), "abc");
  auto buffer = view.get_buffer();
  // The buffer keeps the blanks that get_text strips: in "  abc \n" offset 2 is a and offset 3 is
  // b, so this range holds just b.
  buffer->select_range(buffer->get_iter_at_offset(3), buffer->get_iter_at_offset(4));
  EXPECT_EQ(view.get_selection(), "b");
  view.select_all();
  EXPECT_EQ(view.get_selection(), "abc");
  // The byte 0xff occurs in no valid UTF-8, and a GTK text buffer must hold valid UTF-8, so it may
  // not arrive there unchanged.
  view.set_text(std::string("a\xff", 2));
  EXPECT_TRUE(g_utf8_validate(buffer->get_text().c_str(), -1, nullptr));
  view.set_text("");
  EXPECT_EQ(buffer->get_char_count(), 0);
  // A lower bound for three set_text calls: replacing text can signal once for the removal and
  // again for the insertion.
  EXPECT_GE(changed, 3);
  EXPECT_FALSE(view.get_editor().get_accepts_tab());
  EXPECT_TRUE(view.get_editor().get_monospace());
}

// The run and more buttons hold an icon and a label in a box, which the toolbar shows or hides by
// style. The plain button and the separator have no such pair and stay visible.
const char* toolbar_ui = R"(<interface>
  <object class="GtkBox" id="toolbar">
    <child>
      <object class="GtkButton" id="run">
        <child>
          <object class="GtkBox">
            <child><object class="GtkImage" id="run_icon"><property name="icon-name">media-playback-start-symbolic</property></object></child>
            <child><object class="GtkLabel" id="run_label"><property name="label">Run</property></object></child>
          </object>
        </child>
      </object>
    </child>
    <child><object class="GtkSeparator" id="separator"/></child>
    <child><object class="GtkButton" id="plain"><property name="label">Plain</property></object></child>
    <child>
      <object class="GtkMenuButton" id="more">
        <child>
          <object class="GtkBox">
            <child><object class="GtkImage" id="more_icon"><property name="icon-name">view-more-symbolic</property></object></child>
            <child><object class="GtkLabel" id="more_label"><property name="label">More</property></object></child>
          </object>
        </child>
      </object>
    </child>
  </object>
</interface>)";

TEST_F(LogViews, ToolbarStylesTheButtonsOfItsFile) {
  helpers::ensure_widget_types();
  auto builder = Gtk::Builder::create_from_string(toolbar_ui);
  auto& toolbar = helpers::get_derived_widget<Toolbar>(builder, "toolbar", ToolbarStyle::ICON, Gtk::IconSize::NORMAL);
  Gtk::Window window;
  window.set_child(toolbar);
  window.present();
  ASSERT_TRUE(tests::iterate_until([&] { return window.get_mapped(); }));
  auto& run_icon = helpers::get_widget<Gtk::Image>(builder, "run_icon");
  auto& run_label = helpers::get_widget<Gtk::Label>(builder, "run_label");
  auto& more_label = helpers::get_widget<Gtk::Label>(builder, "more_label");
  auto& plain = helpers::get_widget<Gtk::Button>(builder, "plain");
  EXPECT_TRUE(run_icon.get_visible());
  EXPECT_FALSE(run_label.get_visible());
  EXPECT_FALSE(more_label.get_visible());
  EXPECT_TRUE(plain.get_visible());
  EXPECT_TRUE(helpers::get_widget<Gtk::Separator>(builder, "separator").get_visible());

  int style_changes = 0;
  toolbar.signal_style_changed().connect([&] { ++style_changes; });
  // The style is ICON already; setting it again still signals once.
  toolbar.set_style(ToolbarStyle::ICON);
  EXPECT_EQ(style_changes, 1);

  toolbar.set_style(ToolbarStyle::TEXT);
  EXPECT_FALSE(run_icon.get_visible());
  EXPECT_TRUE(run_label.get_visible());
  toolbar.handle_context_menu(10, 10);
  auto actions = toolbar.get_action_group();
  // Before each read the variable holds the opposite of the expected value, true before false and
  // then false before true, so a get_state that writes nothing cannot pass.
  bool state = true;
  actions->lookup_action("show-icon")->get_state(state);
  EXPECT_FALSE(state);
  actions->lookup_action("show-label")->get_state(state);
  EXPECT_TRUE(state);
  // The two actions switch icon and label separately, and the style follows from both: TEXT with
  // the icon added is BOTH, and BOTH without the label is ICON.
  actions->activate_action("show-icon");
  EXPECT_EQ(toolbar.get_style(), ToolbarStyle::BOTH);
  EXPECT_TRUE(run_icon.get_visible() && run_label.get_visible());
  actions->activate_action("show-label");
  EXPECT_EQ(toolbar.get_style(), ToolbarStyle::ICON);

  actions->activate_action("large-icon");
  EXPECT_EQ(toolbar.get_size(), Gtk::IconSize::LARGE);
  EXPECT_EQ(run_icon.get_icon_size(), Gtk::IconSize::LARGE);
  actions->activate_action("large-icon");
  EXPECT_EQ(toolbar.get_size(), Gtk::IconSize::NORMAL);
  window.destroy();
}

// Narrower than its buttons with their labels, a toolbar shows its styled items as icons and
// keeps every button in view; wide enough again, the labels come back. A plain button keeps its
// text, and a toolbar showing labels only keeps them whatever its width.
TEST_F(LogViews, ANarrowToolbarShowsItsIconsAndKeepsEveryButton) {
  helpers::ensure_widget_types();
  auto builder = Gtk::Builder::create_from_string(toolbar_ui);
  auto& toolbar = helpers::get_derived_widget<Toolbar>(builder, "toolbar", ToolbarStyle::BOTH, Gtk::IconSize::NORMAL);
  Gtk::Window window;
  window.set_child(toolbar);
  window.present();
  ASSERT_TRUE(tests::iterate_until([&] { return window.get_mapped(); }));
  auto& run = helpers::get_widget<Gtk::Button>(builder, "run");
  auto& run_icon = helpers::get_widget<Gtk::Image>(builder, "run_icon");
  auto& run_label = helpers::get_widget<Gtk::Label>(builder, "run_label");
  auto& more = helpers::get_widget<Gtk::MenuButton>(builder, "more");
  auto& more_label = helpers::get_widget<Gtk::Label>(builder, "more_label");
  auto& plain = helpers::get_widget<Gtk::Button>(builder, "plain");
  int minimum = 0, natural = 0, unused = 0;
  toolbar.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, unused, unused);
  // The widest button as an icon, never the row.
  EXPECT_LT(minimum, natural);

  // Sizes the toolbar directly, past the window's layout, so the checks can follow at once. GTK
  // wants a widget measured before it is allocated, and the height is asked for the given width.
  auto allocate = [&](int width) {
    int height = 0;
    toolbar.measure(Gtk::Orientation::VERTICAL, width, unused, height, unused, unused);
    toolbar.size_allocate(Gtk::Allocation(0, 0, width, height), -1);
  };
  // Inside the toolbar's width, from its first pixel to its last.
  auto in_view = [&](Gtk::Widget& widget) {
    graphene_rect_t bounds;
    // The bounds are in the toolbar's coordinates, so 0 is its left edge wherever the window
    // places it.
    return widget.get_mapped() && gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(toolbar.gobj()), &bounds) &&
           bounds.origin.x >= 0 && bounds.origin.x + bounds.size.width <= toolbar.get_width();
  };
  // Ten pixels short of the natural width is enough to drop the labels. Mapped tells what really
  // shows, however the toolbar hides a label.
  allocate(natural - 10);
  EXPECT_FALSE(run_label.get_mapped());
  EXPECT_FALSE(more_label.get_mapped());
  EXPECT_TRUE(run_icon.get_mapped());
  // The casts give the list a single element type, which pointers to Button and MenuButton would
  // not deduce.
  for (Gtk::Widget* button :
       {static_cast<Gtk::Widget*>(&run), static_cast<Gtk::Widget*>(&plain), static_cast<Gtk::Widget*>(&more)})
    EXPECT_TRUE(in_view(*button));

  allocate(natural);
  EXPECT_TRUE(run_label.get_mapped());
  EXPECT_TRUE(more_label.get_mapped());
  EXPECT_TRUE(in_view(more));

  toolbar.set_style(ToolbarStyle::TEXT);
  // The natural width depends on the style. Ten less than the old one could still leave room for
  // everything, and the check would prove nothing.
  toolbar.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, unused, unused);
  allocate(natural - 10);
  EXPECT_TRUE(run_label.get_mapped());
  EXPECT_FALSE(run_icon.get_visible());
  window.destroy();
}

}  // namespace
}  // namespace orvandel::interface::widgets::log_views_gui_test
