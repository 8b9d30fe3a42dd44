#include "interface/objects/pages/list_page.hpp"

#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/multiselection.h>

#include "interface/contracts/meta_item.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/pages/meta_cells.hpp"
#include "marnel/meta/meta_object.hpp"

namespace orvandel::interface::objects {

ListPage::ListPage(const Glib::RefPtr<Gtk::Builder>& builder)
    : m_builder(builder),
      m_view(helpers::get_widget<Gtk::ColumnView>(builder, "view_detail")),
      m_store(Store::create()),
      m_selection(Gtk::MultiSelection::create(m_store)) {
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
  signal_destroy().connect([this] { m_menu.unparent(); });
}

Glib::RefPtr<ITablePage::Store> ListPage::get_store() const { return m_store; }

GListStore* ListPage::get_list_store() const { return G_LIST_STORE(m_store->gobj()); }

void ListPage::row_new_and_append(const std::string& database, const std::string& schema, const std::string& entity) {
  ITablePage::row_new_and_append(database, schema, entity);
  if (m_store->get_n_items() > 0) reveal_row(m_store->get_n_items() - 1);
}

namespace {

MetaCell* text_cell_of(Gtk::Widget& widget, const std::shared_ptr<model::meta::MetaObject>& object) {
  if (auto* cell = dynamic_cast<MetaCell*>(&widget)) return MetaCells::object_of(*cell) == object ? cell : nullptr;
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
    if (auto* found = text_cell_of(*child, object)) return found;
  return nullptr;
}

}  // namespace

void ListPage::reveal_row(guint position) {
  auto item = m_store->get_item(position);
  if (!item || !item->get_object()) return;
  auto object = item->get_object();
  auto frames = std::make_shared<int>(0);
  m_view.add_tick_callback([this, object, position, frames](const Glib::RefPtr<Gdk::FrameClock>&) {
    // The row's cells may exist before the list has scrolled to them: they edit once in sight.
    auto* cell = text_cell_of(m_view, object);
    double x = 0, y = 0;
    const bool in_sight = cell && cell->get_mapped() && cell->get_height() > 0 &&
                          cell->translate_coordinates(m_view, 0, 0, x, y) && y >= 0 &&
                          y + cell->get_height() <= m_view.get_height();
    if (cell && (in_sight || *frames >= 30)) {
      cell->begin_edit();
      return false;
    }
    // Asked again each frame: a list that has not been laid out since it changed cannot scroll yet.
    for (auto* child = m_view.get_first_child(); child; child = child->get_next_sibling())
      if (GTK_IS_LIST_VIEW(child->gobj())) {
        gtk_widget_activate_action(child->gobj(), "list.scroll-to-item", "u", position);
        break;
      }
    return ++*frames <= 30;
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
  m_store->splice(0, m_store->get_n_items(), items);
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
