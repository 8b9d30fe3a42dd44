/*
 * Turns a table's structure into switch rows under an expander. The statement object supplies the
 * SQL and the index of the name column, the connection runs the query asynchronously, and the
 * completion handler swaps the old rows for new ones. The expander's widget name is the input that
 * decides which switches start on, and the shared `widgets` vector remembers which rows the next
 * build has to remove.
 */
#include "interface/objects/pages/imixin_trigger.hpp"

#include <adwaita.h>

#include <algorithm>

#include <glibmm/i18n.h>
#include <gtkmm/widget.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/error_message.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "marnel/data/table_model.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/database/istatement.hpp"
#include "vossa/helpers/string_helper.hpp"

namespace orvandel::interface::objects {

using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

namespace {

// The expander's widget name lists the chosen columns, separated by commas.
bool is_chosen(const std::string& chosen, const std::string& column) {
  // For "id, name" the first pass tests "id" and sets start to 3, the second tests "name" after
  // trimming. Clamping a missing comma to the size puts start past the end and stops the loop;
  // npos + 1 would wrap to 0 and repeat it forever.
  std::size_t start = 0;
  while (start <= chosen.size()) {
    const std::size_t comma = std::min(chosen.find(',', start), chosen.size());
    if (vossa::helpers::StringHelper::trim(chosen.substr(start, comma - start)) == column) return true;
    start = comma + 1;
  }
  return false;
}

GtkWidget* switch_row(const std::string& column, bool active, const IMixinTrigger::Toggled& handler) {
  GtkWidget* row = adw_action_row_new();
  // The widget name carries the column to the handler, which receives only the row.
  gtk_widget_set_name(row, column.c_str());
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), column.c_str());
  // Column names are plain text: with markup on, a "&" or "<" in one would be parsed.
  adw_preferences_row_set_use_markup(ADW_PREFERENCES_ROW(row), FALSE);
  adw_action_row_set_icon_name(ADW_ACTION_ROW(row), "media-playlist-shuffle-symbolic");
  GtkWidget* toggle = gtk_switch_new();
  gtk_widget_set_valign(toggle, GTK_ALIGN_CENTER);
  // The state is set before the handler is connected, so building a row does not report a flip.
  gtk_switch_set_active(GTK_SWITCH(toggle), active);
  adw_action_row_add_suffix(ADW_ACTION_ROW(row), toggle);
  adw_action_row_set_activatable_widget(ADW_ACTION_ROW(row), toggle);
  if (handler) {
    // The closure owns this heap copy and deletes it when the signal connection goes, so the
    // handler lives as long as it can be called.
    auto* held = new IMixinTrigger::Toggled(handler);
    helpers::SignalGuard::connect(
        toggle, "notify::active",
        [](GtkWidget* widget, GParamSpec*, gpointer data) {
          (*static_cast<IMixinTrigger::Toggled*>(data))(gtk_widget_get_ancestor(widget, ADW_TYPE_ACTION_ROW));
        },
        held, [](gpointer data, GClosure*) { delete static_cast<IMixinTrigger::Toggled*>(data); }, GConnectFlags(0));
  }
  return row;
}

}  // namespace

void IMixinTrigger::build_expander_widgets_async(AdwExpanderRow* expander, const Rows& widgets,
                                                 const Connection& connection, const std::string& database,
                                                 const std::string& schema, const std::string& object, Toggled handler,
                                                 AsyncCallback<void> callback) {
  g_return_if_fail(expander != nullptr);
  g_return_if_fail(widgets != nullptr);
  g_return_if_fail(connection != nullptr);
  auto statement = connection->statement();
  g_return_if_fail(statement != nullptr);
  int name_column = 0;
  // show_structure also fills name_column, so it must run before the lambda copies that value.
  const std::string sql = statement->show_structure(database, schema, object, &name_column);
  // The expander may go while the server answers: it is held until then.
  g_object_ref(expander);
  auto* raw = connection.get();
  connection->execute_as_model_async(
      sql, [raw, expander, widgets, name_column, handler,
            callback](const std::shared_ptr<AsyncResult<vossa::contracts::database::IConnection::Rows>>& result) {
        std::exception_ptr error;
        try {
          // The result is fetched before any row is removed, so a failed query throws while the
          // old rows are still in place.
          auto rows = raw->execute_as_model_finish(result);
          for (auto* row : *widgets) adw_expander_row_remove(expander, row);
          widgets->clear();
          // GTK returns the widget's type name when no name was set, so an unnamed expander does
          // not give an empty string here.
          const std::string chosen = gtk_widget_get_name(GTK_WIDGET(expander));
          for (guint i = 0; rows && i < rows->get_n_rows(); ++i) {
            const std::string column(rows->get_text_at(static_cast<std::size_t>(name_column), i).value_or(""));
            // A null name reads as empty and gets no switch.
            if (column.empty()) continue;
            GtkWidget* row = switch_row(column, is_chosen(chosen, column), handler);
            adw_expander_row_add_row(expander, row);
            widgets->push_back(row);
          }
        } catch (...) {
          error = std::current_exception();
          auto* widget = Glib::wrap(GTK_WIDGET(expander));
          dialogs::MessageBox::error(*widget, _("Failed to load table schema"), helpers::error_message(error));
        }
        // This matches the g_object_ref above and comes after the error box, which still needs the
        // widget. The callback runs without that reference.
        g_object_unref(expander);
        if (callback)
          callback(error ? std::make_shared<AsyncResult<void>>(error) : std::make_shared<AsyncResult<void>>());
      });
}

void IMixinTrigger::build_expander_widgets_finish(const std::shared_ptr<AsyncResult<void>>& result) {
  if (result) result->get();
}

}  // namespace orvandel::interface::objects
