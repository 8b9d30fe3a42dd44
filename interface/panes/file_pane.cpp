/*
 * Shows one folder as a sortable tree in a single name column and offers commands on the selected
 * entry. Data runs from a directory listing through a tree model, a sort model and a single
 * selection into the column view. The constructor builds everything but the listing, so the view
 * stays empty until `initialize` puts a tree under the sort model. Opening a folder lists it
 * through the same kind of monitored listing. Activation and the context menu only name
 * "repository" actions, while `selected_path` and `selected_is_folder` report the selected row.
 */
#include "interface/panes/file_pane.hpp"

#include <gtk/gtk.h>

#include <giomm/fileinfo.h>
#include <giomm/menu.h>
#include <glibmm/i18n.h>
#include <gtkmm/box.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/directorylist.h>
#include <gtkmm/expression.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/inscription.h>
#include <gtkmm/listitem.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringsorter.h>
#include <gtkmm/treeexpander.h>
#include <gtkmm/treelistrow.h>

#include "interface/helpers/action_helper.hpp"
#include "interface/helpers/popover_parent.hpp"

namespace orvandel::interface::panes {

namespace {
constexpr const char* attributes = "standard::*";

// Takes either a tree row or a bare file info, because the view and selection hand out rows while
// the tree's child function receives the item itself. Null, or an item of another type, gives
// null.
Glib::RefPtr<Gio::FileInfo> info_of(const Glib::RefPtr<Glib::ObjectBase>& item) {
  Glib::RefPtr<Glib::ObjectBase> base = item;
  if (auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(base)) base = row->get_item();
  return std::dynamic_pointer_cast<Gio::FileInfo>(base);
}

// The directory list stores each entry's `GFile` under "standard::file". The getter only lends it,
// so the wrapper takes its own reference (the `true`).
Glib::RefPtr<Gio::File> file_of(const Glib::RefPtr<Gio::FileInfo>& info) {
  if (!info) return {};
  GObject* file = g_file_info_get_attribute_object(info->gobj(), "standard::file");
  return file ? Glib::wrap(G_FILE(file), true) : Glib::RefPtr<Gio::File>();
}
}  // namespace

FilePane::FilePane() : Glib::ObjectBase("OrvandelFilePane") {
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  m_fileview = Gtk::make_managed<Gtk::ColumnView>();
  m_fileview->set_show_column_separators(false);
  m_fileview->set_show_row_separators(true);
  m_fileview->set_enable_rubberband(false);
  m_fileview->add_css_class("rich-list");
  m_fileview->add_css_class("repository");
  scroller->set_child(*m_fileview);
  set_child(*scroller);

  auto factory = Gtk::SignalListItemFactory::create();
  // Builds the widgets of one cell, which the view reuses for different rows. The bind handler
  // finds them by position, so the image must stay the first child of the box and the text the
  // last.
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* expander = Gtk::make_managed<Gtk::TreeExpander>();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    box->append(*Gtk::make_managed<Gtk::Image>());
    auto* text = Gtk::make_managed<Gtk::Inscription>();
    text->set_hexpand(true);
    text->set_xalign(0);
    text->set_min_chars(25);
    box->append(*text);
    expander->set_child(*box);
    item->set_child(*expander);
  });
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* expander = dynamic_cast<Gtk::TreeExpander*>(item->get_child());
    auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(item->get_item());
    // The expander takes its indentation and its arrow from the row, so it must be given the new
    // row at each bind.
    expander->set_list_row(row);
    auto info = info_of(row);
    auto* box = dynamic_cast<Gtk::Box*>(expander->get_child());
    auto* image = dynamic_cast<Gtk::Image*>(box->get_first_child());
    auto* text = dynamic_cast<Gtk::Inscription*>(box->get_last_child());
    if (!info) return;
    image->set(info->get_icon());
    text->set_text(info->get_display_name());
  });
  auto column = Gtk::ColumnViewColumn::create(_("Name"), factory);
  column->set_resizable(true);
  column->set_expand(true);
  auto sorter = Gtk::StringSorter::create(
      Gtk::ClosureExpression<Glib::ustring>::create([](const Glib::RefPtr<Glib::ObjectBase>& item) -> Glib::ustring {
        auto info = info_of(item);
        return info ? info->get_display_name() : Glib::ustring();
      }));
  sorter->set_ignore_case(true);
  column->set_sorter(sorter);
  m_fileview->append_column(column);

  // Wraps the column's sorter so that entries are ordered among their siblings and stay below
  // their own folder. The binding copies the view's current sorter at once and follows later
  // clicks on the column header.
  auto row_sorter = Glib::wrap(GTK_SORTER(gtk_tree_list_row_sorter_new(nullptr)));
  g_object_bind_property(m_fileview->gobj(), "sorter", row_sorter->gobj(), "sorter", G_BINDING_SYNC_CREATE);
  m_sort_model = Gtk::SortListModel::create(nullptr, row_sorter);
  m_selection = Gtk::SingleSelection::create(m_sort_model);
  m_fileview->set_model(m_selection);
  m_fileview->signal_activate().connect(
      [](guint) { helpers::ActionHelper::activate_action("repository", "file-open"); });

  auto menu = Gio::Menu::create();
  menu->append(_("Open"), "repository.file-open");
  auto remove = Gio::Menu::create();
  remove->append(_("Delete"), "repository.file-delete");
  menu->append_section(remove);
  auto location = Gio::Menu::create();
  location->append(_("Location"), "repository.file-location");
  menu->append_section(location);
  m_popup_menu = Gtk::make_managed<Gtk::PopoverMenu>(menu);
  m_popup_menu->set_has_arrow(false);
  m_popup_menu->set_position(Gtk::PositionType::BOTTOM);
  helpers::attach_popover(GTK_WIDGET(m_popup_menu->gobj()), GTK_WIDGET(m_fileview->gobj()));
  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_SECONDARY);
  click->signal_pressed().connect([this](int, double x, double y) {
    // An empty rectangle at the pointer, in the coordinates of the view that holds the gesture,
    // makes the menu open at the click.
    m_popup_menu->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 0, 0));
    m_popup_menu->popup();
  });
  m_fileview->add_controller(click);
}

