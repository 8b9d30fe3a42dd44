/*
 * Offers the level filter of a log page as a stateful integer action. Activating it hands the
 * chosen level to the page, and the page's level signal then writes the action's state, so the
 * state moves when the page reports a level and not when the menu is used.
 */
#include "interface/actions/history_actions.hpp"

#include <glibmm/i18n.h>
#include <glibmm/variant.h>

#include "interface/objects/tools/history_view.hpp"

namespace orvandel::interface::actions {

HistoryActions::HistoryActions(objects::HistoryView* view) : m_view(view) {
  m_per_page = true;
  m_name = "history";
  m_title = _("History");
  m_description = _("History actions");
  m_level_filter = Gio::SimpleAction::create("level-filter", Glib::VariantType("i"),
                                             Glib::Variant<int>::create(view ? view->get_level() : 0));
  add_action(m_level_filter, [this](const Glib::VariantBase& parameter) {
    g_return_if_fail(parameter.gobj() != nullptr);
    // The group made for listing has no page, so activating its action does nothing.
    if (m_view) level_filter(*m_view, Glib::VariantBase::cast_dynamic<Glib::Variant<int>>(parameter).get());
  });
  // The menu shows the level the page reads at, however it got there (the settings, a choice).
  if (view)
    follow(view->signal_level_changed().connect(
        [this](int level) { m_level_filter->set_state(Glib::Variant<int>::create(level)); }));
}

bool HistoryActions::level_filter(objects::HistoryView& view, int level) {
  if (!view.get_connection()) return false;
  view.update_level_filter(level);
  return true;
}

}  // namespace orvandel::interface::actions
