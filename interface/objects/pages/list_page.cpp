#include "interface/objects/pages/list_page.hpp"

#include <algorithm>

#include <glibmm/main.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/entry.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/slicelistmodel.h>

#include "interface/contracts/meta_item.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/pages/meta_cells.hpp"
#include "marnel/meta/meta_object.hpp"

namespace orvandel::interface::objects {

ListPage::ListPage(const Glib::RefPtr<Gtk::Builder>& builder)
    : m_builder(builder),
      m_view(helpers::get_widget<Gtk::ColumnView>(builder, "view_detail")),
      m_store(Store::create()),
      m_slice(Gtk::SliceListModel::create(m_store, 0, G_MAXUINT)),
      m_selection(Gtk::MultiSelection::create(m_slice)) {
  set_child(helpers::get_widget<Gtk::Widget>(builder, "root"));
  set_hexpand(true);
  set_vexpand(true);
  m_view.set_model(m_selection);
  m_menu.set_menu_model(load_context_menu());
  m_menu.set_has_arrow(false);
  m_menu.set_autohide(true);
  m_menu.set_parent(m_view);
  auto gesture = Gtk::GestureClick::create();
  gesture->set_button(0);
  gesture->signal_pressed().connect([this, raw = gesture.get()](int n, double x, double y) {
    if (raw->get_current_button() == 3) pressed_handler(n, x, y);
  });
  m_view.add_controller(gesture);
  signal_destroy().connect([this] {
    m_growing.disconnect();
    m_menu.unparent();
  });
}

void ListPage::show_all_rows() const {
  if (m_slice->get_size() == G_MAXUINT) return;
  const_cast<ListPage*>(this)->m_growing.disconnect();
  m_slice->set_size(G_MAXUINT);
}

guint ListPage::get_shown_rows() const { return m_slice->get_n_items(); }

Glib::RefPtr<ITablePage::Store> ListPage::get_store() const {
  show_all_rows();
  return m_store;
}

GListStore* ListPage::get_list_store() const {
  show_all_rows();
  return G_LIST_STORE(m_store->gobj());
}

void ListPage::rows_select_all() {
  show_all_rows();
  ITablePage::rows_select_all();
}

void ListPage::rows_select_inverse() {
  show_all_rows();
  ITablePage::rows_select_inverse();
}

void ListPage::row_new_and_append(const std::string& database, const std::string& schema, const std::string& entity) {
  ITablePage::row_new_and_append(database, schema, entity);
  if (m_store->get_n_items() > 0) reveal_row(m_store->get_n_items() - 1);
}

namespace {

Gtk::Entry* entry_of(Gtk::Widget& widget, const std::shared_ptr<model::meta::MetaObject>& object) {
  if (auto* entry = dynamic_cast<Gtk::Entry*>(&widget); entry && MetaCells::object_of(*entry) == object) return entry;
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
    if (auto* found = entry_of(*child, object)) return found;
  return nullptr;
}

}  // namespace

void ListPage::reveal_row(guint position) {
  show_all_rows();
  auto item = m_store->get_item(position);
  if (!item || !item->get_object()) return;
  // The column view's inner list scrolls; its rows are made once it is laid out again.
  for (auto* child = m_view.get_first_child(); child; child = child->get_next_sibling()) {
    if (!GTK_IS_LIST_VIEW(child->gobj())) continue;
    gtk_widget_activate_action(child->gobj(), "list.scroll-to-item", "u", position);
    break;
  }
  auto object = item->get_object();
  auto frames = std::make_shared<int>(0);
  m_view.add_tick_callback([this, object, frames](const Glib::RefPtr<Gdk::FrameClock>&) {
    if (auto* entry = entry_of(m_view, object)) {
      entry->grab_focus();
      return false;
    }
    return ++*frames < 30;
  });
}

void ListPage::pressed_handler(int, double x, double y) {
  Gdk::Rectangle point(static_cast<int>(x), static_cast<int>(y), 0, 0);
  m_menu.set_pointing_to(point);
  m_menu.popup();
}

void ListPage::set_cells(const char* column_id, const Glib::RefPtr<Gtk::ListItemFactory>& factory) {
  auto column = m_builder->get_object<Gtk::ColumnViewColumn>(column_id);
  if (!column) throw helpers::MissingWidget(std::string("missing column '") + column_id + "' in the .ui file");
  column->set_factory(factory);
}

ITablePage::MetaList ListPage::get_rows() const {
  MetaList rows;
  const guint n = m_store->get_n_items();
  rows.reserve(n);
  for (guint i = 0; i < n; ++i)
    if (auto item = m_store->get_item(i); item && item->get_object()) rows.push_back(item->get_object());
  return rows;
}

void ListPage::set_rows(const MetaList& objects) {
  std::vector<Glib::RefPtr<contracts::MetaItem>> items;
  items.reserve(objects.size());
  for (const auto& object : objects) items.push_back(contracts::MetaItem::create(object->clone()));
  m_growing.disconnect();
  m_slice->set_size(std::min<guint>(FIRST_ROWS, items.size()));
  m_store->splice(0, m_store->get_n_items(), items);
  if (items.size() > FIRST_ROWS) {
    // The other rows follow once the first ones are on screen.
    m_growing = Glib::signal_idle().connect(
        [this] {
          const guint shown = m_slice->get_size() + ROWS_PER_STEP;
          if (shown < m_store->get_n_items()) {
            m_slice->set_size(shown);
            return true;
          }
          m_slice->set_size(G_MAXUINT);
          return false;
        },
        G_PRIORITY_LOW);
  } else {
    m_slice->set_size(G_MAXUINT);
  }
  if (!items.empty()) m_selection->select_item(0, true);
  rows_loaded();
  m_dirty = false;
}

void ListPage::load(const MetaObjectPtr& object) {
  g_return_if_fail(object != nullptr);
  set_rows(rows_of(*object));
}

void ListPage::save(const MetaObjectPtr& object) {
  g_return_if_fail(object != nullptr);
  // Copies first: the object's list changes only when every row made its copy.
  MetaList copies;
  for (const auto& row : get_rows()) copies.push_back(row->clone());
  store_rows(*object, copies);
  m_dirty = false;
}

}  // namespace orvandel::interface::objects
