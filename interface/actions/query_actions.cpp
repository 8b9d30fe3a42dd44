/*
 * Connects the SQL editor commands to the page they act on and keeps their sensitivity in step
 * with its runs. Commands that go through m_sheet need the full worksheet, while those that go
 * through m_view work in whichever editor runs SQL. Both constructors first register the commands,
 * then set which are enabled, then follow the running signal. The AI commands build a prompt from
 * a template, the database product or locale, and in the in-place case the selected text, and send
 * it to the page's own assistant or to the chat pane.
 */
#include "interface/actions/query_actions.hpp"

#include <vector>

#include <giomm/simpleaction.h>
#include <glibmm/i18n.h>
#include <gtkmm/window.h>

#include "interface/actions/snippet_actions.hpp"
#include "interface/assistant/chat_pane.hpp"
#include "interface/builder/sql_builder_dialog.hpp"
#include "interface/contracts/ide/iworksheet.hpp"
#include "interface/contracts/ide/iworkspace.hpp"
#include "interface/contracts/iview_executable.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/editor/code_view.hpp"
#include "interface/intellisense/code_unit.hpp"
#include "interface/objects/query/query_view.hpp"
#include "interface/setting/assistant_setting.hpp"
#include "interface/widgets/color_text_view.hpp"
#include "marnel/setting/server.hpp"
#include "vossa/contracts/database/iconnection.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::actions {

namespace {

using vossa::contracts::log::LogLevel;
using vossa::foundation::AsyncResult;

// The name of the database product of the worksheet's connection ("MySQL", "MariaDB").
std::string product_of(contracts::IViewExecutable& view) {
  // A missing connection or server gives an empty name, so a prompt is still built, with nothing
  // between its backquotes.
  auto connection = view.get_connection();
  auto server = connection ? connection->get_server() : nullptr;
  return server ? server->get_provider() : std::string();
}

// The templates are only marked with N_, so the translation is looked up here, before the values
// go in. With a template that has a single %s, the second argument is passed and ignored:
// "fixcode" on a MySQL server reads "based on the database `MySQL`".
std::string fill(const char* format, const std::string& a, const std::string& b = {}) {
  gchar* text = g_strdup_printf(_(format), a.c_str(), b.c_str());
  std::string result = text;
  g_free(text);
  return result;
}

}  // namespace

// Null means the action asks no question, as for "session". The number of %s in a template must
// match the caller: action_ai_in_view fills two, action_ai_chat one, and a translation has to keep
// them in the same order.
const char* QueryActions::prompt_of(const std::string& action) {
  if (action == "fixcode")
    return N_(
        "The SQL statement doesn't work, suggest based on the database `%s` to fix and give me the corrected "
        "SQL statement.");
  if (action == "diagnose")
    return N_(
        "Based on the database `%s` to analyze and diagnose the SQL statements and provide suggestions for "
        "improving performance");
  if (action == "text2sql") return N_("Generate the following text to sql in database `%s`:\n%s");
  if (action == "translate") return N_("please translate the following text with locale `%s`:\n%s");
  if (action == "format") return N_("please format the following statement in database `%s`:\n%s");
  if (action == "compact") return N_("please minify the following statement in database `%s`:\n%s");
  if (action == "generate")
    return N_("Based on the database `%s` and the SQL statement and text, predict and generate subsequent code");
  return nullptr;
}

// The worksheet fills all five roles, so each pointer is the same object seen through another
// base; all are null when the group is only listed.
QueryActions::QueryActions(objects::QueryView* view)
    : m_sheet(view), m_view(view), m_assistable(view), m_page(view), m_widget(view) {
  add_commands();
  // A listed group stops here, since follow_runs reads m_view without a check.
  if (!view) return;
  // Save follows the dock's "modified" flag, which every change of the worksheet's text sets.
  follow(view->connect_property_changed("modified", [this] { show_state(); }));
  follow_runs();
}

// m_sheet stays null in these editors, and the state and the handlers below test it to tell them
// from the worksheet.
QueryActions::QueryActions(contracts::IViewExecutable& view, contracts::ide::IWorksheet& page, Gtk::Widget& widget,
                           assistant::IAssistantable* assistable)
    : m_view(&view), m_assistable(assistable), m_page(&page), m_widget(&widget) {
  add_commands();
  // The handlers of these commands work through m_sheet, so they are switched off for good here.
  std::vector<const char*> off = {"output", "load", "save", "save_as", "builder", "explain", "analyze", "orientation"};
  // The in-place AI commands need something to chat with; the ones that use the chat pane stay
  // enabled.
  if (!assistable) off.insert(off.end(), {"text2sql", "translate", "format", "compact"});
  for (const char* name : off) set_enabled(name, false);
  follow_runs();
}

