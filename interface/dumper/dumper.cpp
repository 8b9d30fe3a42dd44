/*
 * Lets the user tick databases, schemas and objects in a lazily loaded tree and dumps them to an
 * SQL file. Ticks are stored on the meta objects themselves, and the switches in the list just
 * show them; collect_database_object turns them into the list to dump. Start hands that list to a
 * ThreadRunHost, which shares m_progress and m_lock with the dialog. A timer then runs poll, which
 * copies counters and messages to the widgets under the lock and restores the buttons once the
 * progress says it has finished. initialize must run before a dump can start.
 */
#include "interface/dumper/dumper.hpp"

#include <adwaita.h>

#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/columnview.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/switch.h>
#include <gtkmm/treeexpander.h>
#include <gtkmm/treelistmodel.h>
#include <gtkmm/treelistrow.h>
#include <gtkmm/window.h>

#include "interface/dialogs/message_box.hpp"
#include "interface/dumper/thread_run_host.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/helpers/data_helper.hpp"
#include "interface/helpers/file_picker.hpp"
#include "interface/helpers/owned_window.hpp"
#include "interface/helpers/progress_rows.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/signal_guard.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/storages/picker_answer.hpp"
#include "marnel/meta/meta_classify.hpp"
#include "marnel/meta/meta_database.hpp"
#include "marnel/meta/meta_event.hpp"
#include "marnel/meta/meta_routine.hpp"
#include "marnel/meta/meta_schema.hpp"
#include "marnel/meta/meta_table.hpp"
#include "marnel/meta/meta_view.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/contracts/thread_progress.hpp"
#include "vossa/helpers/date_time_helper.hpp"

