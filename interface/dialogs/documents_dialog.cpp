/*
 * Shows a database's tables and views as rows to tick and has the ticked ones written to an HTML
 * or Markdown file. Filling the dialog starts two independent worker calls, one for the database
 * names and one for the rows; choosing another database reloads the rows. Ticks live in the rows
 * of the shared model, which the toggle cells, the A and N keys and Generate all use. Generate
 * copies names and form texts out of the widgets first, so the worker needs nothing from the
 * window. One cancellable ties the pending answers to the dialog's life.
 */
#include "interface/dialogs/documents_dialog.hpp"

#include <adwaita.h>

#include <algorithm>

#include <glibmm/i18n.h>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/stringlist.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/data_helper.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/helpers/owned_window.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/widgets/list_cells.hpp"
#include "interface/widgets/table_rows.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/supports/data/documents/html_document.hpp"
#include "vossa/supports/data/documents/markdown_document.hpp"

namespace orvandel::interface::dialogs {

namespace {

using helpers::FilePicker;
using model::meta::DbObject;
using widgets::ListCells;
using widgets::TableRows;

constexpr const char* default_website = "https://www.orvandel.org";

// Copies the text at once, because the returned pointer belongs to the entry and changes with its
// content.
std::string entry_text(AdwEntryRow* entry) { return gtk_editable_get_text(GTK_EDITABLE(entry)); }
void set_entry_text(AdwEntryRow* entry, const std::string& text) {
  gtk_editable_set_text(GTK_EDITABLE(entry), text.c_str());
}

// One object as the worker found it. The type is a translated label for display; the kind goes
// into the KIND column as a fixed string, which Generate reads back to tell views from tables.
struct Row {
  std::string type;
  std::string schema;
  std::string name;
  DbObject kind;
};

}  // namespace

DocumentsDialog::DocumentsDialog() : DocumentsDialog(helpers::create_builder("/app/gtk/Dialogs/documents.ui")) {}

DocumentsDialog::DocumentsDialog(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelDocumentsDialog"),
      datagrid(helpers::get_widget<Gtk::ColumnView>(builder, "datagrid")),
      combo_row_database(helpers::get_c_widget<AdwComboRow>(builder, "combo_row_database")),
      combo_row_format(helpers::get_c_widget<AdwComboRow>(builder, "combo_row_format")),
      entry_row_filename(helpers::get_c_widget<AdwEntryRow>(builder, "entry_row_filename")),
      entry_row_title(helpers::get_c_widget<AdwEntryRow>(builder, "entry_row_title")),
      entry_row_version(helpers::get_c_widget<AdwEntryRow>(builder, "entry_row_version")),
      entry_row_description(helpers::get_c_widget<AdwEntryRow>(builder, "entry_row_description")),
      entry_row_organization(helpers::get_c_widget<AdwEntryRow>(builder, "entry_row_organization")),
      entry_row_website(helpers::get_c_widget<AdwEntryRow>(builder, "entry_row_website")),
      objects(TableRows::create({"selection", "type", "schema", "name", "kind"}, {true})),
      m_label_empty(helpers::get_widget<Gtk::Label>(builder, "label_empty")) {
  set_content(helpers::get_widget<Gtk::Box>(builder, "root"));
  set_default_size(600, 500);
  set_modal(true);
  set_title(_("Generate document"));
  // The highlighted row is separate from the ticks: with autoselect off no row starts highlighted,
  // and only the SELECTION flags decide what goes into the document.
  selection = Gtk::SingleSelection::create(objects);
  selection->set_autoselect(false);
  selection->set_can_unselect(true);
  datagrid.set_model(selection);
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_selection")
      ->set_factory(ListCells::toggle(SELECTION, [](model::data::RowModel& row, std::size_t column, bool active) {
        TableRows::set_flag(row, column, active);
      }));
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_type")->set_factory(ListCells::label(TYPE));
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_schema")->set_factory(ListCells::label(SCHEMA));
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_name")->set_factory(ListCells::label(NAME));

  auto keys = Gtk::EventControllerKey::create();
  // Connected to run before the default handler. The handler returns false, so the key still
  // travels on to the list's own navigation.
  keys->signal_key_pressed().connect(
      [this](guint keyval, guint, Gdk::ModifierType) { return view_key_pressed_handler(keyval); }, false);
  datagrid.add_controller(keys);
  helpers::get_widget<Gtk::Button>(builder, "button_filename")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &DocumentsDialog::button_filename_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_cancel")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &DocumentsDialog::button_cancel_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_generate")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &DocumentsDialog::button_generate_clicked_handler));
  helpers::SignalGuard::connect_swapped(
      combo_row_database, "notify::selected",
      [](DocumentsDialog* self, GParamSpec*) {
        // Refilling the list also changes the selected position; the flag keeps that from being
        // taken for a choice by the user, which would reload the rows.
        if (!self->m_filling_databases) self->database_chosen();
      },
      this);
  // Destroyed from outside, the widgets go before this object: a late answer must not reach them.
  signal_destroy().connect([closing = m_cancellable] { closing->cancel(); });
}

