/*
 * Shows the saved connections as an icon grid and as a table, with favourites and recents beside
 * them, and opens a chosen one in a workspace. load_connections builds a tree of items from the
 * server settings and puts it under one selection that the grid and the table share, so a choice
 * in either counts for both. Presses and keys in these views go out as "starter." actions.
 * open_server does the opening: it turns away a second open of the same profile, asks the
 * connection manager for a connection and hands it to on_connection_opened. load_connections must
 * have run before select_connection, which reads the tree.
 */
#include "interface/workbench/connection_view.hpp"
#include <glibmm/fileutils.h>

#include <adwaita.h>

#include <vector>

#include <giomm/file.h>
#include <giomm/themedicon.h>
#include <glibmm/convert.h>
#include <glibmm/fileutils.h>
#include <glibmm/i18n.h>
#include <glibmm/miscutils.h>
#include <gtkmm/builder.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/inscription.h>
#include <gtkmm/label.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/treeexpander.h>

#include "interface/app/app_database.hpp"
#include "interface/app/o_application.hpp"
#include "interface/business/connection_manager.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/key_actions.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/helpers/user_folders.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/organization.hpp"
#include "interface/setting/server_group.hpp"
#include "interface/setting/server_mate.hpp"
#include "interface/setting/server_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/workbench/workbench.hpp"
#include "interface/workspace/workspace.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/db_status.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::workbench {

using helpers::ServiceHelper;
using helpers::UserFolders;
using vossa::foundation::LoggingService;
using Kind = ConnectionItem::Kind;

namespace {

// The grid and the table hold TreeListRow objects that wrap an item, while the sidebar lists hold
// the items themselves; both end up as the item here. Null comes back as null.
Glib::RefPtr<ConnectionItem> item_of(const Glib::RefPtr<Glib::ObjectBase>& object) {
  if (auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(object))
    return std::dynamic_pointer_cast<ConnectionItem>(row->get_item());
  return std::dynamic_pointer_cast<ConnectionItem>(object);
}

// The item's own icon, or the theme's server icon where the icon set has none.
void set_icon(Gtk::Image& image, const Glib::RefPtr<ConnectionItem>& item) {
  if (!item) {
    // List cells are reused, so an icon left from an earlier row would stay visible.
    image.clear();
    return;
  }
  image.set(Gio::ThemedIcon::create(std::vector<Glib::ustring>{item->get_icon_name(), "network-server-symbolic"}));
}

// Null is not a placeholder: with nothing selected, the delete key still sends its action.
bool is_placeholder(const Glib::RefPtr<ConnectionItem>& item) { return item && item->get_kind() == Kind::Placeholder; }

// A column of the table view: the name with its expander and icon, or the text of a server's property.
Glib::RefPtr<Gtk::ColumnViewColumn> detail_column(const Glib::ustring& title,
                                                  std::function<std::string(const model::setting::Server&)> text,
                                                  bool name_column) {
  // Setup builds a cell's widgets and bind fills them for whichever row the cell shows at the
  // time. Bind finds the widgets by walking the children in the order setup added them (expander,
  // box, image, label), so a change to one handler needs the same change in the other.
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([name_column](const Glib::RefPtr<Gtk::ListItem>& list_item) {
    if (name_column) {
      auto* expander = Gtk::make_managed<Gtk::TreeExpander>();
      // A row that cannot be expanded keeps no empty space where the arrow would be.
      expander->set_indent_for_icon(false);
      auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
      auto* image = Gtk::make_managed<Gtk::Image>();
      image->set_valign(Gtk::Align::CENTER);
      auto* label = Gtk::make_managed<Gtk::Inscription>();
      label->set_hexpand(true);
      label->set_xalign(0);
      box->append(*image);
      box->append(*label);
      expander->set_child(*box);
      list_item->set_child(*expander);
    } else {
      // An inscription does not ask for width by its text, so a long host name is cut with an
      // ellipsis and does not stretch the column.
      auto* label = Gtk::make_managed<Gtk::Inscription>();
      gtk_inscription_set_text_overflow(label->gobj(), GTK_INSCRIPTION_OVERFLOW_ELLIPSIZE_END);
      label->set_xalign(0);
      list_item->set_child(*label);
    }
  });
  factory->signal_bind().connect([name_column, text](const Glib::RefPtr<Gtk::ListItem>& list_item) {
    auto item = item_of(list_item->get_item());
    if (name_column) {
      auto* expander = dynamic_cast<Gtk::TreeExpander*>(list_item->get_child());
      // The expander takes the tree row, not the item: the row knows its depth and whether it can
      // open.
      expander->set_list_row(std::dynamic_pointer_cast<Gtk::TreeListRow>(list_item->get_item()));
      auto* box = dynamic_cast<Gtk::Box*>(expander->get_child());
      auto* image = dynamic_cast<Gtk::Image*>(box->get_first_child());
      auto* label = dynamic_cast<Gtk::Inscription*>(image->get_next_sibling());
      set_icon(*image, item);
      label->set_text(item ? item->get_name() : "");
      return;
    }
    auto* label = dynamic_cast<Gtk::Inscription*>(list_item->get_child());
    // The placeholder has a server too, which only carries a title and a provider for the icon.
    // Checking the kind keeps its property cells blank, as they are for groups and organisations.
    bool server = item && item->get_server() && item->get_kind() == Kind::Server;
    label->set_text(server ? text(*item->get_server()) : std::string());
  });
  auto column = Gtk::ColumnViewColumn::create(title, factory);
  column->set_resizable(true);
  column->set_expand(true);
  if (name_column) column->set_fixed_width(150);
  return column;
}

// A row of the favourites or recents: icon, title and provider.
Glib::RefPtr<Gtk::SignalListItemFactory> mate_factory() {
  // As in detail_column, bind finds the image, title and provider labels by position, so they must
  // be appended in that order.
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& list_item) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_icon_size(Gtk::IconSize::LARGE);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_hexpand(true);
    title->set_xalign(0);
    auto* provider = Gtk::make_managed<Gtk::Label>();
    provider->add_css_class("dim-label");
    box->append(*image);
    box->append(*title);
    box->append(*provider);
    list_item->set_child(*box);
  });
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& list_item) {
    auto item = item_of(list_item->get_item());
    auto* box = dynamic_cast<Gtk::Box*>(list_item->get_child());
    auto* image = dynamic_cast<Gtk::Image*>(box->get_first_child());
    auto* title = dynamic_cast<Gtk::Label*>(image->get_next_sibling());
    auto* provider = dynamic_cast<Gtk::Label*>(title->get_next_sibling());
    set_icon(*image, item);
    title->set_text(item ? item->get_name() : "");
    provider->set_text(item && item->get_server() ? item->get_server()->get_provider() : "");
  });
  return factory;
}

}  // namespace