void QueryActions::follow_runs() {
  follow(m_view->signal_running().connect([this](bool) { show_state(); }));
  // The signal only tells of later changes, so the state at the start is set by hand.
  show_state();
}

void QueryActions::show_state() {
  // One run at a time: what would start another waits for this one to end or be stopped.
  const bool running = m_view->is_running();
  set_enabled("execute", !running);
  set_enabled("stop", running);
  // Other editors stop here, which keeps the constructor's disabled commands from being enabled
  // again when a run ends.
  if (!m_sheet) return;
  set_enabled("explain", !running);
  set_enabled("analyze", !running);
  // A clean worksheet has nothing to save; Save As stays for writing it elsewhere.
  set_enabled("save", m_sheet->get_dirty());
}

void QueryActions::add_commands() {
  m_per_page = true;
  m_name = "query";
  m_title = _("Query view");
  m_description = _("Query view actions");
  add("output", [this] { action_sql_output(); });
  add("load", [this] { action_sql_load(); });
  add("save", [this] { action_sql_save(); });
  add("save_as", [this] { action_sql_save_as(); });
  add("builder", [this] { action_sql_builder(); });
  add("beautify", [this] { action_sql_beautify(); });
  add("minify", [this] { action_sql_minify(); });
  // Explain carries the plan format as its parameter and remembers the last one as its state,
  // which starts as an empty string.
  add_action(Gio::SimpleAction::create("explain", Glib::VariantType("s"), Glib::Variant<Glib::ustring>::create("")),
             [this](const Glib::VariantBase& parameter) { action_sql_explain(parameter); });
  add("analyze", [this] { action_sql_analyze(); });
  add("execute", [this] { action_sql_execute(); });
  add("stop", [this] { action_sql_stop(); });
  add("snippet", [this] { action_sql_snippet(); });
  add("orientation", [this] { action_sql_orientation(); });
  // Capturing the bare pointer is enough, because the names are string literals that live as long
  // as the program.
  for (const char* name : {"fixcode", "diagnose"}) add(name, [this, name] { action_ai_chat(name); });
  for (const char* name : {"text2sql", "translate", "format", "compact"})
    add(name, [this, name] { action_ai_in_view(name); });
  for (const char* name : {"generate", "session"}) add(name, [this, name] { action_ai_chat(name); });
  m_default_accels["execute"] = {"F5"};
  m_default_accels["stop"] = {"<Shift>F5"};
}

void QueryActions::action_sql_output() {
  auto* view = m_sheet;
  g_return_if_fail(view != nullptr);
  view->toggle_output();
}

void QueryActions::action_sql_load() {
  auto* view = m_sheet;
  g_return_if_fail(view != nullptr);
  view->load_async({});
}

void QueryActions::action_sql_save() {
  auto* view = m_sheet;
  g_return_if_fail(view != nullptr);
  view->save_async([](const std::shared_ptr<AsyncResult<void>>&) {});
}

void QueryActions::action_sql_save_as() {
  auto* view = m_sheet;
  g_return_if_fail(view != nullptr);
  view->save_file_async(_("Save As"), [view](const std::shared_ptr<AsyncResult<void>>& result) {
    try {
      // save_file_finish rethrows what went wrong as a Glib::Error, which is both logged and shown
      // over the page.
      view->save_file_finish(result);
    } catch (const Glib::Error& error) {
      vossa::foundation::LoggingService::error(nullptr, "Failed to save file: %s", error.what());
      dialogs::MessageBox::error(view, Glib::ustring::compose(_("Failed to save file: %1"), error.what()), "");
    }
  });
}

void QueryActions::action_sql_builder() {
  auto* view = m_sheet;
  g_return_if_fail(view != nullptr);
  // The builder works on the worksheet's connection, so without one no dialog is created.
  auto connection = view->get_connection();
  g_return_if_fail(connection != nullptr);
  // The dialog owns itself once presented, and goes when it closes.
  auto* dialog = new builder::SqlBuilderDialog();
  dialog->initialize(connection);
  dialog->present_over(*view);
}

void QueryActions::action_sql_beautify() {
  auto* view = m_view;
  g_return_if_fail(view != nullptr);
  view->beautify();
}

void QueryActions::action_sql_minify() {
  auto* view = m_view;
  g_return_if_fail(view != nullptr);
  view->minify();
}

