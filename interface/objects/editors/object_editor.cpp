#include "interface/objects/editors/object_editor.hpp"

#include <libpanel.h>

#include <giomm/error.h>
#include <glibmm/i18n.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/window.h>

#include "interface/dialogs/input_dialog.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/helpers/error_message.hpp"
#include "interface/helpers/owned_window.hpp"
#include "interface/helpers/service_helper.hpp"
#include "interface/helpers/tab_ui_helper.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/pages/code_page.hpp"
#include "interface/setting/general_setting.hpp"
#include "interface/setting/user_setting.hpp"
#include "interface/widgets/toolbar.hpp"
#include "marnel/data/table_model.hpp"
#include "marnel/meta/meta_object.hpp"
#include "marnel/setting/server.hpp"
#include "marnel/transform/patcher.hpp"
#include "vossa/contracts/database/iadaptable.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/exceptions/sql_error.hpp"
#include "vossa/foundation/logging_service.hpp"
#include "vossa/supports/data/extractors/bulk_insert.hpp"
#include "vossa/supports/database/save_way_back.hpp"
#include "vossa/supports/database/session_transaction.hpp"
#include "vossa/supports/database/sql_text.hpp"

namespace orvandel::interface::objects {

using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

namespace {

widgets::ToolbarStyle toolbar_style() {
  auto settings = helpers::ServiceHelper::setting();
  const bool minor = settings && settings->get_general() && settings->get_general()->get_toolbar_minor_text();
  return minor ? widgets::ToolbarStyle::BOTH : widgets::ToolbarStyle::ICON;
}

void complete(const AsyncCallback<void>& callback, std::exception_ptr error = {}) {
  if (!callback) return;
  callback(error ? std::make_shared<AsyncResult<void>>(error) : std::make_shared<AsyncResult<void>>());
}

std::exception_ptr cancelled_error() {
  return std::make_exception_ptr(Gio::Error(Gio::Error::CANCELLED, "Saving was cancelled"));
}

// The adapter's message when the object is not on the server; nothing for any other failure.
std::optional<std::string> missing_message(const std::exception_ptr& error) {
  if (!error) return {};
  using vossa::exceptions::SqlError;
  try {
    std::rethrow_exception(error);
  } catch (const Glib::Error& failure) {
    if (failure.domain() == SqlError::quark() && failure.code() == static_cast<int>(SqlError::Code::NOT_FOUND))
      return std::string(failure.what());
  } catch (...) {
  }
  return {};
}

std::string join(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : separator) + item;
  return text;
}

}  // namespace

ObjectEditor::ObjectEditor(const Glib::RefPtr<Gtk::Builder>& builder)
    : m_builder(builder),
      m_toolbar(helpers::get_derived_widget<widgets::Toolbar>(builder, "toolbar", toolbar_style())),
      m_book(helpers::get_widget<Gtk::Notebook>(builder, "book_main")) {
  // Until the object is read the page says so, and draws nothing of what is still empty.
  auto* loading = Gtk::make_managed<Gtk::Label>(_("Loading..."));
  loading->add_css_class("dim-label");
  m_stack.add(*loading, "loading");
  m_stack.add(helpers::get_widget<Gtk::Widget>(builder, "root"), "editor");
  m_gone.add_css_class("dim-label");
  m_gone.set_wrap(true);
  m_gone.set_justify(Gtk::Justification::CENTER);
  m_stack.add(m_gone, "gone");
  m_stack.set_visible_child("editor");
  set_child(m_stack);
  set_hexpand(true);
  set_vexpand(true);
}

ObjectEditor::~ObjectEditor() {
  // The notebook outlives this part of the object while the widget goes, and switches pages then.
  m_switch_page.disconnect();
  m_settle_dirty.disconnect();
  m_settle_focus.disconnect();
}

Gtk::Widget* ObjectEditor::get_default_focus() { return &m_book; }