namespace orvandel::interface::dumper {

namespace {

using contracts::MetaItem;
using helpers::FilePicker;
using model::meta::DbObject;
using model::meta::MetaObject;

// Paired by index with `switches`, so the order here must match the order of the switch ids in the
// constructor.
constexpr const char* ddl_words[] = {"DATABASE", "SCHEMA", "TABLE", "VIEW", "FUNCTION"};

bool ticked(const MetaObject& object) { return object.get_data(MetaObject::SELECTION) != 0; }

// The objects the tree shows below `object`, as far as they were read.
std::vector<std::shared_ptr<MetaObject>> children(const MetaObject& object) {
  // Objects of other types have no children here and give an empty list. A schema lists tables,
  // views, routines and events directly, not through groups, and collect_database_object relies on
  // that.
  std::vector<std::shared_ptr<MetaObject>> list;
  if (auto* database = dynamic_cast<const model::meta::MetaDatabase*>(&object)) {
    for (const auto& schema : database->get_schemas()) list.push_back(schema);
  } else if (auto* schema = dynamic_cast<const model::meta::MetaSchema*>(&object)) {
    for (const auto& table : schema->get_tables()) list.push_back(table);
    for (const auto& view : schema->get_views()) list.push_back(view);
    for (const auto& routine : schema->get_routines()) list.push_back(routine);
    for (const auto& event : schema->get_events()) list.push_back(event);
  } else if (auto* classify = dynamic_cast<const model::meta::MetaClassify*>(&object)) {
    list = classify->get_children();
  }
  return list;
}

// Reaches just what has been read so far. Children read later get their mark in
// create_model_handler.
void mark_down(MetaObject& object, bool active) {
  object.set_data(MetaObject::SELECTION, active ? 1 : 0);
  for (const auto& child : children(object)) mark_down(*child, active);
}

std::string type_text(const MetaObject& object) {
  // Groups are answered before the switch and leave the type column empty.
  if (object.is_a<model::meta::MetaClassify>()) return {};
  switch (object.character()) {
    case DbObject::DATABASE: return _("Database");
    case DbObject::SCHEMA: return _("Schema");
    case DbObject::TABLE: return _("Table");
    case DbObject::VIEW: return _("View");
    case DbObject::FUNCTION: return _("Function");
    case DbObject::PROCEDURE: return _("Procedure");
    case DbObject::EVENT: return _("Event");
    default: return model::meta::to_string(object.character());
  }
}

}  // namespace

Dumper::Dumper() : Dumper(helpers::create_builder("/app/gtk/dumper.ui")) {}

// Widgets come from the builder, which must stay alive until the body has finished looking them
// up. The progress made here stands in until button_start_handler replaces it for a dump.
Dumper::Dumper(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelDumper"),
      repository(helpers::get_widget<Gtk::ColumnView>(builder, "repository")),
      expander_parameters(helpers::get_c_widget<AdwExpanderRow>(builder, "expander_parameters")),
      combo_row_vendor(helpers::get_c_widget<AdwComboRow>(builder, "combo_row_vendor")),
      entry_row_filepath(helpers::get_c_widget<AdwEntryRow>(builder, "entry_row_filepath")),
      action_row_loading(helpers::get_c_widget<AdwActionRow>(builder, "action_row_loading")),
      action_row_total(helpers::get_c_widget<AdwActionRow>(builder, "action_row_total")),
      action_row_processed(helpers::get_c_widget<AdwActionRow>(builder, "action_row_processed")),
      action_row_error(helpers::get_c_widget<AdwActionRow>(builder, "action_row_error")),
      action_row_time(helpers::get_c_widget<AdwActionRow>(builder, "action_row_time")),
      widget_progress(helpers::get_widget<Gtk::ProgressBar>(builder, "widget_progress")),
      editor_message(*Gtk::make_managed<editor::CodeView>()),
      button_start(helpers::get_widget<Gtk::Button>(builder, "button_start")),
      button_stop(helpers::get_widget<Gtk::Button>(builder, "button_stop")),
      m_progress(vossa::contracts::ThreadProgress::create()),
      m_lock(std::make_shared<std::recursive_mutex>()) {
  set_content(helpers::get_widget<Gtk::Box>(builder, "root"));
  set_default_size(600, 650);
  set_modal(true);
  set_title(_("Dump and Transform"));
  // The order of these ids is the order of `switches`, which get_ddl_flags matches with ddl_words
  // by index.
  for (const char* id : {"switch_dump_sql_database", "switch_dump_sql_schema", "switch_dump_sql_table",
                         "switch_dump_sql_view", "switch_dump_sql_function"}) {
    auto& item = helpers::get_widget<Gtk::Switch>(builder, id);
    item.property_active().signal_changed().connect(sigc::mem_fun(*this, &Dumper::update_expander_title));
    switches.push_back(&item);
  }
  helpers::get_object<Gtk::StringList>(builder, "model_vendor")->append("MySQL");
  adw_combo_row_set_selected(combo_row_vendor, 0);

  auto& holder = helpers::get_widget<Gtk::Box>(builder, "box_message");
  editor_message.set_vexpand(true);
  holder.append(editor_message);
  editor_message.set_overview_visible(false);

  selection = Gtk::SingleSelection::create();
  // With autoselect off and unselecting allowed, no row has to be selected. What gets dumped
  // depends on the ticks, not on this selection.
  selection->set_autoselect(false);
  selection->set_can_unselect(true);
  repository.set_model(selection);
  setup_columns(builder);

  adw_action_row_set_subtitle(action_row_total, "0");
  adw_action_row_set_subtitle(action_row_processed, "0");
  adw_action_row_set_subtitle(action_row_error, "0");
  adw_action_row_set_subtitle(action_row_time, "00:00:00");

  // Held while connected: destroyed from outside, the window disposes the row before this object
  // goes, and the handler is taken off a live object.
  g_object_ref(entry_row_filepath);
  // The dialog is passed as the handler's data, which is what the destructor uses to find and
  // disconnect it.
  helpers::SignalGuard::connect_swapped(
      entry_row_filepath, "changed", [](Dumper* self) { self->update_expander_title(); }, this);
  helpers::get_widget<Gtk::Button>(builder, "button_filepath")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &Dumper::button_filepath_clicked_handler));
  helpers::get_widget<Gtk::Button>(builder, "button_close")
      .signal_clicked()
      .connect(sigc::mem_fun(*this, &Dumper::button_close_handler));
  // Destroyed from outside, the widgets go before this object: a late answer must not reach them.
  signal_destroy().connect([closing = m_cancellable] { closing->cancel(); });
  button_start.signal_clicked().connect(sigc::mem_fun(*this, &Dumper::button_start_handler));
  button_stop.signal_clicked().connect(sigc::mem_fun(*this, &Dumper::button_stop_handler));
  // No roots exist yet, so the note starts out asking the user to tick something.
  update_expander_title();
}

