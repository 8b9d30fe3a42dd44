/*
 * Searches the completion dictionary of a server and shows the hits in a sortable table. search()
 * does nothing until initialize() or set_data_host() has supplied a DataHost; the button, the
 * keyword entry and the drop-down all lead to it. Hits that pass the category mask go into
 * m_model_search, and from there through a sort model and the single selection to the column view.
 * Categories are handled as single bits, which lets one mask stand for several of them.
 */
#include "interface/objects/tools/search_view.hpp"

#include <adwaita.h>
#include <glibmm/i18n.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/sortlistmodel.h>

#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/intellisense/data_host.hpp"
#include "interface/intellisense/data_host_manager.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::objects {

namespace {

unsigned category_of(const SearchView::Member& member) { return static_cast<unsigned>(member.get_category()); }

// Compares bytes, not by the rules of a language: "Zeta" sorts before "alpha".
int compare_text(const std::string& a, const std::string& b) { return a < b ? -1 : (a == b ? 0 : 1); }

}  // namespace

SearchView::SearchView() : Glib::ObjectBase("OrvandelSearchView") {
  auto builder = helpers::create_builder("/app/gtk/Objects/Search/search.ui");
  m_entry_row_keyword = &helpers::get_widget<Gtk::Widget>(builder, "entry_row_keyword");
  m_combo_category = &helpers::get_widget<Gtk::DropDown>(builder, "combo_category");
  m_view_detail = &helpers::get_widget<Gtk::ColumnView>(builder, "view_detail");
  m_pop_menu_detail = &helpers::get_widget<Gtk::PopoverMenu>(builder, "pop_menu_detail");
  set_child(helpers::get_widget<Gtk::Box>(builder, "root"));

  m_model_search = Gio::ListStore<Member>::create();
  // The view's own sorter follows the column headers the user clicks, so the store keeps the order
  // of the search and only the shown list is reordered.
  auto sorted = Gtk::SortListModel::create(m_model_search, m_view_detail->get_sorter());
  selection = Gtk::SingleSelection::create(sorted);
  // By default a single selection picks the first row by itself. With this off and unselecting
  // allowed, get_selected() can return null, and its callers have to test for it.
  selection->set_autoselect(false);
  selection->set_can_unselect(true);
  m_view_detail->set_model(selection);

  // A sorter comparing two results (this gtkmm has no CustomSorter).
  auto sorter_of = [](std::function<int(const Member&, const Member&)> compare) {
    using Compare = std::function<int(const Member&, const Member&)>;
    // The comparison is moved to the heap because the sorter outlives this call; the sorter owns
    // it and deletes it through the last argument.
    GtkSorter* sorter = GTK_SORTER(gtk_custom_sorter_new(
        helpers::SignalGuard::callback([](gconstpointer a, gconstpointer b, gpointer data) -> int {
          // GTK passes bare GObject pointers. The wrapper is borrowed without taking a reference,
          // and an item that is not a Member compares as equal.
          auto* left = dynamic_cast<const Member*>(Glib::wrap_auto(G_OBJECT(const_cast<gpointer>(a)), false));
          auto* right = dynamic_cast<const Member*>(Glib::wrap_auto(G_OBJECT(const_cast<gpointer>(b)), false));
          if (!left || !right) return 0;
          const int order = (*static_cast<Compare*>(data))(*left, *right);
          return order < 0 ? GTK_ORDERING_SMALLER : (order > 0 ? GTK_ORDERING_LARGER : GTK_ORDERING_EQUAL);
        }),
        new Compare(std::move(compare)), +[](gpointer data) { delete static_cast<Compare*>(data); }));
    return Glib::wrap(sorter);
  };
  add_column(
      _("Name"), 150, [](const Member& m) { return m.get_name(); }, true,
      sorter_of([](const Member& a, const Member& b) { return compare_text(a.get_name(), b.get_name()); }));
  add_column(
      _("Category"), -1, [](const Member& m) { return category_name(category_of(m)); }, false,
      sorter_of([](const Member& a, const Member& b) {
        // Sorts by category number rather than by the translated name, so the order is the same in
        // each language: Database (1), Table (4), Column (16).
        return static_cast<int>(category_of(a)) - static_cast<int>(category_of(b));
      }));
  add_column(
      _("Database"), -1, [](const Member& m) { return m.get_database(); }, false,
      sorter_of([](const Member& a, const Member& b) { return compare_text(a.get_database(), b.get_database()); }));
  add_column(
      _("Schema"), -1, [](const Member& m) { return m.get_schema(); }, false,
      sorter_of([](const Member& a, const Member& b) { return compare_text(a.get_schema(), b.get_schema()); }));
  add_column(
      _("Entity"), -1, [](const Member& m) { return m.get_entity(); }, false,
      sorter_of([](const Member& a, const Member& b) { return compare_text(a.get_entity(), b.get_entity()); }));

  auto click = Gtk::GestureClick::create();
  // Button 0 makes the gesture report every mouse button; pressed_handler() tells them apart.
  click->set_button(0);
  // The gesture is captured as a plain pointer: a RefPtr inside its own signal handler would form
  // a cycle and keep it alive.
  click->signal_pressed().connect([this, gesture = click.get()](int n_press, double x, double y) {
    pressed_handler(n_press, x, y, gesture->get_current_button());
  });
  m_view_detail->add_controller(click);

  // Position 8 stands for all categories, see category_mask(). It is set before the change signal
  // is connected, so the default starts no search.
  m_combo_category->set_selected(8);
  m_combo_category->property_selected().signal_changed().connect([this] { search(); });
  helpers::get_widget<Gtk::Button>(builder, "button_search").signal_clicked().connect([this] { search(); });
  // The entry is held as a plain Gtk::Widget, so its "entry-activated" signal is connected by name
  // on the C object.
  helpers::SignalGuard::connect_swapped(
      m_entry_row_keyword->gobj(), "entry-activated", [](SearchView* self) { self->search(); }, this);
}

