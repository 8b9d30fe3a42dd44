#pragma once

#include <functional>
#include <string>

#include <glibmm/object.h>
#include <glibmm/refptr.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treestore.h>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include "interface/contracts/itext_editable.hpp"
#include "vossa/contracts/database/db_meta_type.hpp"

typedef struct _AdwComboRow AdwComboRow;
typedef struct _AdwEntryRow AdwEntryRow;
typedef struct _GtkWidget GtkWidget;

namespace Gtk {
class Builder;
class StringList;
}  // namespace Gtk

namespace orvandel::vossa::contracts::database {
class IConnection;
}

namespace orvandel::interface::objects::mysql {

// An entry row as the field of a text or code dialog.
class EntryRowField : public Glib::Object, public contracts::ITextEditable {
public:
  static Glib::RefPtr<EntryRowField> create(AdwEntryRow* row);

  std::string get_text() const override;
  void set_text(const std::string& text) override;
  bool get_editable() const override { return true; }
  void set_editable(bool) override {}
  sigc::signal<void()>& signal_changed() override { return m_signal_changed; }

private:
  explicit EntryRowField(AdwEntryRow* row);
  AdwEntryRow* m_row;
  sigc::signal<void()> m_signal_changed;
};

// What the MySQL pages do with their libadwaita form rows: choice rows over string lists, entry
// rows, and change handlers that a page blocks while it shows a loaded value.
class FormRows {
public:
  FormRows() = delete;

  static AdwComboRow* combo(const Glib::RefPtr<Gtk::Builder>& builder, const char* id);
  static AdwEntryRow* entry(const Glib::RefPtr<Gtk::Builder>& builder, const char* id);

  // Shows the list's strings in the row.
  static void set_model(AdwComboRow* row, const Glib::RefPtr<Gtk::StringList>& list);
  // Selects the entry equal to `text` (exact); no selection when the list lacks it. True when found.
  static bool select(AdwComboRow* row, const std::string& text);
  // The selected entry's text; empty without a selection.
  static std::string selected(AdwComboRow* row);
  // The selected text, or `kept` (a stored value the list lacks) while nothing is selected.
  static std::string selected_or(AdwComboRow* row, const std::string& kept);
  static std::string text(AdwEntryRow* row);
  static void set_text(AdwEntryRow* row, const std::string& text);

  // Keeps a row over `list` showing the edited value while the list changes: emptying and filling a
  // list moves the row's selection by itself, which is no choice of the user's. `changing` is true
  // from before the selection moves until the change is over; `show` then shows the value again,
  // once the main loop is idle (the list's own handlers are done with it), while `owner` lives.
  // Call it before the row takes the list (set_model), so that `changing` is up first.
  static void hold_choice(const Glib::RefPtr<Gtk::StringList>& list, bool& changing, std::function<void()> show,
                          sigc::trackable& owner);

  // The list-box row that holds `widget` (a switch or spin button inside an action row).
  static GtkWidget* row_of(GtkWidget* widget);

  // Calls `handler` whenever `property` of `widget` changes.
  static sigc::connection on_notify(GtkWidget* widget, const char* property, std::function<void()> handler);

  // A list or tree store of one string column, as the meta loader fills them.
  static Glib::RefPtr<Gtk::ListStore> text_list_store();
  static Glib::RefPtr<Gtk::TreeStore> text_tree_store();
  static const Gtk::TreeModelColumn<Glib::ustring>& text_column();

  // The first entry of the inspector's list of `kind` (for some kinds the query that lists it).
  static std::string first_query(vossa::contracts::database::IConnection& connection,
                                 vossa::contracts::database::DbMetaType kind);
  // A choice list query of the inspector with its one "%s" filled with `value` as an escaped string
  // literal ("%%" read as "%").
  static std::string format_query(vossa::contracts::database::IConnection& connection, const std::string& query,
                                  const std::string& value);
};

}  // namespace orvandel::interface::objects::mysql