// Cancels the pending load and stops the timer first, since both call back into this object. The
// entry's handler is disconnected before the reference taken in the constructor is given up. The
// model is emptied last, while the members still exist, because rows unbound by it erase
// themselves from m_bound.
Dumper::~Dumper() {
  m_cancellable->cancel();
  m_poll.disconnect();
  g_signal_handlers_disconnect_by_data(entry_row_filepath, this);
  g_object_unref(entry_row_filepath);
  selection->set_model({});
}

Dumper* Dumper::open(const Connection& connection, const std::string& database, const std::string& schema,
                     const std::string& name, Gtk::Window* parent) {
  // Initialized before it is presented, so the window appears with its loading row already in the
  // tree.
  auto* dialog = new Dumper();
  dialog->initialize(connection, database, schema, name);
  return helpers::present_owned(dialog, parent);
}

// Rows are recycled: setup builds the widgets of a list item once, and bind fills them again for
// each row they come to show. So nothing about a particular row may be kept in setup; the check
// column looks its row up in m_bound instead.
void Dumper::setup_columns(const Glib::RefPtr<Gtk::Builder>& builder) {
  auto object = Gtk::SignalListItemFactory::create();
  object->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* expander = Gtk::make_managed<Gtk::TreeExpander>();
    expander->set_indent_for_icon(false);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_halign(Gtk::Align::START);
    label->set_width_chars(30);
    // Long names give way to the other columns.
    label->set_max_width_chars(30);
    label->set_ellipsize(Pango::EllipsizeMode::END);
    label->set_xalign(0);
    expander->set_child(*label);
    item->set_child(*expander);
  });
  object->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* expander = dynamic_cast<Gtk::TreeExpander*>(item->get_child());
    auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(item->get_item());
    if (!expander || !row) return;
    // The expander takes its indentation and its open or closed state from the tree row.
    expander->set_list_row(row);
    // A row without an object is the placeholder shown while its list is being read.
    auto found = MetaItem::object_of(row);
    if (auto* label = dynamic_cast<Gtk::Label*>(expander->get_child()))
      label->set_text(found ? found->get_name() : std::string(_("Loading...")));
  });
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_object")->set_factory(object);

  auto type = Gtk::SignalListItemFactory::create();
  type->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_halign(Gtk::Align::START);
    label->set_width_chars(15);
    label->set_xalign(0);
    item->set_child(*label);
  });
  type->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto found = MetaItem::object_of(item->get_item());
    if (auto* label = dynamic_cast<Gtk::Label*>(item->get_child()))
      label->set_text(found ? type_text(*found) : std::string());
  });
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_type")->set_factory(type);

  auto check = Gtk::SignalListItemFactory::create();
  check->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* toggle = Gtk::make_managed<Gtk::Switch>();
    toggle->set_halign(Gtk::Align::CENTER);
    toggle->set_valign(Gtk::Align::CENTER);
    toggle->set_hexpand(false);
    item->set_child(*toggle);
    // Connected once per switch, although the switch shows different rows over time. m_bound tells
    // which row it stands for at the moment of the change.
    toggle->property_active().signal_changed().connect([this, toggle] {
      auto found = m_bound.find(toggle);
      // A switch that is not bound has no row to change. This also covers the set_active call in
      // bind, which comes before the switch is entered in m_bound.
      if (found == m_bound.end()) return;
      auto object = MetaItem::object_of(found->second);
      // Showing a row's state is no change of it.
      if (!object || ticked(*object) == toggle->get_active()) return;
      selection_changed_handler(found->second, toggle->get_active());
    });
  });
  check->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* toggle = dynamic_cast<Gtk::Switch*>(item->get_child());
    auto row = std::dynamic_pointer_cast<Gtk::TreeListRow>(item->get_item());
    if (!toggle || !row) return;
    auto object = MetaItem::object_of(row);
    // Placeholder rows have nothing to tick: their switch is hidden and never entered in m_bound.
    toggle->set_visible(object != nullptr);
    if (!object) return;
    toggle->set_active(ticked(*object));
    // Entered after set_active on purpose. The other way round, the handler would run for a row
    // that is merely being shown.
    m_bound[toggle] = row;
  });
  check->signal_unbind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
    // Forgets the row, so that a recycled switch cannot act on the one it showed before.
    if (auto* toggle = dynamic_cast<Gtk::Switch*>(item->get_child())) m_bound.erase(toggle);
  });
  helpers::get_object<Gtk::ColumnViewColumn>(builder, "column_selection")->set_factory(check);
}

