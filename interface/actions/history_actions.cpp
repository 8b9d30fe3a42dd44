#include "interface/actions/history_actions.hpp"

#include <glibmm/i18n.h>
#include <glibmm/variant.h>

#include "interface/contracts/ide/iworkspace.hpp"
#include "interface/objects/tools/history_view.hpp"

namespace orvandel::interface::actions {

HistoryActions::HistoryActions() {
  m_name = "history";
  m_title = _("History");
  m_description = _("History actions");
  m_level_filter = Gio::SimpleAction::create("level-filter", Glib::VariantType("i"), Glib::Variant<int>::create(0));
  m_level_filter->signal_activate().connect([this](const Glib::VariantBase& parameter) {
    g_return_if_fail(parameter.gobj() != nullptr);
    level_filter(current_workspace(), current_worksheet(),
                 Glib::VariantBase::cast_dynamic<Glib::Variant<int>>(parameter).get(), *m_level_filter);
  });
  m_group->add_action(m_level_filter);
}

bool HistoryActions::level_filter(contracts::ide::IWorkspace* workspace, contracts::ide::IWorksheet* sheet, int level,
                                  Gio::SimpleAction& action) {
  // The level menu stays reachable whatever page is in front: only a history page takes it.
  if (!workspace || !workspace->get_connection()) return false;
  auto* history = dynamic_cast<objects::HistoryView*>(sheet);
  if (!history) return false;
  history->update_level_filter(level);
  action.set_state(Glib::Variant<int>::create(level));
  return true;
}

}  // namespace orvandel::interface::actions