void ObjectEditor::add_page(PageMaker make, const std::string& icon, const std::string& label) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 0);
  box->set_hexpand(true);
  box->set_vexpand(true);
  // Before the preview, which is always last.
  const int position = m_book.get_n_pages() > 0 && get_preview_slot() ? m_book.get_n_pages() - 1 : -1;
  helpers::TabUIHelper::create_tab_widget_with_clickable(m_book, *box, icon, label, position,
                                                         Gtk::Orientation::HORIZONTAL, 5);
  auto slot = std::make_unique<Slot>();
  slot->make = std::move(make);
  m_slots[box] = std::move(slot);
}

ObjectEditor::Slot* ObjectEditor::get_preview_slot() const {
  const int n = m_book.get_n_pages();
  if (n == 0) return nullptr;
  auto found = m_slots.find(const_cast<Gtk::Notebook&>(m_book).get_nth_page(n - 1));
  return found != m_slots.end() && found->second->preview ? found->second.get() : nullptr;
}

ObjectEditor::Slot* ObjectEditor::slot_at(int position) const {
  auto* widget = const_cast<Gtk::Notebook&>(m_book).get_nth_page(position);
  auto found = widget ? m_slots.find(widget) : m_slots.end();
  return found == m_slots.end() ? nullptr : found->second.get();
}

WorkPage* ObjectEditor::get_page(int position) {
  auto* slot = slot_at(position);
  if (!slot) return nullptr;
  if (!slot->page) make_page(*slot);
  return slot->page;
}

bool ObjectEditor::get_page_ready(int position) const {
  auto* slot = slot_at(position);
  return slot && slot->ready;
}

PreviewPage* ObjectEditor::get_preview() const {
  auto* slot = get_preview_slot();
  return slot ? dynamic_cast<PreviewPage*>(slot->page) : nullptr;
}

std::vector<WorkPage*> ObjectEditor::get_pages() const {
  std::vector<WorkPage*> pages;
  for (int i = 0; i < m_book.get_n_pages(); ++i)
    if (auto* slot = slot_at(i); slot && slot->ready) pages.push_back(slot->page);
  return pages;
}

void ObjectEditor::initialize(const Connection& connection, const std::string& database, const std::string& schema,
                              const std::string& object, const std::string& extend) {
  g_return_if_fail(connection != nullptr);
  auto server = connection->get_server();
  const std::string provider = server ? server->get_provider() : std::string();
  // A MySQL database is its own one schema: a page opened on a database alone (the object list of
  // the profile's database) reads and writes its objects there.
  const bool one_schema = provider == "MySQL" || provider == "MariaDB";
  Worksheet::initialize(connection, database, schema.empty() && one_schema ? database : schema, object, extend);
  m_origin = create_meta();
  m_editing = create_meta();
  build_pages(provider);
  add_page([] { return Gtk::make_managed<PreviewPage>(); }, "orvandel-action-preview", _("SQL Preview"));
  auto* preview = m_book.get_nth_page(m_book.get_n_pages() - 1);
  m_slots[preview]->preview = true;
  m_book.get_page(*preview)->property_tab_expand() = true;

  // The object is read while the first page is made; the worker takes the page's lists after it.
  m_fill_done = get_name_string().empty();
  m_first_page_done = false;
  if (!m_fill_done) m_stack.set_visible_child("loading");
  if (!m_fill_done)
    fill_async([this](const MetaObjectPtr& meta, std::exception_ptr error) {
      m_fill_error = error;
      m_filled = meta;
      m_fill_done = true;
      if (m_first_page_done) first_page_done();
    });
  m_book.set_current_page(0);
  m_current = get_page(0);
  m_switch_page = m_book.signal_switch_page().connect(sigc::mem_fun(*this, &ObjectEditor::switch_page_handler));
  current_page_changed();
}