// Takes the widgets from the builder, makes the models, then wires the views. build_views comes
// after the selections are created because it hands them to the views. The lists stay empty until
// initialize reads the servers.
ConnectionView::ConnectionView(Workbench& window) : Gtk::Box(Gtk::Orientation::VERTICAL), m_window(window) {
  auto builder = helpers::create_builder("/app/gtk/Workbench/connection.ui");
  auto& root = helpers::get_widget<Gtk::Box>(builder, "root");
  append(root);
  m_header = &helpers::get_widget<Gtk::Widget>(builder, "header");
  m_menu_button = &helpers::get_widget<Gtk::MenuButton>(builder, "menu_button");
  m_carousel = ADW_CAROUSEL(helpers::get_widget<Gtk::Widget>(builder, "carousel").gobj());
  m_flap = ADW_FLAP(helpers::get_widget<Gtk::Widget>(builder, "flap").gobj());
  m_view_iconic = &helpers::get_widget<Gtk::GridView>(builder, "view_iconic");
  m_view_detail = &helpers::get_widget<Gtk::ColumnView>(builder, "view_detail");
  m_listview_favorites = &helpers::get_widget<Gtk::ListView>(builder, "listview_favorites");
  m_listview_recents = &helpers::get_widget<Gtk::ListView>(builder, "listview_recents");
  m_menu_connection = helpers::get_object<Gio::MenuModel>(builder, "menu_connection");
  m_menu_group = helpers::get_object<Gio::Menu>(builder, "menu_group");
  m_menu_organization = helpers::get_object<Gio::MenuModel>(builder, "menu_organization");
  m_popover_favorites.set_menu_model(helpers::get_object<Gio::MenuModel>(builder, "menu_favorites"));
  // The group menu is fetched as a Gio::Menu, where the others are plain MenuModels, because this
  // submenu is added in front of its entries at run time.
  m_menu_group->prepend_submenu(_("New connection"), app::AppDatabase::build_menu_databases("starter.new"));
  m_menu_creation = app::AppDatabase::build_menu_context("starter.new");

  auto& toggle = helpers::get_widget<Gtk::ToggleButton>(builder, "toggle_sidebar");
  // The toggle's state is copied to the flap at once; from then on each side follows the other, so
  // the button also shows when the flap was closed by other means.
  g_object_bind_property(toggle.gobj(), "active", m_flap, "reveal-flap",
                         GBindingFlags(G_BINDING_BIDIRECTIONAL | G_BINDING_SYNC_CREATE));

  m_style_provider = Gtk::CssProvider::create();
  m_selection = Gtk::SingleSelection::create();
  // With autoselect on, the selection would pick a row by itself after each load, and
  // load_connections could not clear it: an invalid position is ignored in that mode.
  m_selection->set_autoselect(false);
  m_selection->set_can_unselect(true);
  m_favorites = Gio::ListStore<ConnectionItem>::create();
  m_recents = Gio::ListStore<ConnectionItem>::create();
  m_selection_favorites = Gtk::SingleSelection::create(m_favorites);
  m_selection_recents = Gtk::SingleSelection::create(m_recents);
  for (auto* popover : {&m_menu_context_iconic, &m_menu_context_detail, &m_popover_favorites})
    popover->set_has_arrow(false);
  // The popovers hang on the page and not on the views. Press positions therefore have to be
  // translated to the page's coordinates, and the destructor has to unparent each popover.
  m_menu_context_iconic.set_parent(*this);
  m_menu_context_detail.set_parent(*this);
  m_popover_favorites.set_parent(*this);
  build_views();

  auto drop = Gtk::DropTarget::create(GDK_TYPE_FILE_LIST, Gdk::DragAction::COPY);
  drop->signal_drop().connect(
      [this](const Glib::ValueBase& value, double, double) {
        std::vector<Glib::RefPtr<Gio::File>> files;
        if (G_VALUE_HOLDS(value.gobj(), GDK_TYPE_FILE_LIST)) {
          auto* list = static_cast<GdkFileList*>(g_value_get_boxed(value.gobj()));
          // The list nodes belong to the caller but the files in them do not: each file is wrapped
          // with a reference of its own (the true), and g_slist_free then frees the nodes alone.
          GSList* items = list ? gdk_file_list_get_files(list) : nullptr;
          for (GSList* item = items; item; item = item->next) files.push_back(Glib::wrap(G_FILE(item->data), true));
          g_slist_free(items);
        }
        return drop_files(files);
      },
      false);
  add_controller(drop);
}