// The destroy handler may have cancelled already; cancelling a second time does nothing.
DocumentsDialog::~DocumentsDialog() { m_cancellable->cancel(); }

DocumentsDialog* DocumentsDialog::open(const Connection& connection, Gtk::Window* parent, const std::string& database) {
  auto* dialog = new DocumentsDialog();
  // Without a connection the dialog opens unfilled, since initialize() refuses null, and Generate
  // then returns at once.
  if (connection) dialog->initialize(connection, database);
  return helpers::present_owned(dialog, parent);
}

std::string DocumentsDialog::initial_database() const {
  auto server = m_connection ? m_connection->get_server() : nullptr;
  // An empty result is valid: load_tables() then asks for a database instead of querying one.
  return server ? server->get_initial() : std::string();
}

void DocumentsDialog::initialize(const Connection& connection, const std::string& chosen) {
  g_return_if_fail(connection != nullptr);
  m_connection = connection;
  // Set before the two loads below, because both read it: one to find the position to select, the
  // other to know what to list.
  m_database = chosen.empty() ? initial_database() : chosen;
  const std::string& database = m_database;
  set_entry_text(entry_row_title, database);
  set_entry_text(entry_row_version, "1.0");
  set_entry_text(entry_row_description, Glib::ustring::compose(_("%1 schema document"), database));
  set_entry_text(entry_row_organization, "");
  set_entry_text(entry_row_website, default_website);
  load_databases();
  // Does not wait for the database names: the rows depend only on m_database, so the two answers
  // may come in either order.
  load_tables();
}

void DocumentsDialog::load_databases() {
  // The worker's lambda holds its own reference to the connection and does not capture the dialog;
  // only the answer below touches members and widgets.
  auto connection = m_connection;
  connection->run_async<std::vector<std::string>>(
      [connection] {
        std::vector<std::string> names;
        for (const auto& [name, schema] : helpers::DataHelper::list_databases(*connection)) names.push_back(name);
        return names;
      },
      [this](const std::shared_ptr<vossa::foundation::AsyncResult<std::vector<std::string>>>& result) {
        try {
          m_databases = result->get();
        } catch (const Glib::Error& error) {
          // The list of objects still describes the database chosen so far.
          vossa::foundation::LoggingService::warning(nullptr, "Databases not listed: %s", error.what());
        }
        // Keeps the current database on offer even when the server does not list it or the listing
        // failed. With "shop" current and only "stock" listed, the names become "stock", "shop"
        // and position 1 is selected; after a failed first listing, "shop" stands alone at
        // position 0.
        if (!m_database.empty() && std::find(m_databases.begin(), m_databases.end(), m_database) == m_databases.end())
          m_databases.push_back(m_database);
        auto names = Gtk::StringList::create({});
        // Stays invalid when no database is chosen yet, so the row shows no selection rather than
        // the first name.
        guint selected = GTK_INVALID_LIST_POSITION;
        for (std::size_t i = 0; i < m_databases.size(); ++i) {
          names->append(m_databases[i]);
          if (m_databases[i] == m_database) selected = static_cast<guint>(i);
        }
        // Setting the model can select its first item by itself, so the flag must cover both
        // calls, not just the explicit selection.
        m_filling_databases = true;
        // The row takes its own reference to the model, so the local list may go out of scope.
        adw_combo_row_set_model(combo_row_database, G_LIST_MODEL(names->gobj()));
        adw_combo_row_set_selected(combo_row_database, selected);
        m_filling_databases = false;
      },
      m_cancellable);
}