void ObjectEditor::make_page(Slot& slot) {
  slot.page = slot.make();
  auto* box = [&]() -> Gtk::Box* {
    for (auto& [widget, each] : m_slots)
      if (each.get() == &slot) return dynamic_cast<Gtk::Box*>(widget);
    return nullptr;
  }();
  if (box) box->append(*slot.page);
  auto cancellable = get_cancellable();
  auto* raw = &slot;
  slot.page->initialize_async(get_connection(), get_database(), get_schema(),
                              [this, raw, cancellable](const std::shared_ptr<AsyncResult<void>>& result) {
                                if (cancellable->is_cancelled()) return;
                                try {
                                  raw->page->initialize_finish(result);
                                } catch (const Glib::Error& error) {
                                  vossa::foundation::LoggingService::warning(nullptr, "Failed to initialize page: %s",
                                                                             error.what());
                                }
                                page_initialized(*raw);
                              });
}

void ObjectEditor::page_initialized(Slot& slot) {
  if (!m_first_page_done) {
    slot.page->signal_changed().connect([this] { page_changed(); });
    // The first page waits for the object.
    m_first_page_done = true;
    if (m_fill_done) first_page_done();
    return;
  }
  // A page made later loads the object as it was loaded; nothing else edits its part.
  if (!get_name_string().empty() && m_origin && m_origin->is_filled()) slot.page->load(m_origin);
  // Connected after the load: showing what was loaded changes nothing.
  slot.page->signal_changed().connect([this] { page_changed(); });
  slot.ready = true;
  if (slot.page == m_current) slot.page->activate(m_editing);
  if (slot.preview) update_preview();
  current_page_changed();
}

void ObjectEditor::first_page_done() {
  if (auto* first = slot_at(0)) first->ready = true;
  load_pages();
  become_ready();
}

void ObjectEditor::fill_async(std::function<void(const MetaObjectPtr&, std::exception_ptr)> done) {
  auto connection = get_connection();
  if (!connection) return;
  auto meta = create_meta();
  const bool deep = fill_deep();
  auto* raw = connection.get();
  // The object is what the editor waits for: its answer goes before the redraws.
  vossa::foundation::run_async_with<bool>([raw](std::function<void()> job) { raw->submit(std::move(job)); },
                                          [raw, meta, deep] {
                                            raw->adapter()->fill_meta_object(*meta, deep, true);
                                            return true;
                                          },
                                          [meta, done](const std::shared_ptr<AsyncResult<bool>>& result) {
                                            done(meta, result->failed() ? result->error() : nullptr);
                                          },
                                          G_PRIORITY_DEFAULT, get_cancellable());
}

void ObjectEditor::load_pages() {
  // A new object: the pages keep their initial state.
  if (get_name_string().empty()) {
    pages_ready();
    return;
  }
  m_is_gone = false;
  if (auto gone = missing_message(m_fill_error)) {
    // Dropped behind the tree's back: an empty editor would offer to alter what is not there.
    m_gone.set_text(*gone);
    m_is_gone = true;
    m_fill_error = nullptr;
    return;
  }
  if (m_fill_error || !m_filled) {
    dialogs::MessageBox::error(*this, Glib::ustring::compose(load_error_format(), helpers::error_message(m_fill_error)),
                               "");
    m_fill_error = nullptr;
    return;
  }
  m_origin = m_filled;
  m_filled.reset();
  m_editing = m_origin->clone();
  for (auto* page : get_pages()) page->load(m_origin);
  set_modified(false);
}

void ObjectEditor::become_ready() {
  m_stack.set_visible_child(m_is_gone ? "gone" : "editor");
  const bool first = !m_ready;
  m_ready = true;
  if (first) settle_focus();
  m_signal_ready.emit();
}

