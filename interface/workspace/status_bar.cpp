/*
 * Builds the workspace's status bar and keeps it in step with the page in front by polling, not by
 * signals from the editor. The constructor lays out the dock buttons, the message label and the
 * editor controls, then starts a timer that calls update() every 500 ms. Menu choices go out as
 * "workspace" actions, while word wrap and the line:column entry act on the current editor
 * directly. The menus' check marks are refreshed only when a menu opens, the labels on each tick.
 * The timer runs until stop() is called.
 */
#include "interface/workspace/status_bar.hpp"

#include <giomm/menu.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/togglebutton.h>
#include <gtksourceview/gtksource.h>

#include "interface/contracts/ide/iworksheet.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/action_helper.hpp"
#include "interface/workspace/workspace.hpp"

namespace orvandel::interface::workspace {

StatusBar::StatusBar(Workspace& workspace, Gtk::Box& root, PanelDock* dock) : m_workspace(workspace), m_dock(dock) {
  GtkWidget* bar = panel_statusbar_new();
  m_bar = Glib::wrap(bar);
  m_dock_left = Gtk::make_managed<Gtk::ToggleButton>();
  m_dock_left->set_icon_name("orvandel-pane-left");
  m_dock_left->set_tooltip_text(_("Show or hide left pane"));
  // SYNC_CREATE gives the button the dock's present state at once; from then on a change on either
  // side is carried to the other, so no click handler is needed.
  g_object_bind_property(m_dock, "reveal-start", m_dock_left->gobj(), "active",
                         GBindingFlags(G_BINDING_BIDIRECTIONAL | G_BINDING_SYNC_CREATE));
  m_client_message = Gtk::make_managed<Gtk::Label>();
  m_client_message->set_hexpand(true);
  m_client_message->set_xalign(0);
  m_client_message->set_selectable(true);
  // A long message is cut with an ellipsis instead of widening the bar.
  m_client_message->set_ellipsize(Pango::EllipsizeMode::END);
  m_client_message->set_single_line_mode(true);
  auto attributes = Pango::AttrList();
  auto family = Pango::Attribute::create_attr_family("Monospace");
  auto scale = Pango::Attribute::create_attr_scale(1.2);
  attributes.insert(family);
  attributes.insert(scale);
  m_client_message->set_attributes(attributes);
  m_dock_right = Gtk::make_managed<Gtk::ToggleButton>();
  m_dock_right->set_icon_name("orvandel-pane-right");
  m_dock_right->set_tooltip_text(_("Show or hide right pane"));
  g_object_bind_property(m_dock, "reveal-end", m_dock_right->gobj(), "active",
                         GBindingFlags(G_BINDING_BIDIRECTIONAL | G_BINDING_SYNC_CREATE));
  panel_statusbar_add_prefix(PANEL_STATUSBAR(bar), 0, GTK_WIDGET(m_dock_left->gobj()));
  panel_statusbar_add_prefix(PANEL_STATUSBAR(bar), 1, GTK_WIDGET(m_client_message->gobj()));
  panel_statusbar_add_suffix(PANEL_STATUSBAR(bar), 0, GTK_WIDGET(m_dock_right->gobj()));
  // The controls are made before the timer starts, because update() uses them without checking for
  // null.
  build_editor_controls(bar);
  root.append(*Glib::wrap(bar));
  // The handler is bound to a plain `this`, so the connection is kept for stop(), which has to run
  // before the bar or the pages go away.
  m_timer = Glib::signal_timeout().connect(sigc::mem_fun(*this, &StatusBar::update), 500);
}

void StatusBar::build_editor_controls(GtkWidget* bar) {
  // Every button starts hidden; update() shows them once a page with an editor is in front.
  auto menu_button = [](const char* tooltip, const Glib::RefPtr<Gio::MenuModel>& menu) {
    auto* button = Gtk::make_managed<Gtk::MenuButton>();
    button->set_visible(false);
    button->set_always_show_arrow(false);
    button->set_tooltip_text(tooltip);
    if (menu) button->set_menu_model(menu);
    return button;
  };
  m_editor_language =
      menu_button(_("Select language"), helpers::ActionHelper::build_language_menu("workspace.language", false));
  m_editor_encoding =
      menu_button(_("Select encoding"), helpers::ActionHelper::build_encoding_menu("workspace.encoding", false));

  auto line_endings = Gio::Menu::create();
  auto line_section = Gio::Menu::create();
  const char* endings[] = {"Linux(LF)", "macOS(CR)", "Windows(CRLF)"};
  // The index is the action's target and has to match GtkSourceNewlineType, whose order is LF 0,
  // CR 1, CRLF 2: editor_menu_opened sets the state from the editor's enum value, and
  // "Windows(CRLF)" is marked when that value is 2.
  for (int i = 0; i < 3; ++i) {
    auto item = Gio::MenuItem::create(_(endings[i]), "");
    item->set_action_and_target("workspace.line-ending", Glib::Variant<int>::create(i));
    line_section->append_item(item);
  }
  line_endings->append_section(_("Line ending"), line_section);
  m_editor_line_ending = menu_button(_("Select end of line sequence"), line_endings);

  m_editor_word_wrap = Gtk::make_managed<Gtk::ToggleButton>();
  m_editor_word_wrap->set_active(true);
  m_editor_word_wrap->set_visible(false);
  m_editor_word_wrap->set_icon_name("orvandel-editor-wrap");
  m_editor_word_wrap->set_tooltip_text(_("Toggle Word Wrap"));
  // Runs for a click and also when update() changes the button to follow the editor; in the second
  // case the editor already wraps as the button says, at least as far as on or off goes.
  m_editor_word_wrap->signal_toggled().connect([this] {
    if (auto* view = m_workspace.current_editor())
      gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view->editor),
                                  m_editor_word_wrap->get_active() ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
  });

