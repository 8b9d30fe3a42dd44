#pragma once

#include <memory>
#include <string>
#include <vector>

#include <giomm/cancellable.h>
#include <giomm/liststore.h>
#include <giomm/menumodel.h>
#include <glibmm/refptr.h>

#include "interface/contracts/ilist_model_actions.hpp"
#include "interface/contracts/meta_item.hpp"
#include "marnel/meta/db_object.hpp"
#include "vossa/foundation/async.hpp"

namespace Gtk {
class TreeStore;
class Widget;
}  // namespace Gtk

namespace orvandel::model::meta {
class MetaObject;
}

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::objects {

// The row operations of a list page of the table designer, whose rows are meta objects of one kind
// in a Gio::ListStore of MetaItems under the page's multi-selection. A page answers get_model and
// get_meta_type and inherits the rest; the "table" actions call them on the editor's active page.
//
// Column pages keep every column's ordinal equal to its position and its "after" naming the column
// before it: column_model_changed renumbers the whole store, and the page calls it on every change
// of the store.
//
// Rows travel through the clipboard as JSON: one object whose single member, named by the kind's
// text ("COLUMN"), is an array of the rows, each an object of the meta object's properties.
class ITablePage : public contracts::IListModelActions {
public:
  using MetaObjectPtr = std::shared_ptr<orvandel::model::meta::MetaObject>;
  using MetaList = std::vector<MetaObjectPtr>;
  using Store = Gio::ListStore<contracts::MetaItem>;

  virtual orvandel::model::meta::DbObject get_meta_type() const = 0;

  // The rows' context menu ("menu_common" of "/app/gtk/Objects/Table/menu.ui").
  virtual Glib::RefPtr<Gio::MenuModel> load_context_menu();
  // The connection's column types: a top-level row per "##group" heading, the types under it.
  virtual void fill_type_model(vossa::contracts::database::IConnection& connection,
                               const Glib::RefPtr<Gtk::TreeStore>& store);
  // Selects the row after the one selected row, appending a row when it was the last; the new
  // position, or GTK_INVALID_LIST_POSITION when not exactly one row was selected.
  virtual guint row_focus_next();
  // A new row of the page's kind at the end, selected alone; `entity` is the table of an index.
  virtual void row_new_and_append(const std::string& database, const std::string& schema, const std::string& entity);
  // An empty row after the first selected one, selected alone; nothing without a selection.
  virtual void row_new_and_insert();
  // Copies of the selected rows after the last selected one, in order; the selection stays.
  virtual void row_new_and_clone();

  // The selected rows as clipboard JSON on the display's clipboard.
  void rows_copy_to_clipboard();
  // Copies, then removes the selected rows.
  void rows_cut_to_clipboard();
  // Reads the clipboard and adds its rows after the last selected row (at the end without a
  // selection). JSON of another kind fails with "Data type not match" and adds nothing; the
  // failures are shown in an error box "Failed to paste data: %s". The callback runs on the main
  // loop once the rows are in.
  void rows_new_and_paste_async(vossa::foundation::AsyncCallback<void> callback);
  void rows_new_and_paste_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result);

  // Ordinal := position, after := the name before (empty for the first), for every column of `store`.
  static void column_model_changed(Store& store);

  // The clipboard text of `rows` (all of the page's kind), and back; rows_from_json throws
  // Glib::Error for text that is not JSON or holds another kind.
  static std::string rows_to_json(orvandel::model::meta::DbObject kind, const MetaList& rows);
  static MetaList rows_from_json(orvandel::model::meta::DbObject kind, const std::string& text);

  // An empty object of a list kind (check, column, exclude, foreign key, index, rule, trigger,
  // unique); null for any other kind. `named` gives it the database and schema (and the table of an
  // index) as append does.
  static MetaObjectPtr new_row(orvandel::model::meta::DbObject kind, bool named, const std::string& database,
                               const std::string& schema, const std::string& entity);

protected:
  // The store of the rows; by default the one under the selection, null when that is not a store
  // of meta items.
  virtual Glib::RefPtr<Store> get_store() const;
  // The widget error boxes stand over.
  virtual Gtk::Widget* get_page_widget() = 0;
  // Cancelled when the page goes: what the page waits for passes it along and ends with it.
  virtual Glib::RefPtr<Gio::Cancellable> get_page_cancellable() const = 0;
  // A row the user adds (appended or inserted), before it is shown: a page presets its fields here.
  virtual void row_created(orvandel::model::meta::MetaObject&) {}

private:
  // Renumbers a column store from `anchor` on: the anchor keeps its ordinal, the rows after it count on.
  void renumber_from(guint anchor);
};

}  // namespace orvandel::interface::objects
