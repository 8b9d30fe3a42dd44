#include "interface/actions/query_actions.hpp"

#include <giomm/simpleaction.h>
#include <glibmm/i18n.h>

#include "interface/builder/sql_builder_dialog.hpp"
#include "interface/contracts/iview_executable.hpp"
#include "interface/dialogs/message_box.hpp"
#include "interface/objects/query_view.hpp"
#include "vossa/foundation/logging_service.hpp"

namespace orvandel::interface::actions {

namespace {
using vossa::foundation::AsyncResult;
}

QueryActions::QueryActions() {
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
  auto explain = Gio::SimpleAction::create("explain", Glib::VariantType("s"), Glib::Variant<Glib::ustring>::create(""));
  explain->signal_activate().connect([this](const Glib::VariantBase& parameter) { action_sql_explain(parameter); });
  m_group->add_action(explain);
  add("analyze", [this] { action_sql_analyze(); });
  add("execute", [this] { action_sql_execute(); });
  add("snippet", [] {});
  add("orientation", [this] { action_sql_orientation(); });
  for (const char* name : {"fixcode", "diagnose", "text2sql", "translate", "format", "compact", "generate", "session"})
    add(name, [] {});
  // Their dialogs and the assistant are not part of the application yet.
  for (const char* name :
       {"snippet", "fixcode", "diagnose", "text2sql", "translate", "format", "compact", "generate", "session"})
    disable(name);
}

void QueryActions::disable(const char* name) {
  if (auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(m_group->lookup_action(name)))
    action->set_enabled(false);
}

Gtk::Widget* QueryActions::worksheet() const {
  return m_target ? m_target() : dynamic_cast<Gtk::Widget*>(current_worksheet());
}

void QueryActions::action_sql_output() {
  auto* view = dynamic_cast<objects::QueryView*>(worksheet());
  g_return_if_fail(view != nullptr);
  view->toggle_output();
}

void QueryActions::action_sql_load() {
  auto* view = dynamic_cast<objects::QueryView*>(worksheet());
  g_return_if_fail(view != nullptr);
  view->load_async({});
}

void QueryActions::action_sql_save() {
  auto* view = dynamic_cast<objects::QueryView*>(worksheet());
  g_return_if_fail(view != nullptr);
  view->save_async([](const std::shared_ptr<AsyncResult<void>>&) {});
}

void QueryActions::action_sql_save_as() {
  auto* view = dynamic_cast<objects::QueryView*>(worksheet());
  g_return_if_fail(view != nullptr);
  view->save_file_async(_("Save As"), [view](const std::shared_ptr<AsyncResult<void>>& result) {
    try {
      view->save_file_finish(result);
    } catch (const Glib::Error& error) {
      vossa::foundation::LoggingService::error(nullptr, "Failed to save file: %s", error.what());
      dialogs::MessageBox::error(view, Glib::ustring::compose(_("Failed to save file: %1"), error.what()), "");
    }
  });
}

void QueryActions::action_sql_builder() {
  auto* sheet = worksheet();
  auto* view = dynamic_cast<objects::QueryView*>(sheet);
  g_return_if_fail(view != nullptr);
  auto connection = view->get_connection();
  g_return_if_fail(connection != nullptr);
  // The dialog owns itself once presented, and goes when it closes.
  auto* dialog = new builder::SqlBuilderDialog();
  dialog->initialize(connection);
  dialog->present_over(*sheet);
}

void QueryActions::action_sql_beautify() {
  auto* view = dynamic_cast<contracts::IViewExecutable*>(worksheet());
  g_return_if_fail(view != nullptr);
  view->beautify();
}

void QueryActions::action_sql_minify() {
  auto* view = dynamic_cast<contracts::IViewExecutable*>(worksheet());
  g_return_if_fail(view != nullptr);
  view->minify();
}

void QueryActions::action_sql_explain(const Glib::VariantBase& parameter) {
  auto* view = dynamic_cast<objects::QueryView*>(worksheet());
  g_return_if_fail(view != nullptr);
  std::string format;
  if (parameter.gobj() && parameter.is_of_type(Glib::VariantType("s")))
    format = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
  view->parse_and_explain_sql(format);
  if (auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(m_group->lookup_action("explain")))
    action->set_state(Glib::Variant<Glib::ustring>::create(format));
}

void QueryActions::action_sql_analyze() {
  auto* view = dynamic_cast<objects::QueryView*>(worksheet());
  g_return_if_fail(view != nullptr);
  view->parse_and_analyze_sql("");
}

void QueryActions::action_sql_execute() {
  auto* view = dynamic_cast<contracts::IViewExecutable*>(worksheet());
  g_return_if_fail(view != nullptr);
  view->parse_and_execute_sql();
}

void QueryActions::action_sql_orientation() {
  auto* view = dynamic_cast<objects::QueryView*>(worksheet());
  g_return_if_fail(view != nullptr);
  view->toggle_pange_orientation();
}

}  // namespace orvandel::interface::actions