void ObjectEditor::settle_focus() {
  // Once the pages have replaced "Loading..." on screen.
  m_settle_focus.disconnect();
  m_settle_focus = Glib::signal_idle().connect([this] {
    GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(gobj()));
    GtkWidget* focus = root ? gtk_root_get_focus(root) : nullptr;
    const bool inside = focus && (focus == GTK_WIDGET(gobj()) || gtk_widget_is_ancestor(focus, GTK_WIDGET(gobj())));
    // Text being typed already (a row appended at once) keeps the keyboard.
    const bool typing = inside && (GTK_IS_EDITABLE(focus) || GTK_IS_TEXT_VIEW(focus));
    // While "Loading..." stood in place of the pages, the keyboard went to the tool bar (or
    // nowhere): it goes where the object is typed now.
    if (!typing && (inside || (!focus && get_mapped())))
      if (auto* widget = get_default_focus()) widget->grab_focus();
    return false;
  });
}

void ObjectEditor::load_async(AsyncCallback<void> callback) {
  if (!get_connection() || get_name_string().empty() || !m_ready) {
    complete(callback);
    return;
  }
  fill_async([this, callback](const MetaObjectPtr& meta, std::exception_ptr error) {
    m_fill_error = error;
    m_filled = meta;
    load_pages();
    update_preview_if_shown();
    complete(callback, error);
    become_ready();
  });
}

void ObjectEditor::load_finish(const std::shared_ptr<AsyncResult<void>>& result) {
  if (result) result->get();
}

void ObjectEditor::switch_page_handler(Gtk::Widget* widget, guint) {
  if (!m_editing) return;
  auto ready = [this](WorkPage* page) {
    for (auto& [box, slot] : m_slots)
      if (slot->page == page) return slot->ready;
    return false;
  };
  if (m_current && ready(m_current)) m_current->save(m_editing);
  auto found = m_slots.find(widget);
  Slot* slot = found == m_slots.end() ? nullptr : found->second.get();
  if (slot && !slot->page) make_page(*slot);
  m_current = slot ? slot->page : nullptr;
  if (slot && slot->ready) {
    m_current->activate(m_editing);
    if (slot->preview) update_preview();
  }
  current_page_changed();
}

void ObjectEditor::page_changed() {
  make_dirty_and_event();
  // A value set back by hand leaves nothing to save: the mark follows what differs from the
  // server, once the typing pauses. A new object is unsaved whatever its pages hold.
  if (get_name_string().empty()) return;
  m_settle_dirty.disconnect();
  m_settle_dirty = Glib::signal_timeout().connect(
      [this] {
        if (m_saving || !m_origin || !m_origin->is_filled() || !get_dirty()) return false;
        try {
          if (prepare() != Script::NOTHING) return false;
        } catch (const Glib::Error&) {
          return false;  // the save says what is wrong
        }
        set_modified(false);
        signal_changed().emit();
        return false;
      },
      100);
}

void ObjectEditor::update_preview_if_shown() {
  for (auto& [widget, slot] : m_slots)
    if (slot->preview && slot->ready && slot->page == m_current) update_preview();
}

void ObjectEditor::update_preview() {
  auto* preview = get_preview();
  if (!preview) return;
  std::string text;
  try {
    // A password typed on a page never shows.
    text = vossa::supports::database::SqlText::mask_secrets(make());
    // Before the name is given (the save asks for it) the statement shows where it goes.
    auto connection = get_connection();
    if (!text.empty() && m_editing->get_name().empty() && connection && connection->builder()) {
      auto named = m_editing->clone();
      named->set_name(_("<name>"));
      text = vossa::supports::database::SqlText::mask_secrets(connection->builder()->build_create(*named, true));
    }
  } catch (const Glib::Error& error) {
    text = std::string("-- ") + error.what();
  }
  preview->update(text);
}

ObjectEditor::Script ObjectEditor::prepare() {
  for (auto* page : get_pages()) page->save(m_editing);
  if (get_name_string().empty()) return Script::CREATE;
  // The comparison leaves the difference on the editing copy, where the builder reads it.
  if (model::transform::Patcher::create()->diff_model(*m_origin, *m_editing) == model::meta::IDENTICAL)
    return Script::NOTHING;
  return Script::PATCH;
}

