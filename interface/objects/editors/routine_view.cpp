/*
 * Builds the editors for stored routines: a common base with an output book and message page, an
 * executable layer for functions and procedures, and a plain editor for loadable functions. Making
 * the provider's definition page sets the pointer through which the body editor, the focus and the
 * context menu are reached. A run that needs parameters works on a copy of the edited routine
 * filled with test values, which the connection's builder turns into SQL. The debug button follows
 * the saved state through the changed and ready signals.
 */
#include "interface/objects/editors/routine_view.hpp"

#include <giomm/menu.h>
#include <glibmm/i18n.h>
#include <gtkmm/button.h>
#include <gtkmm/notebook.h>
#include <gtkmm/paned.h>

#include "interface/editor/code_view.hpp"
#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/mysql/attribute_page.hpp"
#include "interface/objects/mysql/function_general_my_sql.hpp"
#include "interface/objects/pages/code_page.hpp"
#include "interface/objects/pages/imockable.hpp"
#include "interface/objects/query/results_book.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "marnel/meta/meta_external.hpp"
#include "marnel/meta/meta_function.hpp"
#include "marnel/meta/meta_procedure.hpp"
#include "marnel/meta/meta_routine.hpp"
#include "vossa/contracts/database/ibuildable.hpp"
#include "vossa/contracts/database/iconnection.hpp"