ConnectionView::~ConnectionView() {
  // The handler captures this, so it is cut before the view's members go.
  m_servers_changed.disconnect();
  m_menu_context_iconic.unparent();
  m_menu_context_detail.unparent();
  m_popover_favorites.unparent();
}

void ConnectionView::build_views() {
  build_icon_view();
  build_table_view();
  attach_view_keys();
  build_mate_lists();
}

// An icon over the name; a press selects, a double press opens, a secondary press shows the menu.
void ConnectionView::build_icon_view() {
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& list_item) {
    auto* expander = Gtk::make_managed<Gtk::TreeExpander>();
    expander->set_indent_for_icon(false);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_halign(Gtk::Align::CENTER);
    image->set_valign(Gtk::Align::CENTER);
    // The size is read when a cell is set up, not at each bind, so a changed setting does not
    // reach existing cells by scrolling.
    image->set_pixel_size(static_cast<int>(ServiceHelper::setting()->get_general()->get_connecton_icon_size()));
    auto* label = Gtk::make_managed<Gtk::Inscription>();
    label->set_hexpand(true);
    label->set_xalign(0.5);
    box->append(*image);
    box->append(*label);
    expander->set_child(*box);
    auto click = Gtk::GestureClick::create();
    // Button 0 stands for any button; the handler asks which one was pressed.
    click->set_button(0);
    // A plain pointer, not a counted one: the list item owns the child that carries this gesture,
    // so a reference held here would close a cycle.
    auto weak = list_item.get();
    click->signal_pressed().connect([this, box, weak, click](int presses, double x, double y) {
      auto item = item_of(weak->get_item());
      guint button = click->get_current_button();
      if (button == GDK_BUTTON_PRIMARY) {
        // The position is read at the time of the press, because a cell can be bound to another
        // row and rows shift when a group above opens or closes.
        m_selection->set_selected(weak->get_position());
        // The first press of a double press has selected the row, and the second sends the open
        // action. On the placeholder a single press already shows the menu, which for that kind is
        // the one that creates connections.
        if (presses == 2) activate("starter.open");
        else if (is_placeholder(item)) show_context_menu(m_menu_context_iconic, *box, x, y, item);
      } else if (button == GDK_BUTTON_SECONDARY) {
        m_selection->set_selected(weak->get_position());
        show_context_menu(m_menu_context_iconic, *box, x, y, item);
      }
    });
    box->add_controller(click);
    list_item->set_child(*expander);
  });
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& list_item) {
    auto* expander = dynamic_cast<Gtk::TreeExpander*>(list_item->get_child());
    auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(list_item->get_item());
    expander->set_list_row(row);
    auto item = item_of(list_item->get_item());
    auto* box = dynamic_cast<Gtk::Box*>(expander->get_child());
    auto* image = dynamic_cast<Gtk::Image*>(box->get_first_child());
    auto* label = dynamic_cast<Gtk::Inscription*>(image->get_next_sibling());
    set_icon(*image, item);
    label->set_text(item ? item->get_name() : "");
  });
  m_view_iconic->set_factory(factory);
  m_view_iconic->set_model(m_selection);
  m_view_iconic->signal_activate().connect([this](guint position) {
    // The action carries no position, so the row is selected first for the handler to find.
    m_selection->set_selected(position);
    activate("starter.open");
  });
}