std::vector<std::string> ObjectEditor::make_statements() {
  const Script script = prepare();
  auto connection = get_connection();
  auto builder = connection ? connection->builder() : nullptr;
  if (!builder || script == Script::NOTHING) return {};
  return script == Script::CREATE ? builder->create_statements(*m_editing, true)
                                  : builder->patch_statements(*m_editing, true);
}

std::string ObjectEditor::make() {
  const Script script = prepare();
  auto connection = get_connection();
  auto builder = connection ? connection->builder() : nullptr;
  if (!builder || script == Script::NOTHING) return {};
  return script == Script::CREATE ? builder->build_create(*m_editing, true) : builder->build_patch(*m_editing, true);
}

void ObjectEditor::save_async(AsyncCallback<void> callback) {
  if (!m_ready || m_saving) {
    complete(callback, std::make_exception_ptr(Gio::Error(Gio::Error::PENDING, "The editor is busy")));
    return;
  }
  const std::string name = get_name_string();
  if (!name.empty() && !m_origin->is_filled()) {
    // Without the object as the server has it, every part would read as new.
    complete(callback, std::make_exception_ptr(Gio::Error(Gio::Error::FAILED, "The object could not be read")));
    return;
  }
  if (!name.empty()) {
    save_data(name, std::move(callback));
    return;
  }
  auto prompt = name_prompt();
  if (!prompt) {
    save_data("", std::move(callback));
    return;
  }
  auto* dialog = new dialogs::InputDialog();
  dialog->initialize(prompt->label, prompt->placeholder, prompt->entry_default);
  dialog->set_title(_("Orvandel"));
  auto answered = std::make_shared<bool>(false);
  auto cancellable = get_cancellable();
  dialog->signal_response().connect([this, answered, cancellable, callback](const std::string& typed) {
    if (cancellable->is_cancelled()) return;
    gchar* stripped = g_strstrip(g_strdup(typed.c_str()));
    std::string text = stripped;
    g_free(stripped);
    if (text.empty()) return;
    *answered = true;
    save_data(text, callback);
  });
  dialog->signal_hide().connect([answered, cancellable, callback] {
    if (!*answered && !cancellable->is_cancelled()) complete(callback, cancelled_error());
  });
  dialog->set_modal(true);
  helpers::present_owned(dialog, dynamic_cast<Gtk::Window*>(get_root()));
}

void ObjectEditor::save_finish(const std::shared_ptr<AsyncResult<void>>& result) {
  if (result) result->get();
}

void ObjectEditor::set_cursor_name(const char* name) { gtk_widget_set_cursor_from_name(gobj(), name); }

void ObjectEditor::save_data(const std::string& name, AsyncCallback<void> callback) {
  auto connection = get_connection();
  if (!connection) {
    complete(callback, std::make_exception_ptr(Gio::Error(Gio::Error::NOT_CONNECTED, "No connection")));
    return;
  }
  if (!name.empty()) m_editing->set_name(name);
  std::vector<std::string> statements;
  try {
    statements = make_statements();
  } catch (const Glib::Error& error) {
    dialogs::MessageBox::error(error_parent(), Glib::ustring::compose(save_error_format(), error.what()), "");
    complete(callback, std::current_exception());
    return;
  }
  if (statements.empty()) {
    // Nothing differs: nothing goes to the server, the editor is clean.
    set_modified(false);
    signal_changed().emit();
    complete(callback);
    return;
  }
  auto lossy = lossy_step(statements);
  if (lossy.probes.empty()) {
    run_save(statements, std::move(lossy), std::move(callback));
    return;
  }
  count_at_stake(statements, std::move(lossy), std::move(callback));
}

