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
  // Seen before the cells, which claim their presses.
  auto cells = Gtk::GestureClick::create();
  cells->set_button(GDK_BUTTON_PRIMARY);
  cells->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  cells->signal_pressed().connect([this, raw = cells.get()](int, double x, double y) { cell_pressed(*raw, x, y); });
  m_view.add_controller(cells);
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
  // The keyboard the user had when the row was asked for: on a busy machine the row comes in sight
  // late, and by then the user may have gone on to another cell or another page.
  auto* root = m_view.get_root();
  auto* focus = root ? root->get_focus() : nullptr;
  std::shared_ptr<GObject> had(focus ? G_OBJECT(g_object_ref(focus->gobj())) : nullptr, [](GObject* held) {
    if (held) g_object_unref(held);
  });
  // A page left meanwhile shows no cell to edit.
  auto left = std::make_shared<sigc::connection>();
  *left = m_view.signal_unmap().connect([left] { left->disconnect(); });
  m_view.add_tick_callback([this, object, position, frames, had, left](const Glib::RefPtr<Gdk::FrameClock>&) {
    auto* now = m_view.get_root() ? m_view.get_root()->get_focus() : nullptr;
    const bool elsewhere = now && G_OBJECT(now->gobj()) != had.get() && (now == &m_view || now->is_ancestor(m_view));
    if (!left->connected() || elsewhere) {
      left->disconnect();
      return false;
    }
    // The row's cells may exist before the list has scrolled to them: they edit once in sight.
    auto* cell = text_cell_of(m_view, object);
    double x = 0, y = 0;
    const bool in_sight = cell && cell->get_mapped() && cell->get_height() > 0 &&
                          cell->translate_coordinates(m_view, 0, 0, x, y) && y >= 0 &&
                          y + cell->get_height() <= m_view.get_height();
    if (cell && (in_sight || *frames >= 30)) {
      left->disconnect();
      cell->begin_edit();
      return false;
    }
    // Asked again each frame: a list that has not been laid out since it changed cannot scroll yet.
    for (auto* child = m_view.get_first_child(); child; child = child->get_next_sibling())
      if (GTK_IS_LIST_VIEW(child->gobj())) {
        gtk_widget_activate_action(child->gobj(), "list.scroll-to-item", "u", position);
        break;
      }
    if (++*frames <= 30) return true;
    left->disconnect();
    return false;
  });
}

namespace {

// The widget a column's factory made for the cell at (`x`, `y`) of the view, where `widget` was
// picked; null outside the rows. Found from the widget that carries the row's object, or from the
// one child of a cell pressed beside it, or from the row pressed between its cells (the nearest).
Gtk::Widget* cell_content(Gtk::Widget* widget, Gtk::Widget& view, double x, double y) {
  for (; widget && widget != &view; widget = widget->get_parent()) {
    if (MetaCells::object_of(*widget)) return widget;
    auto* child = widget->get_first_child();
    if (!child) continue;
    if (!child->get_next_sibling()) {
      if (MetaCells::object_of(*child)) return child;
      continue;
    }
    double across = 0, down = 0;
    if (!view.translate_coordinates(*widget, x, y, across, down)) continue;
    Gtk::Widget* nearest = nullptr;
    double distance = 0;
    for (; child; child = child->get_next_sibling()) {
      auto* content = child->get_first_child();
      double left = 0, top = 0;
      if (!content || !MetaCells::object_of(*content) || !child->translate_coordinates(*widget, 0, 0, left, top))
        continue;
      const double right = left + child->get_width();
      const double away = across < left ? left - across : across > right ? across - right : 0;
      if (!nearest || away < distance) {
        nearest = content;
        distance = away;
      }
    }
    if (nearest) return nearest;
  }
  return nullptr;
}

}  // namespace

void ListPage::cell_pressed(Gtk::GestureClick& gesture, double x, double y) {
  auto* picked = m_view.pick(x, y);
  auto* content = cell_content(picked, m_view, x, y);
  auto object = content ? MetaCells::object_of(*content) : nullptr;
  if (!object) return;
  guint position = 0;
  const guint n = m_store->get_n_items();
  while (position < n && m_store->get_item(position)->get_object() != object) ++position;
  if (position == n) return;
  const auto state = gesture.get_current_event_state();
  const bool modify = (state & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK;
  const bool extend = (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
  if (!modify && !extend) {
    if (!m_selection->is_selected(position) || m_selection->get_selection()->get_size() != 1)
      m_selection->select_item(position, true);
  } else {
    for (auto* child = m_view.get_first_child(); child; child = child->get_next_sibling())
      if (GTK_IS_LIST_VIEW(child->gobj())) {
        gtk_widget_activate_action(child->gobj(), "list.select-item", "(ubb)", position, modify, extend);
        break;
      }
  }
  // Pressed inside the cell's widget, which takes the press itself.
  if (picked == content || picked->is_ancestor(*content)) return;
  // Beside it: the row would give the keyboard to its first cell.
  gesture.set_state(Gtk::EventSequenceState::CLAIMED);
  if (auto* cell = dynamic_cast<MetaCell*>(content)) cell->begin_edit();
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