// One column per connection property; the name column has the tree's expander and the icon.
void ConnectionView::build_table_view() {
  auto used = [](bool on) { return std::string(on ? _("Used") : _("Not use")); };
  // The name column gets an empty text function. Its cells show the item's name and return before
  // text would be called.
  m_view_detail->append_column(detail_column(_("Name"), {}, true));
  m_view_detail->append_column(detail_column(
      _("Provider"), [](const auto& s) { return s.get_provider(); }, false));
  m_view_detail->append_column(detail_column(
      _("Database"), [](const auto& s) { return s.get_initial(); }, false));
  m_view_detail->append_column(detail_column(
      _("Username"), [](const auto& s) { return s.get_username(); }, false));
  m_view_detail->append_column(detail_column(
      _("Host"), [](const auto& s) { return s.get_host(); }, false));
  m_view_detail->append_column(detail_column(
      _("Port"), [](const auto& s) { return std::to_string(s.get_port()); }, false));
  m_view_detail->append_column(detail_column(
      _("SSL"), [used](const auto& s) { return used(s.get_ssl_using()); }, false));
  m_view_detail->append_column(detail_column(
      _("Tunnel"), [used](const auto& s) { return used(s.get_ssh_using()); }, false));
  m_view_detail->set_model(m_selection);
  m_view_detail->signal_activate().connect([this](guint position) {
    m_selection->set_selected(position);
    activate("starter.open");
  });
  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_SECONDARY);
  // The gesture covers the whole table, so the menu follows the selected row and not the place
  // pressed. With no row selected it is the creation menu.
  click->signal_pressed().connect([this](int, double x, double y) {
    show_context_menu(m_menu_context_detail, *m_view_detail, x, y, get_selected_item());
  });
  m_view_detail->add_controller(click);
}

// The keys of both views go on to the views themselves.
void ConnectionView::attach_view_keys() {
  // Both views get the same handlers. The names "new", "open" and "delete" are the ones listed in
  // keys(), so an entry renamed there must be renamed here too.
  for (Gtk::Widget* view : {static_cast<Gtk::Widget*>(m_view_iconic), static_cast<Gtk::Widget*>(m_view_detail)})
    helpers::KeyActions::attach(*view, keys(),
                                {{"new",
                                  [this] {
                                    activate("starter.new", Glib::Variant<Glib::ustring>::create("MySQL"));
                                    return false;
                                  }},
                                 {"open",
                                  [this] {
                                    activate("starter.open");
                                    return false;
                                  }},
                                 {"delete",
                                  [this] {
                                    // The placeholder is not a saved profile, so there is nothing
                                    // to delete and the key sends no action.
                                    if (!is_placeholder(get_selected_item())) activate("starter.delete");
                                    return false;
                                  }}},
                                Gtk::PropagationPhase::BUBBLE, [](guint keyval) {
                                  // gdk_keyval_name returns null for a key it has no name for,
                                  // which must not reach the %s.
                                  const char* name = gdk_keyval_name(keyval);
                                  LoggingService::info(nullptr, "Start view key event: %s", name ? name : "");
                                });
}

