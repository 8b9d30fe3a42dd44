#include "interface/actions/table_actions.hpp"

#include <glibmm/i18n.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/weak_object.hpp"
#include "interface/objects/itable_page.hpp"
#include "interface/objects/table_view.hpp"
#include "interface/objects/work_page.hpp"

namespace orvandel::interface::actions {

using objects::ITablePage;
using objects::TableView;
using vossa::foundation::AsyncResult;

TableActions::TableActions() {
  m_name = "table";
  m_title = _("Table designer");
  m_description = _("Table designer actions");
  add("save", [this] { action_table_save(); });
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
  add("rows_copy", [this] { on_page([](ITablePage& page, TableView&) { page.rows_copy_to_clipboard(); }, false); });
  add("rows_cut", [this] { on_page([](ITablePage& page, TableView&) { page.rows_cut_to_clipboard(); }, true); });
  add("rows_paste", [this] { action_rows_paste(); });
  add("select_all", [this] { on_page([](ITablePage& page, TableView&) { page.rows_select_all(); }, false); });
  add("select_inverse", [this] { on_page([](ITablePage& page, TableView&) { page.rows_select_inverse(); }, false); });
}

TableView* TableActions::editor() const { return m_finder.find_as<TableView>(get_app()); }

ITablePage* TableActions::page(TableView& view) const { return dynamic_cast<ITablePage*>(view.get_active_page()); }

void TableActions::mark_changed(TableView& view) {
  if (auto* page = dynamic_cast<objects::WorkPage*>(view.get_active_page())) page->make_dirty_and_event();
}

void TableActions::on_page(const std::function<void(ITablePage&, TableView&)>& action, bool mark) {
  auto* view = editor();
  g_return_if_fail(view != nullptr);
  auto* list = page(*view);
  if (!list) return;
  action(*list, *view);
  if (mark) mark_changed(*view);
}

void TableActions::action_table_save() {
  auto* view = editor();
  g_return_if_fail(view != nullptr);
  view->save_async([](const std::shared_ptr<AsyncResult<void>>&) {});
}

void TableActions::action_rows_delete() {
  auto* view = editor();
  g_return_if_fail(view != nullptr);
  auto* list = page(*view);
  if (!list) return;
  helpers::WeakObject<Gtk::Widget> weak_view(Glib::RefPtr<Gtk::Widget>(view, [](Gtk::Widget*) {}));
  helpers::WeakObject<Gtk::Widget> weak_page(Glib::RefPtr<Gtk::Widget>(view->get_active_page(), [](Gtk::Widget*) {}));
  dialogs::MessageBox::ask_yes_no_async(*view, _("Delete"), _("Are you sure to delete selected rows?"), false, "", "",
                                        [weak_view, weak_page](const auto& result) {
                                          if (dialogs::MessageBox::ask_yes_no_finish(result) != "yes") return;
                                          auto page = weak_page.get();
                                          auto view = weak_view.get();
                                          auto* rows = dynamic_cast<ITablePage*>(page.get());
                                          auto* table = dynamic_cast<TableView*>(view.get());
                                          if (!rows || !table) return;
                                          rows->rows_delete();
                                          mark_changed(*table);
                                        });
}

void TableActions::action_rows_paste() {
  auto* view = editor();
  g_return_if_fail(view != nullptr);
  auto* list = page(*view);
  if (!list) return;
  helpers::WeakObject<Gtk::Widget> weak_view(Glib::RefPtr<Gtk::Widget>(view, [](Gtk::Widget*) {}));
  list->rows_new_and_paste_async([list, weak_view](const std::shared_ptr<AsyncResult<void>>& result) {
    auto view = weak_view.get();
    auto* table = dynamic_cast<TableView*>(view.get());
    if (!table) return;
    try {
      list->rows_new_and_paste_finish(result);
    } catch (const Glib::Error&) {
      // The page has shown the failure.
      return;
    }
    mark_changed(*table);
  });
}

}  // namespace orvandel::interface::actions