SearchView::~SearchView() = default;

// Setup builds the widgets of a cell, and bind fills them each time the cell is given another row.
// Bind therefore has to set everything that depends on the row, since a reused cell still shows
// its previous one.
void SearchView::add_column(const char* title, int fixed_width, std::function<std::string(const Member&)> text,
                            bool with_icon, Glib::RefPtr<Gtk::Sorter> sorter) {
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([with_icon](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    if (with_icon) box->append(*Gtk::make_managed<Gtk::Image>());
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_xalign(0);
    box->append(*label);
    item->set_child(*box);
  });
  factory->signal_bind().connect([text, with_icon](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* box = dynamic_cast<Gtk::Box*>(item->get_child());
    auto member = std::dynamic_pointer_cast<Member>(item->get_item());
    if (!box) return;
    const unsigned category = member ? category_of(*member) : 0;
    Gtk::Widget* child = box->get_first_child();
    if (with_icon) {
      // The static casts rely on the order made in setup: the image first, if there is one, then
      // the label.
      static_cast<Gtk::Image*>(child)->set_from_icon_name(member_icon(category));
      child = child->get_next_sibling();
    }
    static_cast<Gtk::Label*>(child)->set_text(member ? text(*member) : std::string());
  });
  auto column = Gtk::ColumnViewColumn::create(title, factory);
  // A width of -1 leaves the column to size itself.
  if (fixed_width > 0) column->set_fixed_width(fixed_width);
  column->set_resizable(true);
  column->set_sorter(sorter);
  m_view_detail->append_column(column);
}

void SearchView::initialize(const Connection& connection, const std::string& database, const std::string& schema,
                            const std::string& object, const std::string& extend) {
  Worksheet::initialize(connection, database, schema, object, extend);
  const auto server = connection ? connection->get_server() : nullptr;
  // The dictionary is looked up by server UUID. Without a connection or server the host becomes
  // null, and one from an earlier call is dropped.
  m_host = server ? intellisense::DataHostManager::get_singleton().get_datahost(server->get_uuid()) : nullptr;
}

std::string SearchView::get_keyword() const { return gtk_editable_get_text(GTK_EDITABLE(m_entry_row_keyword->gobj())); }

SearchView::Place SearchView::get_place() {
  Place place;
  place.has_extend = true;
  place.extend = get_keyword();
  return place;
}

void SearchView::set_place(const Place& place) {
  // A saved place with an empty keyword leaves the entry as it is.
  if (place.has_extend && !place.extend.empty()) set_keyword(place.extend);
}

// Fills the entry and announces the change but runs no search; a caller that wants results calls
// search() afterwards.
void SearchView::set_keyword(const std::string& keyword) {
  gtk_editable_set_text(GTK_EDITABLE(m_entry_row_keyword->gobj()), keyword.c_str());
  signal_property_changed().emit("keyword");
}

// Positions 0 to 7 give one bit each: 3 gives 8, which is View. Position 8 and above, including
// GTK's "nothing selected" value, give 255, the sum of those eight bits; Variable (256) is outside
// it.
unsigned SearchView::category_mask(unsigned position) { return position >= 8 ? 255u : (1u << position); }

const char* SearchView::member_icon(unsigned category) {
  switch (category) {
    case 1: return "orvandel-object-database";
    case 2: return "orvandel-object-schema";
    case 4: return "orvandel-object-table";
    case 8: return "orvandel-object-view";
    case 16: return "orvandel-object-column";
    case 32: return "orvandel-object-keyword";
    case 64: return "orvandel-object-function";
    case 128: return "orvandel-object-procedure";
    case 256: return "orvandel-object-variable";
    default: return "orvandel-object-others";
  }
}

std::string SearchView::category_name(unsigned category) {
  switch (category) {
    case 1: return _("Database");
    case 2: return _("Schema");
    case 4: return _("Table");
    case 8: return _("View");
    case 16: return _("Column");
    case 32: return _("Keyword");
    case 64: return _("Function");
    case 128: return _("Procedure");
    case 256: return _("Variable");
    default: return _("Unknown");
  }
}

void SearchView::search() {
  const std::string keyword = get_keyword();
  if (keyword.empty() || !m_host) return;
  intellisense::DataHost::Members hits;
  // Returns before the list is cleared, so a keyword without hits leaves the earlier results on
  // screen.
  if (m_host->get_members(hits, keyword, LIMIT) == 0) return;
  m_model_search->remove_all();
  // The filter works on hits already capped by LIMIT: if 3 of 21 hits are tables, "Table" lists
  // those 3, however many more the dictionary holds.
  const unsigned mask = category_mask(m_combo_category->get_selected());
  for (const auto& hit : hits)
    if (category_of(*hit) & mask) m_model_search->append(hit);
}

Glib::RefPtr<SearchView::Member> SearchView::get_selected() const {
  return std::dynamic_pointer_cast<Member>(selection->get_selected_item());
}

void SearchView::pressed_handler(int n_press, double x, double y, unsigned button) {
  // The right button opens the menu at the pointer without changing the selection.
  if (button == 3) {
    Gdk::Rectangle target(static_cast<int>(x), static_cast<int>(y), 1, 1);
    m_pop_menu_detail->set_pointing_to(target);
    m_pop_menu_detail->popup();
  } else if (button == 1 && n_press == 2) {
    // Goes through the action rather than calling open_selected() directly, so a double click
    // takes the same way as anything else that activates "search.open".
    activate_action("search.open");
  }
}

}  // namespace orvandel::interface::objects