// The favourites and recents of the sidebar; the favourites have a menu of their own.
void ConnectionView::build_mate_lists() {
  auto factory = mate_factory();
  // from_recents travels with each view down to on_connection_opened, where an open from the
  // recents leaves that list untouched.
  for (auto [view, selection, from_recents] : {std::tuple{m_listview_favorites, m_selection_favorites, false},
                                               std::tuple{m_listview_recents, m_selection_recents, true}}) {
    view->set_factory(factory);
    view->set_model(selection);
    view->set_single_click_activate(false);
    view->signal_activate().connect([this, selection, from_recents](guint position) {
      // The activated position is looked up in the list itself, so the row opened is the one
      // activated, whatever the selection holds.
      auto item = std::dynamic_pointer_cast<ConnectionItem>(selection->get_model()->get_object(position));
      if (item && item->get_server()) open_server_mate(item->get_server()->get_uuid(), from_recents);
    });
  }
  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_SECONDARY);
  click->signal_pressed().connect([this](int, double x, double y) {
    double px = x, py = y;
    m_listview_favorites->translate_coordinates(*this, x, y, px, py);
    m_popover_favorites.set_pointing_to(Gdk::Rectangle(static_cast<int>(px), static_cast<int>(py), 1, 1));
    m_popover_favorites.popup();
  });
  m_listview_favorites->add_controller(click);
}

void ConnectionView::initialize() {
  // Connected before the first load, so that from then on each change of the servers rebuilds the
  // lists.
  m_servers_changed = ServiceHelper::servers()->signal_changed().connect([this] { load_connections(); });
  load_connections();
}

// Rebuilds the lists from the settings instead of patching them, so groups that were open are
// closed again afterwards and nothing is selected. From the top the tree holds the placeholder,
// the organisations with their groups, the groups outside any organisation and the servers outside
// any group.
void ConnectionView::load_connections() {
  auto servers = ServiceHelper::servers();
  auto root = Gio::ListStore<ConnectionItem>::create();
  auto group_item = [](setting::ServerGroup& group) {
    // The record is the address of the group in the settings and is not owned by the item. It is
    // good only as long as the settings keep that group.
    auto item = ConnectionItem::create(Kind::Group, group.get_name(), nullptr, &group);
    for (const auto& server : group.get_servers())
      item->get_children().push_back(ConnectionItem::create(Kind::Server, server->get_title(), server));
    return item;
  };
  for (const auto& organization : servers->get_organizations()) {
    auto item = ConnectionItem::create(Kind::Organization, organization->get_name(), nullptr, organization.get());
    for (const auto& group : organization->get_groups()) item->get_children().push_back(group_item(*group));
    root->append(item);
  }
  for (const auto& group : servers->get_groups()) root->append(group_item(*group));
  for (const auto& server : servers->get_servers())
    root->append(ConnectionItem::create(Kind::Server, server->get_title(), server));
  // This server is not added to the settings. It is there so that the row has a title and
  // get_icon_name has a provider to work with: "UNKNOWN" gives "orvandel-server-unknown".
  auto placeholder = model::setting::Server::create();
  placeholder->set_provider("UNKNOWN");
  placeholder->set_initial("UNKNOWN");
  placeholder->set_title(_("New connection"));
  root->insert(0, ConnectionItem::create(Kind::Placeholder, placeholder->get_title(), placeholder));
  // The first false at the end keeps the TreeListRow wrappers in the model, which item_of and the
  // expanders rely on; the second leaves the rows closed at first.
  m_tree_model = Gtk::TreeListModel::create(
      root,
      [](const Glib::RefPtr<Glib::ObjectBase>& object) -> Glib::RefPtr<Gio::ListModel> {
        auto item = std::dynamic_pointer_cast<ConnectionItem>(object);
        // A null model marks a leaf, so a group without servers shows no arrow and does not open
        // on an empty list.
        if (!item || item->get_children().empty()) return {};
        auto children = Gio::ListStore<ConnectionItem>::create();
        for (const auto& child : item->get_children()) children->append(child);
        return children;
      },
      false, false);
  // The selection object stays the same across loads and only its model is exchanged, so the grid
  // and the table need no new wiring. The selection is cleared next because an old position would
  // mean another row in the new tree.
  m_selection->set_model(m_tree_model);
  m_selection->set_selected(GTK_INVALID_LIST_POSITION);

  m_recents->remove_all();
  // An entry whose profile was deleted since is left out.
  for (const auto& mate : servers->get_recents())
    if (auto server = servers->find(mate->get_uuid()))
      m_recents->append(ConnectionItem::create(Kind::Server, server->get_title(), server));
  // Looked up by uuid in the same way, so the title and provider shown are those the profile has
  // now.
  m_favorites->remove_all();
  for (const auto& mate : servers->get_favorites())
    if (auto server = servers->find(mate->get_uuid()))
      m_favorites->append(ConnectionItem::create(Kind::Server, server->get_title(), server));
}

