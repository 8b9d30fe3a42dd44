/*
 * Connects the named commands of the table designer to the list page now active in the editor
 * view. Commands that finish at once go through on_page, which finds the page, runs the row
 * operation and marks the page changed if asked. Deleting and pasting finish later, after an
 * answer or a result, so they look the page up themselves and mark it in their callbacks. The
 * view's cancellable, taken when the command starts, tells those callbacks whether to go on.
 */
#include "interface/actions/table_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/weak_object.hpp"
#include "interface/objects/editors/table_view.hpp"
#include "interface/objects/pages/itable_page.hpp"

namespace orvandel::interface::actions {

using objects::ITablePage;
using objects::TableView;
using vossa::foundation::AsyncResult;

TableActions::TableActions(TableView* view) : m_view(view) {
  m_per_page = true;
  m_name = "table";
  m_title = _("Table designer");
  m_description = _("Table designer actions");
  add("save", [this] { action_table_save(); });
  follow_modified(m_view);
  add("row_append", [this] {
    on_page([](ITablePage& page,
               TableView& view) { page.row_new_and_append(view.get_database(), view.get_schema(), view.get_object()); },
            true);
  });
  add("row_insert", [this] { on_page([](ITablePage& page, TableView&) { page.row_new_and_insert(); }, true); });
  add("row_clone", [this] { on_page([](ITablePage& page, TableView&) { page.row_new_and_clone(); }, true); });
  add("rows_delete", [this] { action_rows_delete(); });
  add("rows_moveup", [this] { on_page([](ITablePage& page, TableView&) { page.rows_move_up(); }, true); });
  add("rows_movedown", [this] { on_page([](ITablePage& page, TableView&) { page.rows_move_down(); }, true); });
  // Copying and the two selection commands pass false because they alter no row, so the page must
  // not count as modified; cutting removes rows and passes true.
  add("rows_copy", [this] { on_page([](ITablePage& page, TableView&) { page.rows_copy_to_clipboard(); }, false); });
  add("rows_cut", [this] { on_page([](ITablePage& page, TableView&) { page.rows_cut_to_clipboard(); }, true); });
  add("rows_paste", [this] { action_rows_paste(); });
  add("select_all", [this] { on_page([](ITablePage& page, TableView&) { page.rows_select_all(); }, false); });
  add("select_inverse", [this] { on_page([](ITablePage& page, TableView&) { page.rows_select_inverse(); }, false); });
}

// A missing view is a caller's mistake and is logged, whereas a missing list page is an ordinary
// state and ends the command silently.
void TableActions::on_page(const std::function<void(ITablePage&, TableView&)>& action, bool mark) {
  g_return_if_fail(m_view != nullptr);
  auto* list = m_view->get_active_list();
  if (!list) return;
  action(*list, *m_view);
  if (mark) m_view->mark_active_changed();
}

void TableActions::action_table_save() {
  g_return_if_fail(m_view != nullptr);
  m_view->save_async([](const std::shared_ptr<AsyncResult<void>>&) {});
}

void TableActions::action_rows_delete() {
  g_return_if_fail(m_view != nullptr);
  if (!m_view->get_active_list()) return;
  auto* view = m_view;
  // The deleter does nothing because this pointer merely borrows the page to build the weak
  // reference; a real one would drop a reference not taken here.
  helpers::WeakObject<Gtk::Widget> weak_page(Glib::RefPtr<Gtk::Widget>(view->get_active_page(), [](Gtk::Widget*) {}));
  // The group goes with its page: the answer checks that the page it asked about is still shown.
  dialogs::MessageBox::ask_yes_no_async(*view, _("Delete"), _("Are you sure to delete selected rows?"), false, "", "",
                                        [view, weak_page, cancellable = view->get_cancellable()](const auto& result) {
                                          if (dialogs::MessageBox::ask_yes_no_finish(result) != "yes") return;
                                          // This test comes before any use of the captured view,
                                          // which is a plain pointer and does not keep the editor
                                          // alive.
                                          if (cancellable->is_cancelled()) return;
                                          auto page = weak_page.get();
                                          // If the user switches from the columns to the indexes
                                          // while the question is open, the addresses differ and
                                          // no index rows are deleted.
                                          if (!page || page.get() != view->get_active_page()) return;
                                          auto* rows = view->get_active_list();
                                          if (!rows) return;
                                          rows->rows_delete();
                                          view->mark_active_changed();
                                        });
}

void TableActions::action_rows_paste() {
  g_return_if_fail(m_view != nullptr);
  auto* list = m_view->get_active_list();
  if (!list) return;
  auto* view = m_view;
  list->rows_new_and_paste_async(
      [list, view, cancellable = view->get_cancellable()](const std::shared_ptr<AsyncResult<void>>& result) {
        if (cancellable->is_cancelled()) return;
        try {
          // Collecting the result rethrows a failed paste, which skips the mark below, so a page
          // that received nothing is not reported as changed.
          list->rows_new_and_paste_finish(result);
        } catch (const Glib::Error&) {
          // The page has shown the failure.
          return;
        }
        view->mark_active_changed();
      });
}

}  // namespace orvandel::interface::actions