// Shows a loading row at once and replaces it when the database names arrive. A null connection
// logs a critical message and changes nothing. The callback holds its own reference to `roots`, so
// it fills the list created by this call.
void Dumper::initialize(const Connection& connection, const std::string& database, const std::string& schema,
                        const std::string& name) {
  g_return_if_fail(connection != nullptr);
  m_connection = connection;
  m_database = database;
  m_schema = schema;
  m_name = name;
  editor_message.initialize(helpers::ServiceHelper::setting(), connection->get_server(), false);
  editor_message.set_overview_visible(false);
  update_expander_title();
  auto roots = Gio::ListStore<MetaItem>::create();
  roots->append(MetaItem::create_placeholder());
  set_roots(roots);
  connection->run_async<helpers::DataHelper::Strings>(
      [connection] { return helpers::DataHelper::load_databases(*connection); },
      [this, roots](const auto& result) {
        std::vector<Glib::RefPtr<MetaItem>> items;
        // get() throws when the load failed. The message then goes to the log, `items` stays
        // empty, and the splice below still removes the loading row.
        try {
          for (const auto& each : result->get())
            items.push_back(MetaItem::create(model::meta::MetaDatabase::create_with_name(each)));
        } catch (const Glib::Error& error) {
          append_message(error.what());
        }
        // Replaces the whole content in one change instead of a removal followed by one insertion
        // per name.
        roots->splice(0, roots->get_n_items(), items);
        // Emitted after a failed load as well, so a listener learns that loading has ended, not
        // that it worked.
        m_signal_loaded.emit();
      },
      m_cancellable);
}

void Dumper::set_roots(const Glib::RefPtr<Gio::ListStore<MetaItem>>& roots) {
  m_roots = roots;
  // The first false makes the model hand out TreeListRow objects, which the bind handlers cast to
  // and need for get_parent. The second keeps rows folded, so the children of a row are asked for
  // when it is opened.
  m_tree = Gtk::TreeListModel::create(
      roots, [this](const Glib::RefPtr<Glib::ObjectBase>& item) { return create_model_handler(item); }, false, false);
  selection->set_model(m_tree);
}

Glib::RefPtr<Gio::ListModel> Dumper::create_model_handler(const Glib::RefPtr<Glib::ObjectBase>& item) {
  // A null list marks a row that cannot be opened.
  auto list = ITreeModelProxy::create_model_handler(item);
  auto parent = MetaItem::object_of(item);
  if (!list || !parent) return list;
  // Objects read later take the mark of the object they were read for.
  list->signal_items_changed().connect([this, weak = std::weak_ptr<MetaObject>(parent)](guint, guint, guint added) {
    auto object = weak.lock();
    if (!added || !object || !ticked(*object)) return;
    mark_down(*object, true);
    refresh_switches();
    update_loading_note();
  });
  return list;
}

// Updates the rows now bound; others read their state when they are bound. Each set_active may
// fire the change handler, which returns at once because object and switch already agree, so this
// does not loop.
void Dumper::refresh_switches() {
  for (auto& [toggle, row] : m_bound)
    if (auto object = MetaItem::object_of(row)) toggle->set_active(ticked(*object));
}

// Ticking marks the object and what is below it, but not its parents, even when all their children
// are ticked. Unticking also clears the parents, since they are no longer wanted whole. With a
// database ticked and tables a and b in it, unticking a clears the database and the schema and
// leaves b ticked, so the dump gets b alone.
void Dumper::selection_changed_handler(const Glib::RefPtr<Gtk::TreeListRow>& row, bool active) {
  auto object = MetaItem::object_of(row);
  if (!object) return;
  mark_down(*object, active);
  if (!active)
    for (auto parent = row->get_parent(); parent; parent = parent->get_parent()) {
      auto above = MetaItem::object_of(parent);
      // A parent row without an object is passed over, and the climb goes on to the root.
      if (!above) continue;
      above->set_data(MetaObject::SELECTION, 0);
      // A database that shows its schema's objects directly holds that schema between them.
      if (auto* database = dynamic_cast<model::meta::MetaDatabase*>(above.get()))
        for (const auto& schema : database->get_schemas())
          if (schema->get_name() == object->get_schema()) schema->set_data(MetaObject::SELECTION, 0);
    }
  refresh_switches();
  update_loading_note();
}

