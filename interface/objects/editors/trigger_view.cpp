/*
 * Edits one trigger through two pages, a general form and a code page for the body, both reading
 * and writing the same MetaTrigger. Loading copies the body into the code page and saving copies
 * it back; each clears the page's changed mark at the end. For a trigger that already exists, the
 * undo plan holds the loaded original.
 */
#include "interface/objects/editors/trigger_view.hpp"

#include <glibmm/i18n.h>

#include "interface/helpers/ui_builder.hpp"
#include "interface/objects/mysql/trigger_general_my_sql.hpp"
#include "marnel/meta/meta_trigger.hpp"

namespace orvandel::interface::objects {

TriggerDefinition::TriggerDefinition() : Glib::ObjectBase("OrvandelTriggerDefinition"), CodePage(true) {}

void TriggerDefinition::load(const MetaObjectPtr& object) {
  auto trigger = std::dynamic_pointer_cast<model::meta::MetaTrigger>(object);
  // An object of another type logs a critical message and leaves both the text and the changed
  // mark as they were.
  g_return_if_fail(trigger != nullptr);
  set_text(trigger->get_body());
  // Cleared after set_text, so a mark set by putting the text in does not count as an edit.
  m_dirty = false;
}

void TriggerDefinition::save(const MetaObjectPtr& object) {
  auto trigger = std::dynamic_pointer_cast<model::meta::MetaTrigger>(object);
  g_return_if_fail(trigger != nullptr);
  trigger->set_body(get_text());
  m_dirty = false;
}

TriggerView::TriggerView() : TriggerView(helpers::create_builder("/app/gtk/Objects/Trigger/trigger.ui")) {}

TriggerView::TriggerView(const Glib::RefPtr<Gtk::Builder>& builder)
    : Glib::ObjectBase("OrvandelTriggerView"), ObjectEditor(builder) {}

ObjectEditor::MetaObjectPtr TriggerView::create_meta() const {
  return model::meta::MetaTrigger::create_with_names(get_database(), get_schema(), get_object());
}

std::vector<ObjectEditor::Undo> TriggerView::undo_plan() {
  // The origin is tested for null before is_filled is asked, and a new trigger, having no name,
  // has nothing to restore.
  if (get_object().empty() || !get_origin() || !get_origin()->is_filled()) return {};
  return {undo_of(*get_origin())};
}

void TriggerView::build_pages(const std::string& provider) {
  // Another provider gets an editor without pages.
  if (provider != "MySQL") return;
  add_page([] { return Gtk::make_managed<mysql::TriggerGeneralMySQL>(); }, "emblem-system-symbolic", _("General"));
  add_page([] { return Gtk::make_managed<TriggerDefinition>(); }, "accessories-text-editor-symbolic", _("Definition"));
}

std::string TriggerView::load_error_format() const { return _("Failed to dump schema: %1"); }

std::string TriggerView::save_error_format() const { return _("Failed to save database: %1"); }

std::optional<ObjectEditor::NamePrompt> TriggerView::name_prompt() const {
  return NamePrompt{_("Trigger name"), _("Input new trigger name here"), ""};
}

}  // namespace orvandel::interface::objects