void DocumentsDialog::database_chosen() {
  const guint selected = adw_combo_row_get_selected(combo_row_database);
  // The invalid position is the largest guint, so the range check also covers "nothing selected".
  // Choosing the current database again reloads nothing and keeps the ticks.
  if (selected >= m_databases.size() || m_databases[selected] == m_database) return;
  // The old name is needed to recognise untouched defaults. Going from "shop" to "stock", the
  // title "shop" becomes "stock" while "My shop" stays as it is.
  const std::string before = m_database;
  m_database = m_databases[selected];
  // The information that only named the database follows it; what the user typed stays.
  if (entry_text(entry_row_title) == before) set_entry_text(entry_row_title, m_database);
  if (entry_text(entry_row_description) == Glib::ustring::compose(_("%1 schema document"), before).raw())
    set_entry_text(entry_row_description, Glib::ustring::compose(_("%1 schema document"), m_database));
  load_tables();
}

void DocumentsDialog::load_tables() {
  auto connection = m_connection;
  // A copy, because m_database may change while the worker runs; the answer compares the two to
  // see whether it is still wanted.
  const std::string name = m_database;
  objects->clear();
  // get_empty_reason() takes the label's visibility as its state, so hiding it here means "no
  // reason yet" while the rows load.
  m_label_empty.set_visible(false);
  if (name.empty()) {
    m_label_empty.set_text(_("Choose the database the document describes."));
    m_label_empty.set_visible(true);
    // On this path the signal is emitted before load_tables() returns, so a listener must be
    // connected before initialize() to hear it.
    m_signal_loaded.emit();
    return;
  }
  connection->run_async<std::vector<Row>>(
      [connection, name] {
        auto database = model::meta::MetaDatabase::create_with_name(name);
        auto adapter = connection->adapter();
        // Works down the tree: the database must be filled before it has schemas to walk, and each
        // schema before its tables and views can be read. Within a schema, tables come before
        // views.
        adapter->fill_meta_object(*database, false, true);
        std::vector<Row> rows;
        for (const auto& schema : database->get_schemas()) {
          adapter->fill_meta_object(*schema, false, true);
          for (const auto& table : schema->get_tables())
            rows.push_back({_("Table"), schema->get_name(), table->get_name(), DbObject::TABLE});
          for (const auto& view : schema->get_views())
            rows.push_back({_("View"), schema->get_name(), view->get_name(), DbObject::VIEW});
        }
        return rows;
      },
      [this, name](const std::shared_ptr<vossa::foundation::AsyncResult<std::vector<Row>>>& result) {
        // Another database was chosen meanwhile: its own list follows.
        if (name != m_database) return;
        try {
          // Rows start unticked. A Glib::Error from the worker comes out of get() and goes to the
          // catch below.
          for (const auto& row : result->get())
            TableRows::append(*objects, {"false", row.type, row.schema, row.name, model::meta::to_string(row.kind)});
          if (objects->get_n_rows() == 0)
            m_label_empty.set_text(Glib::ustring::compose(_("The database %1 has no tables or views."), name));
          m_label_empty.set_visible(objects->get_n_rows() == 0);
        } catch (const Glib::Error& error) {
          // The empty label stays hidden after a failure, so get_empty_reason() gives nothing and
          // this box alone carries the cause.
          MessageBox::error(*this, error.what(), "");
        }
        // Sent after success and after a reported failure alike, but not for a dropped answer,
        // which has returned above.
        m_signal_loaded.emit();
      },
      m_cancellable);
}