  auto indentation = Gio::Menu::create();
  auto automatic = Gio::Menu::create();
  automatic->append(_("_Automatic"), "workspace.auto-indent");
  indentation->append_section(_("Indentation"), automatic);
  auto style = Gio::Menu::create();
  // The targets "tab" and "space" are the same strings editor_menu_opened writes as state; a
  // different spelling would leave neither item marked.
  for (auto [label, target] : {std::pair{_("_Tabs"), "tab"}, std::pair{_("_Spaces"), "space"}}) {
    auto item = Gio::MenuItem::create(label, "");
    item->set_action_and_target("workspace.indent-style", Glib::Variant<Glib::ustring>::create(target));
    style->append_item(item);
  }
  indentation->append_section(style);
  auto widths = Gio::Menu::create();
  auto tab_widths = Gio::Menu::create();
  auto indent_widths = Gio::Menu::create();
  auto same = Gio::Menu::create();
  auto same_item = Gio::MenuItem::create(_("Same as Tab Width"), "");
  // In GtkSourceView an indent width of -1 means that the tab width is used, so this item sits in
  // the same radio group as the widths 1 to 8.
  same_item->set_action_and_target("workspace.indent-width", Glib::Variant<int>::create(-1));
  same->append_item(same_item);
  indent_widths->append_section(same);
  auto numbers = Gio::Menu::create();
  // One pass fills both submenus: the same number is a target of "tabkey-width" in the one and of
  // "indent-width" in the other.
  for (int i = 1; i <= 8; ++i) {
    auto tab = Gio::MenuItem::create(std::to_string(i), "");
    tab->set_action_and_target("workspace.tabkey-width", Glib::Variant<int>::create(i));
    tab_widths->append_item(tab);
    auto indent = Gio::MenuItem::create(std::to_string(i), "");
    indent->set_action_and_target("workspace.indent-width", Glib::Variant<int>::create(i));
    numbers->append_item(indent);
  }
  indent_widths->append_section(numbers);
  widths->append_submenu(_("Spaces per Tab"), tab_widths);
  widths->append_submenu(_("Spaces per Indent"), indent_widths);
  indentation->append_section(widths);
  m_editor_indentation = menu_button(_("Select indentation"), indentation);