// Collects the topmost ticked objects. A ticked database or schema stands for all of its content
// and the search does not go below it, so a table is not listed a second time beside its schema.
// The result is empty before initialize has set the roots.
Dumper::Objects Dumper::collect_database_object() const {
  Objects objects;
  if (!m_roots) return objects;
  for (guint i = 0; i < m_roots->get_n_items(); ++i) {
    auto database = std::dynamic_pointer_cast<model::meta::MetaDatabase>(m_roots->get_item(i)->get_object());
    // The loading row holds no database and is skipped.
    if (!database) continue;
    if (ticked(*database)) {
      objects.push_back(database);
      continue;
    }
    // A database that is not ticked and not read yet cannot contain ticks.
    if (!database->is_filled()) continue;
    for (const auto& schema : database->get_schemas()) {
      if (ticked(*schema)) {
        objects.push_back(schema);
        continue;
      }
      for (const auto& child : children(*schema))
        if (ticked(*child)) objects.push_back(child);
    }
  }
  return objects;
}

// Joins the words of the active switches in the order of ddl_words: with table and view on, the
// result is "TABLE, VIEW"; with all off it is empty.
std::string Dumper::get_ddl_flags() const {
  std::string flags;
  for (std::size_t i = 0; i < switches.size(); ++i)
    if (switches[i]->get_active()) flags += (flags.empty() ? "" : ", ") + std::string(ddl_words[i]);
  return flags;
}

std::string Dumper::get_filepath() const { return gtk_editable_get_text(GTK_EDITABLE(entry_row_filepath)); }

void Dumper::set_filepath(const std::string& path) {
  gtk_editable_set_text(GTK_EDITABLE(entry_row_filepath), path.c_str());
}

// Runs when the path or a DDL switch changes. The loading note is refreshed too, because the
// databases it names depend on the DDL flags.
void Dumper::update_expander_title() {
  // Rows read their titles as markup.
  adw_preferences_row_set_title(
      ADW_PREFERENCES_ROW(expander_parameters),
      Glib::Markup::escape_text(Glib::ustring::compose(_("SQL file: %1"), get_filepath())).c_str());
  adw_expander_row_set_subtitle(
      expander_parameters, Glib::Markup::escape_text(Glib::ustring::compose(_("DDL: %1"), get_ddl_flags())).c_str());
  update_loading_note();
}

void Dumper::update_loading_note() {
  const auto objects = collect_database_object();
  // Uses the same objects and flags that button_start_handler passes to the host, so the note
  // describes the dump that would start now.
  const auto named = ThreadRunHost::named_databases(objects, get_ddl_flags());
  Glib::ustring note;
  // Tested first because an empty choice must not fall through to the last branch, which speaks of
  // a file that loads into the client's database.
  if (objects.empty()) {
    note = _("Tick what to dump.");
  } else if (named.size() == 1) {
    note = Glib::ustring::compose(_("It creates the database “%1” where it is missing and fills it, whatever "
                                    "database the client loading it uses. With “DDL: Database” off, the file "
                                    "loads into any database."),
                                  named.front());
  } else if (named.size() > 1) {
    Glib::ustring list;
    // The separator closes over the opening quote: for a and b the list reads “a”, “b”.
    for (const auto& name : named) list += (list.empty() ? "“" : ", “") + name + "”";
    note = Glib::ustring::compose(_("It creates the databases %1 where they are missing and fills them, whatever "
                                    "database the client loading it uses."),
                                  list);
  } else {
    note = _("It loads into the database the client loading it uses.");
  }
  // Rows read their texts as markup.
  adw_action_row_set_subtitle(action_row_loading, Glib::Markup::escape_text(note).c_str());
}

