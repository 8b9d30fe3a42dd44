/*
 * Edits the key-part list of an index editor through its grid's selection and backing list store,
 * and saves the editor. The grid commands share one wrapper that finds the grid, checks its
 * models, runs the edit and then marks the editor's first page dirty. Append goes through the
 * general page instead, but ends with the same mark.
 */
#include "interface/actions/index_actions.hpp"

#include <glibmm/i18n.h>
#include <gtkmm/columnview.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/notebook.h>

#include "interface/contracts/row_selection.hpp"
#include "interface/objects/editors/index_view.hpp"
#include "interface/objects/pages/iindex_general.hpp"
#include "interface/objects/pages/work_page.hpp"

namespace orvandel::interface::actions {

namespace {

// Edits need the GListStore itself: a selection with no model, or with another kind of model under
// it, gives null and the command is dropped.
GListStore* store_of(const Glib::RefPtr<Gtk::MultiSelection>& selection) {
  GListModel* model = selection->get_model() ? selection->get_model()->gobj() : nullptr;
  return model && G_IS_LIST_STORE(model) ? G_LIST_STORE(model) : nullptr;
}

}  // namespace

IndexActions::IndexActions(objects::IndexView* view) : m_view(view) {
  m_per_page = true;
  m_name = "index";
  m_title = _("Index view");
  m_description = _("Index view actions");
  add("save", [this] { m_view->save_async([](const auto&) {}); });
  follow_modified(m_view);
  // The grid is looked up at each activation, not when the group is built, because the view may be
  // null here.
  auto on_grid = [this](std::function<void(const Glib::RefPtr<Gtk::MultiSelection>&, GListStore*)> action) {
    return [this, action] {
      auto* grid = columns();
      auto selection = grid ? std::dynamic_pointer_cast<Gtk::MultiSelection>(grid->get_model()) : nullptr;
      GListStore* store = selection ? store_of(selection) : nullptr;
      if (!store) return;
      action(selection, store);
      mark_changed();
    };
  };
  add("move-up", on_grid([](const Glib::RefPtr<Gtk::MultiSelection>& selection, GListStore* store) {
        contracts::detail::move_up(
            selection, [store](guint from, guint to) { contracts::detail::move_store_item(store, from, to); });
      }));
  add("move-down", on_grid([](const Glib::RefPtr<Gtk::MultiSelection>& selection, GListStore* store) {
        contracts::detail::move_down(
            selection, [store](guint from, guint to) { contracts::detail::move_store_item(store, from, to); });
      }));
  add("append", [this] {
    auto* general = m_view->get_general();
    if (!general) return;
    general->append_column();
    mark_changed();
  });
  add("delete", on_grid([](const Glib::RefPtr<Gtk::MultiSelection>& selection, GListStore* store) {
        auto positions = contracts::detail::selected_positions(selection);
        // Removal runs from the last position back: with 1 and 3 selected, removing 1 first would
        // shift the other row to 2 and the second call would hit the wrong one.
        for (auto it = positions.rbegin(); it != positions.rend(); ++it) g_list_store_remove(store, *it);
      }));
}

void IndexActions::mark_changed() const {
  // The key parts are part of the index: their editor is changed with them.
  if (auto* page = m_view->get_page(0)) page->make_dirty_and_event();
}

Gtk::ColumnView* IndexActions::columns() const { return m_view->get_general() ? m_view->get_columns() : nullptr; }

}  // namespace orvandel::interface::actions