  // No menu model here: this button opens the popover built below, with an entry and a Go button.
  m_editor_position = menu_button(_("Go to line:column"), {});
  auto* popover = Gtk::make_managed<Gtk::Popover>();
  popover->set_size_request(200, -1);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
  box->set_margin_bottom(12);
  auto* heading = Gtk::make_managed<Gtk::Label>();
  heading->set_markup(Glib::ustring::compose("<b>%1</b>", Glib::Markup::escape_text(_("Go to line:column"))));
  box->append(*heading);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
  m_editor_position_entry = Gtk::make_managed<Gtk::Entry>();
  m_editor_position_entry->set_width_chars(5);
  m_editor_position_entry->set_placeholder_text(_("Line[:Column]"));
  auto* go = Gtk::make_managed<Gtk::Button>(_("Go"));
  go->add_css_class("suggested-action");
  // Trims blanks around the text and hands the rest to the editor: " 12:5 " becomes "12:5", and a
  // text of blanks only becomes an empty string. Without an editor in front it does nothing.
  auto jump = [this] {
    auto* view = m_workspace.current_editor();
    if (!view) return;
    std::string text = m_editor_position_entry->get_text();
    const auto first = text.find_first_not_of(" \t\n\r");
    const auto last = text.find_last_not_of(" \t\n\r");
    view->set_position(first == std::string::npos ? "" : text.substr(first, last - first + 1));
  };
  // Connected to each change, so the editor follows while the user is still typing; Go repeats the
  // jump for the text that stands there.
  m_editor_position_entry->signal_changed().connect(jump);
  go->signal_clicked().connect(jump);
  row->append(*m_editor_position_entry);
  row->append(*go);
  box->append(*row);
  popover->set_child(*box);
  m_editor_position->set_popover(*popover);

  // The menus show the editor's own settings each time they open.
  for (auto* button : {m_editor_language, m_editor_encoding, m_editor_line_ending, m_editor_indentation}) {
    // The position button is left out of this loop, since its popover holds no action states to
    // refresh.
    if (auto* popover = button->get_popover())
      popover->signal_show().connect([this, button] { editor_menu_opened(*button); });
  }
  // Starts at 1 because the right dock button took 0 in the constructor; the six controls get 1 to
  // 6 in the order of the list.
  guint index = 1;
  for (Gtk::Widget* widget :
       std::initializer_list<Gtk::Widget*>{m_editor_language, m_editor_encoding, m_editor_line_ending,
                                           m_editor_word_wrap, m_editor_indentation, m_editor_position})
    panel_statusbar_add_suffix(PANEL_STATUSBAR(bar), static_cast<int>(index++), widget->gobj());
}

// Shows one number when the indent follows the tab width and two when it differs. With spaces and
// a tab width of 4, an indent width of -1 or 4 gives "Spaces: 4", and an indent width of 2 gives
// "Spaces: 4:2".
void StatusBar::update_indent_style_label(editor::CodeView& view) {
  auto* source = GTK_SOURCE_VIEW(view.editor);
  const int tab = static_cast<int>(gtk_source_view_get_tab_width(source));
  const int indent = gtk_source_view_get_indent_width(source);
  const std::string kind = gtk_source_view_get_insert_spaces_instead_of_tabs(source) ? _("Spaces") : _("Tabs");
  m_editor_indentation->set_label(indent < 1 || indent == tab ? Glib::ustring::compose("%1: %2", kind, tab)
                                                              : Glib::ustring::compose("%1: %2:%3", kind, tab, indent));
}