namespace orvandel::interface::objects {

using vossa::foundation::AsyncCallback;
using vossa::foundation::AsyncResult;

RoutineView::RoutineView(const Glib::RefPtr<Gtk::Builder>& builder)
    : ObjectEditor(builder),
      m_paned(helpers::get_widget<Gtk::Paned>(builder, "paned")),
      m_output(helpers::get_widget<Gtk::Notebook>(builder, "book_output")),
      m_message(Gtk::make_managed<widgets::ColorTextView>()) {
  add_message_page(m_output, *m_message);
}

void RoutineView::toggle_output() { m_output.set_visible(!m_output.get_visible()); }

std::string RoutineView::load_error_format() const { return _("Failed to dump schema: %1"); }

std::string RoutineView::save_error_format() const { return _("Failed to save routine: %1"); }

// A new routine, or one whose origin was never filled, has nothing to put back, so the plan is
// empty. Otherwise it holds one step, made from the origin and not from the edited copy.
std::vector<ObjectEditor::Undo> RoutineView::undo_plan() {
  if (get_object().empty() || !get_origin() || !get_origin()->is_filled()) return {};
  return {undo_of(*get_origin())};
}

ExecutableRoutineView::ExecutableRoutineView(const Glib::RefPtr<Gtk::Builder>& builder)
    : RoutineView(builder), m_button_debug(helpers::get_widget<Gtk::Button>(builder, "button_debug")) {
  // Stays off until a signal below, or the end of initialize(), finds the routine saved.
  m_button_debug.set_sensitive(false);
  signal_changed().connect([this] { update_debug(); });
  signal_ready().connect([this] { update_debug(); });
}

// Requests and runs are cancelled while m_exporters and m_fallback still exist: members are
// destroyed only after this body ends.
ExecutableRoutineView::~ExecutableRoutineView() {
  cancel_requests();
  cancel_runs();
}

void ExecutableRoutineView::initialize(const Connection& connection, const std::string& database,
                                       const std::string& schema, const std::string& object,
                                       const std::string& extend) {
  // The base goes first, so that a definition page made by then supplies the editor below. Without
  // one, get_view_editor() creates the fallback and the menu is set on that.
  RoutineView::initialize(connection, database, schema, object, extend);
  // One menu for every such page: GTK keeps the sections a context menu showed.
  auto* text_view = GTK_TEXT_VIEW(get_view_editor().editor);
  gtk_text_view_set_extra_menu(text_view,
                               helpers::shared_sections("editor:assistant,run", gtk_text_view_get_extra_menu(text_view),
                                                        {assistant_section(), executable_section()})
                                   ->gobj());
  update_debug();
}

void ExecutableRoutineView::update_debug() {
  // Insensitive, "routine.debug" still answers: it says why nothing runs.
  m_button_debug.set_sensitive(get_saved());
}

void ExecutableRoutineView::build_pages(const std::string& provider) {
  if (provider != "MySQL") return;
  // The derived class answers is_function(), so the pages cannot be built from this class's
  // constructor.
  const bool function = is_function();
  add_page(
      [this, function] {
        auto* page = Gtk::make_managed<mysql::FunctionGeneralMySQL>(function);
        // The managed widget belongs to its parent; this pointer does not own it. It stays null
        // until the lambda runs, which is why its users test it first.
        m_definition = page;
        return page;
      },
      "accessories-text-editor-symbolic", _("Definition"));
  add_page([] { return Gtk::make_managed<mysql::FunctionAdvancedMySQL>(); }, "emblem-system-symbolic", _("Advanced"));
  add_page([] { return Gtk::make_managed<CommentPage>(); }, "orvandel-object-comment", _("Comment"));
}

Gtk::Widget* ExecutableRoutineView::get_default_focus() {
  return m_definition ? Glib::wrap(GTK_WIDGET(m_definition->get_editor().editor)) : RoutineView::get_default_focus();
}

editor::CodeView& ExecutableRoutineView::get_view_editor() {
  if (m_definition) return m_definition->get_editor();
  // Another vendor has no definition page: a detached editor stands in, and runs nothing.
  if (!m_fallback) m_fallback = std::make_unique<editor::CodeView>();
  // The fallback is made once and kept, so repeated calls return the same editor and references to
  // it hold for the life of this view.
  return *m_fallback;
}

// Collects the current state of the pages, unsaved edits included, into a clone of the editing
// object. Returns null when there is no editing object or when the clone is not a routine, and
// callers take null as "cannot build a call".
std::shared_ptr<model::meta::MetaRoutine> ExecutableRoutineView::routine_with_values() {
  if (!get_editing()) return nullptr;
  // A copy takes the test values, so that they never reach the routine's definition.
  auto copy = get_editing()->clone();
  for (auto* page : get_pages()) {
    // Pages with test values write them along with their fields; the others save as usual, so the
    // copy is complete either way.
    if (auto* mockable = dynamic_cast<IMockable*>(page)) mockable->save_with_value(copy);
    else page->save(copy);
  }
  return std::dynamic_pointer_cast<model::meta::MetaRoutine>(copy);
}

// Each step depends on the one before: no connection, no builder or no routine gives an empty
// string, which debug_with_parameters() takes as nothing to run.
std::string ExecutableRoutineView::make_caller() {
  auto connection = get_connection();
  auto builder = connection ? connection->builder() : nullptr;
  auto routine = builder ? routine_with_values() : nullptr;
  return routine ? builder->build_caller(*routine) : std::string();
}

// Chooses among three ways to run. Without a routine or parameters the text is sent as it is; if
// the builder can wrap the text in a block, that block is sent; otherwise the saved routine is
// called with the test values, provided it has no unsaved changes.
void ExecutableRoutineView::run_editor_text(const std::string& text,
                                            contracts::IViewExecutable::Callback<void> callback) {
  auto connection = get_connection();
  auto builder = connection ? connection->builder() : nullptr;
  auto routine = builder ? routine_with_values() : nullptr;
  // A missing builder leaves the routine null, so past this test both are known to exist and the
  // builder can be used without another check.
  if (!routine || routine->get_parameters().empty()) {
    execute_and_show(text, std::move(callback));
    return;
  }
  // An empty block is the builder's way of saying that it has no wrapper for this body, and leads
  // to the saved routine.
  const std::string block = builder->build_body_runner(*routine, text);
  if (!block.empty()) {
    execute_and_show(block, std::move(callback));
    return;
  }
  using LogLevel = widgets::ColorTextView::LogLevel;
  // The book may have been hidden with toggle_output(), so it is shown and turned to its first
  // page before a message is appended.
  m_output.set_visible(true);
  m_output.set_current_page(0);
  if (!get_saved()) {
    m_message->append_text(
        LogLevel::RISKY,
        _("The body reads the routine's parameters: save the routine to run it with the test values."));
    // Nothing is sent, yet the callback is still called, so that whoever waits for the run is not
    // left waiting.
    if (callback) callback(std::make_shared<AsyncResult<void>>());
    return;
  }
  m_message->append_text(LogLevel::PLAIN,
                         _("The body reads the routine's parameters: the saved routine runs with the test values."));
  debug_with_parameters(std::move(callback));
}

// Builds the call from the values now on the pages, but does not test get_saved();
// run_editor_text() does that before it comes here.
void ExecutableRoutineView::debug_with_parameters(AsyncCallback<void> callback) {
  const std::string caller = make_caller();
  if (caller.empty()) {
    if (callback) callback(std::make_shared<AsyncResult<void>>());
    return;
  }
  execute_and_show(caller, std::move(callback));
}

// Glib::ObjectBase is a virtual base, so the most derived class has to initialise it, and the type
// name is given here and not in RoutineView.
FunctionView::FunctionView()
    : Glib::ObjectBase("OrvandelFunctionView"),
      ExecutableRoutineView(helpers::create_builder("/app/gtk/Objects/Routine/routine.ui")) {}

ObjectEditor::MetaObjectPtr FunctionView::create_meta() const {
  return model::meta::MetaFunction::create_with_names(get_database(), get_schema(), get_object());
}

ProcedureView::ProcedureView()
    : Glib::ObjectBase("OrvandelProcedureView"),
      ExecutableRoutineView(helpers::create_builder("/app/gtk/Objects/Routine/routine.ui")) {}

ObjectEditor::MetaObjectPtr ProcedureView::create_meta() const {
  return model::meta::MetaProcedure::create_with_names(get_database(), get_schema(), get_object());
}

// Loads the same ui file as the function and procedure editors, so the controls for running and
// formatting are present and have to be switched off.
ExternalView::ExternalView()
    : Glib::ObjectBase("OrvandelExternalView"),
      RoutineView(helpers::create_builder("/app/gtk/Objects/Routine/routine.ui")) {
  // Nothing of a loadable function runs here.
  for (const char* id : {"button_execute", "button_debug", "button_beautify", "button_minify", "id_output"})
    helpers::get_widget<Gtk::Widget>(m_builder, id).set_sensitive(false);
}

ObjectEditor::MetaObjectPtr ExternalView::create_meta() const {
  return model::meta::MetaExternal::create_with_names(get_database(), get_schema(), get_object());
}

void ExternalView::build_pages(const std::string& provider) {
  if (provider != "MySQL") return;
  add_page([] { return Gtk::make_managed<mysql::FunctionExternalMySQL>(); }, "accessories-text-editor-symbolic",
           _("Definition"));
}

}  // namespace orvandel::interface::objects