void ObjectEditor::count_at_stake(const std::vector<std::string>& statements, LossyStep lossy,
                                  AsyncCallback<void> callback) {
  auto connection = get_connection();
  auto builder = connection ? connection->builder() : nullptr;
  if (!builder) return run_save(statements, std::move(lossy), std::move(callback));
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < lossy.probes.size(); ++i)
    sql += (i ? ", " : "") + std::string("COALESCE(SUM(") + lossy.probes[i].at_stake + "), 0)";
  sql += " FROM " + builder->quote_id_object(*m_origin, true);
  m_saving = true;
  set_cursor_name("wait");
  auto* raw = connection.get();
  auto cancellable = get_cancellable();
  connection->run_async<std::vector<std::string>>(
      [raw, sql] {
        std::vector<std::string> counts;
        auto rows = raw->execute_as_model(sql, 0);
        for (std::size_t i = 0; rows && rows->get_n_rows() > 0 && i < rows->get_n_columns(); ++i)
          counts.push_back(std::string(rows->get_text_at(i, 0).value_or("0")));
        return counts;
      },
      [this, cancellable, statements, lossy,
       callback](const std::shared_ptr<AsyncResult<std::vector<std::string>>>& result) mutable {
        if (cancellable->is_cancelled()) return complete(callback, cancelled_error());
        set_cursor_name("default");
        m_saving = false;
        std::vector<std::string> counts;
        try {
          counts = result->get();
        } catch (...) {
          // Not counted: every change is named, as if it took values.
        }
        std::vector<std::string> taken;
        for (std::size_t i = 0; i < lossy.probes.size(); ++i) {
          const std::string count = i < counts.size() ? counts[i] : std::string();
          if (count == "0") continue;
          taken.push_back(count.empty()
                              ? lossy.probes[i].change
                              : std::string(Glib::ustring::compose(_("%1 (rows: %2)"), lossy.probes[i].change, count)));
        }
        // A column that holds no value, or no value a change would alter, loses nothing.
        if (taken.empty()) return run_save(statements, lossy, callback);
        ask_lossy(statements, lossy, taken, callback);
      });
}

void ObjectEditor::ask_lossy(const std::vector<std::string>& statements, const LossyStep& lossy,
                             const std::vector<std::string>& taken, AsyncCallback<void> callback) {
  // The values go whether the save succeeds or a later statement is refused and the rest is put
  // back: the user hears of them before anything runs.
  const std::string detail =
      lossy.followed ? Glib::ustring::compose(_("Should a later statement of this save be refused, the rest is put "
                                                "back as it was, but not these:\n%1"),
                                              join(taken, "\n"))
                     : Glib::ustring::compose(_("This save loses these values for good:\n%1"), join(taken, "\n"));
  m_saving = true;
  auto cancellable = get_cancellable();
  dialogs::MessageBox::ask_yes_no_async(
      *this, _("Some changes cannot be taken back"), detail, false, _("Save"), _("Cancel"),
      [this, cancellable, statements, lossy, callback](const dialogs::MessageBox::AnswerResult& result) {
        if (cancellable->is_cancelled()) return complete(callback, cancelled_error());
        m_saving = false;
        if (dialogs::MessageBox::ask_yes_no_finish(result) != "yes") return complete(callback, cancelled_error());
        run_save(statements, lossy, callback);
      });
}

bool ObjectEditor::refused_for_transaction(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const Glib::Error& refused) {
    return refused.domain() == vossa::supports::database::SessionTransaction::quark() &&
           refused.code() == vossa::supports::database::SessionTransaction::OPEN;
  } catch (...) {
  }
  return false;
}