FilePane::~FilePane() = default;

// May be called again: the new tree replaces the old one under the sort model, while the selection
// model and the view stay the same.
void FilePane::initialize(const std::string& location) {
  m_location = location;
  auto root = Gtk::DirectoryList::create(attributes, Gio::File::create_for_path(location));
  root->set_monitored(true);
  // The function returns null for a leaf, and a list, even an empty one, for a folder that can
  // expand. The two flags at the end keep the model from passing bare file infos through, since
  // the expander and row sorter need tree rows, and from opening folders by itself.
  m_tree = Gtk::TreeListModel::create(
      root,
      [](const Glib::RefPtr<Glib::ObjectBase>& item) -> Glib::RefPtr<Gio::ListModel> {
        // The listing read the type already; asking the disk again would wait on the main loop.
        auto info = info_of(item);
        auto file = file_of(info);
        // A link to a folder can report the type of its target, so links are ruled out separately.
        // One that points to its own parent would otherwise unfold without end.
        if (!file || info->is_symlink() || info->get_file_type() != Gio::FileType::DIRECTORY) return {};
        auto list = Gtk::DirectoryList::create(attributes, file);
        list->set_monitored(true);
        return list;
      },
      false, false);
  m_sort_model->set_model(m_tree);
}

std::string FilePane::selected_path() const {
  auto file = file_of(info_of(m_selection->get_selected_item()));
  return file ? file->get_path() : std::string();
}

// A row is expandable just when the tree's child function gives it a list, so an empty folder
// counts and a symbolic link to a folder does not.
bool FilePane::selected_is_folder() const {
  auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(m_selection->get_selected_item());
  return row && row->is_expandable();
}

}  // namespace orvandel::interface::panes
