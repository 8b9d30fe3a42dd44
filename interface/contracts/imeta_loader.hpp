#pragma once

#include <memory>
#include <string>

#include <giomm/cancellable.h>
#include <giomm/liststore.h>
#include <glibmm/refptr.h>
#include <glibmm/ustring.h>

#include "vossa/contracts/database/db_meta_type.hpp"
#include "vossa/foundation/async.hpp"

namespace Gtk {
class ComboBoxText;
class ListStore;
class StringList;
class StringObject;
class TreeStore;
}  // namespace Gtk

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::contracts {

// Fills the choice widgets of an editor page from its connection: from the inspector's choice list
// of a meta kind, or from one column of a query's rows. An implementer supplies get_connection()
// (and, when it has one, the cancellable of its page) and inherits the rest.
//
// Every fill first empties its target and, with `with_extra`, adds `extra_value` as the first entry.
// Meta-kind fills are immediate (the inspector's lists need no server). SQL fills run the query on
// the connection's worker and add the rows when they arrive; the callback then runs on the main
// loop (not when the cancellable was cancelled) and fill_finish() gives the query's error. Empty
// cell texts never become entries. The combo fills report a failed query themselves (logged, and an
// error box over the combo) and always complete without an error.
//
// List and tree stores take the text in column 0, a string column.
class IMetaLoader {
public:
  using DbMetaType = vossa::contracts::database::DbMetaType;
  using Done = vossa::foundation::AsyncCallback<void>;
  using StringObjects = Glib::RefPtr<Gio::ListStore<Gtk::StringObject>>;

  virtual ~IMetaLoader() = default;

  virtual std::shared_ptr<vossa::contracts::database::IConnection> get_connection() const = 0;
  // Cancelled when the implementer's page closes; null when it has none.
  virtual Glib::RefPtr<Gio::Cancellable> get_load_cancellable() const { return {}; }

  virtual void fill_list_store_with_type(const Glib::RefPtr<Gtk::ListStore>& model, DbMetaType kind, bool with_extra,
                                         const Glib::ustring& extra_value);
  virtual void fill_tree_store_with_type(const Glib::RefPtr<Gtk::TreeStore>& model, DbMetaType kind, bool with_extra,
                                         const Glib::ustring& extra_value);
  virtual void fill_list_model_with_type(const StringObjects& model, DbMetaType kind, bool with_extra,
                                         const Glib::ustring& extra_value);
  virtual void fill_text_model_with_type(const Glib::RefPtr<Gtk::StringList>& model, DbMetaType kind, bool with_extra,
                                         const Glib::ustring& extra_value);
  virtual void fill_combo_with_type(Gtk::ComboBoxText& combobox, DbMetaType kind, bool with_extra,
                                    const Glib::ustring& extra_value);
  // Group headings ("##Numeric") become top-level rows with the choices after them as children;
  // choices before the first heading are top-level rows.
  virtual void fill_tree_store_with_level_type(const Glib::RefPtr<Gtk::TreeStore>& model, DbMetaType kind,
                                               bool with_extra, const Glib::ustring& extra_value);

  virtual void fill_list_store_with_sql_async(const Glib::RefPtr<Gtk::ListStore>& model, const std::string& sql,
                                              unsigned column, bool with_extra, const Glib::ustring& extra_value,
                                              Done callback);
  virtual void fill_tree_store_with_sql_async(const Glib::RefPtr<Gtk::TreeStore>& model, const std::string& sql,
                                              unsigned column, bool with_extra, const Glib::ustring& extra_value,
                                              Done callback);
  virtual void fill_list_model_with_sql_async(const StringObjects& model, const std::string& sql, unsigned column,
                                              bool with_extra, const Glib::ustring& extra_value, Done callback);
  virtual void fill_text_model_with_sql_async(const Glib::RefPtr<Gtk::StringList>& model, const std::string& sql,
                                              unsigned column, bool with_extra, const Glib::ustring& extra_value,
                                              Done callback);
  virtual void fill_combo_with_sql_async(Gtk::ComboBoxText& combobox, const std::string& statement, unsigned column,
                                         bool with_extra, const Glib::ustring& extra_value, Done callback = {});
  // Rows ordered by the group column: a group text that differs from the previous row's opens a
  // top-level row; each value text becomes a child of the last group (top-level before any).
  virtual void fill_tree_store_with_level_sql_async(const Glib::RefPtr<Gtk::TreeStore>& model, const std::string& sql,
                                                    unsigned group_column, unsigned value_column, bool with_extra,
                                                    const Glib::ustring& extra_value, Done callback);

  // Rethrows the failure of an SQL fill, if any.
  static void fill_finish(const std::shared_ptr<vossa::foundation::AsyncResult<void>>& result);
};

}  // namespace orvandel::interface::contracts