ObjectEditor::LossyStep ObjectEditor::lossy_step(const std::vector<std::string>& statements) const {
  LossyStep step;
  auto connection = get_connection();
  auto builder = connection ? connection->builder() : nullptr;
  if (!builder || get_name_string().empty() || !m_origin->is_filled()) return step;
  step.probes = builder->lossy_probes(*m_origin, *m_editing);
  for (const auto& probe : step.probes) step.changes.push_back(probe.change);
  // The changes that lose values are clauses of the table's ALTER TABLE.
  for (std::size_t i = 0; i < statements.size() && step.at == std::string::npos; ++i)
    if (g_ascii_strncasecmp(statements[i].c_str(), "ALTER TABLE", 11) == 0) step.at = i;
  // What follows it and can be refused; the statements that put the session back cannot.
  for (std::size_t i = step.at == std::string::npos ? statements.size() : step.at + 1; i < statements.size(); ++i)
    if (g_ascii_strncasecmp(statements[i].c_str(), "SET ", 4) != 0) step.followed = true;
  return step;
}

void ObjectEditor::run_save(const std::vector<std::string>& statements, LossyStep lossy, AsyncCallback<void> callback) {
  auto connection = get_connection();
  if (!connection) {
    complete(callback, std::make_exception_ptr(Gio::Error(Gio::Error::NOT_CONNECTED, "No connection")));
    return;
  }
  m_saving = true;
  set_cursor_name("wait");
  auto builder = connection->builder();
  auto* raw = connection.get();
  using vossa::supports::database::StatementRun;
  auto undos = undo_plan();
  // Whatever part of a table's or view's save of several statements ran is taken back from what
  // the server then has.
  const auto kind = m_origin->character();
  const bool whole = statements.size() > 1 && !get_name_string().empty() && m_origin->is_filled() &&
                     (kind == model::meta::DbObject::TABLE || kind == model::meta::DbObject::VIEW);
  if (whole) undos.push_back(vossa::supports::database::way_back(connection, *m_origin, *m_editing, fill_deep()));
  connection->run_async<StatementRun::Outcome>(
      [raw, builder, statements, undos] {
        // The server commits a transaction open in the session before any DDL: the worksheets' own
        // is theirs to end. Asked and run with no other statement between.
        auto hold = raw->hold();
        try {
          vossa::supports::database::SessionTransaction::refuse_implicit_commit(*raw);
        } catch (...) {
          StatementRun::Outcome refused;
          refused.error = std::current_exception();
          return refused;
        }
        return StatementRun(*raw, *builder).run(statements, undos);
      },
      [this, callback, statements, whole, lossy](const std::shared_ptr<AsyncResult<StatementRun::Outcome>>& result) {
        set_cursor_name("default");
        StatementRun::Outcome outcome;
        try {
          outcome = result->get();
        } catch (...) {
          outcome.error = std::current_exception();
        }
        if (!outcome.error) {
          saved(callback);
          return;
        }
        m_saving = false;
        const std::size_t count = statements.size();
        const std::size_t applied = outcome.applied;
        // A parse error echoes the statement, which may hold a password.
        const std::string message = vossa::supports::database::SqlText::mask_error(
            helpers::error_message(outcome.error), applied < count ? statements[applied] : std::string());
        const std::string detail = failure_detail(statements, outcome, lossy, whole);
        if (applied > 0) {
          // What ran before the failure stays: the server commits DDL statement by statement.
          vossa::foundation::LoggingService::warning(nullptr, "SQL: %zu of %zu statements applied before: %s", applied,
                                                     count, message.c_str());
          if (get_name_string().empty()) take_names(*m_editing);
          refill_origin();
        }
        if (refused_for_transaction(outcome.error))
          // The reason is long: the heading names it, the body explains.
          dialogs::MessageBox::error(
              error_parent(), Glib::ustring::compose(save_error_format(), _("A transaction is open in this session")),
              message);
        else dialogs::MessageBox::error(error_parent(), Glib::ustring::compose(save_error_format(), message), detail);
        complete(callback, outcome.error);
      },
      get_cancellable());
}