void Dumper::button_filepath_clicked_handler() {
  auto server = m_connection ? m_connection->get_server() : nullptr;
  // Without a connection or server the suggested name is just ".sql".
  const std::string name = (server ? server->get_initial() : std::string()) + ".sql";
  // The callback holds its own reference to the cancellable, so it can test it even after the
  // dialog is gone.
  auto closing = m_cancellable;
  FilePicker::open(this,
                   FilePicker::Request(FilePicker::Mode::SAVE, _("Save file"), _("Save"), FilePicker::sql_filters(),
                                       FilePicker::recent_or(G_USER_DIRECTORY_DOCUMENTS), name),
                   [this, closing](const FilePicker::Answer& answer) {
                     // Has to come before anything that uses `this`, which may no longer exist
                     // when the answer arrives after closing.
                     if (closing->is_cancelled()) return;
                     if (!storages::picker_chose(*this, answer, N_("Failed to save the file"))) return;
                     // Changing the entry's text fires its "changed" handler, which updates the
                     // title and the note.
                     set_filepath(answer.file->get_path());
                     FilePicker::add_recent(answer.file);
                   });
}

void Dumper::append_message(const std::string& message) {
  editor_message.append(vossa::helpers::DateTimeHelper::datetime_with_ms_normal() + " " + message + "\n");
}

// Locks the controls, takes a snapshot of the ticked objects, sets up fresh progress and only then
// runs the host and starts polling. Without a connection nothing happens; without a path the user
// gets an error box. Both are checked before any control is locked, because it is poll that
// unlocks them.
void Dumper::button_start_handler() {
  const std::string path = get_filepath();
  if (!m_connection) return;
  if (path.empty()) {
    dialogs::MessageBox::error(*this, _("Choose the SQL file to write first"), "");
    return;
  }
  // The file entry and the switches follow the button's sensitivity: they are locked too.
  button_start.set_sensitive(false);
  button_stop.set_visible(true);
  button_stop.set_sensitive(true);
  set_cursor(Glib::ustring("wait"));
  auto objects = collect_database_object();
  const guint vendor = adw_combo_row_get_selected(combo_row_vendor);
  {
    std::lock_guard guard(*m_lock);
    // Each dump counts from nothing.
    m_progress = vossa::contracts::ThreadProgress::create();
    // The total is set before the host exists, so the first poll already shows it. It counts the
    // collected objects: a database ticked whole counts as one.
    m_progress->total = objects.size();
  }
  m_host = ThreadRunHost::create(m_progress, m_lock, m_connection, std::move(objects),
                                 vendor == GTK_INVALID_LIST_POSITION ? std::string() : std::string("MySQL"),
                                 Gio::File::create_for_path(path), get_ddl_flags());
  m_host->run();
  // Drops any earlier timer, so that a single one polls this dialog. It fires every 100
  // milliseconds.
  m_poll.disconnect();
  m_poll = Glib::signal_timeout().connect(sigc::mem_fun(*this, &Dumper::poll), 100);
}

// Asks the host to stop and returns without waiting. The start button comes back when poll sees
// the progress finished. The stop button is disabled so that the request is made once.
void Dumper::button_stop_handler() {
  if (m_host) m_host->cancel();
  button_stop.set_sensitive(false);
}

// Runs on the main loop's timer; returning true keeps the timer going and false ends it. The lock
// is held just for reading the progress and taking its messages, and is released before the editor
// is filled and the finished signal is sent.
bool Dumper::poll() {
  bool finished = false;
  std::string lines;
  {
    std::lock_guard guard(*m_lock);
    helpers::show_progress(action_row_total, action_row_processed, action_row_error, action_row_time, *m_progress);
    // Every waiting line goes out now, so nothing is left behind when the dump ends.
    for (const auto& line : m_progress->messages) lines += line + "\n";
    m_progress->messages.clear();
    // Read under the same lock as the messages, so lines added before the flag was set have been
    // taken by now.
    finished = m_progress->finished;
  }
  widget_progress.pulse();
  if (!lines.empty()) editor_message.append(lines);
  if (!finished) return true;
  // Setting a fraction ends the pulsing and leaves the bar full, also after a stopped dump.
  widget_progress.set_fraction(1.0);
  button_start.set_sensitive(true);
  button_stop.set_visible(false);
  set_cursor(Glib::ustring("default"));
  // The host is released before the signal goes out, so listeners find the dialog idle, with its
  // buttons restored.
  m_host.reset();
  m_signal_finished.emit();
  return false;
}

void Dumper::button_close_handler() { close(); }

}  // namespace orvandel::interface::dumper