// The actions are shared by all pages, so their states may still be those of another editor.
// Before a menu shows, the states behind that one button are overwritten from the editor in front.
void StatusBar::editor_menu_opened(Gtk::MenuButton& button) {
  auto* view = m_workspace.current_editor();
  if (!view) return;
  auto state = [](const char* name, const Glib::VariantBase& value) {
    helpers::ActionHelper::update_action_state("workspace", name, value);
  };
  auto* source = GTK_SOURCE_VIEW(view->editor);
  if (&button == m_editor_indentation) {
    state("auto-indent", Glib::Variant<bool>::create(gtk_source_view_get_auto_indent(source)));
    state("indent-style", Glib::Variant<Glib::ustring>::create(
                              gtk_source_view_get_insert_spaces_instead_of_tabs(source) ? "space" : "tab"));
    state("indent-width", Glib::Variant<int>::create(gtk_source_view_get_indent_width(source)));
    state("tabkey-width", Glib::Variant<int>::create(static_cast<int>(gtk_source_view_get_tab_width(source))));
  } else if (&button == m_editor_line_ending) {
    state("line-ending", Glib::Variant<int>::create(static_cast<int>(view->get_line_ending())));
  } else if (&button == m_editor_encoding) {
    // A null encoding is shown as UTF-8, here and in the label update() writes.
    const auto* encoding = view->get_encoding();
    state("encoding",
          Glib::Variant<Glib::ustring>::create(encoding ? gtk_source_encoding_get_charset(encoding) : "UTF-8"));
  } else if (&button == m_editor_language) {
    state("language", Glib::Variant<Glib::ustring>::create(view->get_language_id()));
  }
}

// Also the timer's handler: it returns true on every path, because false would end the timer. It
// can be called directly as well, to refresh the bar without waiting for the next tick.
bool StatusBar::update() {
  auto* page = m_workspace.get_worksheet();
  auto* view = m_workspace.current_editor();
  const bool executable = view != nullptr;
  // "Wide" is read from the left dock being revealed, not from a measured width. It decides
  // whether the language button shows and whether the position label is written in its long form.
  const bool wide = panel_dock_get_reveal_start(m_dock);
  m_editor_language->set_visible(executable && wide);
  for (Gtk::Widget* widget : std::initializer_list<Gtk::Widget*>{
           m_editor_line_ending, m_editor_encoding, m_editor_indentation, m_editor_word_wrap, m_editor_position})
    widget->set_visible(executable);
  // Without a page in front the last message stays.
  if (page) m_client_message->set_text(page->get_message());
  // The editor controls were hidden above, so their old labels need no clearing.
  if (!view) return true;
  const std::string position = view->get_position();
  // The position comes as "line:column": "12:5" gives "12" and "5". Without a colon the whole text
  // is the line and the column stays empty.
  const auto colon = position.find(':');
  const std::string line = position.substr(0, colon);
  const std::string column = colon == std::string::npos ? "" : position.substr(colon + 1);
  // Counted from the bounds: the selection may be the whole of a large file, twice a second.
  GtkTextIter start, end;
  const bool selected = gtk_text_buffer_get_selection_bounds(GTK_TEXT_BUFFER(view->buffer), &start, &end);
  int count = 0;
  if (!selected) {
    int cursor = 0;
    g_object_get(view->buffer, "cursor-position", &cursor, nullptr);
    // The cursor offset counts from 0 and the label from 1, so a cursor at the start of the buffer
    // shows 1.
    count = cursor + 1;
  } else {
    // Offsets count characters, not bytes: a selection from 10 to 25 shows 15, however many bytes
    // these characters take.
    count = gtk_text_iter_get_offset(&end) - gtk_text_iter_get_offset(&start);
  }
  const char* format = wide ? (selected ? "Ln %1, Col %2, Sel %3" : "Ln %1, Col %2, Pos %3") : "%1,%2,%3";
  m_editor_position->set_label(Glib::ustring::compose(format, line, column, count));
  update_indent_style_label(*view);
  // Setting the same state would still emit "toggled" and rewrite the wrap mode.
  const bool wraps = gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(view->editor)) != GTK_WRAP_NONE;
  if (m_editor_word_wrap->get_active() != wraps) m_editor_word_wrap->set_active(wraps);
  const auto ending = view->get_line_ending();
  m_editor_line_ending->set_label(ending == GTK_SOURCE_NEWLINE_TYPE_LF   ? "LF"
                                  : ending == GTK_SOURCE_NEWLINE_TYPE_CR ? "CR"
                                                                         : "CRLF");
  const auto* encoding = view->get_encoding();
  m_editor_encoding->set_label(encoding ? gtk_source_encoding_get_charset(encoding) : "UTF-8");
  m_editor_language->set_label(view->get_language());
  return true;
}

}  // namespace orvandel::interface::workspace