std::string ObjectEditor::failure_detail(const std::vector<std::string>& statements,
                                         const vossa::supports::database::StatementRun::Outcome& outcome,
                                         const LossyStep& lossy, bool whole) const {
  using vossa::supports::database::SqlText;
  const std::size_t applied = outcome.applied;
  std::vector<std::string> lines;
  // A connection lost on a statement leaves it unknown whether the server ran it, and nothing can be
  // read again on that connection.
  const bool cut = vossa::supports::data::extractors::BulkInsert::is_connection_lost(outcome.error);
  if (!outcome.unknown.empty())
    lines.push_back(
        Glib::ustring::compose(_("Could not be read again, so its state is unknown: %1"), join(outcome.unknown, "; ")));
  else if (cut)
    lines.push_back(Glib::ustring::compose(_("The connection was lost, so the state of %1 is unknown."),
                                           get_name_string().empty() ? m_editing->get_name() : get_name_string()));
  if (cut || !outcome.unknown.empty()) {
    if (applied > 0) lines.push_back(_("Statements that ran:"));
    for (std::size_t i = 0; i < applied && i < statements.size(); ++i)
      lines.push_back(SqlText::mask_secrets(statements[i]));
    if (cut && applied < statements.size()) {
      lines.push_back(_("Sent as the connection was lost, and may have run:"));
      lines.push_back(SqlText::mask_secrets(statements[applied]));
    }
  }
  if (!outcome.restored.empty())
    lines.push_back(Glib::ustring::compose(_("Put back as it was: %1"), join(outcome.restored, ", ")));
  // What the ALTER TABLE lost stays lost, whatever the way back made again.
  std::vector<std::string> lost = lossy.at < applied ? lossy.changes : std::vector<std::string>();
  lost.insert(lost.end(), outcome.lost.begin(), outcome.lost.end());
  if (!lost.empty()) lines.push_back(Glib::ustring::compose(_("Could not be put back: %1"), join(lost, "; ")));
  else if (whole && applied > 0 && !cut && outcome.unknown.empty())
    lines.push_back(_("Nothing of the change was kept."));
  return join(lines, "\n");
}

ObjectEditor::Undo ObjectEditor::undo_of(const model::meta::MetaObject& loaded) const {
  auto connection = get_connection();
  auto builder = connection ? connection->builder() : nullptr;
  if (!builder) return {};
  auto copy = loaded.clone();
  auto drop = builder->delete_statements(loaded);
  return {drop.empty() ? std::string() : drop.front(), loaded.get_name(), builder->create_statements(*copy, true), {}};
}

void ObjectEditor::saved(AsyncCallback<void> callback) {
  take_names(*m_editing);
  after_save();
  // A database names itself; every other object lives in the editor's database.
  const auto kind = m_editing->character();
  const std::string name = m_editing->get_name().empty() ? get_name_string() : m_editing->get_name();
  std::string kind_name = model::meta::to_string(kind);
  for (auto& c : kind_name) c = g_ascii_tolower(c);
  signal_saved().emit({kind == model::meta::DbObject::DATABASE ? name : get_database(), name, kind_name});
  // The saved object is read back, so that the pages show what the server made of it.
  fill_async([this, callback](const MetaObjectPtr& meta, std::exception_ptr error) {
    m_fill_error = error;
    m_filled = meta;
    load_pages();
    m_saving = false;
    set_modified(false);
    // The statement just sent is no longer what the pages would send.
    update_preview_if_shown();
    signal_changed().emit();
    complete(callback);
    become_ready();
  });
}

void ObjectEditor::refill_origin() {
  if (get_name_string().empty()) return;
  fill_async([this](const MetaObjectPtr& meta, std::exception_ptr error) {
    if (!error) m_origin = meta;
  });
}

void ObjectEditor::take_names(const model::meta::MetaObject& saved) {
  if (saved.get_name() != get_object()) set_object(saved.get_name());
}

}  // namespace orvandel::interface::objects