// A parameter that is absent or not a string leaves the format empty, and the plan is asked for
// all the same.
void QueryActions::action_sql_explain(const Glib::VariantBase& parameter) {
  auto* view = m_sheet;
  g_return_if_fail(view != nullptr);
  std::string format;
  if (parameter.gobj() && parameter.is_of_type(Glib::VariantType("s")))
    format = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
  view->parse_and_explain_sql(format);
  // The action has its own handler, so its state is set by hand to the format just used, which a
  // menu can show as the chosen one.
  if (auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(m_group->lookup_action("explain")))
    action->set_state(Glib::Variant<Glib::ustring>::create(format));
}

void QueryActions::action_sql_analyze() {
  auto* view = m_sheet;
  g_return_if_fail(view != nullptr);
  view->parse_and_analyze_sql("");
}

void QueryActions::action_sql_execute() {
  auto* view = m_view;
  g_return_if_fail(view != nullptr);
  view->parse_and_execute_sql();
}

// Turns the selected SQL into a new code unit and passes it to the workspace's snippets. The
// selection and the workspace are both checked before the unit is made, so nothing is appended
// when either is missing.
void QueryActions::action_sql_snippet() {
  auto* view = m_view;
  g_return_if_fail(view != nullptr);
  const std::string selection = view->get_view_editor().get_selection();
  g_return_if_fail(!selection.empty());
  auto* workspace = m_page->get_workspace();
  g_return_if_fail(workspace != nullptr);
  auto unit = intellisense::CodeUnit::create();
  unit->set_text(selection);
  auto connection = view->get_connection();
  // The unit is tagged with the server's product; without a connection it goes in untagged.
  if (connection && connection->get_server()) unit->set_database(connection->get_server()->get_provider());
  // The root is cast to a window for use as the parent, and is null while the widget is in no
  // window.
  SnippetActions::append(workspace->get_snippets(), dynamic_cast<Gtk::Window*>(m_widget->get_root()), unit);
}

void QueryActions::action_sql_stop() {
  auto* view = m_view;
  g_return_if_fail(view != nullptr);
  view->stop();
}

void QueryActions::action_sql_orientation() {
  auto* view = m_sheet;
  g_return_if_fail(view != nullptr);
  view->toggle_pange_orientation();
}

}  // namespace orvandel::interface::actions

namespace orvandel::interface::actions {

// Asks about the selection through the page's own assistant and writes the question and a failure
// to the page's message view. Selecting "a b" for "format" on MariaDB sends the template with
// `MariaDB` in the first place and "a b" in the second.
void QueryActions::action_ai_in_view(const std::string& action) {
  auto* view = m_view;
  auto* assistable = m_assistable;
  g_return_if_fail(view != nullptr && assistable != nullptr);
  const std::string selection = view->get_view_editor().get_selection();
  // Nothing selected is an ordinary state the menu can be opened in: there is nothing to ask.
  if (selection.empty()) return;
  // Translate names the user's most preferred locale, such as de_DE, where the other templates
  // name the database product.
  const std::string first = action == "translate" ? std::string(g_get_language_names()[0]) : product_of(*view);
  const std::string prompt = fill(prompt_of(action), first, selection);
  // The setting supplies the default provider and model, so without it nothing is written to the
  // messages and nothing is asked.
  auto setting = assistable->get_setting();
  g_return_if_fail(setting != nullptr);
  auto& messages = view->get_view_message();
  messages.append_text(LogLevel::PLAIN, _("Me"));
  messages.append_text(LogLevel::PLAIN, prompt);
  assistable->chat_async(setting->get_default_provider(), setting->get_default_model(), prompt, "", "", false,
                         [view, assistable](const std::shared_ptr<AsyncResult<void>>& result) {
                           // chat_finish throws if the chat failed; the error text goes to the
                           // message view, below the question it belongs to.
                           try {
                             assistable->chat_finish(result);
                           } catch (const Glib::Error& error) {
                             view->get_view_message().append_colored_text(LogLevel::RISKY, "%s\n", error.what());
                           }
                         });
}

// Hands the selection to the chat pane as its introduction and then asks the question, if the
// action has one.
void QueryActions::action_ai_chat(const std::string& action) {
  auto* view = m_view;
  const auto& target = m_pane_target;
  // The pane is looked up on each call, so one that is opened or replaced later is still found.
  auto* pane = target.find ? target.find() : nullptr;
  g_return_if_fail(view != nullptr && pane != nullptr);
  const std::string selection = view->get_view_editor().get_selection();
  g_return_if_fail(!selection.empty());
  // The pane is brought forward only after the checks, so an empty selection does not switch
  // panes.
  if (target.show) target.show();
  pane->update_introduction(selection);
  // The question opens the new conversation.
  pane->session();
  // "session" has no template, so it ends with a new conversation that waits for the user's own
  // question.
  if (const char* prompt = prompt_of(action)) pane->ask_async(fill(prompt, product_of(*view)));
}

}  // namespace orvandel::interface::actions
