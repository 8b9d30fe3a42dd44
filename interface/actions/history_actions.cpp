#include "interface/actions/history_actions.hpp"

#include <glibmm/i18n.h>
#include <glibmm/variant.h>

#include "interface/actions/core/worksheet_target.hpp"
#include "interface/app/o_application.hpp"
#include "interface/contracts/ide/iworkspace.hpp"
#include "interface/objects/history_view.hpp"
#include "interface/workbench/workbench.hpp"
#include "interface/workspace/workspace.hpp"

namespace orvandel::interface::actions {

HistoryActions::HistoryActions() {
  m_name = "history";
  m_title = _("History");
  m_description = _("History actions");
  m_level_filter = Gio::SimpleAction::create("level-filter", Glib::VariantType("i"), Glib::Variant<int>::create(0));
  m_level_filter->signal_activate().connect([this](const Glib::VariantBase& parameter) {
    g_return_if_fail(parameter.gobj() != nullptr);
    auto* window = get_app() ? get_app()->get_workbench() : nullptr;
    level_filter(window ? window->get_workspace() : nullptr, core::current_worksheet(get_app()),
                 Glib::VariantBase::cast_dynamic<Glib::Variant<int>>(parameter).get(), *m_level_filter);
  });
  m_group->add_action(m_level_filter);
}

bool HistoryActions::level_filter(contracts::ide::IWorkspace* workspace, Gtk::Widget* sheet, int level,
                                  Gio::SimpleAction& action) {
  g_return_val_if_fail(workspace != nullptr && workspace->get_connection() != nullptr, false);
  auto* history = dynamic_cast<objects::HistoryView*>(sheet);
  g_return_val_if_fail(history != nullptr, false);
  history->update_level_filter(level);
  action.set_state(Glib::Variant<int>::create(level));
  return true;
}

}  // namespace orvandel::interface::actions