bool DocumentsDialog::view_key_pressed_handler(guint keyval) {
  const bool all = keyval == GDK_KEY_A || keyval == GDK_KEY_a;
  const bool none = keyval == GDK_KEY_N || keyval == GDK_KEY_n;
  // Other keys are only logged. gdk_keyval_name() gives null for an unknown key value, hence the
  // fallback.
  if (!all && !none) {
    const char* name = gdk_keyval_name(keyval);
    vossa::foundation::LoggingService::info(nullptr, "Start view key event: %s", name ? name : "");
    return false;
  }
  // When N was pressed, `all` is false, so the same loop clears the ticks.
  for (auto row : objects->get_rows()) TableRows::set_flag(*row, SELECTION, all);
  // Announces the whole list as replaced, so the view binds its cells again and shows the new
  // flags. With 3 rows this says: from position 0, 3 removed and 3 added.
  objects->notify_items_changed(0, objects->get_n_rows(), objects->get_n_rows());
  return false;
}

std::string DocumentsDialog::get_extension() const {
  // Position 1 of the format list means Markdown, and anything else, no selection included, means
  // HTML. The file picker's label and Generate repeat this test, so the three must change together
  // with the order of the list.
  return adw_combo_row_get_selected(combo_row_format) == 1 ? ".md" : ".html";
}

void DocumentsDialog::button_filename_clicked_handler() {
  const std::string extension = get_extension();
  const std::string label =
      adw_combo_row_get_selected(combo_row_format) == 1 ? _("Markdown Format") : _("W3C HTML Format");
  // Captured by value, so it outlives the dialog. This answer has to check it by itself, before
  // any use of `this`, because the picker is not given the cancellable.
  auto closing = m_cancellable;
  FilePicker::open(
      this,
      FilePicker::Request(FilePicker::Mode::SAVE, _("Save file"), _("Save"),
                          {FilePicker::Filter(label, {"*" + extension})},
                          FilePicker::special_dir(G_USER_DIRECTORY_DOCUMENTS), m_database + extension),
      [this, closing, extension](const FilePicker::Answer& answer) {
        if (closing->is_cancelled()) return;
        if (answer.outcome != FilePicker::Outcome::CHOSEN || !answer.file) {
          const bool failed = answer.outcome == FilePicker::Outcome::FAILED;
          if (failed) {
            vossa::foundation::LoggingService::error(nullptr, "Failed to save the file: %s", answer.message.c_str());
            MessageBox::error(*this, _("Failed to save the file"), answer.message);
          } else {
            // Reached for an answer that is neither a chosen file nor a failure, such as a
            // dismissed picker: it is logged without disturbing the user.
            vossa::foundation::LoggingService::warning(nullptr, "Failed to save the file: %s", answer.message.c_str());
          }
          return;
        }
        std::string path = answer.file->get_path();
        // The length check comes first because the unsigned subtraction would wrap on a shorter
        // path. With ".html", "/docs/shop" becomes "/docs/shop.html", while a path that already
        // ends in it is kept. The comparison is case-sensitive.
        if (path.size() < extension.size() ||
            path.compare(path.size() - extension.size(), extension.size(), extension) != 0)
          path += extension;
        set_entry_text(entry_row_filename, path);
      });
}

void DocumentsDialog::button_cancel_clicked_handler() { close(); }

std::string DocumentsDialog::get_empty_reason() const {
  return m_label_empty.get_visible() ? m_label_empty.get_text() : Glib::ustring();
}