void ConnectionView::scroll_to_page(unsigned index) {
  // The index is unsigned, so one test covers the range: with 2 pages, 0 and 1 scroll and 2 does
  // nothing.
  if (index >= adw_carousel_get_n_pages(m_carousel)) return;
  adw_carousel_scroll_to(m_carousel, adw_carousel_get_nth_page(m_carousel, index), TRUE);
}

// Searches the rows the tree has at present. The servers of a closed group are not among them, and
// when no row matches the selection stays as it was. Letter case in the uuid does not matter.
void ConnectionView::select_connection(const std::string& uuid) {
  for (guint i = 0; i < m_tree_model->get_n_items(); ++i) {
    auto item = item_of(m_tree_model->get_object(i));
    if (item && item->get_kind() == Kind::Server && item->get_server() &&
        g_ascii_strcasecmp(item->get_server()->get_uuid().c_str(), uuid.c_str()) == 0) {
      m_selection->set_selected(i);
      return;
    }
  }
}

// Handles three cases. "none", in any letter case, takes the "connections" class off the grid, so
// rules for that class stop matching. An empty style removes the custom provider but keeps the
// class. Other text becomes the body of a rule: "color: red;" is loaded as ".connections { color:
// red; }".
void ConnectionView::update_iconic_style(const std::string& style) {
  auto context = m_view_iconic->get_style_context();
  if (g_ascii_strcasecmp(style.c_str(), "none") == 0) {
    m_view_iconic->remove_css_class("connections");
  } else {
    if (style.empty()) {
      context->remove_provider(m_style_provider);
    } else {
      m_style_provider->load_from_data(".connections { " + style + " }");
      context->add_provider(m_style_provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    if (!m_view_iconic->has_css_class("connections")) m_view_iconic->add_css_class("connections");
  }
  queue_draw();
}

// Null when nothing is selected, since the cast passes null through.
Glib::RefPtr<Gtk::TreeListRow> ConnectionView::get_selected_row() const {
  return std::dynamic_pointer_cast<Gtk::TreeListRow>(m_selection->get_selected_item());
}

Glib::RefPtr<ConnectionItem> ConnectionView::get_selected_item() const {
  auto object = m_selection->get_selected_item();
  return object ? item_of(object) : Glib::RefPtr<ConnectionItem>();
}

// kind and server are written only when this returns true. Even then server can be null, as it is
// for a group or an organisation.
bool ConnectionView::get_selected(Kind& kind, Server& server) const {
  auto item = get_selected_item();
  if (!item) return false;
  kind = item->get_kind();
  server = item->get_server();
  return true;
}

void ConnectionView::toggle_selected() {
  auto row = get_selected_row();
  // Servers, the placeholder and empty groups have no rows below them, so for these nothing
  // happens.
  if (row && row->is_expandable()) row->set_expanded(!row->get_expanded());
}

// The favourites' selection keeps its default autoselect, so a filled list gives a server even
// before the user has picked one.
ConnectionView::Server ConnectionView::get_selected_favorite() const {
  auto item = std::dynamic_pointer_cast<ConnectionItem>(m_selection_favorites->get_selected_item());
  return item ? item->get_server() : nullptr;
}

// GTK looks for the action on this widget and then on its ancestors, so the "starter" actions may
// live further up, such as on the window. If none of them has it, the call is logged and otherwise
// dropped.
void ConnectionView::activate(const char* detailed, const Glib::VariantBase& parameter) {
  if (!gtk_widget_activate_action_variant(GTK_WIDGET(gobj()), detailed, const_cast<GVariant*>(parameter.gobj())))
    LoggingService::warning(nullptr, "Failed to activate action: %s", detailed);
}

void ConnectionView::show_context_menu(Gtk::PopoverMenu& popover, Gtk::Widget& relative, double x, double y,
                                       const Glib::RefPtr<ConnectionItem>& item) {
  // The creation menu is the starting choice and stays for the placeholder and for a press with no
  // item.
  Glib::RefPtr<Gio::MenuModel> menu = m_menu_creation;
  if (item) {
    switch (item->get_kind()) {
      case Kind::Server: menu = m_menu_connection; break;
      case Kind::Group: menu = m_menu_group; break;
      case Kind::Organization: menu = m_menu_organization; break;
      case Kind::Placeholder: break;
    }
  }
  // The pair starts with the untranslated position, so the popover still gets a defined point if
  // the translation fails.
  double px = x, py = y;
  relative.translate_coordinates(*this, x, y, px, py);
  popover.set_menu_model(menu);
  popover.set_pointing_to(Gdk::Rectangle(static_cast<int>(px), static_cast<int>(py), 1, 1));
  popover.popup();
}

// Built on the first call and kept. The translated texts are fetched at that moment, so the
// language must be set up before then.
const helpers::KeyGroup& ConnectionView::keys() {
  static const helpers::KeyGroup group{
      "connections",
      _("Connections page keys"),
      _("Keys of the saved connections"),
      {{"new", {"n", "New"}}, {"open", {"o", "Return", "KP_Enter", "Open"}}, {"delete", {"Delete", "<Control>d"}}}};
  return group;
}

// The path runs document folder, provider, title. Since the title is part of it and the uuid is
// not, a renamed profile points to another folder.
std::string ConnectionView::connection_folder(const model::setting::Server& server) {
  return Glib::build_filename(m_window.get_application_object().get_document(),
                              UserFolders::component(server.get_provider()),
                              UserFolders::component(server.get_title()));
}

// Makes the folders that are missing and returns the connection's own folder, also when making
// them failed. AutoSave lies inside that folder, so creating it with its parents creates the
// connection's folder as well. The first failure ends the loop: the folders after it are not
// tried, and the user gets one message.
std::string ConnectionView::build_connection_folders(const model::setting::Server& server) {
  std::string folder = connection_folder(server);
  // The connection's state stays with it; the user's own files go under Documents, when there is one.
  std::vector<std::string> folders = {Glib::build_filename(folder, "AutoSave")};
  for (const char* kind : {"Model", "Script"}) {
    std::string files = UserFolders::connection_files(server.get_provider(), server.get_title(), kind);
    if (!files.empty()) folders.push_back(files);
  }
  try {
    // Folders already there are skipped, because make_directory_with_parents treats an existing
    // one as an error.
    for (const auto& path : folders)
      if (!Glib::file_test(path, Glib::FileTest::IS_DIR))
        Gio::File::create_for_path(path)->make_directory_with_parents();
  } catch (const Glib::Error& error) {
    std::string text = Glib::ustring::compose(_("Failed to create folder: %1"), error.what());
    LoggingService::warning(nullptr, text);
    GtkWidget* box = adw_message_dialog_new(GTK_WINDOW(m_window.gobj()), text.c_str(), "");
    adw_message_dialog_add_response(ADW_MESSAGE_DIALOG(box), "close", _("_Close"));
    gtk_window_present(GTK_WINDOW(box));
  }
  return folder;
}

void ConnectionView::open_server_mate(const std::string& uuid, bool from_recents, std::function<void()> done) {
  // A uuid with no profile, such as one deleted since, opens nothing but still calls done, so a
  // caller waiting for the end can go on.
  if (auto server = ServiceHelper::servers()->find(uuid)) {
    open_server(server, from_recents, std::move(done));
  } else if (done) {
    done();
  }
}

// Takes one of three ways: a profile already being opened is left to that open, one with a
// workspace has its tab brought to the front, and any other is opened through the connection
// manager. done runs once in each of them, after a failed open too, and in the first two before
// this function returns. A null server is refused without calling done.
void ConnectionView::open_server(const std::shared_ptr<model::setting::Server>& server, bool from_recents,
                                 std::function<void()> done) {
  g_return_if_fail(server != nullptr);
  // Kept as a copy for the callback, so that the uuid erased from m_opening is the very one
  // inserted, even if the profile is edited in between.
  const std::string uuid = server->get_uuid();
  // A profile is opened once at a time, and into one workspace.
  if (m_opening.count(uuid)) {
    if (done) done();
    return;
  }
  for (auto* workspace : m_window.get_open_workspaces()) {
    if (workspace->get_uuid() == uuid) {
      AdwTabPage* page = adw_tab_view_get_page(m_window.get_tab_view(), GTK_WIDGET(workspace->gobj()));
      if (page) adw_tab_view_set_selected_page(m_window.get_tab_view(), page);
      m_window.update_starter("");
      if (done) done();
      return;
    }
  }
  // Marks the profile as being opened until the callback erases it. A path through the callback
  // that missed the erase would leave the profile impossible to open again from this view.
  m_opening.insert(uuid);
  build_connection_folders(*server);
  app::OApplication::update_cursor(*this, "wait");

  // The shared connection of the profile; the workspace holds it until its tab closes.
  auto& manager = business::ConnectionManager::get_singleton();
  manager.open_async(server, true, [this, server, from_recents, done, uuid](const auto& result) {
    auto& manager = business::ConnectionManager::get_singleton();
    std::string failure;
    std::shared_ptr<vossa::contracts::database::IConnection> connection;
    // An open can fail in three ways: a thrown error, a connection whose status is Failed, or a
    // null connection with no error at all. The last leaves failure empty and gets the general
    // text below.
    try {
      connection = manager.open_finish(result);
      if (connection && connection->get_status() == vossa::contracts::database::DBStatus::Failed)
        failure = _("Connection failed");
    } catch (const Glib::Error& error) {
      failure = error.what();
    } catch (const std::exception& error) {
      failure = error.what();
    }
    // A connection with Failed status was still handed out by the manager, so it is given back
    // here. A good one is passed on to the workspace instead.
    if (!failure.empty() && connection) manager.release(connection);
    if (failure.empty() && connection) on_connection_opened(server, connection, from_recents);
    else show_error(failure.empty() ? _("Connection failed") : failure);
    // Erased after the workspace has been created, so a request for the same profile that arrives
    // during that step is still turned away.
    m_opening.erase(uuid);
    app::OApplication::update_cursor(*this, "default");
    if (done) done();
  });
}

void ConnectionView::on_connection_opened(const std::shared_ptr<model::setting::Server>& saved,
                                          const std::shared_ptr<vossa::contracts::database::IConnection>& connection,
                                          bool from_recents) {
  LoggingService::debug(saved->get_uuid().c_str(), "connection opened");
  // An open from the recents keeps the list in its order and saves nothing. From elsewhere the
  // profile is entered anew and the settings are written.
  if (!from_recents) {
    // One recent entry per profile: an earlier one gives way to the new.
    auto servers = ServiceHelper::servers();
    std::erase_if(servers->get_recents(), [&](const auto& mate) { return mate->get_uuid() == saved->get_uuid(); });
    servers->recent(saved);
    try {
      servers->save();
    } catch (const Glib::Error& error) {
      // The workspace opens all the same; only the recent list was not written.
      show_error(error.what());
    }
  }
  // The folders were made (or their failure told) when the open began.
  m_window.create_workspace(connection, saved, connection_folder(*saved));
  m_window.update_starter("");
}

// Sorts the dropped files, logs each one and ends with a single notice for the whole drop. No file
// is opened: the database files are collected only to be named in the notice. The result is true
// in each case, so the drop counts as handled.
bool ConnectionView::drop_files(const std::vector<Glib::RefPtr<Gio::File>>& files) {
  std::vector<std::string> database_files;
  for (const auto& file : files) {
    // A null file or one that is not native gets an empty path and is then logged and passed over
    // like a missing one.
    const std::string path = file && file->is_native() ? file->get_path() : std::string();
    if (path.empty() || !Glib::file_test(path, Glib::FileTest::EXISTS)) {
      LoggingService::warning(nullptr, "drop file is not exist: %s", file ? file->get_uri().c_str() : "");
      continue;
    }
    // The lower-cased copy serves the suffix test alone: "Data.DB" is accepted, while the log and
    // the notice keep its own spelling.
    gchar* lower = g_ascii_strdown(path.c_str(), -1);
    const bool database_file = g_str_has_suffix(lower, ".db") || g_str_has_suffix(lower, ".sqlite");
    g_free(lower);
    if (!database_file) {
      LoggingService::warning(nullptr, "drop file is not sqlite file(.db/.sqlite): %s", path.c_str());
      continue;
    }
    // A profile that no provider can open would only fail at every open: none is made.
    LoggingService::warning(nullptr, "No provider opens the dropped file: %s", path.c_str());
    // A name is bytes, not always UTF-8: the notice shows it as the file manager would.
    database_files.push_back(Glib::filename_display_basename(path));
  }
  // A drop with no files ends without a notice. A drop whose files were all turned down goes on,
  // and database_files being empty then selects the text about supported types.
  if (files.empty()) return true;
  std::string names;
  // The separator goes before each name but the first: a.db and b.db become "a.db, b.db".
  for (const auto& name : database_files) names += (names.empty() ? "" : ", ") + name;
  const std::string text = database_files.empty()
                               ? std::string(_("Support SQLite database file(.db/.sqlite) only"))
                               : std::string(_("SQLite database files cannot be opened here: this version connects "
                                               "to MySQL servers only."));
  dialogs::MessageBox::information(*this, text, names);
  return true;
}

// Presenting the dialog does not wait for an answer. In on_connection_opened the workspace is
// therefore created while the message about the unsaved recent list is still up.
void ConnectionView::show_error(const std::string& text) {
  GtkWidget* box = adw_message_dialog_new(GTK_WINDOW(m_window.gobj()), text.c_str(), "");
  adw_message_dialog_add_response(ADW_MESSAGE_DIALOG(box), "close", _("_Close"));
  gtk_window_present(GTK_WINDOW(box));
}

}  // namespace orvandel::interface::workbench
