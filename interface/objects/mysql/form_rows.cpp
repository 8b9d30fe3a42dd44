/*
 * Wraps the GTK and libadwaita C calls that form pages need: finding rows, showing string lists in
 * them, reading and setting selections, and watching properties. select and selected_or work as a
 * pair: the first leaves a row without a selection when the list lacks a value, and the second
 * then returns the value the page kept. Two further helpers fetch an inspector's query and put a
 * quoted value into it.
 */
#include "interface/objects/mysql/form_rows.hpp"

#include <adwaita.h>

#include <glibmm/main.h>
#include <glibmm/propertyproxy_base.h>
#include <gtkmm/builder.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>

#include "interface/helpers/ui_builder.hpp"
#include "marnel/data/data_type.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/iinspectable.hpp"

namespace orvandel::interface::objects::mysql {

namespace {

struct TextColumns : Gtk::TreeModelColumnRecord {
  Gtk::TreeModelColumn<Glib::ustring> text;
  TextColumns() { add(text); }
};

// One shared record, built at first use. The stores made below and text_column() must refer to the
// same column object, because a gtkmm column gets its index when it is added to its record.
const TextColumns& text_columns() {
  static const TextColumns columns;
  return columns;
}

GtkWidget* widget_of(const Glib::RefPtr<Gtk::Builder>& builder, const char* id) {
  return helpers::get_widget<Gtk::Widget>(builder, id).gobj();
}

}  // namespace

EntryRowField::EntryRowField(AdwEntryRow* row) : Glib::ObjectBase("OrvandelEntryRowField"), m_row(row) {}

Glib::RefPtr<EntryRowField> EntryRowField::create(AdwEntryRow* row) {
  return Glib::make_refptr_for_instance(new EntryRowField(row));
}

std::string EntryRowField::get_text() const { return FormRows::text(m_row); }

// The change signal is emitted by hand here, after the row has the new text, so that a listener
// reading get_text() sees it.
void EntryRowField::set_text(const std::string& text) {
  FormRows::set_text(m_row, text);
  m_signal_changed.emit();
}

AdwComboRow* FormRows::combo(const Glib::RefPtr<Gtk::Builder>& builder, const char* id) {
  return ADW_COMBO_ROW(widget_of(builder, id));
}

AdwEntryRow* FormRows::entry(const Glib::RefPtr<Gtk::Builder>& builder, const char* id) {
  return ADW_ENTRY_ROW(widget_of(builder, id));
}

void FormRows::set_model(AdwComboRow* row, const Glib::RefPtr<Gtk::StringList>& list) {
  // With no inner expression, the property is read from the list item itself. The row takes its
  // own reference to the expression, so the one created here is released afterwards.
  GtkExpression* expression = gtk_property_expression_new(GTK_TYPE_STRING_OBJECT, nullptr, "string");
  adw_combo_row_set_expression(row, expression);
  gtk_expression_unref(expression);
  adw_combo_row_set_model(row, G_LIST_MODEL(list->gobj()));
}

bool FormRows::select(AdwComboRow* row, const std::string& text) {
  GListModel* model = adw_combo_row_get_model(row);
  const guint n = model ? g_list_model_get_n_items(model) : 0;
  for (guint i = 0; i < n; ++i) {
    // g_list_model_get_item returns a new reference for each item. The string belongs to the item,
    // so it is compared before that reference is dropped.
    GObject* item = G_OBJECT(g_list_model_get_item(model, i));
    const bool equal = GTK_IS_STRING_OBJECT(item) && text == gtk_string_object_get_string(GTK_STRING_OBJECT(item));
    g_object_unref(item);
    if (equal) {
      adw_combo_row_set_selected(row, i);
      return true;
    }
  }
  adw_combo_row_set_selected(row, GTK_INVALID_LIST_POSITION);
  return false;
}

std::string FormRows::selected(AdwComboRow* row) {
  // Unlike g_list_model_get_item above, this returns a borrowed item, which must not be released.
  gpointer item = adw_combo_row_get_selected_item(row);
  return item && GTK_IS_STRING_OBJECT(item) ? gtk_string_object_get_string(GTK_STRING_OBJECT(item)) : "";
}

std::string FormRows::selected_or(AdwComboRow* row, const std::string& kept) {
  // The test is on the position, not on the text: a selected empty entry returns "", and only a
  // row with no selection returns `kept`.
  if (adw_combo_row_get_selected(row) == GTK_INVALID_LIST_POSITION) return kept;
  return selected(row);
}

std::string FormRows::text(AdwEntryRow* row) { return gtk_editable_get_text(GTK_EDITABLE(row)); }

void FormRows::set_text(AdwEntryRow* row, const std::string& text) {
  gtk_editable_set_text(GTK_EDITABLE(row), text.c_str());
}

// Two handlers on the same list signal bracket the row's own: the first is connected to run early
// and raises the flag, the second runs late and queues the work that lowers it. `changing` and
// `owner` are held by address, so they must live as long as the list can emit.
void FormRows::hold_choice(const Glib::RefPtr<Gtk::StringList>& list, bool& changing, std::function<void()> show,
                           sigc::trackable& owner) {
  auto* flag = &changing;
  // Before the handler of the row's selection, which moves it.
  list->signal_items_changed().connect([flag](guint, guint, guint) { *flag = true; }, false);
  // The function is shared, not copied, by the idle calls. If a list is emptied and filled in one
  // go, two calls are queued, and `show` runs twice, both times over the finished list.
  auto shown = std::make_shared<std::function<void()>>(std::move(show));
  list->signal_items_changed().connect(
      [flag, shown, &owner](guint, guint, guint) {
        Glib::signal_idle().connect_once(sigc::track_obj(
            [flag, shown] {
              *flag = false;
              if (*shown) (*shown)();
            },
            owner));
      },
      true);
}

// Climbs the parents, starting with the widget itself. The result is null when no list-box row is
// above it.
GtkWidget* FormRows::row_of(GtkWidget* widget) {
  while (widget && !GTK_IS_LIST_BOX_ROW(widget)) widget = gtk_widget_get_parent(widget);
  return widget;
}

// The proxy is only a way to reach the property's notify signal. The connection belongs to the
// widget and outlasts it, and the caller uses it to block the handler.
sigc::connection FormRows::on_notify(GtkWidget* widget, const char* property, std::function<void()> handler) {
  Glib::PropertyProxy_Base proxy(Glib::wrap(widget), property);
  return proxy.signal_changed().connect(std::move(handler));
}

Glib::RefPtr<Gtk::ListStore> FormRows::text_list_store() { return Gtk::ListStore::create(text_columns()); }

Glib::RefPtr<Gtk::TreeStore> FormRows::text_tree_store() { return Gtk::TreeStore::create(text_columns()); }

const Gtk::TreeModelColumn<Glib::ustring>& FormRows::text_column() { return text_columns().text; }

std::string FormRows::first_query(vossa::contracts::database::IConnection& connection,
                                  vossa::contracts::database::DbMetaType kind) {
  auto inspector = connection.inspector();
  auto queries = inspector ? inspector->support(kind) : std::vector<std::string>{};
  return queries.empty() ? std::string() : queries.front();
}

// Reads the query once from left to right, so a "%s" inside the inserted value is not replaced
// again. With a literal of 'utf8', "a = %s AND b LIKE 'x%%'" becomes "a = 'utf8' AND b LIKE 'x%'".
// Any other "%" is copied as it stands. Without a builder the literal is an empty string, and the
// value is not used.
std::string FormRows::format_query(vossa::contracts::database::IConnection& connection, const std::string& query,
                                   const std::string& value) {
  auto builder = connection.builder();
  const std::string literal =
      builder ? builder->quote_value(model::data::to_int(model::data::DataType::STRING), value) : std::string("''");
  std::string sql;
  for (std::size_t i = 0; i < query.size(); ++i) {
    if (query[i] == '%' && i + 1 < query.size() && query[i + 1] == '%') {
      sql += '%';
      ++i;
    } else if (query[i] == '%' && i + 1 < query.size() && query[i + 1] == 's') {
      sql += literal;
      ++i;
    } else {
      sql += query[i];
    }
  }
  return sql;
}

}  // namespace orvandel::interface::objects::mysql