void DocumentsDialog::button_generate_clicked_handler() {
  // Returns without a box and without signal_generated, unlike the case of no ticks below.
  if (!m_connection) return;
  // A document of no object describes nothing: nothing is written.
  bool ticked = false;
  for (auto row : objects->get_rows()) ticked = ticked || TableRows::flag(*row, SELECTION);
  if (!ticked) {
    // Prefers the reason shown in place of the rows, such as a database without tables; the hint
    // about ticking is for a list that has rows or gave no reason.
    const std::string reason = get_empty_reason();
    MessageBox::error(
        *this, _("Nothing to describe"),
        reason.empty() ? _("Tick the tables and views the document describes (A ticks them all).") : reason);
    m_signal_generated.emit(false);
    return;
  }
  // The ticked rows in the list's own order, each schema starting where its name changes.
  auto database = model::meta::MetaDatabase::create_with_name(m_database);
  // Comparing with the last schema is enough because load_tables() adds the rows schema by schema.
  // Ticked rows public.a, public.b and sales.c give two schemas holding two tables and one. Rows
  // in mixed order would make the same schema appear twice.
  std::shared_ptr<model::meta::MetaSchema> schema;
  for (auto row : objects->get_rows()) {
    if (!TableRows::flag(*row, SELECTION)) continue;
    const std::string schema_name = TableRows::text(*row, SCHEMA);
    if (!schema || schema->get_name() != schema_name) {
      schema = model::meta::MetaSchema::create_with_names(database->get_name(), schema_name);
      database->get_schemas().push_back(schema);
    }
    const std::string name = TableRows::text(*row, NAME);
    // Tests the KIND column, not TYPE, whose text changes with the user's language.
    if (TableRows::text(*row, KIND) == model::meta::to_string(DbObject::VIEW))
      schema->get_views().push_back(model::meta::MetaView::create_with_names(database->get_name(), schema_name, name));
    else
      schema->get_tables().push_back(
          model::meta::MetaTable::create_with_names(database->get_name(), schema_name, name));
  }
  // The form is read here, before the worker starts, as GTK widgets may be used only from the main
  // thread.
  vossa::contracts::data::Configuration configuration{
      entry_text(entry_row_title), entry_text(entry_row_version), entry_text(entry_row_description),
      entry_text(entry_row_organization), entry_text(entry_row_website)};
  const bool markdown = adw_combo_row_get_selected(combo_row_format) == 1;
  const std::string path = entry_text(entry_row_filename);
  auto connection = m_connection;
  connection->run_async<bool>(
      [connection, database, configuration, markdown, path] {
        auto adapter = connection->adapter();
        // The objects built above carry only names. Their details are read now, so the document
        // shows them as they are at Generate, not as they were when the list was loaded.
        for (const auto& each : database->get_schemas()) {
          for (const auto& table : each->get_tables()) adapter->fill_meta_object(*table, true, true);
          for (const auto& view : each->get_views()) adapter->fill_meta_object(*view, false, true);
        }
        std::shared_ptr<vossa::contracts::data::IDocument> document;
        if (markdown) document = vossa::supports::data::documents::MarkdownDocument::create();
        else document = vossa::supports::data::documents::HtmlDocument::create();
        document->produce(*database, path, configuration);
        // The value carries no information: a failure arrives as an exception from get(), never as
        // false.
        return true;
      },
      [this, path](const std::shared_ptr<vossa::foundation::AsyncResult<bool>>& result) {
        try {
          result->get();
        } catch (const Glib::Error& error) {
          MessageBox::error(*this, error.what(), "");
          // Message boxes do not block, so listeners hear the outcome while the box is still open.
          m_signal_generated.emit(false);
          return;
        }
        // The document holds the server's texts as they are: it is not handed to a browser.
        MessageBox::information(*this, _("Document generated"), path);
        m_signal_generated.emit(true);
      },
      m_cancellable);
}

}  // namespace orvandel::interface::dialogs
